/*
 * Converts the emblem's packed pixels to bytes and writes one PNG per icon size, replacing files
 * from an earlier run.
 */
#include "tools/gendata/icon.h"

#include <cstdio>
#include <string>

#include "emblem/emblem.h"
#include "pc/png_file.h"

namespace gendata {

std::vector<uint8_t> IconRgba(int size) {
  std::vector<uint8_t> rgba;
  for (uint32_t argb : emblem::DrawEmblem(size)) {
    // The shifts put opacity last: 0x80FF4020 becomes FF, 40, 20, 80.
    for (int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<uint8_t>(argb >> shift));
  }
  return rgba;
}

bool WriteIcons(const std::filesystem::path& iconDir) {
  for (int size : emblem::kIconSizes) {
    const std::string side = std::to_string(size);
    const std::filesystem::path folder = iconDir / (side + "x" + side) / "apps";
    const std::filesystem::path path = folder / "quelmarda.png";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::remove(path, error);  // the writer takes only a new name
    const pc::PngWrite write = pc::WriteNewRgbaPng(path.string(), size, size, IconRgba(size));
    if (!write.error.empty()) {
      std::fprintf(stderr, "gendata: cannot write %s: %s\n", path.string().c_str(), write.error.c_str());
      // Stops at the first failure; icons already written stay.
      return false;
    }
  }
  return true;
}

}  // namespace gendata
