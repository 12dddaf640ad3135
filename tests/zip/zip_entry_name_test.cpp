/*
 * Checks how stored entry names become paths below the target folder, and how program paths become
 * stored names. Each case builds a ZipEntry holding only a raw name and flags. It then asks
 * EntryTargetOf for the path in both folder modes, EntryNameText for the display text, or
 * EncodeEntryName for the reverse direction. An empty optional means the name is refused.
 */
#include "zip/zip_entry_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

// General-purpose flag bit 11, marking the stored name as UTF-8.
constexpr uint16_t kUtf8 = 0x0800;

// 中文 in code page 936 and in UTF-8.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

ZipEntry EntryNamed(const std::string& raw, uint16_t flags = 0) {
  ZipEntry entry;
  entry.raw_name = raw;
  entry.flags = flags;
  return entry;
}

// Expected results for one raw name: a refused name must be refused in both modes, and a folder
// entry flattens to an empty path.
struct TargetCase {
  std::string raw;
  uint16_t flags;
  std::optional<std::string> recreated;  // nothing: refused
  std::optional<std::string> flattened;
  bool is_folder;
};

TEST(EntryTarget, KeepsEveryEntryInsideTheTargetFolder) {
  const std::optional<std::string> refused;
  // Accepted names come out with backslashes, with . and empty parts dropped. Any .. part is
  // refused, even where, as in a/../b, it would stay inside. Absolute and drive paths, colons,
  // control and wildcard characters, and device names with or without an extension are refused
  // too, while com10 and console are not device names.
  const TargetCase cases[] = {
      {"a/b", 0, "a\\b", "b", false},
      {"a\\b", 0, "a\\b", "b", false},
      {"./a/./b", 0, "a\\b", "b", false},
      {"a//b", 0, "a\\b", "b", false},
      {"a.txt", 0, "a.txt", "a.txt", false},
      {"dir/", 0, "dir", "", true},
      {"dir/sub\\", 0, "dir\\sub", "", true},
      {"../x", 0, refused, refused, false},
      {"..\\x", 0, refused, refused, false},
      {"/x", 0, refused, refused, false},
      {"\\x", 0, refused, refused, false},
      {"\\\\server\\share\\x", 0, refused, refused, false},
      {"C:\\x", 0, refused, refused, false},
      {"C:x", 0, refused, refused, false},
      {"C:/x", kUtf8, refused, refused, false},
      {"a/../../x", 0, refused, refused, false},
      {"a/../b", 0, refused, refused, false},
      {"a/..", 0, refused, refused, false},
      {".. /x", 0, refused, refused, false},
      {".../x", 0, refused, refused, false},
      {"", 0, refused, refused, false},
      {"a/b:stream", 0, refused, refused, false},
      {"a\x01" "b", 0, refused, refused, false},
      {std::string("a\0b", 3), 0, refused, refused, false},
      {"a?b", 0, refused, refused, false},
      {"a*b", 0, refused, refused, false},
      {"CON", 0, refused, refused, false},
      {"dir/nul.txt", 0, refused, refused, false},
      {"com1", 0, refused, refused, false},
      {"com10", 0, "com10", "com10", false},
      {"console", 0, "console", "console", false},
  };
  for (const TargetCase& c : cases) {
    const ZipEntry entry = EntryNamed(c.raw, c.flags);
    const auto recreated = EntryTargetOf(entry, ZipFolders::kRecreate);
    const auto flattened = EntryTargetOf(entry, ZipFolders::kFlatten);
    ASSERT_EQ(recreated.has_value(), c.recreated.has_value()) << c.raw;
    ASSERT_EQ(flattened.has_value(), c.flattened.has_value()) << c.raw;
    // A refused name has no path to compare, and both modes were already required to agree on
    // refusing it.
    if (!recreated) continue;
    EXPECT_EQ(recreated->relative_path, *c.recreated) << c.raw;
    EXPECT_EQ(flattened->relative_path, *c.flattened) << c.raw;
    EXPECT_EQ(recreated->is_folder, c.is_folder) << c.raw;
    EXPECT_EQ(flattened->is_folder, c.is_folder) << c.raw;
  }
}

TEST(EntryTarget, ReadsNamesAsUtf8OnlyWhenFlagged) {
  struct Case {
    std::string raw;
    uint16_t flags;
    std::optional<std::string> path;
  };
  // Without the flag the bytes are taken as code page 936 and kept; with it they are decoded from
  // UTF-8 and converted, so both spellings reach the same path.
  const Case cases[] = {
      {"d/" + kChineseGbk + ".txt", 0, "d\\" + kChineseGbk + ".txt"},
      {"d/" + kChineseUtf8 + ".txt", kUtf8, "d\\" + kChineseGbk + ".txt"},
      // A double-byte character whose second byte has the value of "\" is one character.
      {"\x81\x5C.txt", 0, "\x81\x5C.txt"},
      // Malformed UTF-8 and a character outside code page 936 cannot be named.
      {"\xC3(.txt", kUtf8, std::nullopt},
      {"\xF0\x9F\x98\x80.txt", kUtf8, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto target = EntryTargetOf(EntryNamed(c.raw, c.flags), ZipFolders::kRecreate);
    ASSERT_EQ(target.has_value(), c.path.has_value()) << c.raw;
    if (target) {
      EXPECT_EQ(target->relative_path, *c.path) << c.raw;
    }
  }
  // The display text converts the same way but keeps the forward slash.
  EXPECT_EQ(EntryNameText(EntryNamed("d/" + kChineseUtf8, kUtf8)), "d/" + kChineseGbk);
  EXPECT_EQ(EntryNameText(EntryNamed("d/" + kChineseGbk, 0)), "d/" + kChineseGbk);
}

TEST(EntryName, WriterStoresSafeProgramPathsAsUtf8WithSlashes) {
  struct Case {
    std::string path;
    std::optional<std::string> stored;
  };
  // Backslashes become slashes and code page 936 text becomes UTF-8; parent, drive, absolute,
  // folder and empty paths get no stored name.
  const Case cases[] = {
      {"data\\update.dat", "data/update.dat"},
      {"a/b\\c.txt", "a/b/c.txt"},
      {kChineseGbk + "\\x", kChineseUtf8 + "/x"},
      {"\x81\x5C.txt", "\xE4\xB9\x97.txt"},
      {"..\\x", std::nullopt},
      {"C:\\x", std::nullopt},
      {"\\x", std::nullopt},
      {"dir\\", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeEntryName(c.path), c.stored) << c.path;
  }
}

}  // namespace
}  // namespace corvane
