// Drawing frames into the window, on the GPU or, where OpenGL is drawn in
// software, by the CPU through X11 shared memory or the window's own surface.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/look.h"
#include "pc/sdl/sdl_machine.h"
#include "pc/sdl/x11_frames.h"

namespace pc::sdl {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// Mesa's software rasterisers and the like: every frame through them costs
// more CPU than the CPU path's whole frame.
bool DrawnInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"}) {
    if (std::strstr(name, soft)) return true;
  }
  return false;
}

double ProcessCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::array<uint32_t, kDacColours> ColoursOf(const Dac& dac, const SDL_PixelFormat* format) {
  std::array<uint32_t, kDacColours> colours;
  for (int c = 0; c < kDacColours; ++c) {
    uint32_t rgb = dac.Rgb(c);
    colours[c] = format ? SDL_MapRGB(format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb))
                        : 0xFF000000u | rgb;
  }
  return colours;
}

}  // namespace

void SdlMachine::ChooseDrawPath() {
  // QM_DRAW=cpu or gpu takes one path where the other would be chosen, for measuring both.
  const char* forced = std::getenv("QM_DRAW");
  win_.renderer = SDL_CreateRenderer(win_.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  bool cpu = forced ? std::strcmp(forced, "cpu") == 0 : (!win_.renderer || DrawnInSoftware(win_.renderer));
  if (cpu) {
    if (win_.renderer) SDL_DestroyRenderer(win_.renderer);
    win_.renderer = nullptr;
    // X11 shared memory, not SDL's own texture behind the window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(win_.window);
    win_.cpuDrawn = surface && surface->format->BytesPerPixel == 4;
    if (win_.cpuDrawn) {
      win_.x11 = OpenX11Frames(win_.window);
      return;
    }
    win_.renderer = SDL_CreateRenderer(win_.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!win_.renderer) win_.renderer = SDL_CreateRenderer(win_.window, -1, SDL_RENDERER_SOFTWARE);
  if (!win_.renderer) return;
  win_.picture = SDL_CreateTexture(win_.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                   kScreenHeight);
  if (!win_.picture) {
    SDL_DestroyRenderer(win_.renderer);
    win_.renderer = nullptr;
    return;
  }
  SDL_SetTextureScaleMode(win_.picture, SDL_ScaleModeNearest);
}

void SdlMachine::DrawNewest() {
  if (!win_.window) return;
  uint64_t version;
  {
    std::lock_guard hold(lock_);
    if (publishedVersion_ == win_.shownVersion && !win_.stale) return;
    version = publishedVersion_;
    win_.next = published_;
  }
  win_.shownVersion = version;
  // A frame that looks like the one shown costs nothing: the idle menu draws
  // its pointer again at the same place in every pass, and a picture loaded
  // under black colours would otherwise hold up the first step of its fade-in
  // behind a whole draw of a black screen.
  if (!win_.stale && LookAlike(win_.next.memory, win_.next.dac, win_.shown.memory, win_.shown.dac)) {
    win_.shown = win_.next;
    return;
  }
  Draw(win_.next);
  win_.shown = win_.next;
  win_.stale = false;
}

void SdlMachine::Draw(const Frame& frame) {
  const auto wallBefore = Clock::now();
  const double cpuBefore = ProcessCpuSeconds();
  if (win_.cpuDrawn) {
    DrawOnCpu(frame);
  } else {
    DrawOnGpu(frame);
  }
  win_.stats.cpu = win_.cpuDrawn;
  ++win_.stats.frames;
  win_.lastDrawn = Clock::now();
  win_.stats.wallSeconds += std::chrono::duration<double>(Clock::now() - wallBefore).count();
  win_.stats.cpuSeconds += ProcessCpuSeconds() - cpuBefore;
}

void SdlMachine::PlacePicture(int w, int h) {
  win_.surfaceW = w;
  win_.surfaceH = h;
  win_.rect = PictureRectFor(w, h);
  PrepareScaler(win_.scaler, win_.rect.w, win_.rect.h);
}

void SdlMachine::TakeSurface(SDL_Surface* surface) {
  // Black all over: the letterbox stays so; only the picture is drawn from now on.
  win_.surface = surface;
  PlacePicture(surface->w, surface->h);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
}

void SdlMachine::DrawBlack() {
  if (win_.cpuDrawn) {
    if (win_.x11 && DrawBlackOnX11()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(win_.window);
    if (!surface) return;
    TakeSurface(surface);
    SDL_UpdateWindowSurface(win_.window);
    return;
  }
  SDL_SetRenderDrawColor(win_.renderer, 0, 0, 0, 255);
  SDL_RenderClear(win_.renderer);
  SDL_RenderPresent(win_.renderer);
}

void SdlMachine::DrawOnCpu(const Frame& frame) {
  if (win_.x11 && DrawOnX11(frame)) return;
  // A new surface comes with every change of the window's size.
  SDL_Surface* surface = SDL_GetWindowSurface(win_.window);
  if (!surface) return;
  bool whole = false;
  if (surface != win_.surface || surface->w != win_.surfaceW || surface->h != win_.surfaceH) {
    TakeSurface(surface);
    whole = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const int pitch = surface->pitch / 4;
  auto* pixels = static_cast<uint32_t*>(surface->pixels) + size_t(win_.rect.y) * pitch + win_.rect.x;
  ScalePicture(win_.scaler, frame.memory, ColoursOf(frame.dac, surface->format), pixels, pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole || win_.stale) {
    SDL_UpdateWindowSurface(win_.window);
  } else {
    SDL_Rect rect{win_.rect.x, win_.rect.y, win_.rect.w, win_.rect.h};
    SDL_UpdateWindowSurfaceRects(win_.window, &rect, 1);
  }
}

uint32_t* SdlMachine::NextX11Picture(bool& resized, int& pitch) {
  int w, h;
  SDL_GetWindowSizeInPixels(win_.window, &w, &h);
  resized = w != win_.surfaceW || h != win_.surfaceH;
  if (resized) PlacePicture(w, h);
  uint32_t* pixels = NextX11Buffer(win_.x11, win_.rect.w, win_.rect.h, pitch);
  if (!pixels) {
    // The server would not share the memory after all: the window's own surface serves.
    CloseX11Frames(win_.x11);
    win_.x11 = nullptr;
    win_.surface = nullptr;
  }
  return pixels;
}

bool SdlMachine::DrawBlackOnX11() {
  // Both buffers are made at the window's size here, before the program's
  // first frame: the first steps of a fade are not held up by making them.
  bool resized;
  int pitch;
  if (!NextX11Picture(resized, pitch)) return false;
  ShowX11Buffer(win_.x11, win_.rect.x, win_.rect.y, true);  // the buffers start black
  // The program goes on once the server has drawn the black: its first
  // frames do not queue behind clearing a whole 4K screen.
  AwaitX11Frames(win_.x11);
  return true;
}

bool SdlMachine::DrawOnX11(const Frame& frame) {
  bool resized;
  int pitch;
  uint32_t* pixels = NextX11Picture(resized, pitch);
  if (!pixels) return false;
  std::array<uint32_t, kDacColours> colours;
  for (int c = 0; c < kDacColours; ++c) colours[c] = X11Pixel(win_.x11, frame.dac.Rgb(c));
  ScalePicture(win_.scaler, frame.memory, colours, pixels, pitch);
  ShowX11Buffer(win_.x11, win_.rect.x, win_.rect.y, resized || win_.stale);
  return true;
}

void SdlMachine::DrawOnGpu(const Frame& frame) {
  const auto colours = ColoursOf(frame.dac, nullptr);
  void* pixels;
  int pitch;
  if (SDL_LockTexture(win_.picture, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* source = &frame.memory[y * kScreenWidth];
      for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(win_.picture);
  }
  int outputW, outputH;
  SDL_GetRendererOutputSize(win_.renderer, &outputW, &outputH);
  PictureRect rect = PictureRectFor(outputW, outputH);
  SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
  // Enlarged sharply by a whole factor at least as tall as the output, then
  // smoothly down to the 4:3 rectangle: sharp pixels without uneven rows.
  int factor = SharpFactorFor(rect.h);
  if (!win_.upscaled || win_.upscale != factor) {
    if (win_.upscaled) SDL_DestroyTexture(win_.upscaled);
    win_.upscaled = SDL_CreateTexture(win_.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      kScreenWidth * factor, kScreenHeight * factor);
    if (win_.upscaled) SDL_SetTextureScaleMode(win_.upscaled, SDL_ScaleModeLinear);
    win_.upscale = factor;
  }
  SDL_Texture* shown = win_.picture;
  if (win_.upscaled && SDL_SetRenderTarget(win_.renderer, win_.upscaled) == 0) {
    SDL_RenderCopy(win_.renderer, win_.picture, nullptr, nullptr);
    SDL_SetRenderTarget(win_.renderer, nullptr);
    shown = win_.upscaled;
  }
  SDL_SetRenderDrawColor(win_.renderer, 0, 0, 0, 255);
  SDL_RenderClear(win_.renderer);
  SDL_RenderCopy(win_.renderer, shown, nullptr, &target);
  SDL_RenderPresent(win_.renderer);
}

void SdlMachine::WriteDrawStats() const {
  const char* path = std::getenv("QM_FRAME_LOG");
  if (!path) return;
  if (FILE* out = std::fopen(path, "w")) {
    std::fprintf(out, "path %s\nframes %d\nwall_seconds %.6f\ncpu_seconds %.6f\n", win_.stats.cpu ? "cpu" : "gpu",
                 win_.stats.frames, win_.stats.wallSeconds, win_.stats.cpuSeconds);
    std::fclose(out);
  }
}

}  // namespace pc::sdl
