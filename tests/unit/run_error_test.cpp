#include <gtest/gtest.h>

#include <regex>

#include "pc/heap.h"
#include "pc/scripted_machine.h"
#include "pc/stop.h"

namespace {

std::source_location SiteA() { return std::source_location::current(); }
std::source_location SiteB() { return std::source_location::current(); }

TEST(RunError, ReportLineHasTheFixedFormatAndNamesTheSite) {
  std::string line = pc::RunErrorLine(2, SiteA());
  EXPECT_TRUE(std::regex_match(line, std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"))) << line;
  EXPECT_EQ(line, pc::RunErrorLine(2, SiteA()));
  EXPECT_NE(line.substr(21), pc::RunErrorLine(2, SiteB()).substr(21));
  EXPECT_EQ(pc::RunErrorLine(203, SiteA()).substr(0, 18), "Runtime error 203 ");
}

TEST(RunError, WritesTheLineAndExitsWithTheNumber) {
  pc::ScriptedMachine pc;
  EXPECT_EQ(pc.Run([] { pc::RunError(100); }), 100);
  EXPECT_TRUE(pc.console.starts_with("Runtime error 100 at "));
  EXPECT_TRUE(pc.console.ends_with(".\r\n"));
}

TEST(Heap, ABlockBeyondTheLimitIsError203) {
  pc::ScriptedMachine pc;
  pc::heap.limit = 64000 - 1;
  EXPECT_EQ(pc.Run([] { pc::GetMem(64000); }), 203);
  pc::heap = {};
  pc::heap.limit = pc::kSplashHeapLimit;
  uint8_t* block = nullptr;
  EXPECT_EQ(pc.Run([&] { block = pc::GetMem(64000); }), 0);
  pc::FreeMem(block, 64000);
  EXPECT_EQ(pc::heap.used, 0u);
}

}  // namespace
