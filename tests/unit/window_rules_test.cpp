/*
 * Checks the rules for the window's size, the choice of display, and the holding of the pointer.
 * The functions take plain values and hand back a result, so no window is opened and the tests
 * need no order among themselves.
 */
#include "pc/window_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The unit is 320 x 240, and nine tenths of the usable space must hold it in both directions. For
// 3840 x 2160 the height decides: 1944 rows hold 8 times 240, while the width would allow 10.
TEST(WindowRules, TheWindowIsTheLargestWholeMultipleThatFitsComfortably) {
  struct Case {
    int usableW, usableH, scale;
  } cases[] = {
      {1920, 1050, 3},  // 960x720: 1080 x 0.9 leaves 945 rows
      {1280, 1024, 3},  // 960x720
      {3840, 2160, 8},  // 2560x1920
      {400, 300, 1},    // smaller than two units
      {200, 150, 1},    // smaller than one: never nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::InitialWindowScale(c.usableW, c.usableH), c.scale) << c.usableW << "x" << c.usableH;
  }
}

TEST(WindowRules, TheDisplayComesFromTheEnvironment) {
  struct Case {
    // A null pointer stands for a variable that is not set.
    const char *driver, *display, *wayland;
    bool none;
    std::string forced;
  } cases[] = {
      {nullptr, nullptr, nullptr, true, ""},
      {nullptr, ":1", nullptr, false, "x11"},   // a dead X display must not send SDL on to Wayland
      {nullptr, nullptr, "wayland-0", false, ""},
      {nullptr, ":1", "wayland-0", false, ""},  // SDL's own choice
      {"offscreen", nullptr, nullptr, false, ""},  // asked for by name
  };
  for (const Case& c : cases) {
    pc::VideoChoice choice = pc::ChooseVideo(c.driver, c.display, c.wayland);
    EXPECT_EQ(!choice.noDisplay.empty(), c.none) << (c.display ? c.display : "-");
    // A null driver leaves the choice to SDL. It is turned into an empty text here because a
    // string cannot be built from a null pointer.
    EXPECT_EQ(choice.driver ? std::string(choice.driver) : "", c.forced) << (c.display ? c.display : "-");
  }
  EXPECT_TRUE(pc::DrawsNowhere("offscreen"));
  EXPECT_TRUE(pc::DrawsNowhere("dummy"));
  EXPECT_FALSE(pc::DrawsNowhere("x11"));
}

TEST(WindowRules, OnWindowsTheDisplayIsTheSystemsOwnUnlessAnotherIsNamed) {
  const pc::VideoChoice own = pc::ChooseWindowsVideo(nullptr);
  EXPECT_TRUE(own.noDisplay.empty());
  EXPECT_EQ(own.driver ? std::string(own.driver) : "", "windows");
  const pc::VideoChoice named = pc::ChooseWindowsVideo("offscreen");
  EXPECT_TRUE(named.noDisplay.empty());
  EXPECT_EQ(named.driver, nullptr) << "SDL takes the one named";
}

TEST(WindowRules, ThePointerIsHeldOnlyWithTheFocusAndTheFocusClickIsNotTheProgramsOwn) {
  EXPECT_TRUE(pc::HoldsPointer(true, true));
  EXPECT_FALSE(pc::HoldsPointer(true, false));
  EXPECT_FALSE(pc::HoldsPointer(false, true));
  EXPECT_TRUE(pc::IsFocusClick(1100, 1000));
  // A click counts as the focus click up to 249 milliseconds after the focus came; at 250 it
  // belongs to the program.
  EXPECT_TRUE(pc::IsFocusClick(1249, 1000));
  EXPECT_FALSE(pc::IsFocusClick(1250, 1000));
  EXPECT_FALSE(pc::IsFocusClick(5000, 1000));
  // In unsigned 32-bit arithmetic 100 - 0xFFFFFFF0 is 116, so the click still falls within the 250
  // milliseconds.
  EXPECT_TRUE(pc::IsFocusClick(100, 0xFFFFFFF0u)) << "the millisecond clock wraps";
}

}  // namespace
