// Windows has neither X11's shared memory nor Wayland's buffers: the CPU path
// draws in SDL's window surface, which Windows copies to the screen as cheaply
// (docs/windows-port.md). No window is ever one of theirs.
#include "pc/sdl/cpu_frames.h"

namespace pc::sdl {

CpuFrames* OpenCpuFrames(SDL_Window*) { return nullptr; }
void CloseCpuFrames(CpuFrames*) {}
uint32_t CpuPixel(const CpuFrames*, uint32_t rgb) { return rgb; }
uint32_t* NextCpuBuffer(CpuFrames*, const Scaler&, int, int, const PictureRect&, int&) { return nullptr; }
void FillCpuPicture(CpuFrames*, Scaler&, std::span<const uint8_t, kScreenBytes>, const std::array<uint32_t, kDacColours>&,
                    uint32_t*, int) {}
int ShowCpuBuffer(CpuFrames*, bool) { return -1; }
void AwaitCpuFrames(CpuFrames*) {}
int CpuFramesConnection(const CpuFrames*) { return -1; }
unsigned TakeCpuCopied(CpuFrames*) { return 0; }
const char* CpuFramesKind(const CpuFrames*) { return "sdl-surface"; }

}  // namespace pc::sdl
