/*
 * Table-driven tests of TZrProgress. Out-of-range Min, Max and Position values are dropped rather
 * than clamped, while an accepted range change pulls Position into the new range. ProgressText
 * builds a caption plus a two-decimal percentage.
 */
#include "controls/zr_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "controls/progress_text.h"

namespace corvane {
namespace {

TEST(ProgressSetters, DropOutOfRangeValuesInsteadOfClamping) {
  // Each case gives the Min, Max and Position the bar must hold after its change runs.
  struct Case {
    const char* name;
    std::function<void(TZrProgress&)> change;
    int64_t min;
    int64_t max;
    int64_t position;
  };
  // Each starts from Min 0, Max 100, Position 40.
  const Case cases[] = {
      {"a position above Max is dropped", [](TZrProgress& p) { p.SetPosition(150); }, 0, 100, 40},
      {"Max itself fills the bar", [](TZrProgress& p) { p.SetPosition(100); }, 0, 100, 100},
      {"a negative position is dropped", [](TZrProgress& p) { p.SetPosition(-1); }, 0, 100, 40},
      {"Max 0 with Min 0 is dropped", [](TZrProgress& p) { p.SetMax(0); }, 0, 100, 40},
      {"Max below Position lowers Position", [](TZrProgress& p) { p.SetMax(30); }, 0, 30, 30},
      {"Max above Position keeps it", [](TZrProgress& p) { p.SetMax(5'000'000'000); }, 0, 5'000'000'000, 40},
      {"Min -1 is dropped", [](TZrProgress& p) { p.SetMin(-1); }, 0, 100, 40},
      {"Min equal to Max is dropped", [](TZrProgress& p) { p.SetMin(100); }, 0, 100, 40},
      {"Min above Position raises Position", [](TZrProgress& p) { p.SetMin(50); }, 50, 100, 50},
      {"a position below Min is dropped",
       [](TZrProgress& p) {
         // SetMin(20) is accepted and leaves Position at 40, so the SetPosition(10) that follows
         // is the call being dropped.
         p.SetMin(20);
         p.SetPosition(10);
       },
       20, 100, 40},
      {"Max not above Min is dropped",
       [](TZrProgress& p) {
         p.SetMin(20);
         p.SetMax(20);
       },
       20, 100, 40},
  };
  // A fresh bar for each case keeps one case's changes out of the next, and Position 40 is set
  // first so that a dropped value shows as an unchanged 40.
  for (const Case& c : cases) {
    TZrProgress bar;
    bar.SetPosition(40);
    c.change(bar);
    EXPECT_EQ(bar.Min(), c.min) << c.name;
    EXPECT_EQ(bar.Max(), c.max) << c.name;
    EXPECT_EQ(bar.Position(), c.position) << c.name;
  }
}

TEST(ProgressText, IsTheCaptionAndAPercentageWithTwoDecimalsAndAPoint) {
  struct Case {
    const char* caption;
    int64_t position;
    int64_t max;
    const char* text;
  };
  // Two of three is 66.666… and shows as 66.67. 4,999,999,999 of 5,000,000,000 is 99.99999998 and
  // shows as 100.00, so the percentage is rounded, not cut off.
  const Case cases[] = {
      {"", 25, 200, "12.50%"},
      {"", 0, 100, "0.00%"},
      {"", 100, 100, "100.00%"},
      {"", 1, 3, "33.33%"},
      {"", 2, 3, "66.67%"},
      {"\xd7\xdc\xbd\xf8\xb6\xc8 ", 75, 100, "\xd7\xdc\xbd\xf8\xb6\xc8 75.00%"},  // "总进度 " in code page 936
      {"", 4'999'999'999, 5'000'000'000, "100.00%"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.caption, c.position, c.max), c.text) << c.text;
}

}  // namespace
}  // namespace corvane
