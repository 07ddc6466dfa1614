// The 8253/8254 programmable interval timer.
#pragma once

namespace pc {

// Its input clock: the 14.31818 MHz crystal of the first PC divided by 12.
// The BIOS tick and the PC speaker's pulse widths are both counted in it.
constexpr int kPitHz = 1193182;

}  // namespace pc
