/*
 * Tests reading manifest entries and checking whole manifests. ReadManifestEntry maps an object's
 * File, Hash, Size and IsZip to a TManifestEntry, defaults absent keys and throws EInvalidCast on
 * wrong kinds. SizeOf turns a JSON number into int64_t by truncating and clamping. A round trip
 * through the publisher's ManifestText and ReleaseText checks that sizes of every magnitude
 * survive. CheckManifest's cases show which faults make a document not a manifest, which make it
 * malformed, and the problem text given in the narrow code page.
 */
#include "manifest/manifest_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "json/json_parser.h"
#include "platform/codepage.h"
#include "update/full_package.h"
#include "manifest/manifest_check.h"
#include "publish/publish_documents.h"

namespace corvane {
namespace {

TEST(ReadManifestEntry, ReadsEveryKeyAndDefaultsTheMissingOnes) {
  const auto root = TJson::ParseDocument(
      R"([{"File":"data\\a.dat","Hash":"abc","Size":100,"IsZip":true},{},{"File":"\u4e2d"}])");
  ASSERT_TRUE(root);
  const TManifestEntry full = ReadManifestEntry(*root->ElementAt(0));
  EXPECT_EQ(full.File, "data\\a.dat");
  EXPECT_EQ(full.Hash, "abc");
  EXPECT_EQ(full.Size, 100);
  EXPECT_TRUE(full.IsZip);
  // An empty object is still an entry: missing keys give empty text, size 0 and false.
  const TManifestEntry empty = ReadManifestEntry(*root->ElementAt(1));
  EXPECT_EQ(empty.File, "");
  EXPECT_EQ(empty.Hash, "");
  EXPECT_EQ(empty.Size, 0);
  EXPECT_FALSE(empty.IsZip);
  EXPECT_EQ(ReadManifestEntry(*root->ElementAt(2)).File, "\xD6\xD0");
}

TEST(ReadManifestEntry, WrongKindsRaiseTheInvalidCast) {
  const char* documents[] = {
      R"([1])", R"([[]])", R"([{"File":1}])", R"([{"Hash":false}])", R"([{"Size":"100"}])", R"([{"IsZip":1}])",
  };
  for (const char* document : documents) {
    const auto root = TJson::ParseDocument(document);
    ASSERT_TRUE(root) << document;
    EXPECT_THROW(ReadManifestEntry(*root->ElementAt(0)), EInvalidCast) << document;
  }
}

TEST(SizeOf, ReadsAllSixtyFourBits) {
  struct Case {
    std::string number;
    int64_t size;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Values past 2^31 and 2^32 rule out 32-bit narrowing, 2^53+1 rules out a trip through double,
  // fractions truncate toward zero, and out-of-range values clamp to the int64_t limits.
  const Case cases[] = {
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483648LL},
      {"4294967296", 4294967296LL},
      {"5000000000", 5000000000LL},
      {"9007199254740993", 9007199254740993LL},
      {"7.9", 7},
      {"-7.9", -7},
      {"1e30", kMax},
      {"-1e30", std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) {
    const auto value = TJson::ParseDocument(c.number);
    ASSERT_TRUE(value) << c.number;
    EXPECT_EQ(SizeOf(value.get()), c.size) << c.number;
  }
  // A null value has size 0, the same as a missing Size key.
  EXPECT_EQ(SizeOf(nullptr), 0);
}

// What the publisher writes, the launcher reads back bit for bit, however large: the manifest's
// sizes and release.json's up to the largest the manifest check allows.
TEST(PublishedDocuments, SizesOfEveryMagnitudeReadBackExactly) {
  const std::string h = "0123456789abcdef0123456789abcdef";
  for (const int64_t size : {int64_t{0}, int64_t{INT32_MAX}, int64_t{1} << 31, (int64_t{1} << 32) + 1,
                             (int64_t{1} << 53) + 1, std::numeric_limits<int64_t>::max()}) {
    // One unpacked and one packed entry carry the same size, so both IsZip forms are written and
    // read back.
    const auto manifest = TJson::ParseDocument(ManifestText({{"a.pak", h, size, false}, {"b.pak", h, size, true}}));
    EXPECT_EQ(CheckManifest(manifest.get()).verdict, ManifestVerdict::kValid) << size;
    ASSERT_TRUE(manifest) << size;
    EXPECT_EQ(ReadManifestEntry(*manifest->ElementAt(0)).Size, size);
    EXPECT_EQ(ReadManifestEntry(*manifest->ElementAt(1)).Size, size);
    // release.json is read by ReadPackageDescription, a path separate from the manifest reader, so
    // its size is checked as well.
    const std::optional<TPackageDescription> release = ReadPackageDescription(ReleaseText("package.zip", h, size));
    ASSERT_TRUE(release.has_value()) << size;
    EXPECT_EQ(release->Size, size);
  }
}

TEST(CheckManifest, AListOfSoundEntriesIsValidAnythingElseSaysWhatIsWrong) {
  // Upper-case hex digits in the hash are accepted as valid.
  const std::string h = "0123456789abcdef0123456789ABCDEF";
  constexpr auto kValid = ManifestVerdict::kValid;
  constexpr auto kNone = ManifestVerdict::kNotAManifest;
  constexpr auto kBad = ManifestVerdict::kMalformed;
  struct Case {
    std::string document;
    ManifestVerdict verdict;
    std::string problem;  // UTF-8
  };
  // Text that does not parse or is nested too deeply, a non-list, an empty list, or a first entry
  // without a file name means not a manifest, while any other fault means malformed. A later entry
  // with an empty name still passes. Each problem names the 1-based item and, once it is known,
  // its file.
  const Case cases[] = {
      {R"([{"File":"a","Hash":")" + h + R"(","Size":9223372036854775807,"IsZip":true}])", kValid, ""},
      {R"([{"File":"a","Hash":")" + h + R"("},{"File":"","Hash":")" + h + R"("}])", kValid, ""},
      {"", kNone, "不是 JSON 文档，或嵌套超过 512 层"},
      {std::string(200000, '['), kNone, "不是 JSON 文档，或嵌套超过 512 层"},
      {R"({"File":"a"})", kNone, "不是列表"},
      {"[]", kNone, "列表为空"},
      {R"([{"File":"","Hash":")" + h + R"("}])", kNone, "第 1 项没有文件名"},
      {R"([3,{"File":"a"}])", kBad, "第 1 项不是对象"},
      {R"([{"File":"a","Hash":")" + h + R"("},[]])", kBad, "第 2 项不是对象"},
      {R"([{"File":7}])", kBad, "第 1 项的 \"File\" 不是字符串"},
      {R"([{"File":"a","Hash":5}])", kBad, "第 1 项 (a) 的 \"Hash\" 不是字符串"},
      {R"([{"File":"a","Hash":")" + h + R"(","Size":"5"}])", kBad, "第 1 项 (a) 的 \"Size\" 不是数字"},
      {R"([{"File":"a","Hash":")" + h + R"(","IsZip":1}])", kBad, "第 1 项 (a) 的 \"IsZip\" 不是布尔值"},
      {R"([{"File":"a","Hash":")" + h + R"(","Size":-5}])", kBad, "第 1 项 (a) 的大小为负数"},
      {R"([{"File":"a","Hash":")" + h + R"(","Size":9223372036854775808}])", kBad, "第 1 项 (a) 的大小超出范围"},
      {R"([{"File":"a","Hash":")" + h + R"(","Size":1e300}])", kBad, "第 1 项 (a) 的大小超出范围"},
      {R"([{"File":"a"}])", kBad, "第 1 项 (a) 的 MD5 值不是 32 位十六进制数"},
      {R"([{"File":"a","Hash":")" + h + R"(0"}])", kBad, "第 1 项 (a) 的 MD5 值不是 32 位十六进制数"},
      {R"([{"File":"a","Hash":"0123456789abcdef0123456789abcdeg"}])", kBad,
       "第 1 项 (a) 的 MD5 值不是 32 位十六进制数"},
  };
  for (const Case& c : cases) {
    const auto root = TJson::ParseDocument(c.document);
    const ManifestCheck check = CheckManifest(root.get());
    EXPECT_EQ(check.verdict, c.verdict) << c.document.substr(0, 80);
    // The problem is in the narrow code page, so it is converted to UTF-8 to compare with the
    // literals.
    EXPECT_EQ(AnsiToUtf8(check.problem), c.problem) << c.document.substr(0, 80);
  }
}

}  // namespace
}  // namespace corvane
