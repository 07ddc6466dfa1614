// The 320x200 picture enlarged to the window's size by the CPU: 4:3 in a
// black letterbox, with the look of a sharp enlargement by a whole factor that
// is then smoothed down to the size (square pixels, rows of even height, edges
// blended over one pixel at most).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/video.h"

namespace pc {

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where the picture lies in a drawable area of that size: 4:3, centred.
PictureRect PictureRectFor(int outputW, int outputH);

// The whole factor the picture is first enlarged by for an output this tall.
int SharpFactorFor(int pictureH);
// The same, no larger than a GPU's largest texture allows (0: no limit known).
int CappedSharpFactor(int pictureH, int maxTextureW, int maxTextureH);

// For each output pixel along one axis: the source pixel and the weight (of 256)
// of the one after it. Only pixels on an edge between two source pixels have a weight.
struct AxisMap {
  std::vector<uint16_t> source;
  std::vector<uint16_t> weight;
};

AxisMap MapAxis(int sourcePixels, int outputPixels, int factor);

// Output columns [start, start + length) that all show one source column
// unmixed, or (length 1, weight not 0) one column on an edge.
struct ColumnRun {
  uint16_t start = 0, length = 0, source = 0, weight = 0;
};

struct Scaler {
  int w = 0, h = 0;  // the picture's size in the output
  AxisMap rows;
  std::vector<ColumnRun> columnRuns;  // MapAxis's columns, as runs
  // Large pictures are made in bands side by side, each with its own source
  // rows enlarged to w pixels.
  int bands = 1;
  std::vector<std::vector<uint32_t>> expanded;
};

void PrepareScaler(Scaler& scaler, int w, int h);

// The rows of a prepared scaler's output that differ from one another, once
// each: `distinct` makes them (w x distinct.h pixels) and `rowOf` gives for
// each output row the distinct row it shows. A 4K picture has about 400 of
// its 2160 rows distinct, the rest repeat the row above.
void PrepareDistinctRows(const Scaler& full, Scaler& distinct, std::vector<uint16_t>& rowOf);

// Narrows a scaler to one output column for each of its runs of columns: run
// k of `columnRuns` (as it was) becomes column k, for a display server to
// widen again. A 4K picture's distinct rows are then 320 pixels wide, not 2880.
void OneColumnPerRun(Scaler& scaler);

// Fills w x h pixels at `out` (rows `pitch` pixels apart) from display memory,
// through a colour table of 32-bit pixels with 8-bit channels in any order.
void ScalePicture(Scaler& scaler, std::span<const uint8_t, kScreenBytes> memory,
                  const std::array<uint32_t, kDacColours>& colours, uint32_t* out, int pitch);

}  // namespace pc
