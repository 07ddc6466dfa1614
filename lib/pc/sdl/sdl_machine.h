// The desktop machine: the PC of the programs on SDL2. Private to lib/pc/sdl.
//
// The program runs on a thread of its own and keeps the machine's time (its
// refreshes and ticks come from the host's monotonic clock); at every end of
// frame it publishes its newest frame and never waits for the screen. The
// process's main thread owns the window: it reads the input, and draws the
// newest frame the program published whenever it is free, dropping the
// frames it had no time for. Each thread sleeps on one wake of its own.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "pc/console.h"
#include "pc/desktop.h"
#include "pc/draw_path.h"
#include "pc/frame_exchange.h"
#include "pc/gathered_input.h"
#include "pc/host.h"
#include "pc/mouse.h"
#include "pc/pointer_lock.h"
#include "pc/refresh_clock.h"
#include "pc/scaler.h"
#include "pc/sdl/wake.h"
#include "pc/video.h"

namespace pc::sdl {

// Frames drawn, for the benchmark (QM_FRAME_LOG names a file to write them to).
struct DrawStats {
  bool cpu = false;
  int frames = 0;
  double wallSeconds = 0, cpuSeconds = 0;
  const char* shownBy = "";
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
  int maxTextureW = 0, maxTextureH = 0;  // the renderer's largest; 0 where it does not say
  // The CPU path, where OpenGL is drawn in software or not at all: the same
  // look made by the CPU in buffers of our own on X11 or Wayland, else in the
  // window's own surface.
  DrawPath path = DrawPath::kCpu;
  bool cpuDrawn = false;
  struct CpuFrames* frames = nullptr;
  std::array<FrameExchange::Taken, 2> sent{};  // the frame in each buffer the server is copying
  SDL_Surface* surface = nullptr;  // as last drawn into; SDL owns it
  int surfaceW = 0, surfaceH = 0;
  Scaler scaler;
  PictureRect rect;
  Clock::time_point lastDrawn{};
  bool stale = false;  // exposed, resized: draw again whatever the frame holds
  // Mouse capture.
  bool grabbed = false;
  struct WaylandPointer* waylandPointer = nullptr;  // the pointer held by us on Wayland, where it can be
  // Whether the lock was granted as of the events before the ones being
  // handled: a compositor that grants it for a click sends the grant just
  // ahead of that click.
  bool lockGranted = false;
  LockClicks lockClicks;
  uint32_t focusGainedAt = 0;
  MickeyCarry carry;
};

class SdlMachine final : public Video, public Host {
 public:
  // The window is titled "QUELMARDA - <program>".
  SdlMachine(const char* program, bool usesMouse, IconDrawer drawIcon = nullptr);
  ~SdlMachine() override;

  // Whether both threads have their wake; without one the machine cannot
  // run, and the errno says why.
  bool Ready() const { return programWake_.Ready() && windowWake_.Ready(); }
  int WakeError() const { return programWake_.Ready() ? windowWake_.Error() : programWake_.Error(); }
  // The wakes a quit signal gives, besides setting the quit flag.
  const Wake& ProgramWake() const { return programWake_; }
  const Wake& WindowWake() const { return windowWake_; }

  // Runs the body on the program's thread while this thread serves the window;
  // returns when the body has ended, with its exit code. The window is closed
  // then. `end` runs on the program's thread after the body, whatever way it
  // ended; where this thread is held in a display call that does not return
  // (a server that never answers), the program's thread ends the process
  // after it.
  int Run(const std::function<int()>& body, const std::function<void(int code)>& end);

  // The program's thread.
  void SetMode(uint8_t mode) override;
  DisplayMemory Memory() override;
  void Present() override;
  Clock::time_point UploadShownAt() override;
  double TickTime() override;
  void TakeInput() override;
  void IdleUntil(double tickTime) override;

 protected:
  void AwaitRefresh() override;
  void StoreDacBlock(int first, int count, const uint8_t* rgb) override;

 private:
  // The program's thread.
  void WakeWindow();
  void AwaitModeServed(uint64_t request);
  void EndRun(int code, const std::function<void(int code)>& end);
  // The main thread.
  void Serve();
  void ServeModeRequest();
  void WaitForWork();
  void HandleEvent(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& event);
  void HandleMotion(const SDL_MouseMotionEvent& motion);
  // Host motion of xrel, yrel window units, as mickeys for the program.
  void GatherMotion(int xrel, int yrel);
  void UpdateGrab();
  void DrawNewest();
  void ShowLastFrame();
  bool OpenWindow(std::string& error);
  void CloseWindow();
  void ToggleFullscreen();
  void Draw(const Frame& frame, const FrameExchange::Taken& taken);
  void DrawBlack();
  void TakeSurface(SDL_Surface* surface);
  // The picture's place and enlargement for a drawable area of w x h pixels.
  void PlacePicture(int w, int h);
  void DrawOnGpu(const Frame& frame);
  // True when the frame is on the screen once the call returns; false when
  // its buffer is still being copied (the copy's end says when).
  bool DrawOnCpu(const Frame& frame, const FrameExchange::Taken& taken);
  // Our own buffer for the next picture, placed anew if the window's size
  // changed; null where the display server will not take it after all (the
  // window's surface serves from then on).
  uint32_t* NextOwnPicture(bool& resized, int& pitch);
  // False where the display server will not take our buffers after all: the surface serves.
  bool DrawBlackOnOwnFrames();
  // DrawOnCpu in our own buffers; false where they failed (the surface serves then).
  bool DrawOnOwnFrames(const Frame& frame, const FrameExchange::Taken& taken, bool& onScreen);
  // The frames whose copies the server has finished are on the screen.
  void NoteCopies();
  void ChooseDrawPath();
  void MakePicture();
  void WriteDrawStats() const;

  const std::string program_, title_;
  const bool usesMouse_;
  const IconDrawer drawIcon_;

  // The program's thread: the machine as the program sees it.
  RefreshClock clock_;
  Frame frame_;
  bool frameChanged_ = false;
  bool uploaded_ = false;  // the frame carries registers set since the last present

  // Between the two threads.
  Wake programWake_, windowWake_;
  FrameExchange frames_;
  InputExchange input_;
  std::mutex lock_;  // the mode requests and the end
  uint8_t requestedMode_ = kModeText80;
  uint64_t modeRequests_ = 0, modeRequestsServed_ = 0;
  std::string modeError_;
  bool bodyDone_ = false;
  // The main thread is in a call to the display that may never return.
  std::atomic<bool> inDisplayCall_{false};
  // The main thread waits in SDL's own event wait (a display without a
  // descriptor to poll), which only an SDL event of this type cuts short.
  std::atomic<bool> inSdlWait_{false};
  uint32_t wakeEvent_ = 0;
  std::atomic<bool> served_{false};  // the main thread has finished with the window

  // The main thread.
  Window win_;
  Frame shown_, next_;  // what is on the screen, and the newest frame taken to draw
  DrawStats stats_;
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
