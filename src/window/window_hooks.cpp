/*
 * Builds the window's test hooks from two environment variables. One is a trace callback that
 * appends lines to a file, and the other is a face callback that saves each image as a numbered
 * PNG. An unset or empty variable leaves its callback empty.
 */
#include "window/window_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gfx/png.h"
#include "platform/file_io.h"
#include "platform/fs.h"

namespace corvane {
namespace {

std::string VariableValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string FaceFileName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "face-%04d.png", number);
  return name;
}

}  // namespace

WindowHooks WindowHooksFromEnvironment() {
  return FileWindowHooks(VariableValue(kTraceVariable), VariableValue(kFacesVariable));
}

WindowHooks FileWindowHooks(const std::string& trace_path, const std::string& faces_folder) {
  WindowHooks hooks;
  if (!trace_path.empty()) {
    // Opened for each line so that a test reads everything written before the process ended.
    hooks.trace = [path = trace_path](std::string_view line) {
      PositionedFile file;
      if (!file.Open(path, FileOpenMode::kKeep, false)) return;
      const std::string text = std::string(line) + "\n";
      // Writing at the current length appends the line; a missing file gives offset 0.
      file.WriteAt(text.data(), text.size(), FileLength(path).value_or(0));
    };
  }
  if (!faces_folder.empty()) {
    // The counter is shared, so copies of the callback keep one numbering: the first face is
    // face-0001.png.
    hooks.face = [folder = faces_folder, count = std::make_shared<int>(0)](const Image& face) {
      ++*count;
      std::string path = folder;
      if (!path.ends_with('/') && !path.ends_with('\\')) path += kPathSeparator;
      SavePngFile(face, path + FaceFileName(*count));
    };
  }
  return hooks;
}

}  // namespace corvane
