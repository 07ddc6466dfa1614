// The facts the drawing path is chosen from, on Linux: the GPU's render node, Mesa's switches.
#include <cstdlib>

#include "pc/draw_path.h"

namespace pc {
namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

DrawFacts DrawFactsHere() {
  return DrawFacts{.forced = Env("QM_DRAW"),
                   .renderNode = HasRenderNode("/dev/dri"),
                   .alwaysSoftware = Env("LIBGL_ALWAYS_SOFTWARE"),
                   .galliumDriver = Env("GALLIUM_DRIVER")};
}

}  // namespace pc
