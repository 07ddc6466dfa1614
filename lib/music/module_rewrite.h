// Edits a four-channel, 31-instrument MOD file before libxmp loads it, so that
// libxmp's own sequencer plays the song the way MusicPlay's options ask:
// once through the order list, and/or without volume slides.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "music/mod_layout.h"

namespace music {

struct ModRewriteOptions {
  // Play the order list once: drop position jumps (effect B) that lead back to
  // an earlier position or to their own, and end the song after the last position.
  bool playOnce = false;
  // Drop every volume slide (effect A).
  bool stripVolumeSlides = false;
};

struct ModRewrite {
  enum class Result {
    kNotFourChannelMod,  // some other format (or a MOD layout this code does not edit): use the file as it is
    kShort,              // a four-channel MOD shorter than its header says
    kRewritten,
  };
  Result result = Result::kNotFourChannelMod;
  std::vector<uint8_t> bytes;
  // With playOnce: the position appended after the last one, holding an empty
  // pattern. Reaching it means the song is over. -1 when the order list is full
  // (128 positions) and the end must be recognised by libxmp looping instead.
  int endPosition = -1;
};

// Pure: bytes in, bytes out. Every (position, pattern) pair whose edits differ
// gets its own copy of the pattern; identical copies are shared. Throws
// std::bad_alloc when memory runs out.
ModRewrite RewriteMod(std::span<const uint8_t> file, const ModRewriteOptions& options);

}  // namespace music
