#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Files smaller than this are published as they are: an archive would save little.
inline constexpr uint64_t kDefaultZipMinBytes = 4096;

struct PublishOptions {
  // Files at least this large are offered as archives when the archive is the smaller download.
  uint64_t zip_min_bytes = kDefaultZipMinBytes;
  // Also writes the full package and its description.
  bool package = false;
  // Files archived, and the full package's entries compressed, side by side; 0: one per processor.
  // The tree's bytes do not depend on it.
  unsigned workers = 0;
  // Told after each file is written, in path order and on the calling thread: the file's path
  // below the tree (UTF-8), bytes done, bytes to do in all.
  std::function<void(const std::string& label, uint64_t done, uint64_t total)> OnProgress;
};

struct PublishResult {
  std::vector<std::string> problems;  // sentences in UTF-8; empty when the tree was published
  int32_t files = 0;
  int32_t archives = 0;        // entries published as File + ".zip"
  uint64_t source_bytes = 0;   // content of all files
  uint64_t download_bytes = 0;  // sum of the entries' sizes: what fetching every entry costs
  int64_t package_bytes = 0;    // the full package, when written

  bool ok() const { return problems.empty(); }
};

// Publishes the files below source_folder as an update tree in out_folder (program paths):
// update.json with an entry per file, in path order; each file as itself, or as the archive
// File + ".zip" holding just that file; with options.package the full package
// complete\package.zip and its description complete\release.json. out_folder must be missing or
// empty; when it lies inside source_folder it is left out of the tree. A tree with a file that
// cannot be published is refused before anything is written, and the manifest is written last,
// so a failure on the way leaves no manifest.
// The same files with the same modification times give the same bytes.
PublishResult PublishTree(std::string_view source_folder, std::string_view out_folder, const PublishOptions& options);

}  // namespace corvane
