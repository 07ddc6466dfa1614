/*
 * Checks that two screens count as alike when each pixel shows the same colour, whatever the
 * memory bytes or the unused palette entries are. Most screens are made by copying an earlier one
 * and changing a detail, and are then compared in pairs.
 */
#include "pc/look.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

struct Screen {
  std::array<uint8_t, pc::kScreenBytes> memory{};
  pc::Dac dac;
};

void SetColour(pc::Dac& dac, int colour, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t rgb[3] = {r, g, b};
  dac.SetBlock(colour, 1, rgb);
}

TEST(LookAlike, TellsWhatThePlayerWouldSee) {
  Screen black;  // cleared memory, all colours black

  Screen pictureUnderBlack = black;
  pictureUnderBlack.memory.fill(7);
  pictureUnderBlack.memory[12345] = 200;

  // Index 200 sits at one pixel only, so one step of blue there is the whole difference.
  Screen firstFadeStep = pictureUnderBlack;
  SetColour(firstFadeStep.dac, 200, 0, 0, 1);  // one pixel shows

  Screen unusedColourChanged = black;
  SetColour(unusedColourChanged.dac, 9, 63, 63, 63);

  Screen samePixelsOtherIndex = black;  // colour 3 is black as well
  samePixelsOtherIndex.memory[0] = 3;

  Screen lastPixelLit = black;
  SetColour(lastPixelLit.dac, 1, 63, 0, 0);
  lastPixelLit.memory[pc::kScreenBytes - 1] = 1;

  struct Case {
    const char* what;
    // References avoid copying whole screens; the screens above must outlive the loop.
    const Screen& a;
    const Screen& b;
    bool alike;
  };
  for (const Case& c : {Case{"the same screen", black, black, true},
                        Case{"a picture loaded under black colours", black, pictureUnderBlack, true},
                        Case{"the first step of its fade-in", pictureUnderBlack, firstFadeStep, false},
                        Case{"a colour no pixel shows", black, unusedColourChanged, true},
                        Case{"another index of the same colour", black, samePixelsOtherIndex, true},
                        Case{"the last pixel lit", black, lastPixelLit, false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pc::LookAlike(c.a.memory, c.a.dac, c.b.memory, c.b.dac), c.alike);
    // The answer has to stay the same with the two screens swapped.
    EXPECT_EQ(pc::LookAlike(c.b.memory, c.b.dac, c.a.memory, c.a.dac), c.alike);
  }
}

}  // namespace
