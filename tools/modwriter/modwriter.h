// Writes four-channel, 31-instrument ProTracker modules ("M.K.").
// Used by the data generator for the title music and by the tests for their modules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/mod_layout.h"

namespace modwriter {

constexpr int kChannels = music::kModChannels;
constexpr int kRows = music::kModRows;
constexpr int kInstruments = music::kModSamples;

struct Note {
  uint16_t period = 0;  // Amiga period, 0 for no note
  uint8_t sample = 0;   // instrument 1..31, 0 for none
  uint8_t effect = 0;   // 0x0..0xF
  uint8_t param = 0;
};

using Row = std::array<Note, kChannels>;
using Pattern = std::array<Row, kRows>;

struct Sample {
  std::string name;              // at most 22 characters
  std::vector<int8_t> data;      // signed 8-bit PCM; an odd length is padded with 0
  uint8_t volume = 64;           // 0..64
  int8_t finetune = 0;           // -8..7
  uint32_t loopStart = 0;        // in bytes, even
  uint32_t loopLength = 0;       // in bytes, even; 0 or 2 for no loop
};

struct Module {
  std::string title;             // at most 20 characters
  std::array<Sample, kInstruments> samples{};
  std::vector<Pattern> patterns;
  std::vector<uint8_t> order;    // 1..128 pattern numbers
};

// The module file's bytes: 1084-byte header, the patterns, the sample data.
std::vector<uint8_t> WriteMod(const Module& module);

// ProTracker's period for a note, finetune 0: 0 is C-1 ... 35 is B-3.
uint16_t PeriodOf(int note);

}  // namespace modwriter
