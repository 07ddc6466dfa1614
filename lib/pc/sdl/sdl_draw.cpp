// Drawing frames into the window, on the GPU or, where OpenGL is drawn in
// software or there is no GPU, by the CPU in buffers of our own on X11 or
// Wayland, or in the window's own surface.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/look.h"
#include "pc/sdl/sdl_machine.h"
#include "pc/sdl/cpu_frames.h"
#ifdef _WIN32
#include "pc/sdl/renderer_windows.h"
#endif

namespace pc::sdl {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// Mesa's software rasterisers and the like: every frame through them costs
// more CPU than the CPU path's whole frame.
bool DrawnInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
#ifdef _WIN32
  if (std::strncmp(info.name, "direct3d", 8) == 0) return AdapterDrawsInSoftware(renderer);
#endif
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
  // The path was chosen before the window was made (pc/draw_path.h); a
  // renderer that turns out to draw in software still gives way to the CPU.
  if (win_.path != DrawPath::kCpu) {
    win_.renderer = SDL_CreateRenderer(win_.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (win_.renderer && (win_.path == DrawPath::kGpu || !DrawnInSoftware(win_.renderer))) return MakePicture();
    if (win_.renderer) SDL_DestroyRenderer(win_.renderer);
    win_.renderer = nullptr;
  }
  // Our own buffers on the window; else SDL's window surface through X11
  // shared memory, not SDL's own texture behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  win_.frames = OpenCpuFrames(win_.window);
  win_.cpuDrawn = win_.frames != nullptr;
  if (win_.cpuDrawn) return;
  SDL_Surface* surface = SDL_GetWindowSurface(win_.window);
  win_.cpuDrawn = surface && surface->format->BytesPerPixel == 4;
  if (win_.cpuDrawn) return;
  win_.renderer = SDL_CreateRenderer(win_.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!win_.renderer) win_.renderer = SDL_CreateRenderer(win_.window, -1, SDL_RENDERER_SOFTWARE);
  MakePicture();
}

void SdlMachine::MakePicture() {
  if (!win_.renderer) return;
  win_.picture = SDL_CreateTexture(win_.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                   kScreenHeight);
  if (!win_.picture) {
    SDL_DestroyRenderer(win_.renderer);
    win_.renderer = nullptr;
    return;
  }
  SDL_SetTextureScaleMode(win_.picture, SDL_ScaleModeNearest);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(win_.renderer, &info) == 0) {
    win_.maxTextureW = info.max_texture_width;
    win_.maxTextureH = info.max_texture_height;
  }
}

void SdlMachine::DrawNewest() {
  if (!win_.window) return;
  FrameExchange::Taken taken;
  const bool fresh = frames_.TakeNewest(next_, taken);
  if (!fresh && !win_.stale) return;
  if (!fresh) next_ = shown_;  // only drawn again
  if (!NeedsDrawing(next_, shown_, win_.stale)) {
    shown_ = next_;
    frames_.Shown(taken, Clock::now());
    return;
  }
  Draw(next_, taken);
  shown_ = next_;
  win_.stale = false;
}

