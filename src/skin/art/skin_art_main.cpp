// corvane_skin_art CODE_LIBRARY OUT_LIBRARY WORK_FOLDER: draws the default skin into
// WORK_FOLDER/default/ and packs it onto the skin library's code as OUT_LIBRARY; draws the test
// skins likewise into WORK_FOLDER/NAME/ and packs each as WORK_FOLDER/NAME.dll.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/png.h"
#include "skin/art/skin_art.h"
#include "skin/skin_pack.h"

namespace corvane::art {
namespace {

struct Variant {
  const char* name;
  ArtOptions options;
  const char* left_out;  // a picture the skin goes without, or null
};

const Variant kTestSkins[] = {
    {"bg900", {900, 600, 14}, nullptr},
    {"no_rcd_bg", {}, "rcd_bg"},
    {"no_voice_close", {}, "cb_voice_close"},
    {"no_background", {}, "background"},
    {"tall_arrows", {821, 627, 44}, nullptr},  // taller than half of the 81-pixel bar
};

bool WriteSkin(const Variant& variant, const std::string& folder, const std::string& code, const std::string& out) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& [name, image] : DrawSkin(variant.options)) {
    if (variant.left_out != nullptr && name == variant.left_out) continue;
    if (!SavePngFile(*image, folder + "/" + name + ".png")) {
      std::fprintf(stderr, "skin art: cannot write %s/%s.png\n", folder.c_str(), name.c_str());
      return false;
    }
  }
  const SkinPackResult result = PackSkinLibrary(folder, code, out);
  for (const std::string& error : result.errors) std::fprintf(stderr, "skin art: %s\n", error.c_str());
  return result.ok();
}

}  // namespace
}  // namespace corvane::art

int main(int argc, char** argv) {
  using namespace corvane::art;
  if (argc != 4) {
    std::fputs("usage: corvane_skin_art CODE_LIBRARY OUT_LIBRARY WORK_FOLDER\n", stderr);
    return 2;
  }
  const std::string code = argv[1];
  const std::string work = argv[3];
  if (!WriteSkin({"default", {}, nullptr}, work + "/default", code, argv[2])) return 1;
  for (const Variant& variant : kTestSkins) {
    if (!WriteSkin(variant, work + "/" + variant.name, code, work + "/" + variant.name + ".dll")) return 1;
  }
  return 0;
}
