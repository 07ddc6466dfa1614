/*
 * Shapes are built as grids of one byte per pixel before any colour is involved. Scaling and
 * growing each fill a new mask, reading through IsSet and writing through SetBit, and leave their
 * input unchanged. Stamp then paints the set pixels and skips the rest, so the picture behind
 * shows through.
 */
#include "tools/gendata/mask.h"

namespace gendata {

Mask EmptyMask(int width, int height) {
  Mask mask;
  mask.width = width;
  mask.height = height;
  mask.bits.assign(static_cast<size_t>(width) * height, 0);
  return mask;
}

bool IsSet(const Mask& mask, int x, int y) {
  if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return false;
  return mask.bits[static_cast<size_t>(y) * mask.width + x] != 0;
}

void SetBit(Mask& mask, int x, int y) {
  if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return;
  mask.bits[static_cast<size_t>(y) * mask.width + x] = 1;
}

Mask ScaleBlocky(const Mask& mask, int size) {
  Mask out = EmptyMask(mask.width * size, mask.height * size);
  // Works back from the output: at size 3, columns 3 to 5 all divide down to source column 1.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      if (IsSet(mask, x / size, y / size)) SetBit(out, x, y);
  return out;
}

Mask Dilate(const Mask& mask, int radius) {
  Mask out = EmptyMask(mask.width + 2 * radius, mask.height + 2 * radius);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      if (!IsSet(mask, x, y)) continue;
      // Radius 1 allows sums up to 2, so the pen is a full 3 x 3 block; radius 2 allows 6, which
      // drops the corners (4 + 4 = 8).
      for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
          if (dx * dx + dy * dy <= radius * radius + radius)  // a slightly full disc
            SetBit(out, x + radius + dx, y + radius + dy);
    }
  return out;
}

void Stamp(Canvas& canvas, const Mask& mask, int left, int top, const ColourFunction& colourAt) {
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (IsSet(mask, x, y)) PutPixel(canvas, left + x, top + y, colourAt(left + x, top + y));
}

void StampFlat(Canvas& canvas, const Mask& mask, int left, int top, uint8_t index) {
  Stamp(canvas, mask, left, top, [index](int, int) { return index; });
}

}  // namespace gendata
