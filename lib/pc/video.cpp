#include "pc/video.h"

#include "pc/run_control.h"

namespace pc {

void Video::SetDacBlock(int first, int count, const uint8_t* rgb) {
  AwaitRefresh();
  StoreDacBlock(first, count, rgb);
  PollInput();  // a signal or the close button ends a fade too, not only a wait
}

void Video::WaitRefresh() {
  AwaitRefresh();
  PollInput();
}

}  // namespace pc
