// A fixed-seed pseudo-random sequence, so the stars and mountain ridges come
// out the same on every run and every machine.
#pragma once

#include <cstdint>

namespace gendata {

struct RandomSequence {
  uint32_t state;
};

// The 32-bit linear congruential step from Numerical Recipes; returns the
// high bits, which are the better distributed ones, as 0..65535.
inline uint32_t NextRandom(RandomSequence& sequence) {
  sequence.state = sequence.state * 1664525u + 1013904223u;
  return sequence.state >> 16;
}

// A value in 0..bound-1.
inline int RandomBelow(RandomSequence& sequence, int bound) {
  return static_cast<int>(NextRandom(sequence) % static_cast<uint32_t>(bound));
}

}  // namespace gendata
