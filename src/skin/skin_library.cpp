/*
 * Wraps a loaded skin library as a picture source. Open checks the file, loads it and resolves the
 * load and free exports. Fetch asks the library for a named picture, copies its pixels into a new
 * Image and hands the library's picture straight back. LoadSkinLibrary first unpacks any delivered
 * archive, then opens the library and keeps it only if it yields "background".
 */
#include "skin/skin_library.h"

#include <algorithm>
#include <string>

#include "platform/fs.h"
#include "skin/skin_archive_unpack.h"

namespace corvane {
namespace {

// Returns a picture through the library's own free export, so the library that handed it out also
// releases it.
struct Release {
  SkinFreeImageFunction free;
  void operator()(SkinLibraryImage* image) const { free(image); }
};

// The library's picture as our own image; none for a picture whose fields do not add up.
std::unique_ptr<Image> CopyOf(const SkinLibraryImage& picture) {
  if (picture.pixels == nullptr) return nullptr;
  std::unique_ptr<Image> image = Image::Create(picture.width, picture.height);
  if (!image) return nullptr;
  // The count comes from the new image, width times height pixels, and that many pixels are read
  // from picture.pixels.
  const size_t count = image->Pixels().size();
  std::copy(picture.pixels, picture.pixels + count, image->Pixels().begin());
  return image;
}

}  // namespace

std::unique_ptr<SkinLibrary> SkinLibrary::Open(std::string_view path, std::string* error) {
  if (!FileExists(path)) {
    if (error != nullptr) *error = "there is no file " + std::string(path);
    return nullptr;
  }
  std::unique_ptr<SharedLibrary> library = SharedLibrary::Load(path, error);
  if (!library) return nullptr;
  auto* load = reinterpret_cast<SkinLoadImageFunction>(library->Export(kSkinLoadImageExport));
  auto* free = reinterpret_cast<SkinFreeImageFunction>(library->Export(kSkinFreeImageExport));
  if (load == nullptr || free == nullptr) {
    if (error != nullptr) {
      *error = std::string("the library has no export ") + (load == nullptr ? kSkinLoadImageExport : kSkinFreeImageExport);
    }
    return nullptr;
  }
  return std::unique_ptr<SkinLibrary>(new SkinLibrary(std::move(library), load, free));
}

std::unique_ptr<Image> SkinLibrary::Fetch(std::string_view name) {
  const std::string zero_terminated(name);
  // The deleter runs on every return path, after CopyOf copies the pixels or gives up. A null
  // picture is never passed to free.
  const std::unique_ptr<SkinLibraryImage, Release> picture(load_(zero_terminated.c_str(), kSkinResourceType),
                                                           Release{free_});
  if (!picture) return nullptr;
  return CopyOf(*picture);
}

std::unique_ptr<SkinLibrary> LoadSkinLibrary(std::string_view program_folder) {
  // program_folder is joined directly to the library name, so it must end with a path separator.
  const std::string library_path = std::string(program_folder) + std::string(kSkinLibraryName);
  // The unpack result is ignored: with or without an archive, the library at library_path is
  // opened next.
  UnpackSkinArchive(library_path + ".zip", library_path);
  std::unique_ptr<SkinLibrary> library = SkinLibrary::Open(library_path, nullptr);
  // The probe fetch's image is dropped at once; it only shows that the library answers for
  // background.
  if (!library || !library->Fetch("background")) return nullptr;
  return library;
}

}  // namespace corvane
