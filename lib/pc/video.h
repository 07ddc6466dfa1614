// VGA video: the mode set, the DAC colour registers and mode 13h display memory.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "pc/dac.h"

namespace pc {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;
// Mode 13h scans out 25.175 MHz / (800 x 449) pixels: 70.086 frames a second.
constexpr double kRefreshHz = 25175000.0 / (800.0 * 449.0);
constexpr uint8_t kModeGraphics = 0x13;
constexpr uint8_t kModeText80 = 0x02;

using DisplayMemory = std::span<uint8_t, kScreenBytes>;

struct Video {
  virtual ~Video() = default;
  // INT 10h AH=00h. Mode 13h clears display memory and loads the default DAC.
  virtual void SetMode(uint8_t mode) = 0;
  // A000:0000 in mode 13h; written directly, shown from the next frame on.
  virtual DisplayMemory Memory() = 0;
  // The end of a frame: what the program drew and the registers it set go
  // to the screen. Never waits for the screen.
  virtual void Present() = 0;
  // When the colours of the latest DAC upload reach the screen, as well as
  // the machine can tell: when the host showed the frame with them or, while
  // it is still on its way, the refresh they took effect at plus the time
  // the host's latest frames took from their refresh to the screen.
  virtual std::chrono::steady_clock::time_point UploadShownAt() { return std::chrono::steady_clock::now(); }

  // INT 10h AX=1012h: the registers take effect at the next refresh and the
  // call returns then, however long the host takes to draw that frame. It
  // takes no input; a quit request still ends the program here, so that a
  // fade does not hold it.
  void SetDacBlock(int first, int count, const uint8_t* rgb);
  // Returns at the start of the next refresh (pacing of polling loops).
  void WaitRefresh();

 protected:
  // The machine's own clock: returns when the next refresh begins.
  virtual void AwaitRefresh() = 0;
  // The registers change now, at the refresh just begun.
  virtual void StoreDacBlock(int first, int count, const uint8_t* rgb) = 0;
};

}  // namespace pc
