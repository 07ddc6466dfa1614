/*
 * Builds small songs in memory, each paired with the positions and row counts a player should get
 * through when it plays the song once. Two builders lay down the notes, and the fixture functions
 * then add jumps, slides or a break and write the expected walk by hand. The walk is not derived
 * from the module, so a change to an order list or an effect needs the matching change in the
 * walk.
 */
#include "support/mod_fixtures.h"

#include "tools/modwriter/instruments.h"

namespace modwriter {
namespace {

constexpr uint8_t kTone = 1;  // instrument number of the square wave
constexpr int kNoteC2 = 12;
constexpr int kJumpChannel = 1;
constexpr uint8_t kEffectSlide = 0xA;
constexpr uint8_t kEffectJump = 0xB;
constexpr uint8_t kEffectVolume = 0xC;
constexpr uint8_t kEffectBreak = 0xD;

// The volume takes the cell's one effect slot, so a cell made here cannot also carry a jump or a
// break; those go on another channel.
Note Tone(int note, uint8_t volume = 64) { return Note{PeriodOf(note), kTone, kEffectVolume, volume}; }

// A module of `patterns` patterns, each starting its own pitch on channel 1.
Module WalkModule(int patterns, std::vector<uint8_t> order) {
  Module module;
  module.title = "walk";
  // Instrument numbers in notes start at 1 while the sample array starts at 0, hence the minus
  // one.
  module.samples[kTone - 1] = SquareInstrument(kWalkAmplitude);
  module.patterns.resize(patterns);
  for (int p = 0; p < patterns; ++p) module.patterns[p][0][0] = Tone(kNoteC2 + 2 * p);
  module.order = std::move(order);
  return module;
}

// The position is an index in the order list, not a pattern number, and the whole cell is
// overwritten.
void Jump(Module& module, int pattern, int row, uint8_t position) {
  module.patterns[pattern][row][kJumpChannel] = Note{0, 0, kEffectJump, position};
}

// One pattern with the same note started on row 0 of every channel, at these volumes.
Module ChordModule(const char* title, std::array<uint8_t, kChannels> volumes) {
  Module module;
  module.title = title;
  module.samples[kTone - 1] = SquareInstrument(kSteadyAmplitude);
  module.patterns.resize(1);
  for (int c = 0; c < kChannels; ++c) module.patterns[0][0][c] = Tone(kNoteC2, volumes[c]);
  module.order = {0};
  return module;
}

}  // namespace

Fixture JumpBackAtEnd() {
  Module module = WalkModule(2, {0, 1});
  Jump(module, 1, 63, 0);
  return {"JumpBackAtEnd", module, {{0, 64}, {1, 64}}};
}

Fixture JumpBackInMiddle() {
  Module module = WalkModule(4, {0, 1, 2, 3});
  Jump(module, 2, 63, 0);
  return {"JumpBackInMiddle", module, {{0, 64}, {1, 64}, {2, 64}, {3, 64}}};
}

Fixture JumpToItself() {
  Module module = WalkModule(3, {0, 1, 2});
  Jump(module, 1, 63, 1);
  return {"JumpToItself", module, {{0, 64}, {1, 64}, {2, 64}}};
}

Fixture JumpForward() {
  Module module = WalkModule(4, {0, 1, 2, 3});
  Jump(module, 0, 31, 2);
  Jump(module, 2, 15, 4);
  return {"JumpForward", module, {{0, 32}, {2, 16}}};
}

Fixture SharedJump() {
  Module module = WalkModule(4, {0, 1, 2, 3, 1});
  Jump(module, 1, 63, 3);
  // The last entry is position 4, which plays pattern 1 a second time; its jump to 3 now points
  // backward.
  return {"SharedJump", module, {{0, 64}, {1, 64}, {3, 64}, {4, 64}}};
}

Fixture VolumeSlides() {
  Module module = WalkModule(1, {0});
  module.title = "volume slides";
  // Period and instrument are 0, so these rows start no new note and only change the volume of the
  // one from row 0.
  for (int row = 16; row < 24; ++row) module.patterns[0][row][0] = Note{0, 0, kEffectSlide, 0x01};
  return {"VolumeSlides", module, {{0, 64}}};
}

Fixture ShortSong() {
  Module module = WalkModule(1, {0});
  module.title = "short song";
  module.patterns[0][7][kJumpChannel] = Note{0, 0, kEffectBreak, 0x00};
  return {"ShortSong", module, {{0, 8}}};
}

Fixture SteadyTone() { return {"SteadyTone", ChordModule("steady tone", {64, 64, 64, 64}), {{0, 64}}}; }

Fixture ChannelLadder() { return {"ChannelLadder", ChordModule("channel ladder", {8, 16, 32, 64}), {{0, 64}}}; }

std::vector<Fixture> AllFixtures() {
  return {JumpBackAtEnd(), JumpBackInMiddle(), JumpToItself(), JumpForward(),  SharedJump(),
          VolumeSlides(),  ShortSong(),        SteadyTone(),   ChannelLadder()};
}

int WalkRows(const Fixture& fixture) {
  int rows = 0;
  for (const PlayedPosition& played : fixture.walk) rows += played.rows;
  return rows;
}

int WalkMilliseconds(const Fixture& fixture) {
  // Multiplying before dividing keeps the integer result exact: 48 rows give 48 * 6 * 2500 / 125 =
  // 5760 ms.
  return WalkRows(fixture) * kFixtureSpeed * 2500 / kFixtureBpm;
}

std::vector<uint8_t> FixtureBytes(const Fixture& fixture) { return WriteMod(fixture.module); }

}  // namespace modwriter
