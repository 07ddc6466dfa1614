/*
 * Compares two screens by the colours they show, not by their pixel values, stopping at the first
 * pixel that differs.
 */
#include "pc/look.h"

#include <algorithm>
#include <array>

namespace pc {

bool LookAlike(std::span<const uint8_t, kScreenBytes> a, const Dac& dacA, std::span<const uint8_t, kScreenBytes> b,
               const Dac& dacB) {
  if (dacA.registers == dacB.registers && std::equal(a.begin(), a.end(), b.begin())) return true;
  // Each palette is converted once, so the pixel loop only reads tables.
  std::array<uint32_t, 256> coloursA, coloursB;
  for (int c = 0; c < 256; ++c) {
    coloursA[c] = dacA.Rgb(c);
    coloursB[c] = dacB.Rgb(c);
  }
  for (int i = 0; i < kScreenBytes; ++i) {
    if (coloursA[a[i]] != coloursB[b[i]]) return false;
  }
  return true;
}

}  // namespace pc
