/*
 * Runs InflateZlibStream over compressed inputs with a byte limit and expects either the exact
 * output or an EDecompressionError. The inputs are round trips through DeflateZlibStream, a stored
 * block built by hand, and streams that are cut short, corrupted, headerless, over the limit or in
 * need of a preset dictionary.
 */
#include "base/zlib_stream.h"

#include <gtest/gtest.h>

#include <optional>

#include "net/probe/case_name.h"

namespace corvane {
namespace {

// "hi" in a stored block, written by hand: header 78 01, final stored block of length 2, and the
// Adler-32 of "hi" (0x013B00D2).
const std::string kStoredHi("\x78\x01\x01\x02\x00\xFD\xFF" "hi" "\x01\x3B\x00\xD2", 13);

struct InflateCase {
  const char* label;
  std::string compressed;
  size_t max_bytes;
  std::optional<std::string> inflated;  // nothing: EDecompressionError
};

class InflateZlib : public ::testing::TestWithParam<InflateCase> {};

TEST_P(InflateZlib, GivesTheStreamOrRaises) {
  const InflateCase& c = GetParam();
  if (c.inflated) {
    EXPECT_EQ(InflateZlibStream(c.compressed, c.max_bytes), *c.inflated);
  } else {
    EXPECT_THROW(InflateZlibStream(c.compressed, c.max_bytes), EDecompressionError);
  }
}

std::string WithoutLast(std::string bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

std::string Flipped(std::string bytes, size_t position) {
  // Flipping the lowest bit of one byte damages that spot and nothing else.
  bytes[position] = static_cast<char>(bytes[position] ^ 0x01);
  return bytes;
}

const std::string kText(200000, 'a');

// A limit equal to the output size passes, while one byte less raises. Bytes after a complete
// stream are ignored. Flipping byte 12 hits the Adler-32 trailer, flipping byte 1 hits the header,
// and substr(2) drops the two header bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, InflateZlib,
    ::testing::Values(
        InflateCase{"stored block written by hand", kStoredHi, 100, "hi"},
        InflateCase{"round trip", DeflateZlibStream(kText), kText.size(), kText},
        InflateCase{"empty data round trip", DeflateZlibStream(""), 0, ""},
        InflateCase{"bytes after the stream are ignored", kStoredHi + "trailing", 100, "hi"},
        InflateCase{"exactly the limit", DeflateZlibStream(kText), kText.size(), kText},
        InflateCase{"one byte over the limit", DeflateZlibStream(kText), kText.size() - 1, std::nullopt},
        InflateCase{"no input", "", 100, std::nullopt},
        InflateCase{"cut in the trailer", WithoutLast(kStoredHi, 1), 100, std::nullopt},
        InflateCase{"cut in the data", WithoutLast(DeflateZlibStream(kText), 8), kText.size(), std::nullopt},
        InflateCase{"wrong checksum", Flipped(kStoredHi, 12), 100, std::nullopt},
        InflateCase{"bad header", Flipped(kStoredHi, 1), 100, std::nullopt},
        InflateCase{"raw deflate without header", kStoredHi.substr(2), 100, std::nullopt},
        // FDICT set: the stream needs a preset dictionary that config.dat never has.
        InflateCase{"preset dictionary", std::string("\x78\x20\x00\x00\x00\x01", 6) + kStoredHi.substr(2), 100,
                    std::nullopt}),
    LabelName<InflateCase>);

}  // namespace
}  // namespace corvane
