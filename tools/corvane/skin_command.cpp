/*
 * Runs the skin actions: unpack writes a library's pictures to PNG files, pack builds a library
 * from a folder of pictures, and preview renders one sheet of pictures and control states.
 * RunSkinCommand needs exactly three positional words and turns both paths into program paths
 * before it looks at the action. Problems go to standard error through Say and ProgramPath, and
 * each action prints a one-line result on standard output.
 */
#include "corvane/skin_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/printable_text.h"
#include "gfx/canvas.h"
#include "gfx/png.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "skin/skin_library.h"
#include "skin/skin_pack.h"
#include "skin/skin_preview.h"
#include "skin/skin_unpack.h"
#include "window/skin_state_sheet.h"

namespace corvane::tool {
namespace {

constexpr const char* kUsage =
    "usage: corvane skin unpack LIBRARY FOLDER\n"
    "       corvane skin pack FOLDER LIBRARY [--base LIBRARY]\n"
    "       corvane skin preview LIBRARY OUT.png\n"
    "  unpack   writes every picture of a skin library as FOLDER/NAME.png, as the launcher gets it\n"
    "  pack     makes a skin library from a folder of NAME.png pictures; the library's code is taken\n"
    "           from --base (default: the imgdata.dll beside corvane), its pictures left off\n"
    "  preview  draws a sheet of every picture with its name and size, and of the controls in their\n"
    "           states drawn with them\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "corvane skin: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// kind is a prefix such as "warning: " or empty; text is in code page form and is converted to
// UTF-8 before it is made printable.
void Say(const char* kind, const std::string& text) {
  std::fprintf(stderr, "corvane skin: %s%s\n", kind, PrintableText(AnsiToUtf8(text)).c_str());
}

// The program path of a command-line path, or nothing when code page 936 cannot write it.
std::optional<std::string> ProgramPath(const std::string& utf8) {
  // This version prints its own message, so its callers return kExitFailed without another one.
  std::string path = Utf8ToAnsi(utf8);
  if (AnsiToUtf8(path) != utf8) {
    std::fprintf(stderr, "corvane skin: %s: code page 936 cannot write this path\n", PrintableText(utf8).c_str());
    return std::nullopt;
  }
  return path;
}

// Returns null after printing the error that SkinLibrary::Open gave.
std::unique_ptr<SkinLibrary> OpenLibrary(const std::string& path) {
  std::string error;
  std::unique_ptr<SkinLibrary> library = SkinLibrary::Open(path, &error);
  if (!library) Say("", path + ": not a skin library: " + error);
  return library;
}

// The picture names come from SkinLibraryImageNames. Missing pictures are only warnings, but
// success needs no failed writes and at least one written picture.
int Unpack(const std::string& library_path, const std::string& folder) {
  const std::unique_ptr<SkinLibrary> library = OpenLibrary(library_path);
  if (!library) return kExitFailed;
  const SkinUnpackResult result = UnpackSkinImages(*library, SkinLibraryImageNames(library_path), folder);
  for (const std::string& name : result.missing) Say("warning: ", name + ": the library has no such picture");
  for (const std::string& name : result.failed) Say("", name + ": cannot be written");
  std::printf("%d pictures written to %s\n", result.written, PrintableText(AnsiToUtf8(folder)).c_str());
  return result.failed.empty() && result.written > 0 ? kExitOk : kExitFailed;
}

// Any error stops the action before the library is reopened. The written library is then opened
// again as a check, and a missing background is only a warning, still exiting with kExitOk.
int Pack(const std::string& folder, const std::string& library_path, const std::string& base) {
  const SkinPackResult result = PackSkinLibrary(folder, base, library_path);
  for (const std::string& warning : result.warnings) Say("warning: ", warning);
  for (const std::string& error : result.errors) Say("", error);
  if (!result.ok()) {
    Say("", "no library was written");
    return kExitFailed;
  }
  // What the launcher will do first: load it and ask for the background.
  const std::unique_ptr<SkinLibrary> library = OpenLibrary(library_path);
  if (!library) return kExitFailed;
  if (!library->Fetch("background")) Say("warning: ", "without a background picture the launcher will not start");
  std::printf("%s: %d pictures\n", PrintableText(AnsiToUtf8(library_path)).c_str(), result.images);
  return kExitOk;
}

// The pictures above, the controls in their states below.
std::unique_ptr<Image> Stacked(const Image& top, const Image& bottom) {
  // The sheet is as wide as the wider image. Its height is the sum of both heights, capped at
  // Image::kMaxSide, so when the sum is larger the lower part of bottom is cut off.
  std::unique_ptr<Image> sheet =
      Image::Create(std::max(top.Width(), bottom.Width()), std::min(top.Height() + bottom.Height(), Image::kMaxSide));
  Canvas canvas(*sheet);
  canvas.DrawImage(top, 0, 0);
  // Draws bottom directly under top.
  canvas.DrawImage(bottom, 0, static_cast<float>(top.Height()));
  return sheet;
}

int Preview(const std::string& library_path, const std::string& out) {
  const std::unique_ptr<SkinLibrary> library = OpenLibrary(library_path);
  if (!library) return kExitFailed;
  const std::vector<std::string> names = SkinLibraryImageNames(library_path);
  // The sheet's caption is the library's file name and its picture count, for example "NAME: 12
  // pictures".
  const std::unique_ptr<Image> pictures =
      RenderSkinSheet(*library, names, FileNameOf(library_path) + ": " + std::to_string(names.size()) + " pictures");
  const std::unique_ptr<Image> sheet = Stacked(*pictures, *RenderControlStates(*library));
  if (!SavePngFile(*sheet, out)) {
    Say("", out + ": cannot be written");
    return kExitFailed;
  }
  std::printf("%s: %d x %d\n", PrintableText(AnsiToUtf8(out)).c_str(), sheet->Width(), sheet->Height());
  return kExitOk;
}

}  // namespace

// Only --base takes a value. It is accepted with any action but used only by pack.
int RunSkinCommand(const std::vector<std::string>& args) {
  const CommandLine line(args, {"base"});
  if (!line.ok()) return Usage(line.error());
  const std::vector<std::string>& words = line.positional();
  if (words.size() != 3) return Usage("");
  const std::optional<std::string> first = ProgramPath(words[1]);
  const std::optional<std::string> second = ProgramPath(words[2]);
  // Both paths are converted before the action word is checked, so an unconvertible path fails
  // even when the action is unknown.
  if (!first || !second) return kExitFailed;
  if (words[0] == "unpack") return Unpack(*first, *second);
  if (words[0] == "preview") return Preview(*first, *second);
  if (words[0] != "pack") return Usage("unknown action " + words[0]);
  // By default the base is the skin library named kSkinLibraryName in the program's folder; --base
  // replaces it after the same path check.
  std::string base = ProgramFolder() + std::string(kSkinLibraryName);
  if (const std::optional<std::string> given = line.Value("base")) {
    const std::optional<std::string> path = ProgramPath(*given);
    if (!path) return kExitFailed;
    base = *path;
  }
  return Pack(*first, *second, base);
}

}  // namespace corvane::tool
