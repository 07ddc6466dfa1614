/*
 * Turns text into masks, starting from a table of five-bit glyph rows. TextMask looks up each
 * character and sets one bit per font pixel; BlockyText and PenText both build on that mask.
 * BlockyText enlarges it as it is, while PenText first has StrokesOf turn neighbouring set pixels
 * into line segments, then uses NearSegment to set every screen pixel within half a pen width of
 * one. The stroke geometry is kept in doubled units so that pixel centres are whole numbers.
 */
#include "tools/gendata/font.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace gendata {

namespace {

// Each row is five bits, the leftmost pixel in bit 4.
using GlyphRows = std::array<uint8_t, kGlyphHeight>;

struct Glyph {
  char character;
  GlyphRows rows;
};

// Rows run from top to bottom: 'T' starts with its full bar. There are no lower-case entries, and
// the lookup does not change case.
constexpr Glyph kGlyphs[] = {
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {',', {0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000}},
    {'!', {0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00100}},
    {'?', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b00000, 0b00100}},
    {'\'', {0b00100, 0b00100, 0b01000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'/', {0b00001, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b10000}},
};

constexpr GlyphRows kBlank{};

// The result refers to a table or to kBlank, both of which last as long as the program, so callers
// may keep the reference. A space has no entry and gets its blank this way.
const GlyphRows& RowsOf(char character) {
  for (const Glyph& glyph : kGlyphs)
    if (glyph.character == character) return glyph.rows;
  return kBlank;
}

}  // namespace

int TextWidth(std::string_view text) {
  if (text.empty()) return 0;
  // Two letters take 2 * 6 - 1 = 11 columns. Without the test above, empty text would come out as
  // -1.
  return static_cast<int>(text.size()) * kGlyphAdvance - 1;
}

Mask TextMask(std::string_view text) {
  Mask mask = EmptyMask(TextWidth(text), kGlyphHeight);
  for (size_t i = 0; i < text.size(); ++i) {
    const GlyphRows& rows = RowsOf(text[i]);
    const int left = static_cast<int>(i) * kGlyphAdvance;
    // Shifting 0b10000 right by the column tests bit 4 for column 0 and bit 0 for column 4. The
    // spacing column is never visited, so it keeps the value EmptyMask gave it.
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int column = 0; column < kGlyphWidth; ++column)
        if (rows[row] & (0b10000 >> column)) SetBit(mask, left + column, row);
  }
  return mask;
}

Mask BlockyText(std::string_view text, int scale) { return ScaleBlocky(TextMask(text), scale); }

namespace {

struct Stroke {
  int ax, ay, bx, by;  // font pixel centres, in doubled screen units
};

// Which neighbouring font pixels are joined. A diagonal is joined only when
// no pixel beside it already turns that corner, or the join would thicken it.
std::vector<Stroke> StrokesOf(const Mask& font, int scale) {
  // Font pixel v covers screen positions v * scale to (v + 1) * scale, and its centre may fall on
  // a half. Doubling removes that: at scale 5, pixel 1 has its centre at 7.5, stored as 15.
  auto centre = [scale](int v) { return 2 * v * scale + scale; };
  std::vector<Stroke> strokes;
  for (int y = 0; y < font.height; ++y)
    for (int x = 0; x < font.width; ++x) {
      if (!IsSet(font, x, y)) continue;
      auto join = [&](int toX, int toY) {
        strokes.push_back({centre(x), centre(y), centre(toX), centre(toY)});
      };
      join(x, y);  // a lone pixel is a round dot
      // Only neighbours to the right and below are looked at, because those to the left and above
      // have already made their own join to this pixel. These tests can ask one pixel beyond the
      // mask, so they rely on IsSet accepting that.
      if (IsSet(font, x + 1, y)) join(x + 1, y);
      if (IsSet(font, x, y + 1)) join(x, y + 1);
      if (IsSet(font, x + 1, y + 1) && !IsSet(font, x + 1, y) && !IsSet(font, x, y + 1))
        join(x + 1, y + 1);
      if (IsSet(font, x - 1, y + 1) && !IsSet(font, x - 1, y) && !IsSet(font, x, y + 1))
        join(x - 1, y + 1);
    }
  return strokes;
}

// Whether point p lies within `radius` of the segment a-b; all in doubled
// units, exact in 64-bit integers.
bool NearSegment(const Stroke& s, int64_t px, int64_t py, int64_t radius) {
  const int64_t dx = s.bx - s.ax, dy = s.by - s.ay;
  const int64_t rx = px - s.ax, ry = py - s.ay;
  // The projection of p on the segment, times the segment's length: 0 at a, length2 at b.
  const int64_t along = rx * dx + ry * dy;
  const int64_t length2 = dx * dx + dy * dy;
  // Before a, or for a dot whose ends coincide, the distance to a decides. This and the case for b
  // give strokes their round ends.
  if (along <= 0 || length2 == 0) return rx * rx + ry * ry <= radius * radius;
  if (along >= length2) {
    const int64_t ex = px - s.bx, ey = py - s.by;
    return ex * ex + ey * ey <= radius * radius;
  }
  // The distance from the line times the segment's length, so the squared radius is multiplied by
  // length2 instead of dividing or taking a root. For a segment (0, 0) to (20, 0), the point (10,
  // 11) and radius 11, across is -220 and 48400 <= 121 * 400 holds just at the edge.
  const int64_t across = rx * dy - ry * dx;
  return across * across <= radius * radius * length2;
}

}  // namespace

Mask PenText(std::string_view text, int scale, int penWidth) {
  const Mask font = TextMask(text);
  Mask mask = EmptyMask(font.width * scale, font.height * scale);
  const int radius = penWidth;  // half the width, in doubled units
  for (const Stroke& stroke : StrokesOf(font, scale)) {
    // The stroke's bounding box, back in screen pixels. The extra pixel on each side makes up for
    // the division dropping halves; pixels that are too far away are sorted out by NearSegment. At
    // scale 10 with a pen of 11, a dot in the first font column has its centre at 10 and the box
    // runs from -1 to 11.
    const int left = (std::min(stroke.ax, stroke.bx) - radius) / 2 - 1;
    const int right = (std::max(stroke.ax, stroke.bx) + radius) / 2 + 1;
    const int top = (std::min(stroke.ay, stroke.by) - radius) / 2 - 1;
    const int bottom = (std::max(stroke.ay, stroke.by) + radius) / 2 + 1;
    // 2 * x + 1 is the centre of screen pixel x in doubled units. The box can reach outside the
    // mask, so SetBit has to cope with such positions.
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        if (NearSegment(stroke, 2 * x + 1, 2 * y + 1, radius)) SetBit(mask, x, y);
  }
  return mask;
}

}  // namespace gendata
