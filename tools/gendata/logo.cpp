// The KVX studio logo: chrome lettering in front of a striped setting sun,
// over a neon grid that runs to the horizon, between black letterbox bars.
#include "tools/gendata/font.h"
#include "tools/gendata/pictures.h"
#include "tools/gendata/random.h"

namespace gendata {

namespace {

// Palette layout. The picture uses every index from 0 to 255, so a fade
// moves the whole palette.
constexpr uint8_t kOutline = 0;
constexpr int kSkyFirst = 1, kSkyLast = 100;
constexpr int kSunFirst = 101, kSunLast = 164;
constexpr int kGridFirst = 165, kGridLast = 192;  // far (dim) to near (bright)
constexpr int kChromeFirst = 193, kChromeLast = 246;
constexpr uint8_t kShadow = 247;
constexpr uint8_t kStarDim = 248, kStarMid = 249, kStarBright = 250;
constexpr uint8_t kPlateText = 251;
constexpr uint8_t kGround = 252;
constexpr uint8_t kPlateBorder = 253;
constexpr uint8_t kPlateFill = 254;
// Index 255 is white in the file but never reaches the adapter, so on screen
// the letterbox bars drawn with it are black.
constexpr uint8_t kLetterbox = 255;

constexpr int kLetterboxRows = 12;
constexpr int kSkyTop = kLetterboxRows;
constexpr int kHorizon = 128;  // first row of the ground
constexpr int kGroundBottom = kScreenHeight - kLetterboxRows - 1;
constexpr int kVanishX = kScreenWidth / 2;

constexpr int kSunCentreX = kVanishX, kSunRadius = 64;
constexpr int kSunTop = kHorizon - kSunRadius;

constexpr int kLetterScale = 10;
constexpr int kLetterPen = 11;
constexpr int kLetterTop = 38;
constexpr int kOutlineWidth = 2;
constexpr int kShadowOffset = 5;

constexpr Rect kPlate{78, 147, 241, 170};

void PaintPalette(Palette& palette) {
  SetColour(palette, kOutline, {0, 0, 0});
  RampThrough(palette, kSkyFirst, kSkyLast,
              {{2, 0, 10}, {10, 2, 26}, {30, 6, 38}, {52, 14, 36}, {63, 32, 30}});
  RampThrough(palette, kSunFirst, kSunLast, {{63, 62, 30}, {63, 40, 10}, {62, 12, 34}});
  Ramp(palette, kGridFirst, kGridLast, {26, 6, 30}, {63, 18, 56});
  RampThrough(palette, kChromeFirst, kChromeLast,
              {{6, 12, 36},
               {28, 42, 63},
               {58, 62, 63},
               {63, 63, 63},
               {22, 12, 6},
               {44, 26, 10},
               {63, 50, 28},
               {63, 62, 48}});
  SetColour(palette, kShadow, {10, 0, 18});
  SetColour(palette, kStarDim, {28, 28, 40});
  SetColour(palette, kStarMid, {44, 44, 54});
  SetColour(palette, kStarBright, {63, 63, 63});
  SetColour(palette, kPlateText, {60, 62, 63});
  SetColour(palette, kGround, {8, 0, 16});
  SetColour(palette, kPlateBorder, {63, 18, 56});
  SetColour(palette, kPlateFill, {4, 2, 14});
  SetColour(palette, kLetterbox, {63, 63, 63});
}

void DrawSky(Canvas& canvas) {
  for (int y = kSkyTop; y < kHorizon; ++y)
    FillRect(canvas, {0, y, kScreenWidth - 1, y},
             IndexAlong(y - kSkyTop, kHorizon - 1 - kSkyTop, kSkyFirst, kSkyLast));
}

void DrawStars(Canvas& canvas) {
  RandomSequence sequence{0x4B5658u};  // "KVX"
  constexpr uint8_t kShades[] = {kStarDim, kStarMid, kStarBright};
  for (int star = 0; star < 70; ++star) {
    const int x = RandomBelow(sequence, kScreenWidth);
    const int y = kSkyTop + RandomBelow(sequence, 60);
    const uint8_t shade = kShades[RandomBelow(sequence, 3)];
    PutPixel(canvas, x, y, shade);
    if (shade == kStarBright && star % 3 == 0) {  // a few bright ones twinkle
      PutPixel(canvas, x - 1, y, kStarDim);
      PutPixel(canvas, x + 1, y, kStarDim);
      PutPixel(canvas, x, y - 1, kStarDim);
      PutPixel(canvas, x, y + 1, kStarDim);
    }
  }
}

// Below its middle the sun is cut by sky-coloured bands that widen towards
// the horizon. The gradient leans a little with x so that each band of
// colour still shows somewhere between the cuts.
bool SunBandIsCut(int rowInSun) {
  constexpr int kFirstCut = kSunRadius / 2;
  if (rowInSun < kFirstCut) return false;
  const int depth = rowInSun - kFirstCut;  // 0..31
  const int period = 8;
  const int cutWidth = 1 + depth / 8;  // 1..4 rows of every 8
  return depth % period < cutWidth;
}

void DrawSun(Canvas& canvas) {
  for (int y = kSunTop; y < kHorizon; ++y) {
    const int rowInSun = y - kSunTop;
    if (SunBandIsCut(rowInSun)) continue;
    for (int x = kSunCentreX - kSunRadius; x <= kSunCentreX + kSunRadius; ++x) {
      const int dx = x - kSunCentreX, dy = y - kHorizon;
      if (dx * dx + dy * dy > kSunRadius * kSunRadius) continue;
      const int lean = dx / 8;  // -8..8
      PutPixel(canvas, x, y,
               IndexAlong(rowInSun * 2 + lean, kSunRadius * 2 - 2, kSunFirst, kSunLast));
    }
  }
}

// A flat floor with a perspective grid: rows equally spaced in depth land
// ever closer together towards the horizon, and the lines fade with distance.
void DrawGround(Canvas& canvas) {
  FillRect(canvas, {0, kHorizon, kScreenWidth - 1, kGroundBottom}, kGround);
  constexpr int kDepth = kGroundBottom - kHorizon;  // rows below the horizon
  auto lineShade = [](int y) { return IndexAlong(y - kHorizon, kDepth, kGridFirst, kGridLast); };
  // Near the horizon the lines would merge; keep a gap of two rows at least.
  int lastDrawn = kDepth + 3;
  for (int step = 0;; ++step) {
    const int below = 300 / (5 + step);
    if (below < 1) break;
    if (below > kDepth || lastDrawn - below < 3) continue;
    const int y = kHorizon + below;
    FillRect(canvas, {0, y, kScreenWidth - 1, y}, lineShade(y));
    lastDrawn = below;
  }
  FillRect(canvas, {0, kHorizon, kScreenWidth - 1, kHorizon}, lineShade(kHorizon));
  constexpr int kSpacingAtBottom = 44;
  // The converging lines start a few rows down, where they are still apart.
  for (int line = -12; line <= 12; ++line)
    for (int y = kHorizon + 4; y <= kGroundBottom; ++y) {
      const int x = kVanishX + line * kSpacingAtBottom * (y - kHorizon) / kDepth;
      PutPixel(canvas, x, y, lineShade(y));
    }
}

void DrawLettering(Canvas& canvas) {
  const Mask letters = PenText("KVX", kLetterScale, kLetterPen);
  const Mask outline = Dilate(letters, kOutlineWidth);
  const int left = (kScreenWidth - letters.width) / 2;
  const int outlineLeft = left - kOutlineWidth, outlineTop = kLetterTop - kOutlineWidth;
  StampFlat(canvas, outline, outlineLeft + kShadowOffset, outlineTop + kShadowOffset, kShadow);
  StampFlat(canvas, outline, outlineLeft, outlineTop, kOutline);
  const int height = letters.height;
  Stamp(canvas, letters, left, kLetterTop, [height](int, int y) {
    return IndexAlong(y - kLetterTop, height - 1, kChromeFirst, kChromeLast);
  });
}

void DrawStudioPlate(Canvas& canvas) {
  FillRect(canvas, kPlate, kPlateFill);
  FrameRect(canvas, kPlate, kPlateBorder);
  FrameRect(canvas, {kPlate.x1 + 2, kPlate.y1 + 2, kPlate.x2 - 2, kPlate.y2 - 2}, kPlateBorder);
  const Mask text = BlockyText("S T U D I O", 2);
  StampFlat(canvas, text, kPlate.x1 + (kPlate.Width() - text.width) / 2,
            kPlate.y1 + (kPlate.Height() - text.height) / 2, kPlateText);
}

void DrawLetterbox(Canvas& canvas) {
  FillRect(canvas, {0, 0, kScreenWidth - 1, kLetterboxRows - 1}, kLetterbox);
  FillRect(canvas, {0, kScreenHeight - kLetterboxRows, kScreenWidth - 1, kScreenHeight - 1},
           kLetterbox);
}

}  // namespace

Picture DrawStudioLogo() {
  Picture picture;
  PaintPalette(picture.palette);
  DrawSky(picture.image);
  DrawStars(picture.image);
  DrawSun(picture.image);
  DrawGround(picture.image);
  DrawLettering(picture.image);
  DrawStudioPlate(picture.image);
  DrawLetterbox(picture.image);
  return picture;
}

}  // namespace gendata
