/*
 * Checks the text and exit code of a run-time error, and the heap limit that raises error 203. The
 * scripted machine runs a lambda as the program, returns its exit number and collects the console
 * text, so an error can be examined without ending the test process.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

#include "pc/machine.h"
#include "pc/heap.h"
#include "pc/scripted_machine.h"
#include "pc/stop.h"

namespace {

// "Runtime error NNN at SSSS:OOOO.\r\n": three decimal digits, two groups of four upper-case hex digits.
bool IsReportLine(std::string_view line, std::string_view number) {
  auto hex4 = [](std::string_view part) {
    if (part.size() != 4) return false;
    for (char c : part)
      if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) return false;
    return true;
  };
  const std::string_view head = "Runtime error ", middle = " at ", tail = ".\r\n";
  // The length, 14 + 3 + 4 + 9 + 3 = 33, is checked first because the indexing and substr calls
  // below rely on it.
  if (line.size() != head.size() + 3 + middle.size() + 9 + tail.size()) return false;
  return line.starts_with(head) && line.substr(head.size(), 3) == number &&
         line.substr(head.size() + 3, middle.size()) == middle && hex4(line.substr(head.size() + 7, 4)) &&
         line[head.size() + 11] == ':' && hex4(line.substr(head.size() + 12, 4)) && line.ends_with(tail);
}

// Two functions on separate lines give two different source locations.
std::source_location SiteA() { return std::source_location::current(); }
std::source_location SiteB() { return std::source_location::current(); }

TEST(RunError, ReportLineHasTheFixedFormatAndNamesTheSite) {
  std::string line = pc::RunErrorLine(2, SiteA());
  EXPECT_TRUE(IsReportLine(line, "002")) << line;
  EXPECT_EQ(line, pc::RunErrorLine(2, SiteA()));
  // Character 21 is where the address starts (14 + 3 + 4), so the number cannot account for the
  // difference.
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
  // One byte short of the request, to test the exact boundary.
  pc::machine.heap.limit = 64000 - 1;
  EXPECT_EQ(pc.Run([] { pc::GetMem(64000); }), 203);
  // The heap is global state, so the second half starts from a fresh one.
  pc::machine.heap = pc::HeapState{};
  pc::machine.heap.limit = pc::kSplashHeapLimit;
  uint8_t* block = nullptr;
  EXPECT_EQ(pc.Run([&] { block = pc::GetMem(64000); }), 0);
  pc::FreeMem(block, 64000);
  EXPECT_EQ(pc::machine.heap.used, 0u);
}

}  // namespace
