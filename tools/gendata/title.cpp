// The QUELMARDA title scene: gold lettering over a dusk sky with stars and a
// moon, two mountain ranges, and a castle on a hill among pine trees.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "tools/gendata/font.h"
#include "tools/gendata/pictures.h"
#include "tools/gendata/random.h"

namespace gendata {

namespace {

// Palette layout. Colour 0 is what the whole screen shows while the music
// starts, so it is the deep blue of the night sky, not black.
constexpr int kSkyFirst = 0, kSkyLast = 63;  // zenith to the glow at the horizon
constexpr int kStarFirst = 64, kStarLast = 71;
constexpr int kMoonFirst = 72, kMoonLast = 87;           // bright side to shaded rim
constexpr int kFarRangeFirst = 88, kFarRangeLast = 119;  // lit ridge to foot
constexpr int kNearRangeFirst = 120, kNearRangeLast = 151;
constexpr uint8_t kCastle = 152;
constexpr uint8_t kWindow = 153;
constexpr uint8_t kTrees = 154;
constexpr int kHillFirst = 155, kHillLast = 170;
constexpr int kGoldFirst = 171, kGoldLast = 234;
constexpr uint8_t kLetterOutline = 235;
constexpr uint8_t kLetterShadow = 236;
constexpr uint8_t kSubtitle = 237;
constexpr int kUnusedFirst = 238;

constexpr int kZenithRows = 10;  // the top rows are all colour 0
constexpr int kSkyBottom = 128;  // hidden behind the mountains below this

constexpr int kTitleScale = 5, kTitlePen = 6, kTitleTop = 10;
constexpr int kTitleOutline = 2, kTitleShadowOffset = 3;
constexpr int kSubtitleTop = 52;

constexpr int kMoonX = 270, kMoonY = 84, kMoonRadius = 13;

constexpr int kCastleBase = 168;

void PaintPalette(Palette& palette) {
  RampThrough(palette, kSkyFirst, kSkyLast,
              {{0, 0, 20}, {6, 4, 30}, {22, 10, 36}, {46, 20, 30}, {62, 40, 20}});
  Ramp(palette, kStarFirst, kStarLast, {22, 22, 34}, {63, 63, 63});
  Ramp(palette, kMoonFirst, kMoonLast, {63, 62, 50}, {44, 42, 38});
  Ramp(palette, kFarRangeFirst, kFarRangeLast, {40, 30, 48}, {12, 8, 28});
  Ramp(palette, kNearRangeFirst, kNearRangeLast, {18, 12, 30}, {5, 3, 14});
  SetColour(palette, kCastle, {2, 1, 8});
  SetColour(palette, kWindow, {63, 48, 16});
  SetColour(palette, kTrees, {1, 3, 6});
  Ramp(palette, kHillFirst, kHillLast, {6, 5, 14}, {1, 1, 4});
  RampThrough(palette, kGoldFirst, kGoldLast,
              {{63, 63, 44}, {63, 50, 16}, {54, 32, 6}, {36, 16, 2}, {60, 42, 14}, {63, 58, 34}});
  SetColour(palette, kLetterOutline, {10, 3, 0});
  SetColour(palette, kLetterShadow, {0, 0, 8});
  SetColour(palette, kSubtitle, {40, 48, 63});
  Ramp(palette, kUnusedFirst, 254, {20, 20, 20}, {50, 50, 50});
  SetColour(palette, 255, {63, 63, 63});
}

uint8_t SkyIndexAt(int y) {
  return IndexAlong(y - kZenithRows, kSkyBottom - kZenithRows, kSkyFirst, kSkyLast);
}

void DrawSky(Canvas& canvas) {
  for (int y = 0; y < kScreenHeight; ++y)
    FillRect(canvas, {0, y, kScreenWidth - 1, y}, SkyIndexAt(y));
}

void DrawStars(Canvas& canvas) {
  RandomSequence sequence{0x51554Cu};  // "QUL"
  for (int star = 0; star < 110; ++star) {
    const int x = RandomBelow(sequence, kScreenWidth);
    // Squaring packs the stars into the dark upper sky.
    const int spread = RandomBelow(sequence, 100);
    const int y = spread * spread / 100;
    const int brightness = RandomBelow(sequence, kStarLast - kStarFirst + 1);
    PutPixel(canvas, x, y, static_cast<uint8_t>(kStarFirst + brightness));
  }
}

void DrawMoon(Canvas& canvas) {
  // Lit from the upper left: shade by distance from a point up and left of
  // the centre.
  constexpr int kLightX = kMoonX - 5, kLightY = kMoonY - 5;
  constexpr int kFarthest = kMoonRadius + 8;
  for (int y = kMoonY - kMoonRadius; y <= kMoonY + kMoonRadius; ++y)
    for (int x = kMoonX - kMoonRadius; x <= kMoonX + kMoonRadius; ++x) {
      const int dx = x - kMoonX, dy = y - kMoonY;
      if (dx * dx + dy * dy > kMoonRadius * kMoonRadius) continue;
      const int lx = x - kLightX, ly = y - kLightY;
      int distance = 0;
      while ((distance + 1) * (distance + 1) <= lx * lx + ly * ly) ++distance;
      PutPixel(canvas, x, y, IndexAlong(distance, kFarthest, kMoonFirst, kMoonLast));
    }
  // A few darker seas on the face.
  FillCircle(canvas, kMoonX + 3, kMoonY - 2, 3, static_cast<uint8_t>(kMoonLast - 4));
  FillCircle(canvas, kMoonX - 4, kMoonY + 5, 2, static_cast<uint8_t>(kMoonLast - 3));
  FillCircle(canvas, kMoonX + 5, kMoonY + 6, 1, static_cast<uint8_t>(kMoonLast - 2));
}

using RidgeLine = std::array<int, kScreenWidth>;

// Small random wrinkles by midpoint displacement: each halving of the
// spacing adds an offset about two thirds as large as the one before.
RidgeLine Wrinkles(RandomSequence& sequence, int roughness) {
  constexpr int kSpan = 512;  // a power of two, wider than the screen
  std::array<int, kSpan + 1> heights{};
  int amplitude = roughness;
  for (int step = kSpan; step > 1; step /= 2) {
    for (int left = 0; left < kSpan; left += step) {
      const int middle = left + step / 2;
      const int offset = amplitude > 0 ? RandomBelow(sequence, amplitude + 1) - amplitude / 2 : 0;
      heights[middle] = (heights[left] + heights[left + step]) / 2 + offset;
    }
    amplitude = amplitude * 13 / 20;
  }
  RidgeLine wrinkles{};
  std::copy_n(heights.begin(), kScreenWidth, wrinkles.begin());
  return wrinkles;
}

// A mountain range: a row of peaks with straight flanks of varying slope,
// whichever is highest at each column, roughened by wrinkles. Peaks stand
// between rows peakY and peakY + peakSpread.
RidgeLine Ridge(uint32_t seed, int peakY, int peakSpread, int roughness) {
  RandomSequence sequence{seed};
  RidgeLine ridge;
  ridge.fill(kScreenHeight);
  for (int peakX = -20; peakX < kScreenWidth + 40; peakX += 36 + RandomBelow(sequence, 40)) {
    const int top = peakY + RandomBelow(sequence, peakSpread + 1);
    const int slopeTenths = 4 + RandomBelow(sequence, 7);  // 0.4 .. 1.0 rows per column
    for (int x = 0; x < kScreenWidth; ++x) {
      const int flank = top + std::abs(x - peakX) * slopeTenths / 10;
      ridge[x] = std::min(ridge[x], flank);
    }
  }
  const RidgeLine wrinkles = Wrinkles(sequence, roughness);
  for (int x = 0; x < kScreenWidth; ++x) ridge[x] += wrinkles[x];
  return ridge;
}

// Fills below a ridge; the colour follows the depth below the ridge line,
// so every peak catches the same light on its crest.
void DrawRange(Canvas& canvas, const RidgeLine& ridge, int shadeDepth, int first, int last) {
  for (int x = 0; x < kScreenWidth; ++x)
    for (int y = std::max(ridge[x], 0); y < kScreenHeight; ++y)
      PutPixel(canvas, x, y, IndexAlong(y - ridge[x], shadeDepth, first, last));
}

int HillTop(int x) {
  const int dx = x - kScreenWidth / 2;
  return kCastleBase - 4 + dx * dx / 700;
}

void DrawHill(Canvas& canvas) {
  for (int x = 0; x < kScreenWidth; ++x)
    for (int y = HillTop(x); y < kScreenHeight; ++y)
      PutPixel(canvas, x, y, IndexAlong(y - HillTop(x), 30, kHillFirst, kHillLast));
}

void DrawPine(Canvas& canvas, int x, int baseY, int height) {
  const int halfWidth = height / 4 + 1;
  // Three stacked tiers, each a little narrower than the one below.
  for (int tier = 0; tier < 3; ++tier) {
    const int tierBase = baseY - 2 - tier * height / 4;
    const int tierTop = tierBase - height / 2;
    const int tierHalf = halfWidth - tier;
    FillTriangle(canvas, x, tierTop, x - tierHalf, tierBase, x + tierHalf, tierBase, kTrees);
  }
  FillRect(canvas, {x, baseY - 3, x, baseY}, kTrees);
}

void DrawPines(Canvas& canvas) {
  RandomSequence sequence{0x50494Eu};  // "PIN"
  for (int x = 4; x < kScreenWidth; x += 7 + RandomBelow(sequence, 9)) {
    if (x > 96 && x < 224) continue;  // keep the view of the castle clear
    const int height = 14 + RandomBelow(sequence, 14);
    DrawPine(canvas, x, HillTop(x) + 6 + RandomBelow(sequence, 20), height);
  }
}

// Battlements: square teeth along the top edge of a wall or tower.
void DrawBattlements(Canvas& canvas, int left, int right, int top) {
  for (int x = left; x + 2 <= right; x += 5)
    FillRect(canvas, {x, top - 3, x + 2, top - 1}, kCastle);
}

void DrawTower(Canvas& canvas, Rect body, int roofHeight) {
  FillRect(canvas, body, kCastle);
  if (roofHeight > 0) {
    FillTriangle(canvas, (body.x1 + body.x2) / 2, body.y1 - roofHeight, body.x1 - 2, body.y1,
                 body.x2 + 2, body.y1, kCastle);
  } else {
    DrawBattlements(canvas, body.x1, body.x2, body.y1);
  }
}

void DrawWindow(Canvas& canvas, int x, int y) { FillRect(canvas, {x, y, x + 1, y + 3}, kWindow); }

void DrawCastle(Canvas& canvas) {
  const int base = kCastleBase;
  // Curtain wall, then the towers in front of it.
  FillRect(canvas, {112, base - 30, 208, base}, kCastle);
  DrawBattlements(canvas, 112, 208, base - 30);
  DrawTower(canvas, {104, base - 46, 118, base}, 16);
  DrawTower(canvas, {202, base - 46, 216, base}, 16);
  DrawTower(canvas, {132, base - 58, 148, base}, 0);
  DrawTower(canvas, {172, base - 58, 188, base}, 0);
  DrawTower(canvas, {152, base - 74, 168, base}, 22);
  FillRect(canvas, {159, base - 104, 160, base - 95}, kCastle);                     // the flagpole
  FillTriangle(canvas, 161, base - 104, 161, base - 98, 169, base - 101, kCastle);  // pennant

  // Lit windows: a few on each tower, a row along the wall.
  DrawWindow(canvas, 110, base - 38);
  DrawWindow(canvas, 208, base - 38);
  DrawWindow(canvas, 139, base - 50);
  DrawWindow(canvas, 179, base - 50);
  DrawWindow(canvas, 159, base - 66);
  DrawWindow(canvas, 159, base - 52);
  DrawWindow(canvas, 139, base - 36);
  DrawWindow(canvas, 124, base - 22);
  DrawWindow(canvas, 194, base - 22);
  // The gate: a warm glow in an arched opening.
  FillRect(canvas, {156, base - 12, 163, base}, kWindow);
  FillRect(canvas, {157, base - 14, 162, base - 13}, kWindow);
}

void DrawTitleLettering(Canvas& canvas) {
  const Mask letters = PenText("QUELMARDA", kTitleScale, kTitlePen);
  const Mask outline = Dilate(letters, kTitleOutline);
  const int left = (kScreenWidth - letters.width) / 2;
  StampFlat(canvas, outline, left - kTitleOutline + kTitleShadowOffset,
            kTitleTop - kTitleOutline + kTitleShadowOffset, kLetterShadow);
  StampFlat(canvas, outline, left - kTitleOutline, kTitleTop - kTitleOutline, kLetterOutline);
  const int height = letters.height;
  Stamp(canvas, letters, left, kTitleTop, [height](int, int y) {
    return IndexAlong(y - kTitleTop, height - 1, kGoldFirst, kGoldLast);
  });

  const Mask subtitle = TextMask("THE REALM BEYOND THE MIST");
  const Mask subtitleShadow = Dilate(subtitle, 1);
  const int subtitleLeft = (kScreenWidth - subtitle.width) / 2;
  StampFlat(canvas, subtitleShadow, subtitleLeft - 1, kSubtitleTop - 1, kLetterShadow);
  StampFlat(canvas, subtitle, subtitleLeft, kSubtitleTop, kSubtitle);
}

}  // namespace

Picture DrawTitleScene() {
  Picture picture;
  PaintPalette(picture.palette);
  Canvas& canvas = picture.image;
  DrawSky(canvas);
  DrawStars(canvas);
  DrawMoon(canvas);
  DrawRange(canvas, Ridge(0x464152u, 90, 24, 10), 50, kFarRangeFirst, kFarRangeLast);
  DrawRange(canvas, Ridge(0x4E4541u, 122, 20, 8), 40, kNearRangeFirst, kNearRangeLast);
  DrawCastle(canvas);
  DrawHill(canvas);
  DrawPines(canvas);
  DrawTitleLettering(canvas);
  return picture;
}

}  // namespace gendata
