#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/file_io.h"

namespace corvane {

// Flushes a file to the disk on a thread of its own whenever asked, and reports each flush. It
// can be let go without waiting for a flush in progress: the thread then finishes that flush on
// its own handle of the file and reports nothing, so that a writer whose data no longer needs the
// disk (a finished download) does not wait for it.
class TDiskSyncer {
public:
  // Runs on the syncer's thread after each flush: empty failure when the data is on the disk.
  using Done = std::function<void(const std::string& failure, bool out_of_space)>;

  // No thread when the file cannot be opened a second time; Request then reports the failure.
  TDiskSyncer(const PositionedFile& file, Done done);
  // Abandon.
  ~TDiskSyncer();
  TDiskSyncer(const TDiskSyncer&) = delete;
  TDiskSyncer& operator=(const TDiskSyncer&) = delete;

  // Starts a flush of everything written to the file so far; one at a time: the caller waits for
  // its report before asking again.
  void Request();
  // From now on nothing is reported; a report being made completes first.
  void Abandon();

private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace corvane
