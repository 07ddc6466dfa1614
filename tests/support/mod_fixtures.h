// Small modules for testing the music player, each with the walk through its order
// list that a player must make when it plays the song once.
//
// Playing once means: positions from the first on; a position jump (B) to a later
// position is carried out; a jump to the same or an earlier position is ignored (the
// pattern goes on as if the effect were not there); a jump past the last position, or
// the end of the last position, ends the song.
//
// Every fixture runs at the default speed 6 and 125 BPM (no speed effects): a tick is
// 2.5 / 125 s = 20 ms, a row 6 ticks = 120 ms, a full 64-row pattern 7680 ms.
// Instrument 1 is a looped square wave (SquareInstrument), so every position sounds.
// In the walk fixtures (a to e) channel 1 starts a note on row 0 of each pattern, pattern
// p at PeriodOf(12 + 2 * p) (C-2, D-2, E-2, F#2 ...), so a position can be told by
// its pitch; the jumps sit on channel 2.
//
// fixture                order list      jumps                          walk (position:rows)     rows   ms
// (a) JumpBackAtEnd      0 1             pattern 1 row 63: B00          0:64 1:64                128  15360
// (b) JumpBackInMiddle   0 1 2 3         pattern 2 row 63: B00          0:64 1:64 2:64 3:64      256  30720
// (c) JumpToItself       0 1 2           pattern 1 row 63: B01          0:64 1:64 2:64           192  23040
// (d) JumpForward        0 1 2 3         pattern 0 row 31: B02 (ahead)  0:32 2:16                 48   5760
//                                        pattern 2 row 15: B04 (past the end: the song ends)
// (e) SharedJump         0 1 2 3 1       pattern 1 row 63: B03          0:64 1:64 3:64 4:64      256  30720
//                        (forward at position 1, skipping 2; backward at position 4, the last)
// (f) VolumeSlides       0               see below                      0:64                      64   7680
// (g) ShortSong          0               pattern 0 row 7: D00           0:8                        8    960
// (h) SteadyTone         0               none                           0:64                      64   7680
// (i) ChannelLadder      0               none                           0:64                      64   7680
//
// (f) Channel 1 holds C-2 at volume 64 from row 0; rows 16 to 23 slide it down by 1 on
//     each of ticks 1..5 (A01), 5 a row, so from row 24 (2880 ms) to the end it is at
//     volume 24: 24/64 of the level of rows 0..15 (0..1920 ms). With the slides ignored
//     the level stays that of rows 0..15 throughout.
// (h) All four channels start C-2 at volume 64 on row 0, the same sample in the same
//     phase, so the channels add up exactly; the square is at +/- kSteadyAmplitude.
// (i) As (h), with channel volumes 8, 16, 32, 64 (channel 1..4): any set of channels
//     left sounding gives its own level, which shows a mixed-up channel order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/modwriter/modwriter.h"

namespace modwriter {

constexpr int8_t kWalkAmplitude = 48;
constexpr int8_t kSteadyAmplitude = 32;
constexpr int kFixtureSpeed = 6;
constexpr int kFixtureBpm = 125;

struct PlayedPosition {
  int position;  // index in the order list
  int rows;      // how many of its rows play, from row 0
};

struct Fixture {
  std::string name;
  Module module;
  std::vector<PlayedPosition> walk;  // in playing order
};

Fixture JumpBackAtEnd();
Fixture JumpBackInMiddle();
Fixture JumpToItself();
Fixture JumpForward();
Fixture SharedJump();
Fixture VolumeSlides();
Fixture ShortSong();
Fixture SteadyTone();
Fixture ChannelLadder();
std::vector<Fixture> AllFixtures();

// Rows played in the walk, and their length: rows * speed * 2.5 / BPM seconds.
int WalkRows(const Fixture& fixture);
int WalkMilliseconds(const Fixture& fixture);

// The module file of a fixture.
std::vector<uint8_t> FixtureBytes(const Fixture& fixture);

}  // namespace modwriter
