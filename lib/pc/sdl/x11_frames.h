// Frames shown through X11 shared memory on a connection of our own, in two
// buffers: the X server copies one frame while the next one is being filled,
// instead of the drawing thread waiting for each copy. Where the server cannot
// attach our memory (another machine, another IPC namespace, no MIT-SHM) each
// distinct row of the picture goes through the connection once and the server
// repeats it; where the caller narrowed the rows to one pixel for each run of
// columns, the server widens them again (RENDER). A 4K frame whole would be
// 33 MB on the socket, its distinct pixels are 0.5 MB. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <span>

#include "pc/dac.h"
#include "pc/column_stretches.h"

namespace pc::sdl {

struct X11Frames;

// None where the window is not an X11 window or its visual is not true colour.
X11Frames* OpenX11Frames(SDL_Window* window);
// Whether the frames go through shared memory (false once an attach failed).
bool X11FramesShared(const X11Frames* frames);
void CloseX11Frames(X11Frames* frames);

// The pixel value of a colour 0xRRGGBB on the window's visual.
uint32_t X11Pixel(const X11Frames* frames, uint32_t rgb);

// A buffer of w x h pixels (rows `pitch` pixels apart) to fill for the next
// frame, once the server is done with what it last held; null on failure, or
// where the server would not attach the shared memory (the rows serve then).
uint32_t* NextX11Buffer(X11Frames* frames, int w, int h, int& pitch);
// Sends the buffer just filled to the window at (x, y); with `clear`, the rest
// of the window is painted black first. Which buffer it was (0 or 1).
int ShowX11Buffer(X11Frames* frames, int x, int y, bool clear);
// Returns once the server has copied every buffer sent.
void AwaitX11Frames(X11Frames* frames);

// The connection the server's word that a copy is done comes on, to wait on.
int X11FramesConnection(const X11Frames* frames);
// The buffers whose copy the server finished since the last call (bit 0 for
// buffer 0, bit 1 for buffer 1), from what the connection holds: never waits.
unsigned TakeX11Copied(X11Frames* frames);

// Whether the server widens each run of columns from one pixel (RENDER's
// scaling); else the distinct rows are sent as wide as the picture.
bool X11FramesWiden(const X11Frames* frames);
// Without shared memory: a buffer of `rows` rows of `columns` pixels to fill
// with the picture's distinct rows (`columns` is w, or with X11FramesWiden the
// number of runs of columns, one pixel each); null on failure.
uint32_t* NextX11Rows(X11Frames* frames, int columns, int w, int rows, int& pitch);
// Sends them, and has the server widen each stretch of their runs of columns
// (where the rows are narrow) and draw output row y of the picture at
// (x, y0 + y) from distinct row rowOf[y]; with `clear`, the rest of the window
// is painted black first. The server draws the requests in order, so the
// rows' buffer can be filled again at once.
void ShowX11Rows(X11Frames* frames, int x, int y0, std::span<const ColumnStretch> stretches,
                 std::span<const uint16_t> rowOf, bool clear);

}  // namespace pc::sdl
