/*
 * Formats byte counts and draws progress on a stream. On a terminal the bar is redrawn in place;
 * otherwise plain lines are written. Update throttles drawing to every 100 ms on a terminal and
 * every 2 s otherwise, but always draws the first call and a finished state. Finish, which the
 * destructor also calls, ends the terminal line.
 */
#include "corvane/terminal_progress.h"

#include <algorithm>

#include "platform/console.h"

namespace corvane::tool {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kTerminalRedraw = std::chrono::milliseconds(100);
constexpr auto kPlainLineEvery = std::chrono::seconds(2);

}  // namespace

// Divides by 1024 until the value is below 1024 or the unit reaches TiB. For example, 1536 gives
// "1.5 KiB", and 1000 gives "1000 B" with no decimals.
std::string FormatBytes(double bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 4) bytes /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

TerminalProgress::TerminalProgress(std::FILE* out)
    : out_(out), terminal_(IsTerminal(out)), start_(std::chrono::steady_clock::now()) {}

TerminalProgress::~TerminalProgress() { Finish(); }

std::string TerminalProgress::Render(const std::string& label, uint64_t done, uint64_t total,
                                     double bytes_per_second) const {
  std::string line = label + "  " + FormatBytes(static_cast<double>(done));
  if (total > 0) {
    // Capped at 1 so that done above total cannot overrun the bar. For example, done 45 of 100
    // fills 13 of 30 cells and shows " 45.0%".
    const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const int filled = static_cast<int>(fraction * kBarWidth);
    char percent[16];
    std::snprintf(percent, sizeof percent, " %5.1f%%", fraction * 100);
    line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]" + percent + "  " + line +
           " / " + FormatBytes(static_cast<double>(total));
  }
  return line + "  " + FormatBytes(bytes_per_second) + "/s";
}

void TerminalProgress::Update(const std::string& label, uint64_t done, uint64_t total) {
  const auto now = std::chrono::steady_clock::now();
  // A finished state skips the throttle so that 100% is always shown; with an unknown total, no
  // state counts as finished.
  const bool final_state = total > 0 && done >= total;
  if (drawn_ && now - last_draw_ < (terminal_ ? kTerminalRedraw : kPlainLineEvery) && !final_state) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The speed is the average since construction, not a recent rate.
  const std::string line = Render(label, done, total, seconds > 0 ? static_cast<double>(done) / seconds : 0);
  if (terminal_) {
    // "\r" goes back to the line's start and ESC[K clears the rest, so a shorter line leaves no
    // old characters behind.
    std::fprintf(out_, "\r\033[K%s", line.c_str());
  } else {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
  drawn_ = true;
}

void TerminalProgress::Finish() {
  // Plain lines already end in a newline, so only a drawn terminal bar needs one.
  if (terminal_ && drawn_) std::fputc('\n', out_);
  drawn_ = false;
}

}  // namespace corvane::tool
