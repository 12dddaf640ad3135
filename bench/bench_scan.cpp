// The start-up check of an installation: LoadRecords and ScanManifest over a tree whose records
// are all valid. "make DIR COUNT" builds the tree, its manifest and its records; "scan DIR" times
// the check and prints "load_manifest_ms check_ms digested decision".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "manifest/md5_text.h"
#include "platform/clock.h"
#include "update/update_check.h"

namespace {

// Drops status and progress, prints log lines to stderr, never asks to stop and reads ticks from
// the system clock, so the check runs without a user interface.
class QuietHost final : public corvane::UpdateRunHost {
public:
  void PostStatus(const std::string&) override {}
  void PostTotalProgress(int64_t, int64_t) override {}
  void LogLine(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool StopRequested() const override { return false; }
  uint32_t Ticks() const override { return corvane::SystemTickClock().Now(); }
};

std::string FolderArgument(const char* dir) {
  std::string folder = dir;
  if (folder.back() != '/') folder += '/';
  return folder;
}

int Make(const std::string& folder, int count) {
  // A fixed seed builds the same files for the same COUNT.
  std::mt19937 generator(20000);
  std::string manifest = "[";
  for (int i = 0; i < count; ++i) {
    // Two hundred files go to each folder: file 450 becomes d2/f450.dat.
    const std::string sub = "d" + std::to_string(i / 200);
    const std::string name = "f" + std::to_string(i) + ".dat";
    std::filesystem::create_directories(folder + sub);
    // Each file gets between 64 and 2111 random bytes.
    std::string content(64 + generator() % 2048, '\0');
    for (char& c : content) c = static_cast<char>(generator());
    std::ofstream(folder + sub + "/" + name, std::ios::binary) << content;
    if (i > 0) manifest += ",\n";
    // The manifest names each file with an escaped backslash and carries the MD5 of the bytes just
    // written, so every file matches its entry.
    manifest += "{\"File\":\"" + sub + "\\\\" + name + "\",\"Hash\":\"" + corvane::Md5Text(content) +
                "\",\"Size\":" + std::to_string(content.size()) + ",\"IsZip\":false}";
  }
  QuietHost host;
  corvane::TUpdateCheck check(folder, "data\\update.local", host);
  if (!check.StoreLocalManifest(manifest + "]") || !check.LoadLocalManifest()) return 1;
  std::vector<corvane::TLocalFileInfo> pending;
  // A scan with nothing pending confirms that every file matched; SaveRecords then writes the
  // records that Scan loads, so the timed check finds them all valid. Either failure returns 1.
  check.ScanManifest(pending);
  if (!pending.empty() || !check.SaveRecords()) return 1;
  return 0;
}

int Scan(const std::string& folder) {
  using Clock = std::chrono::steady_clock;
  QuietHost host;
  corvane::TUpdateCheck check(folder, "data\\update.local", host);
  // The first interval covers only loading the manifest; the second covers LoadRecords and
  // ScanManifest together.
  const auto start = Clock::now();
  if (!check.LoadLocalManifest()) return 1;
  const auto loaded = Clock::now();
  check.LoadRecords();
  std::vector<corvane::TLocalFileInfo> pending;
  const corvane::ScanDecision decision = check.ScanManifest(pending);
  const auto done = Clock::now();
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // The decision is printed as its integer value.
  std::printf("%.3f %.3f %d %d\n", ms(loaded - start), ms(done - loaded), check.DigestCount(),
              static_cast<int>(decision));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "make") return Make(FolderArgument(argv[2]), std::atoi(argv[3]));
  if (argc == 3 && std::string(argv[1]) == "scan") return Scan(FolderArgument(argv[2]));
  std::fprintf(stderr, "usage: bench_scan make DIR COUNT | bench_scan scan DIR\n");
  return 2;
}
