/*
 * Tests the MD5 helpers that give a digest as 32 lowercase hex characters. Md5Text is checked
 * against known digests. FileMd5Text reads a file in pieces of kMd5ReadBytes and is checked
 * against OpenSSL's one-shot digest at sizes around a piece. It is also checked with a stop
 * callback that can cut the read short, on an empty file, on paths it cannot open, and on
 * program-style paths with backslashes and code page 936 names.
 */
#include "manifest/md5_text.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/temp_folder.h"
#include "support/test_content.h"

namespace corvane {
namespace {

using test::TempFolder;
using test::WriteFile;

// The expected text from OpenSSL's one-shot digest, independent of our streaming through views.
std::string OneShotMd5Text(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest sets length to the digest size, 16 for MD5, so the loop below builds 32 hex
  // characters.
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr), 1);
  std::string text;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    // pair holds two hex digits plus the terminating NUL that snprintf writes.
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

TEST(Md5Text, KnownVectors) {
  struct Case {
    std::string input, digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Text(c.input), c.digest) << c.input;
}

TEST(FileMd5Text, FilesAroundThePieceSizeMatchTheOneShotDigest) {
  TempFolder dir;
  // One below, at and one above the piece size, plus two pieces and a remainder, cover a short
  // last piece, an exact fit and a one-byte tail.
  const size_t sizes[] = {1, kMd5ReadBytes - 1, kMd5ReadBytes, kMd5ReadBytes + 1, 2 * kMd5ReadBytes + 12345};
  for (const size_t size : sizes) {
    // Seeding with the size makes each file's content different yet repeatable.
    const std::string bytes = test::RandomBytes(size, static_cast<uint32_t>(size));
    WriteFile(dir / "f.bin", bytes);
    EXPECT_EQ(FileMd5Text(dir / "f.bin"), OneShotMd5Text(bytes)) << size;
  }
}

// A stop need not wait for a large file's end: the digest ends at the next piece, empty.
TEST(FileMd5Text, AStopEndsTheDigestAtTheNextPieceAndItMatchesNothing) {
  TempFolder dir;
  const std::string bytes(5 * kMd5ReadBytes, 'x');
  WriteFile(dir / "f.bin", bytes);
  int questions = 0;
  // The callback first returns true on its third call, so two pieces are read, the third question
  // stops the digest, and the result is empty text.
  EXPECT_EQ(FileMd5Text(dir / "f.bin", [&] { return ++questions > 2; }), "");
  EXPECT_EQ(questions, 3) << "asked before each piece, and no further";
  // A callback that never stops gives the digest of all five pieces.
  EXPECT_EQ(FileMd5Text(dir / "f.bin", [] { return false; }), OneShotMd5Text(bytes));
}

TEST(FileMd5Text, EmptyFileGetsTheDigestOfEmptyInput) {
  TempFolder dir;
  WriteFile(dir / "empty", "");
  EXPECT_EQ(FileMd5Text(dir / "empty"), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FileMd5Text, WhatCannotBeOpenedGetsThirtyTwoZeros) {
  TempFolder dir;
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0777), 0);
  // A missing file and a folder both fail to open and give kZeroMd5Text, which differs from the
  // empty text of a stopped digest.
  EXPECT_EQ(FileMd5Text(dir / "missing"), kZeroMd5Text);
  EXPECT_EQ(FileMd5Text(dir / "folder"), kZeroMd5Text);
}

TEST(FileMd5Text, ProgramPathsWithBackslashesAndGbkNames) {
  TempFolder dir;
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0777), 0);
  WriteFile(dir / "sub/\xE4\xB8\xAD.dat", "abc");  // U+4E2D, GBK D6 D0
  // The path uses a backslash separator and the name's code page 936 bytes, yet it reaches the
  // UTF-8-named file written above, whose content has the digest of abc.
  EXPECT_EQ(FileMd5Text(dir / "sub\\\xD6\xD0.dat"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace corvane
