#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane {

// The files of an installation that a run looks after, by what may be left beside them. Paths
// are program paths.
struct LeftoverTargets {
  // Written through a replacement file (whole-file writes, unpacking): replacements whose writer
  // has ended go.
  std::vector<std::string> replaced;
  // Downloaded and still to be downloaded: a partial download with its resume record stays for
  // resuming; every other download leftover goes.
  std::vector<std::string> downloading;
  // Downloaded, but needed no more: every download leftover goes.
  std::vector<std::string> downloaded;
  // Archives of files already in place, whose unpacking a crash cut short: they go.
  std::vector<std::string> spent;
};

// Removes what killed, failed or stopped runs left beside the targets, and nothing else: only
// the names the engine makes, and only for these files. Reads each folder once.
void RemoveLeftovers(const LeftoverTargets& targets);

// Folders that held no name RemoveLeftovers might remove, by their last-write time (a file time)
// as it was before they were read.
using CleanFolders = std::map<std::string, uint64_t>;

// Whether any of these folders holds a name that RemoveLeftovers might remove (one with a
// leftover's mark, or an archive's). False means that a sweep of targets in them removes nothing.
// A folder of known_clean whose last-write time is still the one recorded there is not read
// again: adding, removing or renaming a name in it would have changed that time. clean receives
// the folders read and found clean whose time was clearly (two seconds) before now, a file time
// taken before this call: a change after the read cannot leave such a time as it was. read_clean
// receives the folders read by this call and found clean (missing ones too), whatever their time;
// when the answer is true, only those read before the first folder that may hold leftovers.
bool LeftoversMayBeIn(const std::set<std::string>& folders, const CleanFolders& known_clean, uint64_t now,
                      CleanFolders& clean, std::set<std::string>& read_clean);

}  // namespace corvane
