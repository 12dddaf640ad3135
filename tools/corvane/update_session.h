#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corvane/update_display.h"
#include "ui/messages.h"
#include "update/update_run_options.h"
#include "update/update_thread.h"

namespace corvane::tool {

// One update of an installation as the launcher window runs it.
struct UpdateJob {
  std::string base_url;
  std::string record_file;  // "data\update.local" or a zone's
  int32_t mode = 0;         // 0 client, 1 zone
  UpdateRunOptions options;
};

struct UpdateSessionOutcome {
  std::optional<UpdateResult> result;  // of the last run; none when interrupted
  int signal = 0;                      // SIGINT or SIGTERM that stopped the runs, 0 for none
  int runs = 0;
  UpdateRunStatistics fetched;  // of every run together
  double seconds = 0;
};

// Runs the job on a headless window: a run, and when it asks for the work (result 2 or 3) the
// next run, which reads the stored UpdateNow and does it; at most kMaxUpdateRuns runs. Every
// message of the runs goes to the display. SIGINT and SIGTERM stop the run in progress as
// closing the window does (stop request, then wait), so a later session resumes the work.
UpdateSessionOutcome RunUpdateSession(const UpdateJob& job, UpdateDisplay& display);

inline constexpr int kMaxUpdateRuns = 3;

}  // namespace corvane::tool
