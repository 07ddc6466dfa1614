// An indexed-colour 320x200 picture, its 6-bit palette, and the basic
// drawing operations every generated picture is built from.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/video.h"
#include "screen/screen.h"

namespace gendata {

// The files are what the programs load: the sizes are theirs.
using pc::kScreenBytes;
using pc::kScreenHeight;
using pc::kScreenWidth;
using screen::kPaletteBytes;
constexpr int kMaxIntensity = 63;  // VGA DAC registers hold six bits

struct Rgb {
  int r = 0, g = 0, b = 0;  // each 0..63
};

// Inclusive on all four edges, like the menu's click areas.
struct Rect {
  int x1, y1, x2, y2;
  constexpr int Width() const { return x2 - x1 + 1; }
  constexpr int Height() const { return y2 - y1 + 1; }
};

// Pixel (x, y) is byte y * 320 + x: the layout of a picture file.
struct Canvas {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kScreenBytes, 0);
};

// Colour n is bytes 3n, 3n + 1, 3n + 2: the layout of a palette file.
using Palette = std::array<uint8_t, kPaletteBytes>;

struct Picture {
  Canvas image;
  Palette palette{};
};

// Writes are clipped to the screen so shapes may run off its edges.
void PutPixel(Canvas& canvas, int x, int y, uint8_t index);
uint8_t PixelAt(const Canvas& canvas, int x, int y);

void FillRect(Canvas& canvas, Rect rect, uint8_t index);
// A one-pixel border exactly on the rectangle's edges.
void FrameRect(Canvas& canvas, Rect rect, uint8_t index);
// All pixels whose centre lies within `radius` of (cx, cy).
void FillCircle(Canvas& canvas, int cx, int cy, int radius, uint8_t index);
// Filled triangle, for roofs and mountain peaks; integer edge tests only.
void FillTriangle(Canvas& canvas, int ax, int ay, int bx, int by, int cx, int cy, uint8_t index);

void SetColour(Palette& palette, int index, Rgb colour);
Rgb ColourAt(const Palette& palette, int index);

// Fills indices first..last with a straight blend from `from` to `to`,
// rounded to the nearest intensity, so a fade over the range looks smooth.
void Ramp(Palette& palette, int first, int last, Rgb from, Rgb to);

// Blends through several colours spread evenly over first..last.
void RampThrough(Palette& palette, int first, int last, const std::vector<Rgb>& stops);

// Maps `value` in 0..span onto first..last, clamped; the gradients use it to
// turn a distance or a row number into a palette index.
uint8_t IndexAlong(int value, int span, int first, int last);

}  // namespace gendata
