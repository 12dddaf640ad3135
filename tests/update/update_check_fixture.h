#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "update/update_check.h"

namespace corvane::test {

// Records what a TUpdateCheck tells its run; asks for a stop after a number of questions. Its
// clock moves ms_per_question with every question about a stop (once per scanned entry).
class RecordingHost final : public UpdateRunHost {
public:
  void PostStatus(const std::string& text) override { statuses.push_back(text); }
  void PostTotalProgress(int64_t done, int64_t total) override { progress.emplace_back(done, total); }
  void LogLine(const std::string& text) override { log.push_back(text); }
  bool StopRequested() const override {
    ticks += ms_per_question;
    return stop_after >= 0 && ++stop_questions > stop_after;
  }
  uint32_t Ticks() const override { return ticks; }

  std::vector<std::string> statuses;
  std::vector<std::pair<int64_t, int64_t>> progress;
  std::vector<std::string> log;
  int stop_after = -1;
  mutable int stop_questions = 0;
  uint32_t ms_per_question = 0;
  mutable uint32_t ticks = 10000;
};

struct ManifestItem {
  std::string file;  // code page 936, "\" separators
  std::string hash;
  int64_t size = 0;
  bool is_zip = false;
};

// A launcher folder "inst\" inside a temporary folder, with its files, manifest and records.
class Installation {
public:
  Installation();

  // The launcher folder as the program writes it, ending with "\".
  const std::string& Folder() const { return folder_; }
  // A path below the launcher folder as the file system sees it.
  std::string Native(const std::string& file) const;
  // A path of the temporary folder outside the launcher folder.
  std::string Outside(const std::string& name) const { return temp_ / name; }

  void Install(const std::string& file, const std::string& content) const;
  bool Exists(const std::string& file) const;
  std::string Content(const std::string& file) const;
  // Moves the file's last-write time to a fixed moment far from now.
  void Touch(const std::string& file, int64_t unix_seconds = 1577880000) const;
  int32_t Stamp(const std::string& file) const;

  void PublishManifest(const std::vector<ManifestItem>& items) const;
  // A record line per file with the given hash and its stamp, after its time has been moved ten
  // seconds back.
  void WriteRecords(const std::vector<std::pair<std::string, std::string>>& file_and_hash) const;
  std::string RecordFile() const { return Content("data\\update.local"); }

  TUpdateCheck& Check() { return check_; }
  RecordingHost& Host() { return host_; }

private:
  TempFolder temp_;
  std::string folder_;
  RecordingHost host_;
  TUpdateCheck check_;
};

std::string ManifestJson(const std::vector<ManifestItem>& items);

}  // namespace corvane::test
