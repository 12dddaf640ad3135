/*
 * Checks IniDocument, which parses INI text and answers Find, edits it through Set, Remove and
 * EraseSection, and gives it back through Text. Section and key names match without regard to
 * ASCII letter case or surrounding blanks, and lines that no edit touches keep their exact bytes
 * and line ends.
 */
#include "platform/ini_document.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct FindCase {
  const char* text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

TEST(IniDocument, FindsValuesByTheSystemRules) {
  // A value loses its quotes only when it starts and ends with the same mark and is longer than
  // one character, so a lone or unbalanced quote stays. The first copy of a key wins, yet a
  // repeated header reopens the same section. Lines before any header, or starting with a
  // semicolon, give no key.
  const FindCase cases[] = {
      {"[Main]\nDomain=update.example\n", "Main", "Domain", "update.example"},
      {"[MAIN]\r\ndomain = spaced value \r\n", "main", "DOMAIN", "spaced value"},
      {"[Main]\nk=\"quoted value\"\n", "Main", "k", "quoted value"},
      {"[Main]\nk='single'\n", "Main", "k", "single"},
      {"[Main]\nk=\"unbalanced\n", "Main", "k", "\"unbalanced"},
      {"[Main]\nk=\"a\" and \"b\"\n", "Main", "k", "a\" and \"b"},
      {"[Main]\nk=\"\n", "Main", "k", "\""},
      {"[Main]\nk=a=b\n", "Main", "k", "a=b"},
      {"[Main]\nk=\n", "Main", "k", ""},
      {"[Main]\nflag\n", "Main", "flag", ""},
      {"[Main]\nk=first\nk=second\n", "Main", "k", "first"},
      {"[Main]\n[Other]\nk=other\n[Main]\nk=later\n", "Main", "k", "later"},
      {"[Domain]\nHomePage=x\n", "Main", "HomePage", std::nullopt},
      {"HomePage=x\n[Main]\n", "Main", "HomePage", std::nullopt},
      {"[Main]\n;HomePage=commented\n", "Main", "HomePage", std::nullopt},
      {"[Main]\n  ; k=commented\nk=real\n", "Main", "k", "real"},
      {"  [ Main ]  \n\tk\t=\tv\t\n", "Main", "k", "v"},
      {"[Main]\rk=cr only\r", "Main", "k", "cr only"},
      {"[Main]\nk=no line end", "Main", "k", "no line end"},
      {"[\xD6\xD0]\n\xD6\xD0=\xCE\xC4\n", "\xD6\xD0", "\xD6\xD0", "\xCE\xC4"},
      {"", "Main", "k", std::nullopt},
      {"[Main]\nk=v\n", " Main\t", " k ", "v"},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(IniDocument(c.text).Find(c.section, c.key), c.expected) << c.text;
  }
}

struct EditCase {
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

// A new key goes after the section's last key line, ahead of blank lines and comments after it.
// New lines follow the document's line ends, using CRLF when it is empty, and an unterminated last
// line is ended first. A replaced line keeps the stored key's spelling but loses its spacing and
// trailing note.
TEST(IniDocument, SetChangesOnlyWhatItMust) {
  const EditCase cases[] = {
      {"", "Main", "k", "v", "[Main]\r\nk=v\r\n"},
      {"[Main]\r\nk=old\r\n", "main", "K", "new", "[Main]\r\nk=new\r\n"},
      {"[Main]\nk = old ; note\n", "Main", "k", "new", "[Main]\nk=new\n"},
      {"[Main]\na=1\n\n[Other]\nb=2\n", "Main", "c", "3", "[Main]\na=1\nc=3\n\n[Other]\nb=2\n"},
      {"[Main]\n; only a comment\n", "Main", "c", "3", "[Main]\nc=3\n; only a comment\n"},
      {"[Main]\na=1", "Other", "b", "2", "[Main]\na=1\n[Other]\nb=2\n"},
      {"; header\r\n[Main]\r\na=1\r\n", "Main", "a", "", "; header\r\n[Main]\r\na=\r\n"},
      {"[Main]\nk=1\nk=2\n", "Main", "k", "3", "[Main]\nk=3\nk=2\n"},
      {"[[M(]\n", "[M( ", " k", "v", "[[M(]\nk=v\n"},
  };
  for (const EditCase& c : cases) {
    IniDocument document(c.before);
    ASSERT_TRUE(document.Set(c.section, c.key, c.value)) << c.before;
    EXPECT_EQ(document.Text(), c.after) << c.before;
  }
}

// Parsing alone must leave mixed line ends, blanks, indentation and a last line without an end
// exactly as given.
TEST(IniDocument, TextOfUntouchedDocumentIsByteForByte) {
  const std::string text = "; c\r\n[A]\nx = 1 \r\n\n  [B]\r\ny\n\tz=\"q\"";
  EXPECT_EQ(IniDocument(text).Text(), text);
}

// Each refused argument would split a line, add a separator, open or close a header, or leave the
// key empty. Set returns false, and the text stays as it was.
TEST(IniDocument, RefusesTextThatWouldBreakTheLineStructure) {
  IniDocument document("[Main]\nk=v\n");
  EXPECT_FALSE(document.Set("Main", "k", "one\ntwo=2"));
  EXPECT_FALSE(document.Set("Main", "k=x", "v"));
  EXPECT_FALSE(document.Set("Main", "", "v"));
  EXPECT_FALSE(document.Set("Ma]in", "k", "v"));
  EXPECT_FALSE(document.Set("Main\r", "k", "v"));
  EXPECT_FALSE(document.Set("Main", "[k", "v"));
  EXPECT_EQ(document.Text(), "[Main]\nk=v\n");
}

// Remove drops only the key line and keeps the header, even when that leaves the section empty.
TEST(IniDocument, EraseSectionRemovesEveryCopyAndItsLines) {
  IniDocument document("[Setup]\nFileSize=10\n[Chunks]\nChunk000=0-4\n[chunks]\nChunk001=5-9\n[Tail]\nt=1\n");
  EXPECT_TRUE(document.EraseSection("CHUNKS"));
  EXPECT_EQ(document.Text(), "[Setup]\nFileSize=10\n[Tail]\nt=1\n");
  EXPECT_FALSE(document.EraseSection("Chunks"));
  EXPECT_TRUE(document.Remove("tail", "T"));
  EXPECT_FALSE(document.Remove("Tail", "t"));
  EXPECT_EQ(document.Text(), "[Setup]\nFileSize=10\n[Tail]\n");
}

TEST(IniDocument, CaseFoldingLeavesDoubleByteTrailBytesAlone) {
  // D6 41 and D6 61 are different characters although their trail bytes differ only in case.
  IniDocument document("[Main]\n\xD6\x41=upper\n");
  EXPECT_EQ(document.Find("Main", "\xD6\x41"), "upper");
  EXPECT_FALSE(document.Find("Main", "\xD6\x61").has_value());
  EXPECT_TRUE(SameTextAscii("Launcher.EXE", "launcher.exe"));
  EXPECT_FALSE(SameTextAscii("launcher.exe", "launcher.ex"));
}

}  // namespace
}  // namespace corvane
