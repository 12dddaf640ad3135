// Reads arbitrary bytes as a skin library file: the trailer, the appended archive and every
// picture file it names. Nothing may crash, hang or grow without bound.
#include <cstdint>
#include <memory>
#include <string>

#include "skin/appended_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = std::make_unique<corvane::ZipMemorySource>(std::string(reinterpret_cast<const char*>(data), size));
  const std::unique_ptr<corvane::SkinArchive> archive = corvane::SkinArchive::Open(std::move(file));
  if (!archive) return 0;
  for (const std::string& name : archive->ImageNames()) archive->ReadImageFile(name);
  archive->ReadImageFile("BACKGROUND");
  return 0;
}
