#include "tools/gendata/icon.h"

#include <algorithm>
#include <array>

#include "pc/dac.h"

namespace gendata {
namespace {

// How much of source cell [cell, cell + 1) lies in [from, to).
double Overlap(int cell, double from, double to) {
  return std::max(0.0, std::min(to, cell + 1.0) - std::max(from, double(cell)));
}

}  // namespace

std::vector<uint8_t> DrawIcon(const Picture& logo, int size) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(size) * size * 3);
  const double stepX = double(kIconArea.Width()) / size, stepY = double(kIconArea.Height()) / size;
  for (int row = 0; row < size; ++row) {
    const double top = kIconArea.y1 + row * stepY, bottom = top + stepY;
    for (int column = 0; column < size; ++column) {
      const double left = kIconArea.x1 + column * stepX, right = left + stepX;
      std::array<double, 3> sum{};
      double weight = 0;
      for (int y = int(top); y < bottom; ++y) {
        for (int x = int(left); x < right; ++x) {
          const double w = Overlap(x, left, right) * Overlap(y, top, bottom);
          const uint8_t index = PixelAt(logo.image, x, y);
          for (int i = 0; i < 3; ++i) sum[i] += w * pc::Expand6To8(logo.palette[3 * index + i]);
          weight += w;
        }
      }
      for (int i = 0; i < 3; ++i) rgb.push_back(static_cast<uint8_t>(sum[i] / weight + 0.5));
    }
  }
  return rgb;
}

}  // namespace gendata
