
#include "pc/mouse.h"
#include "pc/sdl/sdl_machine.h"

namespace pc::sdl {

void UpdateMouseGrab() {
  // Only a program that reads the mouse takes it, and only while it has the
  // focus: the host pointer is never left hidden or stuck.
  bool focused = display.window && (SDL_GetWindowFlags(display.window) & SDL_WINDOW_INPUT_FOCUS);
  bool want = mouse.inUse && focused && display.mode == kModeGraphics;
  if (want == display.grabbed) return;
  SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
  display.grabbed = want;
  display.carryX = display.carryY = 0;
  if (!want) {
    // Drop the motion gathered so far so nothing stale arrives on the next grab.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
  }
}

void HandleMouseMotion(const SDL_MouseMotionEvent& motion) {
  if (!display.grabbed) return;
  // One mickey is one pixel of the picture, whatever the window's size. Kept
  // in whole numbers, with the remainder carried, so no motion is ever lost.
  int windowW, windowH, outputW, outputH;
  SDL_GetWindowSize(display.window, &windowW, &windowH);
  SDL_GetRendererOutputSize(display.renderer, &outputW, &outputH);
  SDL_Rect picture = PictureRect(outputW, outputH);
  if (picture.w <= 0 || picture.h <= 0 || windowW <= 0 || windowH <= 0) return;
  // Window coordinates to output pixels (high DPI), output pixels to picture pixels.
  const int64_t denomX = int64_t{picture.w} * windowW, denomY = int64_t{picture.h} * windowH;
  display.carryX += int64_t{motion.xrel} * kScreenWidth * outputW;
  display.carryY += int64_t{motion.yrel} * kScreenHeight * outputH;
  mouse.motionX += static_cast<int32_t>(display.carryX / denomX);
  mouse.motionY += static_cast<int32_t>(display.carryY / denomY);
  display.carryX %= denomX;
  display.carryY %= denomY;
}

}  // namespace pc::sdl
