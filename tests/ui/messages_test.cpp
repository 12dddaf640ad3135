/*
 * Pins the numeric values of the message constants, the packing of a point into a message
 * parameter, the update result codes and the truncation done by Low32Param. Senders and the
 * receiving window both rely on these values, so a change to any of them shows up here.
 */
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "ui/message.h"

namespace corvane {
namespace {

TEST(MessageNumbers, AreThoseTheSendersAndTheWindowAgreeOn) {
  struct Case {
    uint32_t message;
    uint32_t number;
  };
  const Case cases[] = {
      {WM_USER, 0x400},          {WM_SHOWLAUNCHER, 0x401}, {WM_ITEMPROGRESS, 0x465},
      {WM_TOTALPROGRESS, 0x466}, {WM_SPEED, 0x467},        {WM_UPDATEDONE, 0x468},
      {WM_STATUSTEXT, 0x46B},    {WM_RECOMPOSE, 2024},     {WM_TIMER, 0x113},
      {WM_MOUSEMOVE, 0x200},     {WM_LBUTTONDOWN, 0x201},  {WM_LBUTTONUP, 0x202},
      {WM_RBUTTONDOWN, 0x204},   {WM_RBUTTONUP, 0x205},    {WM_MOUSELEAVE, 0x2A3},
  };
  // The expected number is printed in hex on failure, matching how the table writes most of them.
  for (const Case& c : cases) EXPECT_EQ(c.message, c.number) << std::hex << c.number;
}

TEST(PointParam, CarriesSignedSixteenBitCoordinatesLowXHighY) {
  struct Case {
    int x;
    int y;
    MessageParam param;
  };
  // x goes to the low 16 bits and y to the high 16 bits, each in two's complement. For (-3, 20), x
  // becomes 0xFFFD and y becomes 0x0014, giving 0x0014FFFD. Unpacking must sign-extend each half
  // back, so 0x8000 returns as -32768.
  const Case cases[] = {
      {0, 0, 0},
      {5, 7, 0x0007'0005},
      {-1, 0, 0x0000'FFFF},
      {0, -1, 0xFFFF'0000},
      {-3, 20, 0x0014'FFFD},
      {32767, -32768, 0x8000'7FFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointParam(c.x, c.y), c.param) << c.x << "," << c.y;
    EXPECT_EQ(PointXFromParam(c.param), c.x);
    EXPECT_EQ(PointYFromParam(c.param), c.y);
  }
}

TEST(UpdateResultCodes, KeepTheirPostedValuesAndFailureIsNotSuccess) {
  EXPECT_EQ(static_cast<uint32_t>(UpdateResult::kNothingToDo), 0u);
  EXPECT_EQ(static_cast<uint32_t>(UpdateResult::kFetched), 1u);
  EXPECT_EQ(static_cast<uint32_t>(UpdateResult::kSingleFilesNeeded), 2u);
  EXPECT_EQ(static_cast<uint32_t>(UpdateResult::kFullPackageNeeded), 3u);
  EXPECT_EQ(static_cast<uint32_t>(UpdateResult::kFailed), 4u);
}

TEST(Low32Param, KeepsTheLow32BitsOfACount) {
  struct Case {
    int64_t count;
    MessageParam posted;
  };
  // 5,000,000,000 minus 2^32 (4,294,967,296) leaves 705,032,704. 2^32 itself wraps to 0, and -1
  // becomes all ones.
  const Case cases[] = {
      {5'000'000'000, 705'032'704},
      {0, 0},
      {4'294'967'295, 4'294'967'295u},
      {4'294'967'296, 0},
      {-1, 4'294'967'295u},
  };
  for (const Case& c : cases) EXPECT_EQ(Low32Param(c.count), c.posted) << c.count;
  // Unsigned 64-bit and size_t counts are cut to their low 32 bits in the same way.
  EXPECT_EQ(Low32Param(uint64_t{5'000'000'000}), 705'032'704u);
  EXPECT_EQ(Low32Param(size_t{7}), 7u);
}

}  // namespace
}  // namespace corvane
