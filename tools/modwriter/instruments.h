// Synthesized instruments for our modules: deterministic, 8-bit signed, made by code.
//
// A sample plays at 3546895 / period bytes a second (the Amiga's PAL clock over two),
// so at note C-2 (period 428) at about 8287 bytes a second. The tonal instruments
// repeat a whole cycle of bytes, which fixes how they sound on the period table:
//   Lead, Harp        32-byte cycle: C-2 sounds as C4 (259 Hz)
//   Bass             128-byte cycle: C-2 sounds as C2 (65 Hz), C-1 as C1
//   PadMajor/Minor    64-byte root cycle: C-2 sounds as a C3 chord (130 Hz root)
// All of them sit about a sixth of a semitone flat of concert pitch, together.
// The drums are made for note C-2. Every sample starts with a silent word, so a
// player that repeats the first word after a one-shot sample stays quiet.
#pragma once

#include <cstdint>

#include "tools/modwriter/modwriter.h"

namespace modwriter {

// Byte rate of a sample played at note C-2 (period 428).
constexpr double kRateAtC2 = 3546895.0 / 428;

// A round, slightly reedy melody voice; short attack, then a looped cycle.
Sample LeadInstrument();
// A plucked string: bright attack that mellows and dies away; one-shot.
Sample HarpInstrument();
// A plucked bass: its brightness and level settle over a third of a second, then it holds.
Sample BassInstrument();
// Whole chords in one sample (root, fifth, octave, tenth, twelfth), softly chorused,
// with a slow attack, then held: one channel gives the harmony.
Sample PadMajorInstrument();
Sample PadMinorInstrument();
// Drums, one-shot, tuned for note C-2.
Sample KickInstrument();
Sample SnareInstrument();
Sample HiHatInstrument();
// A looped square wave of 32-byte cycle at +/- amplitude: a steady tone whose
// level is exactly known, for tests.
Sample SquareInstrument(int8_t amplitude);

}  // namespace modwriter
