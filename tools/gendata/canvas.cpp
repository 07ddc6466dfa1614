/*
 * Draws shapes of palette indices into a Canvas, and fills a Palette with single colours and
 * blends. The shapes all write through PutPixel, which does the clipping, so their loops need no
 * bounds of their own. The ramps write through SetColour, which limits the intensities but not the
 * index.
 */
#include "tools/gendata/canvas.h"

#include <algorithm>
namespace gendata {

void PutPixel(Canvas& canvas, int x, int y, uint8_t index) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  canvas.pixels[y * kScreenWidth + x] = index;
}

// Unlike PutPixel this checks nothing: x and y must be on the screen.
uint8_t PixelAt(const Canvas& canvas, int x, int y) { return canvas.pixels[y * kScreenWidth + x]; }

void FillRect(Canvas& canvas, Rect rect, uint8_t index) {
  // A rectangle whose x2 is below x1, or y2 below y1, draws nothing.
  for (int y = rect.y1; y <= rect.y2; ++y)
    for (int x = rect.x1; x <= rect.x2; ++x) PutPixel(canvas, x, y, index);
}

void FrameRect(Canvas& canvas, Rect rect, uint8_t index) {
  for (int x = rect.x1; x <= rect.x2; ++x) {
    PutPixel(canvas, x, rect.y1, index);
    PutPixel(canvas, x, rect.y2, index);
  }
  for (int y = rect.y1; y <= rect.y2; ++y) {
    PutPixel(canvas, rect.x1, y, index);
    PutPixel(canvas, rect.x2, y, index);
  }
}

void FillCircle(Canvas& canvas, int cx, int cy, int radius, uint8_t index) {
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x) {
      const int dx = x - cx, dy = y - cy;
      // Comparing squares avoids a root. With radius 2 the offset (2, 0) is in, as 4 <= 4, and (2,
      // 1) is out, as 5 > 4.
      if (dx * dx + dy * dy <= radius * radius) PutPixel(canvas, x, y, index);
    }
}

namespace {
// Twice the signed area of (a, b, p): which side of edge a->b the point p is on.
long EdgeSide(int ax, int ay, int bx, int by, int px, int py) {
  return static_cast<long>(bx - ax) * (py - ay) - static_cast<long>(by - ay) * (px - ax);
}
}  // namespace

void FillTriangle(Canvas& canvas, int ax, int ay, int bx, int by, int cx, int cy, uint8_t index) {
  const int minX = std::min({ax, bx, cx}), maxX = std::max({ax, bx, cx});
  const int minY = std::min({ay, by, cy}), maxY = std::max({ay, by, cy});
  for (int y = minY; y <= maxY; ++y)
    for (int x = minX; x <= maxX; ++x) {
      const long e1 = EdgeSide(ax, ay, bx, by, x, y);
      const long e2 = EdgeSide(bx, by, cx, cy, x, y);
      const long e3 = EdgeSide(cx, cy, ax, ay, x, y);
      // Accepting either sign lets the corners come in either turning direction. Zero counts for
      // both, so pixels exactly on an edge are filled.
      const bool allNonNegative = e1 >= 0 && e2 >= 0 && e3 >= 0;
      const bool allNonPositive = e1 <= 0 && e2 <= 0 && e3 <= 0;
      if (allNonNegative || allNonPositive) PutPixel(canvas, x, y, index);
    }
}

void SetColour(Palette& palette, int index, Rgb colour) {
  palette[3 * index + 0] = static_cast<uint8_t>(std::clamp(colour.r, 0, kMaxIntensity));
  palette[3 * index + 1] = static_cast<uint8_t>(std::clamp(colour.g, 0, kMaxIntensity));
  palette[3 * index + 2] = static_cast<uint8_t>(std::clamp(colour.b, 0, kMaxIntensity));
}

Rgb ColourAt(const Palette& palette, int index) {
  return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

namespace {
int Blend(int from, int to, int step, int steps) {
  // Adding steps / 2 rounds to nearest for non-negative intensities: from 0 to 63, step 1 of 4
  // gives (63 + 2) / 4 = 16. Steps 0 and `steps` return the end colours exactly.
  return (from * (steps - step) + to * step + steps / 2) / steps;
}
}  // namespace

void Ramp(Palette& palette, int first, int last, Rgb from, Rgb to) {
  const int steps = last - first;
  // A range of one index takes `from`; this also keeps Blend from dividing by zero.
  if (steps <= 0) {
    SetColour(palette, first, from);
    return;
  }
  for (int i = 0; i <= steps; ++i) {
    SetColour(palette, first + i,
              {Blend(from.r, to.r, i, steps), Blend(from.g, to.g, i, steps),
               Blend(from.b, to.b, i, steps)});
  }
}

void RampThrough(Palette& palette, int first, int last, const std::vector<Rgb>& stops) {
  const int segments = static_cast<int>(stops.size()) - 1;
  // A single stop gives a flat colour. The list must hold at least one.
  if (segments < 1) {
    Ramp(palette, first, last, stops.front(), stops.front());
    return;
  }
  const int span = last - first;
  for (int s = 0; s < segments; ++s) {
    // Neighbouring segments share an index, which both set to the same stop. Four segments over
    // 1..100 become 1..25, 25..50, 50..75 and 75..100.
    const int segFirst = first + span * s / segments;
    const int segLast = first + span * (s + 1) / segments;
    Ramp(palette, segFirst, segLast, stops[s], stops[s + 1]);
  }
}

uint8_t IndexAlong(int value, int span, int first, int last) {
  if (span <= 0) return static_cast<uint8_t>(first);
  const int clamped = std::clamp(value, 0, span);
  // Rounded to nearest: value 5 in a span of 10 over 101..164 gives 101 + (315 + 5) / 10 = 133.
  return static_cast<uint8_t>(first + (clamped * (last - first) + span / 2) / span);
}

}  // namespace gendata
