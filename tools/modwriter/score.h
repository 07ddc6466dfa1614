// A small text notation for writing one channel of a pattern, so that music reads
// as music rather than as tables of periods.
//
// A line is a list of events separated by spaces; each event lasts a number of rows:
//   "A-2:6"    note A of octave 2 for 6 rows (names as in a tracker: C-1 .. B-3, C#2 ...)
//   "---:2"    rest: the channel is silenced (volume 0) for 2 rows
//   "...:4"    nothing new: whatever sounds goes on for 4 rows
//   "K:2"      an instrument named by one letter in the line's kit, on note C-2
// Suffixes, in this order, after the row count:
//   "@40"      the note starts at volume 40 (decimal, 0..64) instead of the sample's own
//   "~"        vibrato from the third row of the note to its end
// The events of one line are laid one after the other from the starting row.
#pragma once

#include <map>
#include <string_view>

#include "tools/modwriter/modwriter.h"

namespace modwriter {

struct Voice {
  uint8_t sample = 0;               // instrument for note names
  std::map<char, uint8_t> kit;      // instruments for one-letter names
  uint8_t vibrato = 0x52;           // vibrato effect parameter: speed 5, depth 2 (about 4 Hz, a third of a semitone)
};

// Writes the line into the channel from `row` on; returns the row after its last event.
// Throws std::invalid_argument for a malformed event or one that runs past row 63.
int PlaceLine(Pattern& pattern, int channel, int row, const Voice& voice, std::string_view line);

}  // namespace modwriter
