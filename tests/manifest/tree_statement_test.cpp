// The signed statement beside a manifest: written and read back, every deviation refused, and
// the public key's line of text.
#include <gtest/gtest.h>

#include <string>

#include "manifest/tree_statement.h"
#include "manifest/update_key.h"

namespace corvane {
namespace {

TreeStatementFields SampleFields(bool with_release) {
  TreeStatementFields fields;
  fields.version = 42;
  fields.expires = 1798761600;  // 2027-01-01T00:00:00Z
  fields.manifest_sha256.fill(0xab);
  if (with_release) fields.release_sha256 = Sha256Bytes{};
  return fields;
}

// The signature's bytes count up from zero, so a signature read back shifted or reordered no
// longer compares equal.
P256Signature SampleSignature() {
  P256Signature signature{};
  for (size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<uint8_t>(i);
  return signature;
}

// A whole statement: the signed lines followed by the signature. The release line is present
// unless the caller asks otherwise.
std::string SampleText(bool with_release = true) {
  return StatementText(StatementSignedText(SampleFields(with_release)), SampleSignature());
}

TEST(TreeStatement, IsWrittenInItsOneSpellingAndReadBack) {
  const std::string signed_text = StatementSignedText(SampleFields(true));
  EXPECT_EQ(signed_text,
            "corvane-update-statement 1\n"
            "version 42\n"
            "expires 2027-01-01T00:00:00Z\n"
            "update.json sha256 abababababababababababababababababababababababababababababababab\n"
            "complete/release.json sha256 " + std::string(64, '0') + "\n");
  // Both shapes must parse. The release line is optional, and without it the release digest reads
  // back as absent rather than as a zero digest.
  for (const bool with_release : {true, false}) {
    SCOPED_TRACE(with_release);
    std::string problem;
    const std::optional<TreeStatement> read = ParseTreeStatement(SampleText(with_release), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->fields.version, 42);
    EXPECT_EQ(read->fields.expires, 1798761600);
    EXPECT_EQ(read->fields.manifest_sha256, SampleFields(true).manifest_sha256);
    EXPECT_EQ(read->fields.release_sha256.has_value(), with_release);
    EXPECT_EQ(read->signature, SampleSignature());
    // The signed text read back must equal, byte for byte, what the writer produces from the same
    // fields.
    EXPECT_EQ(read->signed_text, StatementSignedText(SampleFields(with_release)));
  }
}

// Feeding the same statement in slices of 1, 7 and 64 bytes must give the same result. A line or
// the signature cut across calls must therefore be joined before it is judged.
TEST(TreeStatement, ComesTheSameInAnyPieces) {
  const std::string text = SampleText();
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{64}}) {
    TreeStatementReader reader;
    for (size_t at = 0; at < text.size(); at += piece) reader.Feed(std::string_view(text).substr(at, piece));
    ASSERT_EQ(reader.Finish(), TreeStatementReader::State::kDone) << piece << ": " << reader.Problem();
    EXPECT_EQ(reader.Statement().signed_text, StatementSignedText(SampleFields(true)));
  }
}

TEST(TreeStatement, RefusesEveryOtherSpelling) {
  const std::string good = SampleText();
  // Returns the good text with only the first occurrence of from replaced. If from is missing, the
  // expectation fails, so no case can quietly test the unchanged good text.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    std::string name;
    std::string text;
  };
  // Only the first match is replaced. The CR LF case therefore adds a single CR, before the
  // header's line end, and that alone must refuse the statement. 9223372036854775808 is 2^63, one
  // past the largest signed 64-bit value.
  const Case cases[] = {
      {"empty", ""},
      {"another header", replaced("statement 1", "statement 2")},
      {"CR LF line ends", replaced("\n", "\r\n")},
      {"version with a leading zero", replaced("version 42", "version 042")},
      {"version zero", replaced("version 42", "version 0")},
      {"version beyond 2^63-1", replaced("version 42", "version 9223372036854775808")},
      {"version negative", replaced("version 42", "version -42")},
      {"version with a blank after it", replaced("version 42", "version 42 ")},
      {"expiry without its zone", replaced("00:00:00Z", "00:00:00")},
      {"expiry on 30 February", replaced("2027-01-01", "2027-02-30")},
      {"expiry before 1970", replaced("2027-01-01", "1969-12-31")},
      {"upper-case digest", replaced("abababab", "ABABABAB")},
      {"short digest", replaced("abababab", "ababab")},
      {"lines swapped", replaced("version 42\nexpires 2027-01-01T00:00:00Z\n",
                                 "expires 2027-01-01T00:00:00Z\nversion 42\n")},
      {"a second release line", replaced("\nsignature", "\ncomplete/release.json sha256 " + std::string(64, '1') +
                                                            "\nsignature")},
      {"short signature", good.substr(0, good.size() - 3) + "\n"},
      {"no final line end", good.substr(0, good.size() - 1)},
      {"a line after the signature", good + "version 43\n"},
      {"one byte after the signature", good + "x"},
      {"a very long line", replaced("version 42", "version " + std::string(200, '1'))},
      {"longer than the limit", good + std::string(kMaxStatementBytes, '\n')},
  };
  // Every case must be refused with a reason, so no failing path may leave problem empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    EXPECT_FALSE(ParseTreeStatement(c.text, problem));
    EXPECT_FALSE(problem.empty());
  }
}

