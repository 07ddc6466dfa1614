/*
 * Opens the display server's buffers for a window and sends frames by one of three ways: Wayland
 * buffers, X11 shared memory, or X11 rows, where only the distinct rows are filled and the server
 * repeats them. Each frame goes through NextCpuBuffer, FillCpuPicture and ShowCpuBuffer in that
 * order, since the first records the picture's place and settles the way the other two follow.
 * Once `rows` is set it stays set until the frames are closed.
 */
#include "pc/sdl/cpu_frames.h"

#include <vector>

#include "pc/sdl/wayland_frames.h"
#include "pc/sdl/x11_frames.h"

namespace pc::sdl {

// OpenCpuFrames sets exactly one of the two server pointers, and the functions below choose their
// branch by it.
struct CpuFrames {
  X11Frames* x11 = nullptr;
  WaylandFrames* wayland = nullptr;
  PictureRect picture;
  // X11 without shared memory: the picture's distinct rows and which one each
  // row shows; where the server widens them, one pixel for each run of columns.
  bool rows = false;
  Scaler distinct;
  std::vector<ColumnStretch> stretches;  // of the picture's runs of columns
  std::vector<uint16_t> rowOf;
  // No picture has the size -1, so the first frame by rows prepares the tables.
  int distinctFor = -1, distinctForH = -1;  // the picture size they were made for
};

CpuFrames* OpenCpuFrames(SDL_Window* window) {
  X11Frames* x11 = OpenX11Frames(window);
  // Wayland is tried only when the window gave no X11 frames.
  WaylandFrames* wayland = x11 ? nullptr : OpenWaylandFrames(window);
  if (!x11 && !wayland) return nullptr;
  return new CpuFrames{.x11 = x11, .wayland = wayland};
}

void CloseCpuFrames(CpuFrames* frames) {
  if (!frames) return;
  CloseX11Frames(frames->x11);
  CloseWaylandFrames(frames->wayland);
  delete frames;
}

uint32_t CpuPixel(const CpuFrames* frames, uint32_t rgb) {
  return frames->x11 ? X11Pixel(frames->x11, rgb) : rgb;  // wl_shm's XRGB8888 is 0xRRGGBB
}

uint32_t* NextCpuBuffer(CpuFrames* frames, const Scaler& scaler, int w, int h, const PictureRect& picture, int& pitch) {
  frames->picture = picture;
  if (frames->wayland) return NextWaylandBuffer(frames->wayland, w, h, picture, pitch);
  if (X11FramesShared(frames->x11)) {
    if (uint32_t* pixels = NextX11Buffer(frames->x11, picture.w, picture.h, pitch)) return pixels;
    // The failed call may have ended sharing. If the frames are still shared, this is a plain
    // failure; otherwise the picture goes by rows from here on.
    if (X11FramesShared(frames->x11)) return nullptr;
  }
  frames->rows = true;
  // The tables depend only on the picture's size, so they are rebuilt when it changes and not for
  // each frame.
  if (frames->distinctFor != scaler.w || frames->distinctForH != scaler.h) {
    PrepareDistinctRows(scaler, frames->distinct, frames->rowOf);
    // Taken from the full scaler, whose runs keep their real widths; OneColumnPerRun narrows only
    // `distinct`. The buffer is then distinct.w pixels wide for a picture still shown scaler.w
    // wide.
    frames->stretches = StretchesOf(scaler.columnRuns);
    if (X11FramesWiden(frames->x11) && ServerWidens(frames->stretches)) OneColumnPerRun(frames->distinct);
    frames->distinctFor = scaler.w;
    frames->distinctForH = scaler.h;
  }
  return NextX11Rows(frames->x11, frames->distinct.w, scaler.w, frames->distinct.h, pitch);
}

void FillCpuPicture(CpuFrames* frames, Scaler& scaler, std::span<const uint8_t, kScreenBytes> memory,
                    const std::array<uint32_t, kDacColours>& colours, uint32_t* pixels, int pitch) {
  // By rows, the buffer has room only for the distinct picture, so the full scaler must not fill
  // it.
  ScalePicture(frames->rows ? frames->distinct : scaler, memory, colours, pixels, pitch);
}

int ShowCpuBuffer(CpuFrames* frames, bool whole) {
  if (frames->rows) {
    ShowX11Rows(frames->x11, frames->picture.x, frames->picture.y, frames->stretches, frames->rowOf, whole);
    return -1;
  }
  if (frames->x11) return ShowX11Buffer(frames->x11, frames->picture.x, frames->picture.y, whole);
  ShowWaylandBuffer(frames->wayland, whole);
  return -1;
}

int CpuFramesConnection(const CpuFrames* frames) {
  // By rows no buffer is reported as still being copied, so there is nothing to wait for.
  return frames->x11 && !frames->rows ? X11FramesConnection(frames->x11) : -1;
}

unsigned TakeCpuCopied(CpuFrames* frames) { return frames->x11 && !frames->rows ? TakeX11Copied(frames->x11) : 0; }

void AwaitCpuFrames(CpuFrames* frames) {
  if (frames->x11) {
    AwaitX11Frames(frames->x11);
  } else {
    AwaitWaylandFrames(frames->wayland);
  }
}

const char* CpuFramesKind(const CpuFrames* frames) {
  if (frames->wayland) return "wayland-shm";
  return frames->rows ? "x11-rows" : "x11-shm";
}

}  // namespace pc::sdl
