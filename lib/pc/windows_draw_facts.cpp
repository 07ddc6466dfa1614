/*
 * Fills the drawing facts from one of two sets of sources, chosen by underWine.
 */
#include "pc/windows_draw_facts.h"

namespace pc {

DrawFacts WindowsDrawFacts(const WindowsDrawSources& sources) {
  DrawFacts facts{.forced = sources.forced};
  if (sources.underWine) {
    facts.renderNode = sources.linuxRenderNode();
    facts.alwaysSoftware = sources.alwaysSoftware;
    facts.galliumDriver = sources.galliumDriver;
  } else {
    // The Mesa fields keep their defaults here, even when the sources carry values.
    facts.renderNode = sources.hardwareAdapter();
  }
  return facts;
}

const char* FirstWindowsRenderer(bool underWine) { return underWine ? "opengl" : "direct3d11"; }

}  // namespace pc
