/*
 * Both calls wait for the refresh first, so registers change and input is polled after it.
 */
#include "pc/video.h"

#include "pc/run_control.h"

namespace pc {

void Video::SetDacBlock(int first, int count, const uint8_t* rgb) {
  AwaitRefresh();
  StoreDacBlock(first, count, rgb);
  Present();
  CheckQuit();
}

void Video::WaitRefresh() {
  AwaitRefresh();
  PollInput();
}

}  // namespace pc
