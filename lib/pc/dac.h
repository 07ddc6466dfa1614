// The VGA DAC: 256 colour registers of three 6-bit intensities.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr int kDacColours = 256;
constexpr int kDacBytes = 3 * kDacColours;  // red, green and blue of each

struct Dac {
  std::array<uint8_t, kDacBytes> registers{};

  // The colours the BIOS loads on a mode 13h set (colour 255 is black).
  void LoadDefault();
  // A register keeps only the low six bits of what is written, as the DAC does.
  void SetBlock(int first, int count, const uint8_t* rgb);
  // 0xRRGGBB of a colour: intensity v shows as (v x 255 + 31) / 63.
  uint32_t Rgb(int colour) const;
};

constexpr uint8_t Expand6To8(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

}  // namespace pc
