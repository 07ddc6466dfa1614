// Frames shown through X11 shared memory on a connection of our own, in two
// buffers: the X server copies one frame while the next one is being filled,
// instead of the drawing thread waiting for each copy. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "pc/dac.h"

namespace pc::sdl {

struct X11Frames;

// None where the window is not an X11 window or the server has no shared memory.
X11Frames* OpenX11Frames(SDL_Window* window);
void CloseX11Frames(X11Frames* frames);

// The pixel value of a colour 0xRRGGBB on the window's visual.
uint32_t X11Pixel(const X11Frames* frames, uint32_t rgb);

// A buffer of w x h pixels (rows `pitch` pixels apart) to fill for the next
// frame, once the server is done with what it last held; null on failure.
uint32_t* NextX11Buffer(X11Frames* frames, int w, int h, int& pitch);
// Sends the buffer just filled to the window at (x, y); with `clear`, the rest
// of the window is painted black first.
void ShowX11Buffer(X11Frames* frames, int x, int y, bool clear);
// Returns once the server has copied every buffer sent.
void AwaitX11Frames(X11Frames* frames);

}  // namespace pc::sdl
