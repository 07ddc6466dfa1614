// Which way the window's frames are drawn, decided before any window or
// OpenGL context exists: starting OpenGL only to learn that it is drawn in
// software costs a machine without a GPU many threads and much memory
// (docs/measurements.md).
#pragma once

#include <filesystem>
#include <string_view>

namespace pc {

enum class DrawPath {
  kCpu,             // the CPU makes each frame and the display server is handed its pixels
  kGpu,             // OpenGL draws, whatever it runs on (asked for by name)
  kGpuIfHardware,   // OpenGL draws unless its renderer turns out to be a software one
};

struct DrawFacts {
  // QM_DRAW: "cpu" or "gpu" picks a path for measuring; unset, empty or
  // anything else is the default.
  std::string_view forced;
  bool renderNode = false;  // the machine has a GPU that OpenGL could draw on (/dev/dri/renderD*)
  // Mesa's own switches to software drawing: LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER.
  std::string_view alwaysSoftware, galliumDriver;
};

DrawPath ChooseDrawPath(const DrawFacts& facts);

// Whether the folder (/dev/dri) holds a render node, renderD128 and on.
bool HasRenderNode(const std::filesystem::path& dri);

// The facts of this process and machine.
DrawFacts DrawFactsHere();

// An X display name that names a server on this machine (":0", "unix:0",
// a socket path); "host:0", "localhost:10.0" (ssh -X) go through the network.
bool DisplayIsLocal(std::string_view displayName);

}  // namespace pc
