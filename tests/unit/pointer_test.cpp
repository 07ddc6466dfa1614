/*
 * Checks the pointer drawing in setup: a pass with motion moves the pointer, puts the picture back
 * over its old box, then draws the sprite at the clamped place. The code under test works on
 * globals, setup::pointer and screen::state, so PointerFixture fills them with known bytes before
 * a move case runs its passes on one scripted screen. Picture, sprite and background use separate
 * value ranges, so a byte on the screen tells where it came from. Further tests call the clamp,
 * the restore and the sprite loader directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "pc/scripted_machine.h"
#include "screen/screen.h"
#include "setup/pointer.h"
#include "support/temp_dir.h"

namespace {

using setup::pointer;
using testing_support::TempDir;
using testing_support::WriteBytes;

constexpr int kW = 320;
constexpr uint8_t kBackground = 200;  // what is on the screen before a pass: no picture byte, no sprite byte
// The sprite is 17 columns by 12 rows, 204 bytes, while the array is filled up to 257. This value
// lies outside the picture, sprite and background values, so even one drawn byte can be counted.
constexpr uint8_t kUnused = 0xEE;      // sprite bytes 204..256
// The hole enters the expected counts: 12 x 17 - 1 = 203 for a whole sprite, 11 x 17 - 1 = 186
// when row 11 is off the screen. With the pointer at (10,10) it falls on column 13, row 11.
constexpr int kHoleIndex = 1 * 17 + 3;  // one transparent sprite byte: row 1, column 3

// 97 does not divide 320, so a copy from one row too high or low gives another value: offset 0
// holds 0, offset 320 holds 29.
uint8_t PictureAt(int offset) { return static_cast<uint8_t>(offset % 97); }          // 0..96
uint8_t SpriteAt(int index) { return index == kHoleIndex ? 0 : 100 + index % 90; }  // 100..189, one 0

struct PointerFixture {
  pc::ScriptedMachine pc;
  std::array<uint8_t, pc::kScreenBytes> picture{};
  std::array<uint8_t, pc::kScreenBytes> pictureCopy{};

  PointerFixture() {
    for (int i = 0; i < pc::kScreenBytes; ++i) picture[i] = PictureAt(i);
    pictureCopy = picture;
    // The global keeps this raw address, so the fixture must outlive the passes and must not be
    // copied or moved.
    screen::state.offscreenImage = picture.data();
    for (int i = 0; i < 204; ++i) pointer.pointerSprite[i] = SpriteAt(i);
    for (int i = 204; i < 257; ++i) pointer.pointerSprite[i] = kUnused;
    pc.memory.fill(kBackground);
  }
  void Pass(int dx, int dy) {
    // A 0,0 step queues no motion at all, so that pass runs as with a still mouse.
    if (dx || dy) pc.Motion(pc.now, dx, dy);
    setup::UpdatePointer();
  }
};

struct PassStep {
  int dx, dy;
  int16_t endX, endY;
};

// What a pixel must hold after the passes.
enum Source { kPicture, kSprite, kBeneath };
struct PixelProbe {
  int column, row;  // may lie past the edge: the offset is row x 320 + column
  Source source;
  int spriteIndex;  // for kSprite
};

// How many pixels of the screen show what: the whole screen accounted for, so
// that a stray write anywhere shows even where no probe looks.
struct ScreenCount {
  int sprite;   // a sprite byte
  int picture;  // the picture's own byte at that offset
};

struct MoveCase {
  const char* name;
  int16_t startX, startY;
  std::vector<PassStep> passes;
  std::vector<PixelProbe> probes;
  ScreenCount count;  // the rest is still the background
};

bool IsSpriteByte(uint8_t value) { return value >= 100 && value < 190; }

ScreenCount CountScreen(const pc::ScriptedMachine& pc) {
  ScreenCount count{0, 0};
  for (int offset = 0; offset < pc::kScreenBytes; ++offset) {
    const uint8_t value = pc.memory[offset];
    if (IsSpriteByte(value)) {
      ++count.sprite;
    } else if (value == PictureAt(offset)) {
      ++count.picture;
    } else {
      // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
      // compile in a function returning ScreenCount.
      EXPECT_EQ(value, kBackground) << "offset " << offset;
    }
  }
  return count;
}

class PointerMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(PointerMoves, RestoreTheOldBoxThenDrawAtTheClampedPlace) {
  const MoveCase& c = GetParam();
  PointerFixture f;
  // The fixture leaves the position alone and the pointer is global, so without this it would
  // carry over from an earlier test.
  pointer.pointerX = c.startX;
  pointer.pointerY = c.startY;
  for (const PassStep& p : c.passes) {
    f.Pass(p.dx, p.dy);
    // The motion is that of this pass, not a running sum: after 20 and then -100 it is -100.
    EXPECT_EQ(pointer.motionX, static_cast<int16_t>(p.dx));
    EXPECT_EQ(pointer.motionY, static_cast<int16_t>(p.dy));
    EXPECT_EQ(pointer.pointerX, p.endX);
    EXPECT_EQ(pointer.pointerY, p.endY);
  }
  for (const PixelProbe& probe : c.probes) {
    int offset = probe.row * kW + probe.column;
    uint8_t want = probe.source == kPicture  ? PictureAt(offset)
                   : probe.source == kSprite ? SpriteAt(probe.spriteIndex)
                                             : kBackground;
    EXPECT_EQ(f.pc.memory[offset], want) << "column " << probe.column << ", row " << probe.row;
  }
  const ScreenCount count = CountScreen(f.pc);
  EXPECT_EQ(count.sprite, c.count.sprite);
  EXPECT_EQ(count.picture, c.count.picture);
  EXPECT_EQ(std::count(f.pc.memory.begin(), f.pc.memory.end(), kUnused), 0) << "bytes 204..256 are never drawn";
  EXPECT_TRUE(f.picture == f.pictureCopy) << "the picture is only ever read";
}

// A move restores columns x-1 to x+16 and rows y to y+16 of the old place, 18 x 17 = 306 bytes,
// less what lies off the screen; the sprite then hides some of them. From (300,50) to (311,50) it
// covers restored columns 311..316 in 12 rows, 72 bytes less the hole, so 306 - 71 = 235 remain.
// From (311,189) 11 rows are on the screen, and the last loses its 8 wrapped columns: 11 x 18 - 8
// = 190.
INSTANTIATE_TEST_SUITE_P(
    Table, PointerMoves,
    ::testing::Values(
        MoveCase{"noMotionRedrawsWithoutRestoring",
                 10,
                 10,
                 {{0, 0, 10, 10}, {0, 0, 10, 10}},
                 {{10, 10, kSprite, 0}, {26, 21, kSprite, 203}, {13, 11, kBeneath, 0}, {9, 10, kBeneath, 0},
                  {10, 22, kBeneath, 0}},
                 {203, 0}},
        // The box restored at (10,10) reaches column 9 and row 26; the sprite
        // at (311,7) lies partly inside it.
        MoveCase{"plus500Minus3EndsAt311And7",
                 10,
                 10,
                 {{500, -3, 311, 7}},
                 {{9, 26, kPicture, 0}, {26, 26, kPicture, 0}, {8, 10, kBeneath, 0}, {27, 10, kBeneath, 0},
                  {9, 27, kBeneath, 0}, {311, 7, kSprite, 0}},
                 {203, 306}},
        MoveCase{"aCancelledMoveStillRestoresAndRedraws",
                 0,
                 0,
                 {{-4, -9, 0, 0}},
                 {{0, 0, kSprite, 0}, {16, 12, kPicture, 0}, {17, 0, kBeneath, 0}, {0, 16, kPicture, 0},
                  {319, 15, kPicture, 0}, {319, 16, kBeneath, 0}},
                 {203, 102}},
        // Sprite columns 9..16 at screen columns 320..327 are columns 0..7 of
        // the next row; the next move restores them with the same offsets.
        MoveCase{"column311WrapsOntoTheNextRow",
                 300,
                 50,
                 {{20, 0, 311, 50}},
                 {{0, 51, kSprite, 9}, {7, 51, kSprite, 16}, {319, 50, kSprite, 8}, {8, 51, kBeneath, 0},
                  {7, 62, kSprite, 11 * 17 + 16}},
                 {203, 235}},
        MoveCase{"theNextMoveRemovesTheWrappedColumns",
                 300,
                 50,
                 {{20, 0, 311, 50}, {-100, 0, 211, 50}},
                 {{0, 51, kPicture, 0}, {7, 51, kPicture, 0}, {7, 66, kPicture, 0}, {8, 51, kBeneath, 0},
                  {310, 50, kPicture, 0}},
                 {203, 493}},
        MoveCase{"row189DrawsRowElevenOffTheScreen",
                 100,
                 180,
                 {{0, 30, 100, 189}},
                 {{100, 199, kSprite, 10 * 17}, {116, 199, kSprite, 10 * 17 + 16}, {99, 196, kPicture, 0},
                  {99, 199, kBeneath, 0}},
                 {186, 171}},
        MoveCase{"restoreFromTheBottomRowSkipsWhatLiesPastTheScreen",
                 100,
                 189,
                 {{5, 0, 105, 189}},
                 {{99, 199, kPicture, 0}, {105, 199, kSprite, 170}},
                 {186, 67}},
        // At column 0 the extra column of the box is column 319 of the row above;
        // for row 0 it lies before the screen and is skipped.
        MoveCase{"restoreAtColumn0TakesColumn319OfTheRowAbove",
                 0,
                 20,
                 {{100, 0, 100, 20}},
                 {{319, 19, kPicture, 0}, {319, 35, kPicture, 0}, {319, 36, kBeneath, 0}, {0, 36, kPicture, 0},
                  {319, 18, kBeneath, 0}},
                 {203, 306}},
        MoveCase{"restoreAtTheTopLeftCorner",
                 0,
                 0,
                 {{50, 50, 50, 50}},
                 {{0, 0, kPicture, 0}, {319, 15, kPicture, 0}, {319, 16, kBeneath, 0}},
                 {203, 305}},
        // Sums past 16 bits wrap before the clamp.
        MoveCase{"aSumPast32767WrapsNegativeAndClampsTo0",
                 311,
                 189,
                 {{32767, 32767, 0, 0}},
                 {{0, 0, kSprite, 0}},
                 {203, 190}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClampPointer, BoundsInOrderAndTheUpperWinsWhenTheyCross) {
  struct Case {
    int16_t x, y, minX, minY, maxX, maxY, endX, endY;
  };
  // The crossed cases tell the order apart: 70 is raised to 100 by the lower bound, then cut to
  // 50; the other way round it would end at 100.
  const Case cases[] = {
      {5, 5, 0, 0, 311, 189, 5, 5},
      {-1, -32768, 0, 0, 311, 189, 0, 0},
      {312, 32767, 0, 0, 311, 189, 311, 189},
      {70, 30, 100, 100, 50, 50, 50, 50},  // crossed: the upper bound is applied last
      {0, 0, -10, -10, -20, -20, -20, -20},
  };
  for (const Case& c : cases) {
    pointer = {};
    pointer.pointerX = c.x;
    pointer.pointerY = c.y;
    setup::ClampPointer(c.minX, c.minY, c.maxX, c.maxY);
    EXPECT_EQ(pointer.pointerX, c.endX) << c.x << "," << c.y;
    EXPECT_EQ(pointer.pointerY, c.endY) << c.x << "," << c.y;
  }
}

TEST(RestoreBackground, RowsInTheWrongOrderOrPastTheScreenCopyNothing) {
  PointerFixture f;
  // The arguments are left, top, right and bottom. None of these three calls may write, so one
  // count after them serves for all.
  setup::RestoreBackground(10, 5, 20, 4);
  setup::RestoreBackground(5, 200, 10, 255);
  setup::RestoreBackground(30, 3, 20, 6);  // fewer than no columns
  EXPECT_EQ(std::count(f.pc.memory.begin(), f.pc.memory.end(), kBackground), pc::kScreenBytes);
  // The copy starts one column left of the argument: -4 gives column -5, offset 63675, which is
  // column 315 of row 198.
  setup::RestoreBackground(-4, 199, 400, 255);  // the last row, and what follows it past the end
  EXPECT_EQ(f.pc.memory[199 * kW - 6], kBackground);
  EXPECT_EQ(f.pc.memory[199 * kW - 5], PictureAt(199 * kW - 5));  // column -5 of row 199
  EXPECT_EQ(f.pc.memory[pc::kScreenBytes - 1], PictureAt(pc::kScreenBytes - 1));
}

struct SpriteFileCase {
  const char* name;
  // -1 is kept apart from 0 because the results differ: a missing file ends with exit code 2, an
  // empty one with 100, like the one a byte short.
  int bytes;  // -1: no file
  int exitCode;
};

class PointerSpriteFile : public ::testing::TestWithParam<SpriteFileCase> {};

TEST_P(PointerSpriteFile, Reads257BytesAndPutsThePointerAtItsStart) {
  const SpriteFileCase& c = GetParam();
  TempDir dir;
  std::vector<uint8_t> bytes(c.bytes < 0 ? 0 : c.bytes);
  // Steps of 3 give 256 different values before the first repeats, so a shifted read shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 3 + 1);
  if (c.bytes >= 0) WriteBytes("_0004.dat", bytes);
  pc::ScriptedMachine pc;
  // These values differ from the expected 10, 10, 0, 0, so leftovers cannot pass. The failing
  // files are checked too: the position must be set even when the read ends the run.
  pointer = {.pointerX = 99, .pointerY = -5, .motionX = 7, .motionY = 8};
  EXPECT_EQ(pc.Run(setup::LoadPointerSprite), c.exitCode);
  EXPECT_EQ(pointer.pointerX, 10);
  EXPECT_EQ(pointer.pointerY, 10);
  EXPECT_EQ(pointer.motionX, 0);
  EXPECT_EQ(pointer.motionY, 0);
  if (c.exitCode == 0) {
    // The whole array is compared, so a success case needs at least that many bytes in its file;
    // of the 300 just the first 257 are taken.
    EXPECT_TRUE(std::equal(pointer.pointerSprite.begin(), pointer.pointerSprite.end(), bytes.begin()));
    EXPECT_EQ(pc.console, "");
  } else {
    // Adding 1000 and dropping the first digit pads the code to three digits: 2 becomes 1002, then
    // 002. Searching from position 0 tests the start of the console text and leaves open what
    // follows.
    EXPECT_EQ(pc.console.rfind("Runtime error " + std::to_string(1000 + c.exitCode).substr(1) + " at ", 0), 0u)
        << pc.console;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PointerSpriteFile,
                         ::testing::Values(SpriteFileCase{"exact", 257, 0}, SpriteFileCase{"longer", 300, 0},
                                           SpriteFileCase{"oneShort", 256, 100}, SpriteFileCase{"empty", 0, 100},
                                           SpriteFileCase{"missing", -1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
