// The drawing facts of a Windows process (pc/draw_path.h), from whichever
// source tells the truth where it runs, for ChooseDrawPath to decide on.
// Portable, so that its rules are tested on Linux as well as under Wine.
#pragma once

#include <functional>
#include <string_view>

#include "pc/draw_path.h"

namespace pc {

// What a Windows process can ask. Each question is put only where the choice
// needs its answer: under Wine, DXGI starts OpenGL to list a graphics card of
// Wine's invention, and OpenGL's threads and memory stay with the process.
struct WindowsDrawSources {
  std::string_view forced;  // QM_DRAW
  bool underWine = false;
  // Under Wine: the Linux machine's /dev/dri holds a render node.
  std::function<bool()> linuxRenderNode;
  // Mesa's switches, which only Wine's OpenGL (Mesa underneath) obeys.
  std::string_view alwaysSoftware, galliumDriver;
  // On Windows itself: DXGI lists an adapter that is not Microsoft's own.
  std::function<bool()> hardwareAdapter;
};

DrawFacts WindowsDrawFacts(const WindowsDrawSources& sources);

// The SDL renderer tried first: Direct3D 11; under Wine, whose Direct3D runs
// on OpenGL under a card's name of its own, OpenGL, which names the renderer
// it really has (llvmpipe without a GPU).
const char* FirstWindowsRenderer(bool underWine);

}  // namespace pc
