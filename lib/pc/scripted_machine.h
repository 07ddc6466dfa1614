// A machine for tests: virtual time, scripted input, and a record of what the
// program did to the screen, the console and the music player.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/dac.h"
#include "pc/disk.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/music.h"
#include "pc/video.h"

namespace pc {

struct ScriptedInput {
  enum Kind { kKey, kBreak, kQuit, kMotion, kLeftPress };
  double at = 0;  // virtual seconds since the start
  Kind kind = kKey;
  Key key{};
  int dx = 0, dy = 0;
  bool raised = false;  // a quit already requested as its time came
};

struct DacUpload {
  double at = 0;
  int first = 0, count = 0;
  std::vector<uint8_t> rgb;
};

struct MusicCall {
  std::string op;  // "Init", "SetVolume", "Play", "Stop"
  std::vector<int> args;
  std::string moduleName;
  double at = 0;
};

class ScriptedMachine : public Video, public Host, public Console, public MusicPlayer, public Disk {
 public:
  // Virtual time, advanced by refreshes and by idling to the next tick.
  double now = 0;
  uint32_t tickBase = 0;  // the tick count at time 0
  std::deque<ScriptedInput> script;  // in time order
  double timeLimit = 3600;  // a program still running then is a test failure

  uint8_t mode = kModeText80;
  std::array<uint8_t, kScreenBytes> memory{};
  Dac dac;
  std::vector<DacUpload> uploads;
  std::vector<uint8_t> modes;  // every mode set, in order
  std::string console;
  bool highIntensity = false;
  std::vector<MusicCall> musicCalls;
  uint16_t playStatusToReport = kMusicPlaying;
  int refreshes = 0;
  // When non-zero, every write to a file fails with this errno (ENOSPC: a full disk).
  int failWritesWithErrno = 0;

  // The screen: what the program publishes at each poll is drawn, taking
  // `drawRefreshes` refreshes a frame; a frame that comes while one is being
  // drawn waits, and is dropped when a newer one comes before it is drawn.
  int drawRefreshes = 0;
  struct ShownFrame {
    double at = 0;
    Dac dac;
    std::array<uint8_t, kScreenBytes> memory{};
  };
  std::vector<ShownFrame> shown;
  int droppedFrames = 0;

  // The PC's state and every program-wide state at its start value; this
  // machine installed as the PC.
  ScriptedMachine();
  ~ScriptedMachine() override;

  // Runs a program body to its end; the exit code it ended with (0 when it returned).
  int Run(const std::function<void()>& body);

  void Key(double at, uint8_t ascii, uint8_t scan);
  void Motion(double at, int dx, int dy);
  void LeftPress(double at);
  void Break(double at);
  // The window's close button or a signal.
  void Quit(double at);

  // Video
  void SetMode(uint8_t mode) override;
  DisplayMemory Memory() override;
  void Present() override;
  // Host
  double TickTime() override;
  void TakeInput() override;
  void IdleUntil(double tickTime) override;
  // Console
  void Write(std::string_view bytes) override { console.append(bytes); }
  void SetHighIntensity(bool on) override { highIntensity = on; }
  // Music player
  void Init() override;
  void SetVolume(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) override;
  void Play(uint16_t& status, uint16_t device, uint16_t mixRate, uint16_t ignoreVolumeSlides, uint16_t endMode,
            const std::string& moduleName) override;
  void Stop() override;
  // Disk
  ssize_t Write(int fd, const void* data, size_t size) override;

 protected:
  void AwaitRefresh() override;
  void StoreDacBlock(int first, int count, const uint8_t* rgb) override;

 private:
  void AdvanceTo(double t);
  void DrawWaitingFrame();
  void Draw(double at);

  bool frameChanged_ = false;
  bool frameWaiting_ = false;  // published while the screen was busy
  double screenBusyUntil_ = 0;
};

}  // namespace pc
