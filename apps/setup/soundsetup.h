// The sound setup program: a menu picture with a pointer, four clickable
// areas and the keys 1 to 4 to choose the music device, Esc to leave.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

struct MenuState {
  std::string chosenSetting;  // empty until a choice; then one of the keywords
  uint8_t lastKey = 0;        // character code of the last key read, 0 for none yet
};

extern MenuState menu;

// Ends with exit code 1 after Esc; returns (exit code 0) once the choice is stored.
void Soundsetup();

}  // namespace setup
