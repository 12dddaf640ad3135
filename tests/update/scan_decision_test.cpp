/*
 * Tests for DecideScan, which chooses up to date, single files or the full package from the valid,
 * total and needed byte counts, and for SaturatingAdd, which holds at the int64_t limits.
 */
#include "update/scan_decision.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(DecideScan, FullPackageOnlyBelowATenthOfTheBytes) {
  struct Case {
    int64_t valid, all, need;
    ScanDecision decision;
  };
  // Needing nothing is always up to date. Otherwise the full package is chosen only when ten times
  // valid falls below all: 100 × 10 = 1000 is not below 1000, but 99 × 10 = 990 is. kMax / 10 × 10
  // is still below kMax, whereas kMax / 5 × 10 would overflow yet must still mean single files.
  const Case cases[] = {
      {200, 1000, 800, ScanDecision::SingleFiles},
      {100, 1000, 900, ScanDecision::SingleFiles},
      {99, 1000, 901, ScanDecision::FullPackage},
      {0, 1000, 1000, ScanDecision::FullPackage},
      {1000, 1000, 0, ScanDecision::UpToDate},
      {0, 0, 0, ScanDecision::UpToDate},
      {10, 100, 0, ScanDecision::UpToDate},
      // Beyond 32 bits, and where 10 x valid leaves the 64-bit range.
      {1LL << 33, 10LL << 33, 9LL << 33, ScanDecision::SingleFiles},
      {(1LL << 33) - 1, 10LL << 33, 1, ScanDecision::FullPackage},
      {kMax / 5, kMax, 1, ScanDecision::SingleFiles},
      {kMax / 10, kMax, 1, ScanDecision::FullPackage},
      {kMin / 5, 0, 0, ScanDecision::FullPackage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideScan(c.valid, c.all, c.need), c.decision) << c.valid << " " << c.all << " " << c.need;
  }
}

TEST(SaturatingAdd, HoldsAtTheLimits) {
  EXPECT_EQ(SaturatingAdd(1, 2), 3);
  EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
  EXPECT_EQ(SaturatingAdd(kMax, kMin), -1);
}

}  // namespace
}  // namespace corvane
