// The sound setup program: a menu picture with a pointer, four clickable
// areas and the keys 1 to 4 to choose the music device, Esc to leave.
#pragma once

namespace setup {

// Ends with exit code 1 after Esc; returns (exit code 0) once the choice is stored.
void Soundsetup();

}  // namespace setup
