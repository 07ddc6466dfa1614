// PNG files through libpng: 8-bit RGB or RGBA rows, top row first.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pc {

struct PngWrite {
  bool nameTaken = false;  // a file of that name exists: nothing was written
  std::string error;       // empty when written
};

// Writes width x height pixels of three bytes each to a file that must not exist yet, so two
// writers never share a name. A file that cannot be finished is removed.
PngWrite WriteNewRgbPng(const std::string& path, int width, int height, std::span<const uint8_t> rgb);

// The same with four bytes a pixel, the fourth its opacity (not premultiplied), as icons need.
PngWrite WriteNewRgbaPng(const std::string& path, int width, int height, std::span<const uint8_t> rgba);

}  // namespace pc
