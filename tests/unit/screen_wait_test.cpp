/*
 * Tests the waits on a scripted clock, where keys and Ctrl-C arrive at set times. A wait ends when
 * its ticks have passed or a key is waiting, and it leaves that key in the buffer.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/keyboard.h"
#include "pc/scripted_machine.h"
#include "screen/screen.h"

namespace {

uint16_t Low16(pc::ScriptedMachine& pc) { return static_cast<uint16_t>(pc.Ticks()); }

TEST(WaitTicks, EndsWhenTheCountHasRisenByNAcrossTheWrap) {
  pc::ScriptedMachine pc;
  pc.tickBase = 0xFFF0;
  screen::WaitTicks(36);
  // 0xFFF0 + 36 is 0x10014, whose low 16 bits are 0x0014.
  EXPECT_EQ(Low16(pc), 0x0014);
}

TEST(WaitSeconds, CountsEighteenTicksASecond) {
  for (uint16_t seconds : {2, 7}) {
    pc::ScriptedMachine pc;
    screen::WaitSeconds(seconds);
    EXPECT_EQ(pc.Ticks(), seconds * 18u);
  }
}

TEST(WaitTicks, AWaitingKeyEndsEveryWaitAtOnceAndStaysUnread) {
  pc::ScriptedMachine pc;
  pc.Key(0, 'x', 0x2D);
  screen::WaitSeconds(2);
  // The unread key ends this wait too, so no tick passes.
  screen::WaitSeconds(7);
  EXPECT_EQ(pc.Ticks(), 0u);
  EXPECT_EQ(pc::machine.keyboard.count, 1);
  EXPECT_EQ(pc::ReadKey(), 'x');
}

TEST(WaitTicks, AKeyPressedDuringTheWaitEndsItThere) {
  pc::ScriptedMachine pc;
  pc.Key(1.0, ' ', 0x39);
  screen::WaitSeconds(7);
  EXPECT_EQ(pc.Ticks(), 18u);  // one second: 18.2 ticks
  EXPECT_EQ(pc::machine.keyboard.count, 1);
}

TEST(WaitTicks, CtrlCEndsTheProgramWith255AndNoReport) {
  pc::ScriptedMachine pc;
  pc.Break(0.5);
  // The break comes during the wait and ends the program from inside it.
  int code = pc.Run([] { screen::WaitSeconds(2); });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(pc.console, "");
}

}  // namespace
