// The input the window's thread gathers from the desktop for the program,
// handed over at the program's next poll.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "pc/keyboard.h"

namespace pc {

struct GatheredInput {
  std::vector<Key> keys;
  bool breakPressed = false;
  int32_t motionX = 0, motionY = 0;
  uint32_t leftPresses = 0;
};

class InputExchange {
 public:
  // The window's thread adds to what waits for the program.
  template <typename Change>
  void Gather(Change change) {
    std::lock_guard hold(lock_);
    change(waiting_);
    arrived_ = true;
  }
  // Whether anything waits.
  bool Arrived() const {
    std::lock_guard hold(lock_);
    return arrived_;
  }
  // The program's thread: what waits goes into the machine's keyboard buffer
  // and mouse counters, in the order it came.
  void TakeIn();

 private:
  mutable std::mutex lock_;
  GatheredInput waiting_;
  bool arrived_ = false;
};

}  // namespace pc
