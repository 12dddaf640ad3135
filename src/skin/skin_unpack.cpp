/*
 * Finds the picture names a skin library can give and saves those pictures as PNG files.
 * SkinLibraryImageNames starts from the window's names and adds the archive's other names,
 * comparing without regard to ASCII case. UnpackSkinImages fetches each name through the
 * SkinImageSource and counts it as written, missing or failed.
 */
#include "skin/skin_unpack.h"

#include <algorithm>
#include <memory>

#include "gfx/png.h"
#include "platform/fs.h"
#include "skin/appended_archive.h"
#include "skin/skin_images.h"
#include "zip/zip_source.h"

namespace corvane {

std::vector<std::string> SkinLibraryImageNames(std::string_view library_path) {
  std::vector<std::string> names = WindowImageNames();
  std::unique_ptr<ZipFileSource> file = ZipFileSource::Open(library_path);
  const std::unique_ptr<SkinArchive> archive = file ? SkinArchive::Open(std::move(file)) : nullptr;
  // A file that cannot be opened or carries no archive yields the window's names alone.
  if (!archive) return names;
  for (const std::string& name : archive->ImageNames()) {
    const bool known = std::ranges::any_of(names, [&](const std::string& n) { return AsciiLower(n) == AsciiLower(name); });
    // A name that differs from an earlier one only by case is dropped, including one from the
    // archive itself.
    if (!known) names.push_back(name);
  }
  return names;
}

SkinUnpackResult UnpackSkinImages(SkinImageSource& library, const std::vector<std::string>& names,
                                  std::string_view folder) {
  SkinUnpackResult result;
  std::string prefix(folder);
  // "out" becomes "out/"; an empty folder means files go to the current folder, and nothing is
  // created.
  if (!prefix.empty() && !prefix.ends_with('/') && !prefix.ends_with('\\')) prefix.push_back('/');
  // If the folder cannot be made, the folder itself is listed as failed and no picture is fetched.
  if (!prefix.empty() && !CreateFolders(prefix)) {
    result.failed.push_back(std::string(folder));
    return result;
  }
  for (const std::string& name : names) {
    const std::unique_ptr<Image> image = library.Fetch(name);
    if (!image) {
      result.missing.push_back(name);
    } else if (SavePngFile(*image, prefix + name + ".png")) {
      ++result.written;
    } else {
      result.failed.push_back(name);
    }
  }
  return result;
}

}  // namespace corvane
