// One-bit shapes (lettering, outlines, shadows) that are built up first and
// then stamped onto a canvas in whatever colours a picture wants.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/gendata/canvas.h"

namespace gendata {

struct Mask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;  // row by row, 1 = inside the shape
};

Mask EmptyMask(int width, int height);
bool IsSet(const Mask& mask, int x, int y);  // false outside the mask
void SetBit(Mask& mask, int x, int y);

// Each pixel becomes a size x size block: crisp, for small text.
Mask ScaleBlocky(const Mask& mask, int size);

// Grows the shape by `radius` pixels in every direction (a round pen). The
// result is 2 * radius larger on each axis: mask pixel (x, y) lands on
// (x + radius, y + radius).
Mask Dilate(const Mask& mask, int radius);

// Paints every set pixel of the mask with its top-left corner at (left, top);
// colourAt gets the screen position and answers the palette index.
using ColourFunction = std::function<uint8_t(int x, int y)>;
void Stamp(Canvas& canvas, const Mask& mask, int left, int top, const ColourFunction& colourAt);
void StampFlat(Canvas& canvas, const Mask& mask, int left, int top, uint8_t index);

}  // namespace gendata
