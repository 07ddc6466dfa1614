// The title music: an original tune in D minor for the title screen, about 54 seconds
// when its order list is played once (six patterns at speed 7, 125 BPM). It ends at
// its last row, fading out, and never jumps back.
//
// Channels: 1 melody (harp in the introduction, then the lead), 2 bass, 3 chords,
// 4 drums. Form: introduction, theme, theme answered, bridge, theme raised, close.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/modwriter/modwriter.h"

namespace modwriter {

Module TitleModule();
// The module file, the same bytes on every run.
std::vector<uint8_t> TitleModuleBytes();

}  // namespace modwriter
