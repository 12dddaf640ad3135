#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace corvane::tool {

// Progress of long work: a bar redrawn in place on a terminal, plain lines now and then otherwise.
class TerminalProgress {
public:
  explicit TerminalProgress(std::FILE* out = stderr);
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // done and total in bytes (total 0 when unknown); label is UTF-8.
  void Update(const std::string& label, uint64_t done, uint64_t total);
  // Ends the bar's line so that normal output can follow.
  void Finish();

private:
  std::string Render(const std::string& label, uint64_t done, uint64_t total, double bytes_per_second) const;

  std::FILE* out_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

// "12.3 MiB" style.
std::string FormatBytes(double bytes);

}  // namespace corvane::tool
