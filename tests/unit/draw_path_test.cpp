/*
 * Checks three separate decisions about drawing: which path a set of facts leads to, whether a
 * device folder holds a render node, and whether a display name is local. The facts are passed in
 * as plain values and the folder is a temporary one, so the results don't depend on the GPU or
 * environment of the machine running the tests.
 */
#include "pc/draw_path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace {

using pc::DrawPath;

TEST(DrawPath, OpenGlOnlyWhereAGpuCanDrawIt) {
  struct Case {
    const char* what;
    pc::DrawFacts facts;
    DrawPath path;
  };
  // The rows fix an order of precedence: "cpu" or "gpu" in forced wins, then Mesa's software
  // settings, then the render node. The last row shows it: alwaysSoftware is "true", yet forced
  // "gpu" gives kGpu.
  const Case cases[] = {
      {"no render node", {.renderNode = false}, DrawPath::kCpu},
      {"a render node", {.renderNode = true}, DrawPath::kGpuIfHardware},
      {"an empty QM_DRAW is the default", {.forced = "", .renderNode = false}, DrawPath::kCpu},
      {"an empty QM_DRAW with a GPU", {.forced = "", .renderNode = true}, DrawPath::kGpuIfHardware},
      {"QM_DRAW=cpu with a GPU", {.forced = "cpu", .renderNode = true}, DrawPath::kCpu},
      {"QM_DRAW=gpu without one", {.forced = "gpu", .renderNode = false}, DrawPath::kGpu},
      {"an unknown QM_DRAW is the default", {.forced = "fast", .renderNode = false}, DrawPath::kCpu},
      {"Mesa told to draw in software", {.renderNode = true, .alwaysSoftware = "1"}, DrawPath::kCpu},
      {"Mesa's switch set to false", {.renderNode = true, .alwaysSoftware = "0"}, DrawPath::kGpuIfHardware},
      {"Mesa's switch set empty", {.renderNode = true, .alwaysSoftware = ""}, DrawPath::kGpuIfHardware},
      {"llvmpipe by name", {.renderNode = true, .galliumDriver = "llvmpipe"}, DrawPath::kCpu},
      {"softpipe by name", {.renderNode = true, .galliumDriver = "softpipe"}, DrawPath::kCpu},
      {"a hardware driver by name", {.renderNode = true, .galliumDriver = "radeonsi"}, DrawPath::kGpuIfHardware},
      {"QM_DRAW=gpu over Mesa's software switch", {.forced = "gpu", .alwaysSoftware = "true"}, DrawPath::kGpu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pc::ChooseDrawPath(c.facts), c.path);
  }
}

// The entries are ordinary files, so the name alone must decide. card0 stays when renderD128 is
// added, and a missing folder counts as having no node.
TEST(DrawPath, FindsRenderNodesNotCardNodes) {
  testing_support::TempDir dri;
  EXPECT_FALSE(pc::HasRenderNode(dri.path()));
  std::ofstream(dri.path() / "card0").put('x');
  EXPECT_FALSE(pc::HasRenderNode(dri.path()));
  std::ofstream(dri.path() / "renderD128").put('x');
  EXPECT_TRUE(pc::HasRenderNode(dri.path()));
  EXPECT_FALSE(pc::HasRenderNode(dri.path() / "missing"));
}

// A socket path before the colon is local, dots and all. "localhost:10.0" is not, since ssh
// forwarding uses such names for remote displays.
TEST(DrawPath, LocalDisplaysOnly) {
  struct Case {
    const char* name;
    bool local;
  };
  for (const Case& c : {Case{":0", true}, Case{":1.0", true}, Case{"unix:0", true},
                        Case{"/tmp/launch-abc/org.xquartz:0", true}, Case{"localhost:10.0", false},
                        Case{"host.example:0", false}, Case{"10.0.0.2:1", false}, Case{"[::1]:0", false},
                        Case{"", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pc::DisplayIsLocal(c.name), c.local);
  }
}

}  // namespace
