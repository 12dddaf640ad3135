/*
 * Checks ScaledProgress, which maps a 64-bit position and maximum into the ProgressParams posted
 * to a bar, with neither value above 0x7FFFFFFF.
 */
#include "update/progress_scale.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace corvane {
namespace {

constexpr uint32_t kLimit = 0x7FFFFFFF;
constexpr int64_t kGiB = int64_t{1} << 30;

TEST(ScaledProgress, ValuesThatFitStayExactLargerOnesShareOneDivisor) {
  struct Case {
    int64_t position;
    int64_t maximum;
    ProgressParams posted;
  };
  // Pairs within kLimit pass unchanged, and larger pairs share one divisor. For example,
  // 5000000000 of 5000000000 is divided by 4 to give 1250000000, and 900 of 5000000900 becomes 225
  // by the same divisor. A negative position is posted as 0.
  const Case cases[] = {
      {0, 0, {0, 0}},
      {5, 100, {5, 100}},
      {kLimit, kLimit, {kLimit, kLimit}},
      {1, int64_t{kLimit} + 1, {0, 0x40000000}},
      {3 * kGiB, 4 * kGiB, {3 * kGiB / 4, kGiB}},
      {5000000000, 5000000000, {1250000000, 1250000000}},
      {900, 5000000900, {225, 1250000225}},
      {-3, 100, {0, 100}},
      {200, 100, {200, 100}},      // past its maximum: shown full
      {6 * kGiB, kGiB, {3 * kGiB / 2, kGiB / 4}},
      {INT64_MAX, INT64_MAX, {kLimit, kLimit}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledProgress(c.position, c.maximum), c.posted) << c.position << " of " << c.maximum;
  }
}

TEST(ScaledProgress, ABarOverMoreThanFourGibibytesMovesOnToExactlyFull) {
  for (const int64_t total : {int64_t{kLimit} + 1, 4 * kGiB + 7, int64_t{5000000000}, 300 * kGiB + 12345}) {
    SCOPED_TRACE(total);
    const uint32_t maximum = ScaledProgress(0, total).maximum;
    EXPECT_LE(maximum, kLimit);
    EXPECT_GT(maximum, kLimit / 2) << "no more bits dropped than needed";
    uint32_t last = 0;
    // Across the 2 GiB and 4 GiB marks, where 32 low bits would turn back.
    for (int64_t position = 0; position <= total; position += total / 1000 + 1) {
      const ProgressParams posted = ScaledProgress(position, total);
      EXPECT_EQ(posted.maximum, maximum);
      EXPECT_GE(posted.position, last) << position;
      EXPECT_NEAR(double(posted.position) / maximum, double(position) / total, 1e-6);
      last = posted.position;
    }
    EXPECT_EQ(ScaledProgress(total, total).position, maximum);
  }
}

}  // namespace
}  // namespace corvane
