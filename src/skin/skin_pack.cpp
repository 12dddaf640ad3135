/*
 * Builds a skin library by appending an uncompressed zip of a folder's PNG pictures, then a
 * trailer, to the code of an existing library. ListImages collects the folder's .png files keyed
 * by lower-case name, and CheckImages decodes each one and compares the names with the window's
 * list. LibraryCode cuts any archive already appended to the base library, and ImageArchive builds
 * the new archive through a scratch file beside the output. PackSkinLibrary joins the three parts
 * and writes them only when no error has gathered in the shared SkinPackResult, where every step
 * puts its errors and warnings.
 */
#include "skin/skin_pack.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "gfx/png.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "skin/appended_archive.h"
#include "skin/skin_images.h"
#include "zip/zip_source.h"
#include "zip/zip_writer.h"

namespace corvane {
namespace {

// Limit for reading the base library and the scratch archive: 512 << 20 bytes, or 512 MiB.
constexpr size_t kMaxLibraryBytes = size_t{512} << 20;
constexpr std::string_view kPngSuffix = ".png";

struct FolderImages {
  // Keyed in lower case, so "Logo.png" and "logo.png" collide; the ordered map also fixes the
  // order of the archive's entries.
  std::map<std::string, std::string> files;  // lower-case name -> file name in the folder
};

// folder + "/" + file, with one separator between them.
std::string InFolder(std::string_view folder, const std::string& file) {
  // "skins" and "skins/" both give "skins/a.png".
  const bool ends_with_separator = folder.ends_with('/') || folder.ends_with('\\');
  return std::string(folder) + (ends_with_separator ? "" : "/") + file;
}

bool IsWindowImage(const std::string& lower_name) {
  // Both sides are lowered, so a window name matches whatever its case.
  const std::vector<std::string> names = WindowImageNames();
  return std::ranges::any_of(names, [&](const std::string& name) { return AsciiLower(name) == lower_name; });
}

FolderImages ListImages(std::string_view folder, SkinPackResult& result) {
  FolderImages images;
  std::error_code error;
  // The error_code overloads stop the loop at the first failure without throwing; the failure is
  // reported after the loop.
  for (std::filesystem::directory_iterator it(NativeFilePath(folder), error), end; !error && it != end;
       it.increment(error)) {
    // Folders and other non-regular entries are skipped without a warning.
    if (!it->is_regular_file(error)) continue;
    const std::u8string utf8 = it->path().filename().u8string();
    const std::string file = Utf8ToAnsi(std::string(utf8.begin(), utf8.end()));
    const std::string lower = AsciiLower(file);
    // A bare ".png" is refused because its name would be empty; "Logo.PNG" passes and is keyed as
    // "logo".
    if (lower.size() <= kPngSuffix.size() || !lower.ends_with(kPngSuffix)) {
      result.warnings.push_back(file + ": not a .png file; left out");
      continue;
    }
    const std::string name = lower.substr(0, lower.size() - kPngSuffix.size());
    const auto [place, added] = images.files.emplace(name, file);
    // emplace keeps the first file, so the error names both, such as "Logo.png and logo.png".
    if (!added) result.errors.push_back(file + " and " + place->second + ": two pictures of one name");
  }
  if (error) result.errors.push_back(std::string(folder) + ": the folder cannot be read");
  return images;
}

void CheckImages(std::string_view folder, const FolderImages& images, SkinPackResult& result) {
  for (const auto& [lower_name, file] : images.files) {
    // A picture that fails to decode is an error and stops the build. A name the window does not
    // use is only a warning, and that picture is still packed.
    if (!LoadPngFile(InFolder(folder, file))) result.errors.push_back(file + ": does not decode as a PNG picture");
    if (!IsWindowImage(lower_name)) result.warnings.push_back(file + ": not a picture the window uses; kept");
  }
  for (const std::string& name : WindowImageNames()) {
    if (!images.files.contains(AsciiLower(name))) result.warnings.push_back(name + ": missing; the window goes without it");
  }
}

// The base library without any picture archive appended to it.
std::optional<std::string> LibraryCode(std::string_view base_library) {
  std::optional<std::string> bytes = ReadWholeFile(base_library, kMaxLibraryBytes);
  if (!bytes) return std::nullopt;
  ZipMemorySource source(*bytes);
  // Cutting at the archive's offset makes repacking a packed library replace its pictures instead
  // of stacking a second archive.
  if (const std::optional<ByteRange> archive = FindAppendedArchive(source)) bytes->resize(archive->offset);
  return bytes;
}

std::optional<std::string> ImageArchive(std::string_view folder, const FolderImages& images, std::string_view scratch) {
  std::unique_ptr<ZipWriter> writer = ZipWriter::Create(scratch);
  if (!writer) return std::nullopt;
  for (const auto& [lower_name, file] : images.files) {
    // PNG is compressed already; stored entries are read back without inflating.
    if (!writer->AddFile(InFolder(folder, file), file, ZipMethod::kStored)) return std::nullopt;
  }
  if (!writer->Finish()) return std::nullopt;
  // The finished archive is read back into memory and the scratch file removed.
  std::optional<std::string> archive = ReadWholeFile(scratch, kMaxLibraryBytes);
  RemoveFile(scratch);
  return archive;
}

}  // namespace

SkinPackResult PackSkinLibrary(std::string_view folder, std::string_view base_library, std::string_view out_library) {
  SkinPackResult result;
  const FolderImages images = ListImages(folder, result);
  // Decoding is skipped when listing already failed (an unreadable folder or clashing names).
  if (result.ok()) CheckImages(folder, images, result);
  // The base library is read even after picture errors, so one result reports both kinds of
  // problem.
  std::optional<std::string> code = LibraryCode(base_library);
  if (!code) result.errors.push_back(std::string(base_library) + ": the skin library to build on cannot be read");
  if (!result.ok()) return result;
  // The scratch archive is "<out_library>.pictures.zip".
  const std::optional<std::string> archive = ImageArchive(folder, images, std::string(out_library) + ".pictures.zip");
  if (!archive) {
    result.errors.push_back(std::string(out_library) + ": the picture archive cannot be written beside it");
    return result;
  }
  // The output is laid out as library code, then archive, then the trailer made from the archive's
  // size.
  const auto trailer = SkinTrailer(archive->size());
  std::string library = std::move(*code);
  library += *archive;
  library.append(reinterpret_cast<const char*>(trailer.data()), trailer.size());
  if (!ReplaceFileContent(out_library, library)) {
    result.errors.push_back(std::string(out_library) + ": cannot be written");
    return result;
  }
  // Set only on success; after any failure it stays 0.
  result.images = static_cast<int>(images.files.size());
  return result;
}

}  // namespace corvane
