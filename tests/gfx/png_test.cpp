/*
 * Checks the PNG encoder and decoder: in-memory and file round trips must reproduce every
 * premultiplied pixel exactly, ReadPngSize must refuse header sizes outside the decoder's limits
 * from the header alone, and truncated, foreign or damaged bytes must decode to null.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/png.h"
#include "gfx/png_header.h"
#include "gfx/pixel_probe.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

// Premultiplied pixels of every kind: opaque, translucent with low alpha, fully transparent.
std::unique_ptr<Image> MixedImage() {
  std::unique_ptr<Image> image = Image::Create(7, 5);
  // Nine values repeat over the 35 pixels; every colour byte is at most its alpha, down to alpha
  // 1, so exact equality proves nothing is lost.
  const uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0x80000080, 0x01010000, 0x00000000,
                             0x7F3F1F0F, 0xFFFFFFFF, 0x10101010, 0xC0000000};
  for (size_t i = 0; i < image->Pixels().size(); ++i) image->Pixels()[i] = pixels[i % std::size(pixels)];
  return image;
}

// Lets a vector be passed where DecodePng takes a span.
std::span<const uint8_t> BytesOf(const std::vector<uint8_t>& bytes) { return bytes; }

TEST(PngTest, RoundTripKeepsEveryPremultipliedPixel) {
  const std::unique_ptr<Image> image = MixedImage();
  const std::optional<std::vector<uint8_t>> bytes = EncodePng(*image);
  ASSERT_TRUE(bytes.has_value());
  const std::unique_ptr<Image> decoded = DecodePng(BytesOf(*bytes));
  ASSERT_NE(decoded, nullptr);
  ASSERT_EQ(decoded->Width(), 7);
  ASSERT_EQ(decoded->Height(), 5);
  EXPECT_TRUE(std::ranges::equal(decoded->Pixels(), image->Pixels()));
}

TEST(PngTest, FileRoundTripAndOpaquePictures) {
  test::TempFolder folder;
  const std::unique_ptr<Image> opaque = test::FilledImage(3, 3, 0xFF336699);
  ASSERT_TRUE(SavePngFile(*opaque, folder / "opaque.png"));
  const std::unique_ptr<Image> loaded = LoadPngFile(folder / "opaque.png");
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(std::ranges::equal(loaded->Pixels(), opaque->Pixels()));
  // A file that does not exist loads as null.
  EXPECT_EQ(LoadPngFile(folder / "missing.png"), nullptr);
}

std::vector<uint8_t> HeaderOnly(uint32_t width, uint32_t height) {
  // Only the signature, the IHDR length and type, the two sides big-endian and five further bytes;
  // nothing follows, so there is no picture data to decode.
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t side : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(side >> shift));
  }
  for (uint8_t byte : {8, 6, 0, 0, 0}) bytes.push_back(byte);
  return bytes;
}

TEST(PngTest, HeaderSizesAreCheckedBeforeAnyDecoding) {
  struct Case {
    uint32_t width;
    uint32_t height;
    bool accepted;
  };
  // 8192 × 2048 and 4096 × 4096 (16,777,216 pixels each) pass while 8192 × 8192 fails though each
  // side is within 8192, so the total pixel count is limited as well as each side.
  const Case cases[] = {{1, 1, true},         {8192, 2048, true},  {4096, 4096, true}, {0, 1, false},
                        {1, 0, false},        {8193, 1, false},    {1, 8193, false},   {8192, 8192, false},
                        {0xFFFFFFFF, 1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadPngSize(HeaderOnly(c.width, c.height)).has_value(), c.accepted) << c.width << "x" << c.height;
  }
}

TEST(PngTest, BytesThatAreNotAWholePngDecodeToNothing) {
  const std::optional<std::vector<uint8_t>> good = EncodePng(*MixedImage());
  ASSERT_TRUE(good.has_value());
  std::vector<std::vector<uint8_t>> bad = {
      {},
      {'n', 'o', 't', ' ', 'p', 'n', 'g'},
      HeaderOnly(4, 4),
      std::vector<uint8_t>(good->begin(), good->begin() + static_cast<std::ptrdiff_t>(good->size() / 2)),
  };
  std::vector<uint8_t> damaged = *good;
  damaged[damaged.size() / 2] ^= 0xFF;  // inside the compressed data: its checksum fails
  bad.push_back(damaged);
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(DecodePng(BytesOf(bad[i])), nullptr) << i;
}

}  // namespace
}  // namespace corvane
