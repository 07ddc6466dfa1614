// The desktop machine: the PC of the programs on SDL2. Private to lib/pc/sdl.
//
// The program runs on a thread of its own and keeps the machine's time: its
// refreshes and ticks come from the host's monotonic clock, and it never waits
// for a frame to be drawn. The process's main thread owns the window: it reads
// the input, and draws the newest frame the program published whenever it is
// free, dropping the frames it had no time for.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/dac.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/scaler.h"
#include "pc/video.h"

namespace pc::sdl {

using Clock = std::chrono::steady_clock;

// What the program has put on the screen.
struct Frame {
  uint8_t mode = kModeText80;
  std::array<uint8_t, kScreenBytes> memory{};
  Dac dac;
};

// Input the window gathered for the program, taken at its next poll.
struct GatheredInput {
  std::vector<Key> keys;
  bool breakPressed = false;
  int32_t motionX = 0, motionY = 0;
  uint32_t leftPresses = 0;
};

// Frames drawn, for the benchmark (QM_FRAME_LOG names a file to write them to).
struct DrawStats {
  bool cpu = false;
  int frames = 0;
  double wallSeconds = 0, cpuSeconds = 0;
};

// The window and how frames reach it; the main thread's alone.
struct Window {
  SDL_Window* window = nullptr;
  // The GPU path: a texture of the picture, enlarged sharply by a whole factor,
  // then smoothly to the 4:3 rectangle.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;
  SDL_Texture* upscaled = nullptr;
  int upscale = 0;
  // The CPU path, where OpenGL is drawn in software: the same look made by the
  // CPU in the window's own surface, shown through X11 shared memory.
  bool cpuDrawn = false;
  struct X11Frames* x11 = nullptr;  // the CPU path's own shared memory, where the server offers it
  SDL_Surface* surface = nullptr;  // as last drawn into; SDL owns it
  int surfaceW = 0, surfaceH = 0;
  Scaler scaler;
  PictureRect rect;
  // What is on the screen, and the newest frame taken to draw.
  Frame shown, next;
  uint64_t shownVersion = 0;
  Clock::time_point lastDrawn{};
  bool stale = false;  // exposed, resized: draw again whatever the frame holds
  // Mouse capture.
  bool grabbed = false;
  uint32_t focusGainedAt = 0;
  MickeyCarry carry;
  DrawStats stats;
};

class SdlMachine final : public Video, public Host {
 public:
  // The window is titled "QUELMARDA - <program>".
  SdlMachine(const char* program, bool usesMouse);
  ~SdlMachine() override;

  // Runs the body on the program's thread while this thread serves the window;
  // returns when the body has ended, with its exit code. The window is closed then.
  int Run(const std::function<int()>& body);

  // The program's thread.
  void SetMode(uint8_t mode) override;
  DisplayMemory Memory() override;
  double TickTime() override;
  void Pump() override;
  void IdleUntil(double tickTime) override;

 protected:
  void AwaitRefresh() override;
  void StoreDacBlock(int first, int count, const uint8_t* rgb) override;

 private:
  // The program's thread.
  void Publish();
  void WakeWindow();
  // The main thread.
  void Serve();
  void ServeModeRequest();
  void WaitForWork();
  void HandleEvent(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& event);
  void HandleMotion(const SDL_MouseMotionEvent& motion);
  void UpdateGrab();
  void DrawNewest();
  void ShowLastFrame();
  bool OpenWindow(std::string& error);
  void CloseWindow();
  void ToggleFullscreen();
  void Draw(const Frame& frame);
  void DrawBlack();
  void TakeSurface(SDL_Surface* surface);
  // The picture's place and enlargement for a drawable area of w x h pixels.
  void PlacePicture(int w, int h);
  void DrawOnGpu(const Frame& frame);
  void DrawOnCpu(const Frame& frame);
  // The X11 buffer for the next picture, placed anew if the window's size
  // changed; null where the server will not share memory after all (the
  // window's surface serves from then on).
  uint32_t* NextX11Picture(bool& resized, int& pitch);
  // False where the server will not share memory after all: the surface serves.
  bool DrawBlackOnX11();
  bool DrawOnX11(const Frame& frame);
  void ChooseDrawPath();
  void WriteDrawStats() const;

  const std::string program_, title_;
  const bool usesMouse_;
  const Clock::time_point start_;

  // The program's thread: the machine as the program sees it.
  Frame frame_;
  bool frameChanged_ = false;
  int64_t refresh_ = 0;       // the refresh the program last waited for
  Clock::duration late_{};    // how late it woke up for it
  Clock::time_point lastAwoken_{};

  // Between the two threads.
  std::mutex lock_;
  std::condition_variable programWake_, windowWake_;
  Frame published_;
  uint64_t publishedVersion_ = 0;
  GatheredInput input_;
  bool inputArrived_ = false;
  uint8_t requestedMode_ = kModeText80;
  uint64_t modeRequests_ = 0, modeRequestsServed_ = 0;
  std::string modeError_;
  bool windowOpen_ = false;
  bool bodyDone_ = false;
  uint32_t wakeEvent_ = 0;
  int wake_ = -1;  // the window's wake, given with wakeEvent_

  // The main thread.
  Window win_;
};

class TerminalConsole : public Console {
 public:
  void Write(std::string_view bytes) override;
  void SetHighIntensity(bool on) override;
  // Leaves the terminal in its normal attribute.
  void Restore();

 private:
  bool bright_ = false;
};

}  // namespace pc::sdl
