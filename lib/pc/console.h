// The text console of text mode: writes at the cursor in the current attribute.
#pragma once

#include <string_view>

namespace pc {

struct Console {
  virtual ~Console() = default;
  virtual void Write(std::string_view bytes) = 0;
  // The attribute's high-intensity bit (08h).
  virtual void SetHighIntensity(bool on) = 0;
};

// Convenience for the programs: write through the installed console.
void ConsoleWrite(std::string_view bytes);

}  // namespace pc
