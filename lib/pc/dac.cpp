#include "pc/dac.h"

namespace pc {
namespace {

// The BIOS default: 16 EGA colours, 16 greys, then 24 hues at three
// saturations and three intensities, then eight black.
constexpr uint8_t kEga[16][3] = {{0, 0, 0},   {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                 {42, 21, 0}, {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                 {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
constexpr uint8_t kHueLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},  // high intensity
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},  // medium
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},  // low
};
// The colour wheel from blue over magenta, red, yellow, green and cyan back
// to blue, as indices into one row of kHueLevels for red, green and blue.
constexpr uint8_t kWheel[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
                                   {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
                                   {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

}  // namespace

void Dac::LoadDefault() {
  registers.fill(0);
  int c = 0;
  for (const auto& ega : kEga) {
    for (int i = 0; i < 3; ++i) registers[3 * c + i] = ega[i];
    ++c;
  }
  for (uint8_t grey : kGreys) {
    for (int i = 0; i < 3; ++i) registers[3 * c + i] = grey;
    ++c;
  }
  for (const auto& levels : kHueLevels) {
    for (const auto& hue : kWheel) {
      for (int i = 0; i < 3; ++i) registers[3 * c + i] = levels[hue[i]];
      ++c;
    }
  }
}

void Dac::SetBlock(int first, int count, const uint8_t* rgb) {
  for (int i = 0; i < 3 * count; ++i) {
    int at = 3 * first + i;
    if (at >= 0 && at < static_cast<int>(registers.size())) registers[at] = rgb[i] & 0x3F;
  }
}

uint32_t Dac::Rgb(int colour) const {
  const uint8_t* p = &registers[3 * (colour & 0xFF)];
  return (uint32_t{Expand6To8(p[0])} << 16) | (uint32_t{Expand6To8(p[1])} << 8) | Expand6To8(p[2]);
}

}  // namespace pc
