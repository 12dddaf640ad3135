/*
 * Checks the download speed text, given in KB/s from bytes and milliseconds, and the status line,
 * which pads an ANSI status to 30 bytes and then adds a space and the speed.
 */
#include "window/status_line.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace corvane {
namespace {

TEST(SpeedText, KilobytesPerSecondWithTwoDecimalsAndGroupedThousands) {
  struct Case {
    uint32_t bytes;
    uint32_t ms;
    std::string text;
  };
  // 4294967295 bytes in 1 ms is 4294967295 × 1000 / 1024 ≈ 4,194,303,999.02 KB/s, so the largest
  // count still formats without overflow.
  const Case cases[] = {
      {204800, 1000, "下载速度： 200.00 KB/S"},
      {1, 3, "下载速度： 0.33 KB/S"},
      {4294967295u, 1, "下载速度： 4,194,303,999.02 KB/S"},
      {1024000, 1000, "下载速度： 1,000.00 KB/S"},
      {1022976, 1000, "下载速度： 999.00 KB/S"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiToUtf8(SpeedText(c.bytes, c.ms)), c.text) << c.bytes;
}

TEST(StatusLine, PadsTheStatusToThirtyBytesBeforeTheSpeed) {
  struct Case {
    std::string status;  // UTF-8
    std::string speed;
    std::string line;
  };
  // An empty status gives 30 padding spaces plus the separating one, and a 40-byte status is
  // neither padded nor cut.
  const Case cases[] = {
      {"", "", std::string(31, ' ')},
      {"100%", "", "100%" + std::string(27, ' ')},
      // Fifteen double-byte characters fill the 30 bytes exactly.
      {"正在下载正在下载正在下载正在下", "x", "正在下载正在下载正在下载正在下 x"},
      {std::string(40, 's'), "v", std::string(40, 's') + " v"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(StatusLine(Utf8ToAnsi(c.status), Utf8ToAnsi(c.speed))), c.line) << c.status;
  }
}

}  // namespace
}  // namespace corvane
