#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/shared_library.h"
#include "skin/skin_image_source.h"
#include "skin/skin_library_abi.h"

namespace corvane {

// A loaded skin library with its two exports. Every picture is copied out of the library and
// given back to it at once, so none outlives the library.
class SkinLibrary final : public SkinImageSource {
public:
  // path: a program path. Nothing when the file is missing, does not load or lacks an export;
  // error then says which, for an operator.
  static std::unique_ptr<SkinLibrary> Open(std::string_view path, std::string* error);

  std::unique_ptr<Image> Fetch(std::string_view name) override;

private:
  SkinLibrary(std::unique_ptr<SharedLibrary> library, SkinLoadImageFunction load, SkinFreeImageFunction free)
      : library_(std::move(library)), load_(load), free_(free) {}

  std::unique_ptr<SharedLibrary> library_;
  SkinLoadImageFunction load_;
  SkinFreeImageFunction free_;
};

inline constexpr std::string_view kSkinLibraryName = "imgdata.dll";

// The launcher's start: unpacks imgdata.dll.zip in the program folder when there is one
// (UnpackSkinArchive), then opens imgdata.dll there. Nothing when the library is missing, does
// not load, lacks an export or has no "background" picture, without which there is no window.
std::unique_ptr<SkinLibrary> LoadSkinLibrary(std::string_view program_folder);

}  // namespace corvane
