#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// What the update run that owns a TUpdateCheck lends it: status texts and overall progress for
// the window, the run log, and the stop request. Texts are code page 936.
class UpdateRunHost {
public:
  virtual ~UpdateRunHost() = default;

  virtual void PostStatus(const std::string& text) = 0;
  // Whole counts: the run brings them into what a message carries.
  virtual void PostTotalProgress(int64_t done, int64_t total) = 0;
  virtual void LogLine(const std::string& text) = 0;
  virtual bool StopRequested() const = 0;
  // Milliseconds of the system's tick: how often the check shows which file it is at.
  virtual uint32_t Ticks() const = 0;
};

}  // namespace corvane
