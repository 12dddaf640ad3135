#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace corvane::tool {

// What an update run shows in the launcher window, on a terminal: the status line, the total and
// the current-item bar and the speed, redrawn in place; plain lines when the output is not a
// terminal (each new status, and the bars now and then).
class UpdateDisplay {
public:
  explicit UpdateDisplay(std::FILE* out = stderr);
  UpdateDisplay(const UpdateDisplay&) = delete;
  UpdateDisplay& operator=(const UpdateDisplay&) = delete;

  // status is UTF-8 from the run; control characters are shown as blanks.
  void Status(const std::string& status);
  void Total(uint32_t position, uint32_t maximum);
  void Item(uint32_t position, uint32_t maximum);
  // Bytes of the current file received in that many milliseconds.
  void Speed(uint32_t bytes, uint32_t milliseconds);
  // Draws the last state and ends the block so that normal output can follow.
  void Finish();

  const std::string& LastStatus() const { return status_; }

private:
  void Draw(bool force);
  void DrawTerminal();
  void PrintPlainProgress();
  std::string BarLine(const char* label, uint32_t position, uint32_t maximum) const;

  std::FILE* out_;
  bool terminal_;
  std::string status_;
  uint32_t total_position_ = 0;
  uint32_t total_maximum_ = 0;
  uint32_t item_position_ = 0;
  uint32_t item_maximum_ = 0;
  double bytes_per_second_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_;
};

// A status text made fit for one line: control characters become blanks, and at most columns
// display columns remain (CJK characters take two).
std::string StatusLine(const std::string& utf8, size_t columns);

}  // namespace corvane::tool
