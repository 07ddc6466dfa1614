// The desktop machine's time and frames on a timeline of our own: the host
// wakes the program late, stalls it, or draws slowly, and the machine keeps
// VGA time all the same.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <vector>

#include "pc/frame_exchange.h"
#include "pc/refresh_clock.h"

namespace {

using pc::Clock;
using std::chrono::milliseconds;

Clock::duration Ms(double ms) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// A program on the clock: each wait asks at the time it is at, sleeps to the
// refresh, and the host wakes it `late` after that.
struct Program {
  pc::RefreshClock clock{Clock::time_point{} + std::chrono::seconds(1)};
  Clock::time_point now = clock.Start();

  int64_t Wait(Clock::duration late) {
    const auto wait = clock.NextRefresh(now);
    now = std::max(now, wait.at) + late;
    clock.Woke(wait, now);
    return wait.refresh;
  }
};

struct FadeCase {
  const char* name;
  std::map<int, double> lateMs;      // step of the fade: how late the host woke it for that step
  double everyStepLateMs = 0;        // and for every step
  std::map<int, double> workMsBefore;  // step: what the program did between the waits before it
  int64_t refreshes;                 // from the fade's first refresh to its last, both counted
};

void PrintTo(const FadeCase& c, std::ostream* out) { *out << c.name; }

class FadeOnABusyHost : public testing::TestWithParam<FadeCase> {};

TEST_P(FadeOnABusyHost, TakesItsRefreshes) {
  const FadeCase& c = GetParam();
  Program program;
  program.now += Ms(5);  // the fade begins between two refreshes
  std::vector<int64_t> refreshes;
  for (int step = 0; step < 64; ++step) {
    if (c.workMsBefore.count(step)) program.now += Ms(c.workMsBefore.at(step));
    double late = c.everyStepLateMs + (c.lateMs.count(step) ? c.lateMs.at(step) : 0.0);
    refreshes.push_back(program.Wait(Ms(late)));
  }
  for (size_t i = 1; i < refreshes.size(); ++i) ASSERT_GT(refreshes[i], refreshes[i - 1]) << "a refresh went twice";
  EXPECT_EQ(refreshes.back() - refreshes.front() + 1, c.refreshes);
}

// A period is 14.27 ms: 300 ms is 21 of them, 100 ms 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, FadeOnABusyHost,
    testing::Values(FadeCase{"OnTime", {}, 0, {}, 64},
                    // Late by 3 ms at every step: the lost time is the host's, made up at once.
                    FadeCase{"EveryStepThreeMillisecondsLate", {}, 3, {}, 64},
                    // A stall of 100 ms inside the fade: the steps after it come at once until caught up.
                    FadeCase{"AStallInsideTheFade", {{20, 100}}, 0, {}, 64},
                    // Longer than the made-up bound (a suspended machine): not made up.
                    FadeCase{"ThreeHundredMillisecondsLate", {{20, 300}}, 0, {}, 64 + 21},
                    // Other work after a late wake: the next wait is for the next refresh after it,
                    // with nothing made up (50 ms of work takes the program past 3 refreshes).
                    FadeCase{"AWaitAfterOtherWork", {{19, 5}}, 0, {{20, 50}}, 64 + 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefreshClock, TicksAndRefreshesComeFromTheStart) {
  pc::RefreshClock clock(Clock::time_point{});
  EXPECT_NEAR(clock.TickTime(clock.Start() + std::chrono::seconds(1)), pc::kTicksPerSecond, 1e-6);
  EXPECT_NEAR(clock.TickTime(clock.TickAt(36.5)), 36.5, 1e-6);
  EXPECT_EQ(clock.RefreshAt(70) - clock.Start(), std::chrono::duration_cast<Clock::duration>(pc::kRefreshPeriod * 70));
}

pc::Frame FrameOfStep(int step) {
  pc::Frame frame;
  frame.mode = pc::kModeGraphics;
  frame.memory.fill(1);
  uint8_t rgb[3] = {uint8_t(step), uint8_t(step), uint8_t(step)};
  frame.dac.SetBlock(1, 1, rgb);
  return frame;
}

// A fade of 64 steps on a screen that takes three refreshes to draw a frame:
// the program never waits for it, the screen draws the newest frame whenever
// it is free, and the frames between are dropped.
TEST(FrameExchange, ASlowScreenDropsFramesAndTheFadeKeepsItsRefreshes) {
  Program program;
  pc::FrameExchange exchange;
  const Clock::duration drawTime = std::chrono::duration_cast<Clock::duration>(pc::kRefreshPeriod * 3);
  Clock::time_point screenFreeAt = program.now;
  pc::Frame drawn;
  std::vector<int> stepsShown;
  auto drawIfFree = [&](Clock::time_point until) {
    pc::FrameExchange::Taken taken;
    while (screenFreeAt <= until && exchange.TakeNewest(drawn, taken)) {
      screenFreeAt += drawTime;
      exchange.Shown(taken, screenFreeAt);
      stepsShown.push_back(drawn.dac.registers[3]);
    }
    if (screenFreeAt < until) screenFreeAt = until;  // idle until the next frame
  };
  std::vector<int64_t> refreshes;
  for (int step = 0; step < 64; ++step) {
    refreshes.push_back(program.Wait(Clock::duration::zero()));
    drawIfFree(program.now);
    exchange.Publish(FrameOfStep(step), true, program.clock.RefreshBegan());
  }
  drawIfFree(program.now + std::chrono::seconds(1));  // the last frame is shown before the window goes

  EXPECT_EQ(refreshes.back() - refreshes.front() + 1, 64);
  ASSERT_FALSE(stepsShown.empty());
  EXPECT_EQ(stepsShown.back(), 63) << "the last step reaches the screen";
  EXPECT_LE(stepsShown.size(), 23u) << "a frame takes three refreshes";
  EXPECT_GE(stepsShown.size(), 21u);
  EXPECT_EQ(exchange.Dropped(), 64 - stepsShown.size());
  for (size_t i = 1; i < stepsShown.size(); ++i) EXPECT_GT(stepsShown[i], stepsShown[i - 1]);
}

TEST(FrameExchange, AFrameLikeTheLastOneWakesNobody) {
  pc::FrameExchange exchange;
  const auto t = Clock::time_point{};
  EXPECT_TRUE(exchange.Publish(FrameOfStep(5), true, t));
  EXPECT_FALSE(exchange.Publish(FrameOfStep(5), false, t));
  pc::Frame out;
  pc::FrameExchange::Taken taken;
  EXPECT_TRUE(exchange.TakeNewest(out, taken));
  EXPECT_FALSE(exchange.TakeNewest(out, taken)) << "taken once";
  EXPECT_TRUE(exchange.Publish(FrameOfStep(6), true, t));
  EXPECT_EQ(exchange.Dropped(), 0u);
}

// When the sound of a fade's step is to be heard: when the window showed
// the frame with it, or, while it is on its way, its refresh plus the time
// the last frame took to the screen.
TEST(FrameExchange, AnUploadIsShownWhenItsFrameOrANewerOneReachesTheScreen) {
  pc::FrameExchange exchange;
  const auto t0 = Clock::time_point{} + std::chrono::seconds(5);
  pc::Frame out;
  pc::FrameExchange::Taken taken;

  exchange.Publish(FrameOfStep(1), true, t0);
  exchange.TakeNewest(out, taken);
  exchange.Shown(taken, t0 + Ms(9));
  EXPECT_EQ(exchange.UploadShownAt(), t0 + Ms(9));

  // On its way: the last delay (9 ms) stands for it.
  const auto t1 = t0 + Ms(14);
  exchange.Publish(FrameOfStep(2), true, t1);
  EXPECT_EQ(exchange.UploadShownAt(), t1 + Ms(9));

  // Dropped for a newer frame: the newer one brings it to the screen.
  const auto t2 = t1 + Ms(14);
  exchange.Publish(FrameOfStep(3), true, t2);
  exchange.TakeNewest(out, taken);
  exchange.Publish(FrameOfStep(4), false, t2 + Ms(2));  // the pointer moved: not an upload
  pc::FrameExchange::Taken newer;
  exchange.TakeNewest(out, newer);
  exchange.Shown(newer, t2 + Ms(20));
  EXPECT_EQ(exchange.UploadShownAt(), t2 + Ms(20));

  // An upload that changes nothing on the screen is there as it takes effect.
  const auto t3 = t2 + Ms(40);
  exchange.Publish(FrameOfStep(4), true, t3);
  EXPECT_EQ(exchange.UploadShownAt(), t3);
}

}  // namespace