void SdlMachine::Draw(const Frame& frame, const FrameExchange::Taken& taken) {
  const auto wallBefore = Clock::now();
  const double cpuBefore = ProcessCpuSeconds();
  bool onScreen = true;
  if (win_.cpuDrawn) {
    onScreen = DrawOnCpu(frame, taken);
  } else {
    DrawOnGpu(frame);
  }
  stats_.cpu = win_.cpuDrawn;
  stats_.shownBy = win_.frames ? CpuFramesKind(win_.frames) : win_.cpuDrawn ? "sdl-surface" : "renderer";
  ++stats_.frames;
  win_.lastDrawn = Clock::now();
  if (onScreen && taken.version != 0) frames_.Shown(taken, win_.lastDrawn);
  stats_.wallSeconds += std::chrono::duration<double>(Clock::now() - wallBefore).count();
  stats_.cpuSeconds += ProcessCpuSeconds() - cpuBefore;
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
    if (win_.frames && DrawBlackOnOwnFrames()) return;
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

bool SdlMachine::DrawOnCpu(const Frame& frame, const FrameExchange::Taken& taken) {
  bool onScreen;
  if (win_.frames && DrawOnOwnFrames(frame, taken, onScreen)) return onScreen;
  // A new surface comes with every change of the window's size.
  SDL_Surface* surface = SDL_GetWindowSurface(win_.window);
  if (!surface) return true;
  bool whole = false;
  if (surface != win_.surface || surface->w != win_.surfaceW || surface->h != win_.surfaceH) {
    TakeSurface(surface);
    whole = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return true;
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
  return true;  // SDL's update returns once the display has the picture
}

uint32_t* SdlMachine::NextOwnPicture(bool& resized, int& pitch) {
  int w, h;
  SDL_GetWindowSizeInPixels(win_.window, &w, &h);
  resized = w != win_.surfaceW || h != win_.surfaceH;
  if (resized) PlacePicture(w, h);
  uint32_t* pixels = NextCpuBuffer(win_.frames, win_.scaler, w, h, win_.rect, pitch);
  NoteCopies();  // the wait for a free buffer may have seen copies end
  if (!pixels) {
    // The display server would not take our buffers after all: the window's own surface serves.
    CloseCpuFrames(win_.frames);
    win_.frames = nullptr;
    win_.surface = nullptr;
  }
  return pixels;
}

bool SdlMachine::DrawBlackOnOwnFrames() {
  // The buffers are made at the window's size here, before the program's
  // first frame: the first steps of a fade are not held up by making them.
  bool resized;
  int pitch;
  if (!NextOwnPicture(resized, pitch)) return false;
  ShowCpuBuffer(win_.frames, true);  // the buffers start black
  // The program goes on once the server has drawn the black: its first
  // frames do not queue behind clearing a whole 4K screen.
  AwaitCpuFrames(win_.frames);
  return true;
}

bool SdlMachine::DrawOnOwnFrames(const Frame& frame, const FrameExchange::Taken& taken, bool& onScreen) {
  bool resized;
  int pitch;
  uint32_t* pixels = NextOwnPicture(resized, pitch);
  if (!pixels) return false;
  std::array<uint32_t, kDacColours> colours;
  for (int c = 0; c < kDacColours; ++c) colours[c] = CpuPixel(win_.frames, frame.dac.Rgb(c));
  FillCpuPicture(win_.frames, win_.scaler, frame.memory, colours, pixels, pitch);
  const int copying = ShowCpuBuffer(win_.frames, resized || win_.stale);
  onScreen = copying < 0;
  if (!onScreen) win_.sent[size_t(copying)] = taken;
  return true;
}

void SdlMachine::NoteCopies() {
  if (!win_.frames) return;
  const unsigned copied = TakeCpuCopied(win_.frames);
  for (size_t i = 0; i < win_.sent.size(); ++i) {
    if (!(copied & (1u << i))) continue;
    if (win_.sent[i].version != 0) frames_.Shown(win_.sent[i], Clock::now());
    win_.sent[i] = FrameExchange::Taken{};
  }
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
  // No larger than the renderer's largest texture; a target it could not
  // make is not asked for again until the factor changes.
  int factor = CappedSharpFactor(rect.h, win_.maxTextureW, win_.maxTextureH);
  if (win_.upscale != factor) {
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
    std::fprintf(out, "path %s\nframes %d\nwall_seconds %.6f\ncpu_seconds %.6f\nshown_by %s\n",
                 stats_.cpu ? "cpu" : "gpu", stats_.frames, stats_.wallSeconds, stats_.cpuSeconds, stats_.shownBy);
    std::fclose(out);
  }
}

}  // namespace pc::sdl
