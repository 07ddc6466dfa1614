/*
 * Runs a table of machine descriptions through WindowsDrawFacts and then ChooseDrawPath, and
 * compares the chosen DrawPath with the expected one. The render node and the adapter are handed
 * over as callbacks that count their calls, so each row also shows which of the two was consulted.
 * A separate test pins the renderer name that comes first under Wine and on Windows.
 */
#include "pc/windows_draw_facts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using pc::DrawPath;

// The drawing path on Windows and under Wine, through the same choice as on Linux, and which of the
// machine's sources were asked: DXGI must never be asked under Wine.
TEST(WindowsDrawFacts, EachSourceWhereItTellsTheTruth) {
  // The rows fill these fields by position. Neighbouring fields share a type, so two swapped bools
  // or strings would still compile and quietly test another machine.
  struct Case {
    const char* what;
    bool underWine;
    bool linuxRenderNode, hardwareAdapter;
    std::string_view forced, alwaysSoftware, galliumDriver;
    DrawPath path;
  };
  const Case cases[] = {
      {"Windows with a graphics card", false, false, true, "", "", "", DrawPath::kGpuIfHardware},
      {"Windows on Microsoft's adapter alone", false, false, false, "", "", "", DrawPath::kCpu},
      {"Windows ignores Mesa's switch", false, false, true, "", "1", "", DrawPath::kGpuIfHardware},
      {"Windows ignores Mesa's driver", false, false, true, "", "", "llvmpipe", DrawPath::kGpuIfHardware},
      {"Windows, QM_DRAW=cpu with a card", false, false, true, "cpu", "", "", DrawPath::kCpu},
      {"Wine without a render node, whatever card Wine invents", true, false, true, "", "", "", DrawPath::kCpu},
      {"Wine on a Linux GPU", true, true, false, "", "", "", DrawPath::kGpuIfHardware},
      {"Wine with Mesa told to draw in software", true, true, false, "", "true", "", DrawPath::kCpu},
      {"Wine with Mesa's switch off", true, true, false, "", "0", "", DrawPath::kGpuIfHardware},
      {"Wine with llvmpipe by name", true, true, false, "", "", "llvmpipe", DrawPath::kCpu},
      {"Wine, QM_DRAW=gpu without a render node", true, false, false, "gpu", "", "", DrawPath::kGpu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh counters for each row, so the checks below count the calls of a single
    // WindowsDrawFacts.
    int renderNodeAsked = 0, adapterAsked = 0;
    const pc::DrawFacts facts = pc::WindowsDrawFacts({.forced = c.forced,
                                                      .underWine = c.underWine,
                                                      .linuxRenderNode =
                                                          [&] {
                                                            ++renderNodeAsked;
                                                            return c.linuxRenderNode;
                                                          },
                                                      .alwaysSoftware = c.alwaysSoftware,
                                                      .galliumDriver = c.galliumDriver,
                                                      .hardwareAdapter =
                                                          [&] {
                                                            ++adapterAsked;
                                                            return c.hardwareAdapter;
                                                          }});
    EXPECT_EQ(pc::ChooseDrawPath(facts), c.path);
    // One source is asked exactly once and the other not at all, even when the path is forced: the
    // row with "cpu" on Windows still expects one adapter query.
    EXPECT_EQ(adapterAsked, c.underWine ? 0 : 1);
    EXPECT_EQ(renderNodeAsked, c.underWine ? 1 : 0);
  }
}

TEST(WindowsDrawFacts, OpenGlFirstUnderWineDirect3DOnWindows) {
  // The STREQ form compares the characters; a plain EXPECT_EQ on C strings would compare pointers.
  EXPECT_STREQ(pc::FirstWindowsRenderer(true), "opengl");
  EXPECT_STREQ(pc::FirstWindowsRenderer(false), "direct3d11");
}

}  // namespace
