/*
 * Decides whether a downloaded launcher.update may take over from launcher.exe, and starts that
 * hand-over. Trust rests on three files in the program folder: launcher.update itself, the client
 * records, which must list it with the same digest, and the hand-over mark, which names the digest
 * last started. Once StartHandOver has written the mark, LauncherUpdateTrusted refuses that same
 * file, so both waiting checks turn false until a different launcher.update arrives.
 */
#include "window/launcher_handover.h"

#include <chrono>
#include <optional>
#include <thread>

#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "manifest/md5_text.h"
#include "update/read_file_text.h"
#include "update/record_lines.h"

namespace corvane {
namespace {

constexpr char kClientRecordName[] = "data\\update.local";
constexpr size_t kMarkBytes = 64;

// The digest the client records hold for that file name; empty when none.
std::string RecordedDigest(const std::string& folder, const std::string& name) {
  std::string error;
  const std::optional<std::string> text = ReadFileText(folder + kClientRecordName, kMaxRecordFileBytes, error);
  if (!text) return {};
  std::string digest;
  // Every matching line overwrites digest, so when the records hold the name more than once, the
  // last record counts.
  ForEachLine(*text, [&](std::string_view line) {
    const std::optional<TLocalFileInfo> record = ParseRecordLine(line);
    if (record && record->FileName == name) digest = record->FileHash;
  });
  return digest;
}

std::string HandOverMark(const std::string& folder) {
  std::string error;
  // A missing or unreadable mark gives an empty text, and at most kMarkBytes (64) bytes are read.
  return ReadFileText(folder + kHandOverMarkName, kMarkBytes, error).value_or(std::string());
}

}  // namespace

bool LauncherUpdateTrusted(const std::string& folder) {
  const std::string path = folder + std::string(kLauncherUpdateName);
  if (FileLength(path).value_or(0) <= 0) return false;
  const std::string digest = FileMd5Text(path);
  return digest != kZeroMd5Text && digest == RecordedDigest(folder, std::string(kLauncherUpdateName)) &&
         digest != HandOverMark(folder);
}

bool LauncherUpdateWaiting(const std::string& folder) {
  if (!FileExists(folder + std::string(kLauncherExeName)) || !LauncherUpdateTrusted(folder)) return false;
  return FileMd5Text(folder + std::string(kLauncherUpdateName)) != FileMd5Text(folder + std::string(kLauncherExeName));
}

bool SkinArchiveWaiting(const std::string& folder) {
  return FileExists(folder + kSkinArchiveName) && LauncherUpdateTrusted(folder);
}

bool StartHandOver(const std::string& folder) {
  const std::string update = folder + std::string(kLauncherUpdateName);
  // The mark is written before the start is tried, so it holds this digest whether or not the
  // start below succeeds.
  ReplaceFileContent(folder + kHandOverMarkName, FileMd5Text(update));
  KillProcessesByName(folder, kLauncherUpdateName);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return StartProgram(update, "").Started();
}

}  // namespace corvane
