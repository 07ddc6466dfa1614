// Where a display server widens the picture's columns itself: the narrow rows
// hold one pixel for each run of columns, and each stretch of runs of one
// length is widened by one scaling of that length.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/scaler.h"

namespace pc {

// Runs [firstRun, firstRun + runs) of the picture's columns, each `length`
// output columns wide, from output column `start` on.
struct ColumnStretch {
  uint16_t firstRun = 0, runs = 0, length = 0, start = 0;
};

// The scale that widens one pixel to `length` pixels, as a 16.16 fraction
// (1 / length, rounded down as X11's fixed point is).
int32_t StretchScale(int length);

// The stretches of a picture's runs of columns, in order, each short enough
// that the scale's rounding moves no sample by a quarter of an output pixel.
std::vector<ColumnStretch> StretchesOf(std::span<const ColumnRun> runs);

// Whether the server is to widen them: one scaling costs the server about what
// copying the wide rows in costs, so it pays where a picture's columns are a
// few stretches (a whole number of pixels each: 4K, 1600x1200, 1280x960), not
// where they are hundreds (1440x1080, whose columns blend at every other edge).
bool ServerWidens(std::span<const ColumnStretch> stretches);

}  // namespace pc
