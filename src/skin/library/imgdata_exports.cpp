// The exports of the skin library imgdata.dll. Its pictures are PNG files in an archive
// appended to its own file, so a new skin is made by appending another archive, without a
// compiler. The file is read at each call: the launcher fetches each picture once.
#include <memory>
#include <optional>
#include <string>

#include "gfx/png.h"
#include "platform/shared_library.h"
#include "skin/appended_archive.h"
#include "skin/skin_library_abi.h"

#define CORVANE_SKIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using corvane::Image;

// Any object of this library: its address tells which file the library was loaded from.
const char kOwnFileAnchor = 0;

// The exported picture with the image that holds its pixels.
struct ExportedImage : SkinLibraryImage {
  std::unique_ptr<Image> image;
};

std::unique_ptr<Image> LoadImage(const char* name) {
  const std::optional<std::string> own_file = corvane::FileHoldingAddress(&kOwnFileAnchor);
  if (!own_file) return nullptr;
  std::unique_ptr<corvane::ZipFileSource> file = corvane::ZipFileSource::Open(*own_file);
  if (!file) return nullptr;
  const std::unique_ptr<corvane::SkinArchive> archive = corvane::SkinArchive::Open(std::move(file));
  if (!archive) return nullptr;
  const std::optional<std::vector<uint8_t>> png = archive->ReadImageFile(name);
  if (!png) return nullptr;
  return corvane::DecodePng(*png);
}

}  // namespace

CORVANE_SKIN_EXPORT SkinLibraryImage* LoadGPImageFromRes(const char* name, int type) noexcept {
  if (name == nullptr || type != corvane::kSkinResourceType) return nullptr;
  try {
    std::unique_ptr<Image> image = LoadImage(name);
    if (!image) return nullptr;
    auto exported = std::make_unique<ExportedImage>();
    exported->width = image->Width();
    exported->height = image->Height();
    exported->pixels = image->Pixels().data();
    exported->image = std::move(image);
    return exported.release();
  } catch (...) {  // nothing may cross the C boundary; an allocation failure is a missing picture
    return nullptr;
  }
}

CORVANE_SKIN_EXPORT void FreeGPImage(SkinLibraryImage* image) noexcept {
  delete static_cast<ExportedImage*>(image);
}
