#include "setup/pointer.h"

#include <algorithm>
#include <span>

#include "pc/files.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/program_state.h"
#include "pc/video.h"
#include "screen/screen.h"

namespace setup {

PointerState pointer;
namespace {
const bool registered = pc::RegisterStateReset([] { pointer = PointerState{}; });
}  // namespace

namespace {

// Offsets are linear, with no clipping of columns: column 320 is column 0 of
// the next row and column -1 the last of the row above. Only what falls
// outside display memory altogether is left out.
bool OnScreen(int32_t offset) { return offset >= 0 && offset < pc::kScreenBytes; }

int32_t LinearOffset(int32_t row, int32_t column) { return row * pc::kScreenWidth + column; }

}  // namespace

void LoadPointerSprite() {
  pointer.pointerX = kPointerStartX;
  pointer.pointerY = kPointerStartY;
  pointer.motionX = 0;
  pointer.motionY = 0;
  // A file of one-byte records: every byte is its own checked read, so a
  // short file stops at the first byte that is missing.
  pc::File file = pc::OpenForReading(kPointerFile);
  for (auto& byte : pointer.pointerSprite) pc::ReadExactly(file, std::span<uint8_t>(&byte, 1));
  pc::CloseFile(file);
}

void ReadMouseMotion() { pc::ReadMotionCounters(pointer.motionX, pointer.motionY); }

void UpdatePointer() {
  ReadMouseMotion();
  if (pointer.motionX != 0 || pointer.motionY != 0) {
    // The rows travel as bytes; within the clamp they always fit.
    RestoreBackground(pointer.pointerX, static_cast<uint8_t>(pointer.pointerY),
                      static_cast<int16_t>(pointer.pointerX + kRestoreReach),
                      static_cast<uint8_t>(pointer.pointerY + kRestoreReach));
  }
  // 16-bit registers: a sum past the range wraps first and is clamped after.
  pointer.pointerY = static_cast<int16_t>(pointer.pointerY + pointer.motionY);
  pointer.pointerX = static_cast<int16_t>(pointer.pointerX + pointer.motionX);
  ClampPointer(kPointerMinX, kPointerMinY, kPointerMaxX, kPointerMaxY);
  DrawPointer(pointer.pointerX, pointer.pointerY);
}

void RestoreBackground(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2) {
  if (y1 > y2) return;
  auto display = pc::machine.video->Memory();
  const uint8_t* picture = screen::state.offscreenImage;
  // x2 < x1 - 1 gives no bytes to copy and copies none.
  const int32_t length = int32_t{x2} - x1 + 2;
  for (int32_t row = y1; row <= y2; ++row) {
    const int32_t start = LinearOffset(row, int32_t{x1} - 1);
    const int32_t first = std::max<int32_t>(start, 0);
    const int32_t end = std::min<int32_t>(start + length, pc::kScreenBytes);
    if (first < end) std::copy(picture + first, picture + end, display.begin() + first);
  }
}

void ClampPointer(int16_t minX, int16_t minY, int16_t maxX, int16_t maxY) {
  // The upper bound comes last and wins if the bounds cross.
  if (pointer.pointerY <= minY) pointer.pointerY = minY;
  if (pointer.pointerY >= maxY) pointer.pointerY = maxY;
  if (pointer.pointerX <= minX) pointer.pointerX = minX;
  if (pointer.pointerX >= maxX) pointer.pointerX = maxX;
}

void DrawPointer(int16_t x, int16_t y) {
  auto display = pc::machine.video->Memory();
  for (int row = 0; row < kSpriteHeight; ++row) {
    for (int column = 0; column < kSpriteWidth; ++column) {
      const uint8_t colour = pointer.pointerSprite[row * kSpriteWidth + column];
      if (colour == kTransparent) continue;
      const int32_t offset = LinearOffset(int32_t{y} + row, int32_t{x} + column);
      if (OnScreen(offset)) display[offset] = colour;
    }
  }
}

}  // namespace setup
