#include <cmath>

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
  // One mickey is one pixel of the picture, whatever the window's size.
  int windowW, windowH, outputW, outputH;
  SDL_GetWindowSize(display.window, &windowW, &windowH);
  SDL_GetRendererOutputSize(display.renderer, &outputW, &outputH);
  SDL_Rect picture = PictureRect(outputW, outputH);
  double pictureW = picture.w * double(windowW) / outputW;  // in window coordinates
  double pictureH = picture.h * double(windowH) / outputH;
  display.carryX += motion.xrel * kScreenWidth / pictureW;
  display.carryY += motion.yrel * kScreenHeight / pictureH;
  double wholeX = std::trunc(display.carryX), wholeY = std::trunc(display.carryY);
  display.carryX -= wholeX;
  display.carryY -= wholeY;
  mouse.motionX += static_cast<int32_t>(wholeX);
  mouse.motionY += static_cast<int32_t>(wholeY);
}

}  // namespace pc::sdl
