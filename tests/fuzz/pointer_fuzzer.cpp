// The menu's pointer sprite (LoadPointerSprite, "_0004.dat", 257 bytes read one
// byte at a time), then the sprite drawn and erased at the corners of its range
// and past them, as the menu's mouse steps would move it.
//
// Input: the file itself. A file shorter than 257 bytes is run-time error 100
// (pc::ProgramExit), a normal outcome; a longer one is read as far as the sprite goes.
#include <array>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "pc/scripted_machine.h"
#include "pc/stop.h"
#include "screen/screen.h"
#include "setup/pointer.h"

namespace {

constexpr uint8_t kBackground = 0xC3;

// Sprite bytes that the 17x12 picture part shows somewhere on the screen.
void CheckDrawn(const pc::ScriptedMachine& pc, int16_t x, int16_t y) {
  for (int row = 0; row < setup::kSpriteHeight; ++row) {
    for (int column = 0; column < setup::kSpriteWidth; ++column) {
      uint8_t colour = setup::pointer.pointerSprite[row * setup::kSpriteWidth + column];
      int32_t offset = (int32_t{y} + row) * pc::kScreenWidth + x + column;
      if (colour != setup::kTransparent && offset >= 0 && offset < pc::kScreenBytes && pc.memory[offset] != colour) {
        fuzz_support::Violated("a sprite byte is not on the screen where it was drawn");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::EnterPrivateDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::WriteInput(setup::kPointerFile, data, size);
  pc::ScriptedMachine pc;
  std::array<uint8_t, pc::kScreenBytes> picture;
  picture.fill(kBackground);
  screen::state = {};
  screen::state.offscreenImage = picture.data();
  setup::pointer = {};
  setup::pointer.pointerX = -7;  // the loader must put it back at its start
  int code = pc.Run([] { setup::LoadPointerSprite(); });

  if (setup::pointer.pointerX != setup::kPointerStartX || setup::pointer.pointerY != setup::kPointerStartY) {
    fuzz_support::Violated("the pointer is not at its start after loading");
  }
  if (size < size_t(setup::kSpriteFileBytes)) {
    if (code != pc::kErrDiskRead) fuzz_support::Violated("a short sprite file is not run-time error 100");
    if (pc.console.rfind("Runtime error 100 at ", 0) != 0) fuzz_support::Violated("no run-time error report");
    return 0;
  }
  if (code != 0) fuzz_support::Violated("a whole sprite file did not load");
  if (std::memcmp(setup::pointer.pointerSprite.data(), data, setup::kSpriteFileBytes) != 0) {
    fuzz_support::Violated("the sprite differs from the file");
  }

  // Drawing and erasing with the loaded sprite, within the clamp and past it.
  pc.memory.fill(kBackground);
  constexpr std::array<std::array<int16_t, 2>, 9> kCorners{{{setup::kPointerStartX, setup::kPointerStartY},
                                                            {setup::kPointerMinX, setup::kPointerMinY},
                                                            {setup::kPointerMaxX, setup::kPointerMinY},
                                                            {setup::kPointerMinX, setup::kPointerMaxY},
                                                            {setup::kPointerMaxX, setup::kPointerMaxY},
                                                            {-20, -20},
                                                            {330, 210},
                                                            {-32768, 32767},
                                                            {32767, -32768}}};
  for (auto [x, y] : kCorners) {
    setup::DrawPointer(x, y);
    CheckDrawn(pc, x, y);
    setup::RestoreBackground(x, static_cast<uint8_t>(y), static_cast<int16_t>(x + setup::kRestoreReach),
                             static_cast<uint8_t>(y + setup::kRestoreReach));
  }
  // One menu step from each corner: the clamp keeps the whole sprite on the screen.
  for (auto [x, y] : kCorners) {
    setup::pointer.pointerX = x;
    setup::pointer.pointerY = y;
    code = pc.Run([] { setup::UpdatePointer(); });
    if (code != 0) fuzz_support::Violated("a pointer step stopped the program");
    if (setup::pointer.pointerX < setup::kPointerMinX || setup::pointer.pointerX > setup::kPointerMaxX ||
        setup::pointer.pointerY < setup::kPointerMinY || setup::pointer.pointerY > setup::kPointerMaxY) {
      fuzz_support::Violated("the pointer left its range");
    }
    CheckDrawn(pc, setup::pointer.pointerX, setup::pointer.pointerY);
  }
  return 0;
}
