/*
 * Checks the keyboard buffer and the handling of Ctrl+C through a ScriptedMachine, which feeds
 * keys and breaks at set times. The tests look at the shared pc::machine, so each run builds its
 * own ScriptedMachine first.
 */
#include <gtest/gtest.h>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/scripted_machine.h"

namespace {

TEST(Keyboard, AKeyWithoutCharacterGivesZeroThenItsScanCode) {
  pc::ScriptedMachine pc;
  pc.Key(0, 0, 0x31);  // Alt+N
  pc.Key(0, '3', 0x04);
  ASSERT_TRUE(pc::KeyWaiting());
  EXPECT_EQ(pc::ReadKey(), 0);
  EXPECT_TRUE(pc::KeyWaiting()) << "the second code is pending";
  EXPECT_EQ(pc::ReadKey(), 0x31);
  EXPECT_EQ(pc::ReadKey(), '3');
  EXPECT_FALSE(pc::KeyWaiting());
}

TEST(Keyboard, TheBufferHoldsFifteenKeysAndDropsTheRest) {
  pc::ScriptedMachine pc;
  // The first 15 keys, 'a' to 'o', are kept in order; the last five, 'p' to 't', are lost.
  for (int i = 0; i < 20; ++i) pc.Key(0, static_cast<uint8_t>('a' + i), 0x1E);
  pc.TakeInput();
  EXPECT_EQ(pc::machine.keyboard.count, 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::ReadKey(), 'a' + i);
}

TEST(Keyboard, TheStandardInputTestNeverTakesTheKey) {
  pc::ScriptedMachine pc;
  pc.Key(0, 'q', 0x10);
  EXPECT_TRUE(pc::StdinKeyWaiting());
  EXPECT_TRUE(pc::StdinKeyWaiting());
  EXPECT_EQ(pc::machine.keyboard.count, 1);
}

TEST(Keyboard, ABreakAtAKeyReadEchoesCaretCWhenTheProgramAsksForIt) {
  for (bool echo : {false, true}) {
    pc::ScriptedMachine pc;
    pc::machine.keyboard.echoBreak = echo;
    pc.Break(0.1);
    // The break is due only at 0.1, so the program has to idle until it arrives; it then ends with
    // 255 instead of finishing normally.
    EXPECT_EQ(pc.Run([] {
      while (!pc::KeyWaiting()) pc::machine.host->Idle();
      pc::ReadKey();
    }),
              255);
    EXPECT_EQ(pc.console, echo ? "^C\r\n" : "");
  }
}

}  // namespace

namespace {

TEST(Keyboard, TheConsoleUnitMeetsABreakAtItsNextWriteInsteadOfWriting) {
  pc::ScriptedMachine pc;
  pc::machine.keyboard.echoBreak = true;
  pc.Break(0);
  EXPECT_EQ(pc.Run([] { pc::ConsoleWrite("Have a nice QUELMARDA!\r\n"); }), 255);
  EXPECT_EQ(pc.console, "^C\r\n");
}

}  // namespace
