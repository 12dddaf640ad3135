/*
 * Checks how update addresses are built from a base address by plain joining of strings, and which
 * local record file name each mode picks.
 */
#include "manifest/update_addresses.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(UpdateAddresses, PlainConcatenationBelowTheBase) {
  const std::string base = "http://up.example/client";
  EXPECT_EQ(ManifestAddress(base, kManifestName), "http://up.example/client/update.json");
  EXPECT_EQ(EntryAddress(base, "data\\a.dat", false), "http://up.example/client/data\\a.dat");
  EXPECT_EQ(EntryAddress(base, "data\\a.dat", true), "http://up.example/client/data\\a.dat.zip");
  // No separator is added, so a base without a trailing slash runs straight into "complete/".
  EXPECT_EQ(PackageDescriptionAddress(base), "http://up.example/clientcomplete/release.json");
  EXPECT_EQ(PackageDescriptionAddress(base + "/"), "http://up.example/client/complete/release.json");
  // Backslashes in package names become slashes: two backslashes give one slash, and three give
  // two.
  EXPECT_EQ(PackageAddress(base + "/", "pkg\\\\full\\a.zip"), "http://up.example/client/complete/pkg/full/a.zip");
  EXPECT_EQ(PackageAddress(base + "/", "a\\\\\\b"), "http://up.example/client/complete/a//b");
}

TEST(UpdateAddresses, RecordFileOfEachMode) {
  // Mode 0 ignores the number. Mode 1 puts the number into the name, sign included.
  EXPECT_EQ(RecordFileNameFor(0, 7), "data\\update.local");
  EXPECT_EQ(RecordFileNameFor(1, 7), "data\\update7.local");
  EXPECT_EQ(RecordFileNameFor(1, -3), "data\\update-3.local");
}

}  // namespace
}  // namespace corvane
