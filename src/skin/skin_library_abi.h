#pragma once

// The C interface of the skin library imgdata.dll, shared by the library and the launcher. No
// C++ type crosses it, so a library built by another compiler serves as well.

#include <cstdint>

extern "C" {

// One decoded picture, owned by the library until it is given back to the free export.
struct SkinLibraryImage {
  int32_t width;
  int32_t height;
  // width × height premultiplied 0xAARRGGBB words, rows top to bottom, no padding.
  const uint32_t* pixels;
};

// LoadGPImageFromRes(name, type): the picture of that name (ASCII case does not matter) as a
// new image, or null. type is the resource type, always 10.
using SkinLoadImageFunction = SkinLibraryImage* (*)(const char* name, int type);
// FreeGPImage(image): gives a picture back; null is ignored.
using SkinFreeImageFunction = void (*)(SkinLibraryImage* image);

}  // extern "C"

namespace corvane {

inline constexpr const char* kSkinLoadImageExport = "LoadGPImageFromRes";
inline constexpr const char* kSkinFreeImageExport = "FreeGPImage";
inline constexpr int kSkinResourceType = 10;  // RT_RCDATA

}  // namespace corvane
