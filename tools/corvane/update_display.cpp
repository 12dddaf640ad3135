/*
 * Turns the progress messages of an update run into output on one stream. Status, Total, Item and
 * Speed store the latest values and call Draw, which throttles redraws and chooses terminal or
 * plain output. On a terminal, a three-line block is rewritten in place, each line clipped by
 * StatusLine. Elsewhere, each new status becomes its own line, and the bars are printed at most
 * every two seconds. Finish forces a last draw and clears drawn_, so the next block does not move
 * the cursor into earlier output.
 */
#include "corvane/update_display.h"

#include <algorithm>

#include "corvane/terminal_progress.h"
#include "platform/console.h"

namespace corvane::tool {
namespace {

constexpr int kBarWidth = 30;
constexpr size_t kDefaultColumns = 80;
constexpr auto kTerminalRedraw = std::chrono::milliseconds(100);
constexpr auto kPlainProgressEvery = std::chrono::seconds(2);

size_t ColumnsOf(std::FILE* out) {
  const size_t columns = TerminalColumns(out);
  // A reported width of 0 falls back to 80 columns.
  return columns > 0 ? columns : kDefaultColumns;
}

// The length of the UTF-8 sequence that starts with lead; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
  // Only the lead byte is looked at, so a stray continuation byte counts as one byte and one
  // column.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string StatusLine(const std::string& utf8, size_t columns) {
  std::string line;
  size_t used = 0;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // A sequence cut off at the end cannot read past the string: a lone trailing 0xE4 gives length
    // 1.
    const size_t length = std::min(SequenceLength(lead), utf8.size() - i);
    // Code points from U+1100 on are taken as wide: what the run shows is mostly Chinese.
    const size_t width = length >= 3 ? 2 : 1;
    // With columns 3 and "a" followed by two 3-byte characters, used goes 1, then 3, then 3+2 > 3
    // stops, leaving "a" and one wide character.
    if (used + width > columns) break;
    if (lead < 0x20 || lead == 0x7F) {
      line += ' ';
    } else {
      line.append(utf8, i, length);
    }
    used += width;
    i += length;
  }
  return line;
}

UpdateDisplay::UpdateDisplay(std::FILE* out) : out_(out), terminal_(IsTerminal(out)) {}

void UpdateDisplay::Status(const std::string& status) {
  if (status == status_) return;
  status_ = status;
  if (!terminal_) {
    // SIZE_MAX turns off clipping, so only control bytes are changed.
    std::fprintf(out_, "%s\n", StatusLine(status_, SIZE_MAX).c_str());
    std::fflush(out_);
    return;
  }
  Draw(false);
}

void UpdateDisplay::Total(uint32_t position, uint32_t maximum) {
  total_position_ = position;
  total_maximum_ = maximum;
  Draw(false);
}

void UpdateDisplay::Item(uint32_t position, uint32_t maximum) {
  item_position_ = position;
  item_maximum_ = maximum;
  Draw(false);
}

void UpdateDisplay::Speed(uint32_t bytes, uint32_t milliseconds) {
  // A new file starts at (0, 0); the speed of the last one stays until the new one has some.
  if (milliseconds == 0) return;
  bytes_per_second_ = static_cast<double>(bytes) * 1000.0 / milliseconds;
  Draw(false);
}

void UpdateDisplay::Finish() {
  Draw(true);
  if (terminal_) std::fputc('\n', out_);
  std::fflush(out_);
  drawn_ = false;
}

void UpdateDisplay::Draw(bool force) {
  const auto now = std::chrono::steady_clock::now();
  const auto every = terminal_ ? std::chrono::duration_cast<std::chrono::milliseconds>(kTerminalRedraw)
                               : std::chrono::duration_cast<std::chrono::milliseconds>(kPlainProgressEvery);
  // The first draw is never held back, because drawn_ is still false.
  if (!force && drawn_ && now - last_draw_ < every) return;
  // Plain output prints no bar line until a total maximum is known.
  if (!force && !terminal_ && !drawn_ && total_maximum_ == 0) return;
  last_draw_ = now;
  if (terminal_) {
    DrawTerminal();
  } else {
    PrintPlainProgress();
  }
  drawn_ = true;
}

std::string UpdateDisplay::BarLine(const char* label, uint32_t position, uint32_t maximum) const {
  // Position 45 of 60 gives 0.75, which fills 22 cells (22.5 truncated) and shows " 75.0%".
  const double fraction = maximum == 0 ? 0.0 : std::min(1.0, static_cast<double>(position) / maximum);
  const int filled = static_cast<int>(fraction * kBarWidth);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%5.1f%%", fraction * 100);
  return std::string(label) + " [" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] " + percent;
}

void UpdateDisplay::DrawTerminal() {
  const size_t columns = ColumnsOf(out_);
  // Back to the start of the block: the status line and the total bar are above the cursor.
  if (drawn_) std::fputs("\r\033[2A", out_);
  const std::string item =
      BarLine("file ", item_position_, item_maximum_) + "  " + FormatBytes(bytes_per_second_) + "/s";
  // Each line is clipped one column short of the width, and \033[K clears what a longer earlier
  // line left behind.
  std::fprintf(out_, "\r\033[K%s\n\r\033[K%s\n\r\033[K%s", StatusLine(status_, columns - 1).c_str(),
               StatusLine(BarLine("total", total_position_, total_maximum_), columns - 1).c_str(),
               StatusLine(item, columns - 1).c_str());
  std::fflush(out_);
}

void UpdateDisplay::PrintPlainProgress() {
  std::fprintf(out_, "%s  %s  %s/s\n", BarLine("total", total_position_, total_maximum_).c_str(),
               BarLine("file", item_position_, item_maximum_).c_str(), FormatBytes(bytes_per_second_).c_str());
  std::fflush(out_);
}

}  // namespace corvane::tool
