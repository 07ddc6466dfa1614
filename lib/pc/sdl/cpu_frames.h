// The CPU path's own buffers on the window, whichever display server it is
// on: X11's (shared memory, or the connection where the server cannot attach
// it) or Wayland's (wl_shm). Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <span>

#include "pc/scaler.h"

namespace pc::sdl {

struct CpuFrames;

// None where the window is on neither (SDL's window surface serves then).
CpuFrames* OpenCpuFrames(SDL_Window* window);
void CloseCpuFrames(CpuFrames* frames);

// The pixel value of a colour 0xRRGGBB in the buffers.
uint32_t CpuPixel(const CpuFrames* frames, uint32_t rgb);

// Where to fill the picture of the next frame in a drawable area of w x h
// pixels (rows `pitch` pixels apart), the scaler prepared for the picture's
// size; null on failure.
uint32_t* NextCpuBuffer(CpuFrames* frames, const Scaler& scaler, int w, int h, const PictureRect& picture, int& pitch);
// Fills it from display memory as ScalePicture does (or only the distinct
// pixels that the display server is to widen and repeat).
void FillCpuPicture(CpuFrames* frames, Scaler& scaler, std::span<const uint8_t, kScreenBytes> memory,
                    const std::array<uint32_t, kDacColours>& colours, uint32_t* pixels, int pitch);
// Shows the buffer just filled; with `whole`, the letterbox is drawn black
// again too. Which buffer it was (0 or 1) while the display server is still
// copying it; -1 when the frame is the server's once this returns.
int ShowCpuBuffer(CpuFrames* frames, bool whole);
// Returns once the display server has taken everything shown.
void AwaitCpuFrames(CpuFrames* frames);

// The connection the word that a copy is done comes on, to wait on; -1 where none comes.
int CpuFramesConnection(const CpuFrames* frames);
// The buffers whose copy finished since the last call (bit 0 for buffer 0,
// bit 1 for buffer 1): never waits.
unsigned TakeCpuCopied(CpuFrames* frames);

// How the frames reach the screen, for the frame log: "x11-shm", "x11-rows" or "wayland-shm".
const char* CpuFramesKind(const CpuFrames* frames);

}  // namespace pc::sdl
