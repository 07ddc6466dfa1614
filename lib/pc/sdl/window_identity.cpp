#include "pc/sdl/window_identity.h"

#include <cstdlib>
#include <vector>

namespace pc::sdl {
namespace {

// Large enough for a task bar or a dock's zoom; SDL hands over one size.
constexpr int kIconSize = 64;

}  // namespace

void NameWindowsForTheDesktop() {
#ifndef _WIN32  // Windows groups a program's windows by the program itself
  setenv("SDL_VIDEO_X11_WMCLASS", kApplicationId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kApplicationId, 0);
#endif
}

void GiveWindowIcon(SDL_Window* window, IconDrawer drawIcon) {
  if (!drawIcon) return;
  std::vector<uint32_t> pixels = drawIcon(kIconSize);
  if (pixels.size() != size_t(kIconSize) * kIconSize) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32, kIconSize * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);  // SDL keeps a copy
  SDL_FreeSurface(icon);
}

}  // namespace pc::sdl
