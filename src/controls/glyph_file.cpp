/*
 * Looks for a glyph's PNG first under the name as given, then in the program folder; an empty name
 * finds nothing.
 */
#include "controls/glyph_file.h"

#include <string>

#include "gfx/png.h"
#include "platform/fs.h"

namespace corvane {

std::unique_ptr<Image> LoadGlyphFile(std::string_view name) {
  if (name.empty()) return nullptr;
  if (FileExists(name)) return LoadPngFile(name);
  const std::string beside_program = ProgramFolder() + std::string(name);
  if (FileExists(beside_program)) return LoadPngFile(beside_program);
  return nullptr;
}

}  // namespace corvane
