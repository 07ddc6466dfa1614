// The menu's own mouse pointer: a 17x12 sprite drawn straight into display
// memory, moved by the mouse driver's motion counters, erased by copying the
// picture back from offscreenImage.
#pragma once

#include <array>
#include <cstdint>

#include "data_files.h"

namespace setup {

constexpr const char* kPointerFile = data_files::kPointerSprite;
constexpr int kSpriteFileBytes = 257;  // read whole; only the picture part is drawn
constexpr int kSpriteWidth = 17;
constexpr int kSpriteHeight = 12;
constexpr int16_t kPointerStartX = 10;
constexpr int16_t kPointerStartY = 10;
// The pointer's top-left corner stays within these.
constexpr int16_t kPointerMinX = 0;
constexpr int16_t kPointerMinY = 0;
constexpr int16_t kPointerMaxX = 311;
constexpr int16_t kPointerMaxY = 189;
// The erased box reaches this far right of and below the corner.
constexpr int16_t kRestoreReach = 16;
constexpr uint8_t kTransparent = 0;

struct PointerState {
  std::array<uint8_t, kSpriteFileBytes> pointerSprite{};
  int16_t pointerX = kPointerStartX;
  int16_t pointerY = kPointerStartY;
  int16_t motionX = 0;  // mickeys of the last reading, right positive
  int16_t motionY = 0;  // down positive
};

extern PointerState pointer;

// Puts the pointer at its start and reads the sprite from "_0004.dat".
void LoadPointerSprite();
// One step of the menu: read motion, erase if moved, move, clamp, draw.
void UpdatePointer();
void ReadMouseMotion();
// Copies rows y1..y2, columns x1 - 1..x2 from offscreenImage to the screen.
void RestoreBackground(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2);
void ClampPointer(int16_t minX, int16_t minY, int16_t maxX, int16_t maxY);
void DrawPointer(int16_t x, int16_t y);

}  // namespace setup