// Once failed, the reader stays failed even when a valid statement is fed afterwards.
TEST(TreeStatement, StaysFailedOrDoneWhateverComesAfter) {
  TreeStatementReader failed;
  EXPECT_EQ(failed.Feed("not a statement\n"), TreeStatementReader::State::kFailed);
  EXPECT_EQ(failed.Feed(SampleText()), TreeStatementReader::State::kFailed);
  EXPECT_EQ(failed.Finish(), TreeStatementReader::State::kFailed);
  // A finished reader keeps kDone through an empty feed and Finish, but one more byte turns it
  // into a failure.
  TreeStatementReader done;
  EXPECT_EQ(done.Feed(SampleText()), TreeStatementReader::State::kDone);
  EXPECT_EQ(done.Feed(""), TreeStatementReader::State::kDone);
  EXPECT_EQ(done.Finish(), TreeStatementReader::State::kDone);
  EXPECT_EQ(done.Feed("\n"), TreeStatementReader::State::kFailed) << "bytes after the signature";
}

// The writer returns an empty string rather than spell fields the parser refuses: version 0, or an
// expiry one second past kLatestExpiry.
TEST(TreeStatement, RefusesFieldsOutOfRangeWhenWriting) {
  TreeStatementFields fields = SampleFields(false);
  fields.version = 0;
  EXPECT_EQ(StatementSignedText(fields), "");
  fields = SampleFields(false);
  fields.expires = kLatestExpiry + 1;
  EXPECT_EQ(StatementSignedText(fields), "");
  // The bound itself is accepted and is spelled as the last second of year 9999.
  fields.expires = kLatestExpiry;
  EXPECT_NE(StatementSignedText(fields).find("expires 9999-12-31T23:59:59Z\n"), std::string::npos);
}

// Each case must convert both ways, including the leap days of 2000 and 2024 and the latest
// expiry.
TEST(UtcText, WritesAndReadsTimesAcrossLeapDays) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "1970-01-01T00:00:00Z"},
               {951782400, "2000-02-29T00:00:00Z"},
               {1709251199, "2024-02-29T23:59:59Z"},
               {kLatestExpiry, "9999-12-31T23:59:59Z"}};
  for (const auto& c : cases) {
    EXPECT_EQ(UtcText(c.seconds), c.text);
    EXPECT_EQ(ParseUtcText(c.text), c.seconds);
  }
  // These are refused: 2023 has no 29 February, hour 24 is out of range, and a blank in place of
  // 'T' is not the one accepted spelling.
  EXPECT_FALSE(ParseUtcText("2023-02-29T00:00:00Z"));
  EXPECT_FALSE(ParseUtcText("2024-01-01T24:00:00Z"));
  EXPECT_FALSE(ParseUtcText("2024-01-01 00:00:00Z"));
}

// The key's text is a five-character prefix followed by 130 characters, with no blanks or line
// ends in it.
TEST(UpdateKeyText, IsOneLineThatReadsBackAndRefusesOtherTexts) {
  const std::optional<P256KeyPair> pair = GenerateP256KeyPair();
  ASSERT_TRUE(pair);
  const std::string text = PublicKeyText(pair->public_key);
  EXPECT_EQ(text.size(), 5u + 130u);
  EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
  EXPECT_EQ(ParsePublicKeyText(text), pair->public_key);
  // Surrounding blanks and a tab are accepted, and the part after the prefix may be upper case.
  // The prefix itself is required, and a text two characters short is refused.
  EXPECT_EQ(ParsePublicKeyText("  " + text + "\t"), pair->public_key);
  std::string upper = text;
  for (size_t i = 5; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  EXPECT_EQ(ParsePublicKeyText(upper), pair->public_key);
  EXPECT_FALSE(ParsePublicKeyText(text.substr(5))) << "without its prefix";
  EXPECT_FALSE(ParsePublicKeyText(text.substr(0, text.size() - 2)));
  // Even with the prefix and length intact, changing only the last character must make the text
  // refused.
  std::string off_curve = text;
  off_curve.back() = off_curve.back() == '0' ? '1' : '0';
  EXPECT_FALSE(ParsePublicKeyText(off_curve));
  EXPECT_FALSE(ParsePublicKeyText(""));
}

}  // namespace
}  // namespace corvane
