// The sound setup menu: the game's name and a panel of four labelled
// buttons, each with its key cap beside it, between musical notes.
#include <algorithm>
#include <iterator>

#include "tools/gendata/font.h"
#include "tools/gendata/menu_layout.h"
#include "tools/gendata/pictures.h"

namespace gendata {

namespace {

// Palette indices beyond the shared ones of menu_layout.h.
constexpr uint8_t kKeyCapBorder = 6;
constexpr uint8_t kKeyCapFill = 7;
constexpr uint8_t kKeyCapDigit = 8;
constexpr uint8_t kPanelFill = 9;
constexpr uint8_t kPanelBorder = 10;
constexpr uint8_t kHintText = 11;
constexpr uint8_t kTitleOutline = 12;
constexpr uint8_t kSubtitle = 13;
constexpr int kTitleFirst = 16, kTitleLast = 47;
constexpr int kNoteFirst = 80, kNoteLast = 111;

constexpr int kTitleScale = 3, kTitlePen = 4, kTitleTop = 9;
constexpr int kSubtitleTop = 36;
constexpr int kPromptTop = 56;
constexpr Rect kPanel{86, 68, 222, 147};
constexpr int kHintTop = 158;
constexpr int kEscapeTop = 174;

void PaintPalette(Palette& palette) {
  // Everything not named below is a quiet grey ramp, never drawn.
  Ramp(palette, 0, 255, {16, 16, 16}, {48, 48, 48});
  SetColour(palette, kMenuBackground, {3, 4, 14});
  SetColour(palette, kMenuBlack, {0, 0, 0});
  SetColour(palette, kMenuWhite, {63, 63, 63});
  SetColour(palette, kMenuButtonBorder, {36, 54, 63});
  SetColour(palette, kMenuButtonFill, {5, 16, 30});
  SetColour(palette, kMenuButtonLabel, {63, 63, 52});
  SetColour(palette, kKeyCapBorder, {44, 44, 50});
  SetColour(palette, kKeyCapFill, {12, 12, 18});
  SetColour(palette, kKeyCapDigit, {63, 54, 16});
  SetColour(palette, kPanelFill, {8, 10, 26});
  SetColour(palette, kPanelBorder, {22, 26, 48});
  SetColour(palette, kHintText, {36, 40, 54});
  SetColour(palette, kTitleOutline, {1, 1, 4});
  SetColour(palette, kSubtitle, {28, 50, 63});
  RampThrough(palette, kTitleFirst, kTitleLast,
              {{63, 63, 44}, {63, 48, 14}, {44, 22, 4}, {63, 52, 26}});
  Ramp(palette, kNoteFirst, kNoteLast, {63, 30, 56}, {24, 12, 52});
  SetColour(palette, kMenuUnusedMarker, {63, 0, 63});
  SetColour(palette, 255, {63, 63, 63});
}

// Centres a line of small text on x = centreX.
void DrawCentredText(Canvas& canvas, const char* text, int centreX, int top, uint8_t index) {
  const Mask mask = TextMask(text);
  StampFlat(canvas, mask, centreX - mask.width / 2, top, index);
}

void DrawHeading(Canvas& canvas) {
  const Mask title = PenText("QUELMARDA", kTitleScale, kTitlePen);
  const Mask outline = Dilate(title, 1);
  const int left = (kScreenWidth - title.width) / 2;
  StampFlat(canvas, outline, left - 1 + 2, kTitleTop - 1 + 2, kTitleOutline);  // drop shadow
  StampFlat(canvas, outline, left - 1, kTitleTop - 1, kTitleOutline);
  const int height = title.height;
  Stamp(canvas, title, left, kTitleTop, [height](int, int y) {
    return IndexAlong(y - kTitleTop, height - 1, kTitleFirst, kTitleLast);
  });
  const Mask subtitle = BlockyText("SOUND SETUP", 2);
  StampFlat(canvas, subtitle, (kScreenWidth - subtitle.width) / 2, kSubtitleTop, kSubtitle);
  DrawCentredText(canvas, "CHOOSE HOW THE MUSIC PLAYS", kScreenWidth / 2, kPromptTop, kHintText);
}

void DrawPanel(Canvas& canvas) {
  FillRect(canvas, kPanel, kPanelFill);
  FrameRect(canvas, kPanel, kPanelBorder);
  FrameRect(canvas, {kPanel.x1 - 2, kPanel.y1 - 2, kPanel.x2 + 2, kPanel.y2 + 2}, kPanelBorder);
}

// The button fills its click area exactly: border on the area's own edges.
void DrawButton(Canvas& canvas, const MenuButton& button) {
  const Rect& area = button.area;
  FillRect(canvas, area, kMenuButtonFill);
  FrameRect(canvas, area, kMenuButtonBorder);
  const Mask label = TextMask(button.label);
  StampFlat(canvas, label, area.x1 + (area.Width() - label.width) / 2,
            area.y1 + (area.Height() - label.height) / 2, kMenuButtonLabel);
}

void DrawKeyCap(Canvas& canvas, const MenuButton& button) {
  const int middle = (button.area.y1 + button.area.y2) / 2;
  const Rect cap{kKeyCapLeft, middle - 5, kKeyCapRight, middle + 5};
  FillRect(canvas, cap, kKeyCapFill);
  FrameRect(canvas, cap, kKeyCapBorder);
  const Mask digit = TextMask(button.key);
  StampFlat(canvas, digit, cap.x1 + (cap.Width() - digit.width) / 2,
            cap.y1 + (cap.Height() - digit.height) / 2, kKeyCapDigit);
}

// The notes share one gradient down the whole screen, pink above, violet below.
uint8_t NoteShade(int y) { return IndexAlong(y - 60, 120, kNoteFirst, kNoteLast); }

// A filled note head: an ellipse leaning to the right, as printed music has it.
void DrawNoteHead(Canvas& canvas, int cx, int cy) {
  constexpr int kRx = 6, kRy = 4;
  for (int dy = -kRy; dy <= kRy; ++dy)
    for (int dx = -kRx - 2; dx <= kRx + 2; ++dx) {
      const int sx = dx + dy / 2;  // shear for the lean
      if (sx * sx * kRy * kRy + dy * dy * kRx * kRx <= kRx * kRx * kRy * kRy)
        PutPixel(canvas, cx + dx, cy + dy, NoteShade(cy + dy));
    }
}

void DrawStem(Canvas& canvas, int x, int top, int bottom) {
  for (int y = top; y <= bottom; ++y)
    for (int dx = 0; dx < 2; ++dx) PutPixel(canvas, x + dx, y, NoteShade(y));
}

// The flag leaves the stem's top and sweeps out to the right and down,
// its tip standing free of the stem.
void DrawEighthNote(Canvas& canvas, int headX, int headY) {
  const int stemX = headX + 5, stemTop = headY - 28;
  DrawNoteHead(canvas, headX, headY);
  DrawStem(canvas, stemX, stemTop, headY - 1);
  constexpr int kFlagReach[] = {3, 4, 5, 6, 7, 7, 8, 8, 8, 8, 7, 7, 6};
  for (int i = 0; i < static_cast<int>(std::size(kFlagReach)); ++i) {
    const int y = stemTop + i;
    const int right = stemX + 1 + kFlagReach[i];
    const int left = i < 3 ? stemX + 2 : right - 2;  // attached broadly at the top
    for (int x = left; x <= right; ++x) PutPixel(canvas, x, y, NoteShade(y));
  }
}

void DrawBeamedPair(Canvas& canvas, int leftX, int leftY, int rightX, int rightY) {
  const int stemTop = std::min(leftY, rightY) - 28;
  DrawNoteHead(canvas, leftX, leftY);
  DrawNoteHead(canvas, rightX, rightY);
  DrawStem(canvas, leftX + 5, stemTop, leftY - 1);
  DrawStem(canvas, rightX + 5, stemTop, rightY - 1);
  for (int y = stemTop; y < stemTop + 4; ++y)
    for (int x = leftX + 5; x <= rightX + 6; ++x) PutPixel(canvas, x, y, NoteShade(y));
}

void DrawNotes(Canvas& canvas) {
  DrawBeamedPair(canvas, 26, 120, 54, 112);
  DrawEighthNote(canvas, 40, 162);
  DrawEighthNote(canvas, 262, 104);
  DrawBeamedPair(canvas, 268, 150, 294, 142);
}

void DrawHints(Canvas& canvas) {
  DrawCentredText(canvas, "CLICK A BUTTON OR PRESS 1 - 4", kScreenWidth / 2, kHintTop, kHintText);
  DrawCentredText(canvas, "ESC: NO CHANGE", kScreenWidth / 2, kEscapeTop, kMenuButtonLabel);
}

void DrawScreenFrame(Canvas& canvas) {
  FrameRect(canvas, {2, 2, kScreenWidth - 3, kScreenHeight - 3}, kPanelBorder);
  FrameRect(canvas, {4, 4, kScreenWidth - 5, kScreenHeight - 5}, kPanelBorder);
}

}  // namespace

Picture DrawSoundMenu() {
  Picture picture;
  PaintPalette(picture.palette);
  Canvas& canvas = picture.image;  // starts as all background, index 0
  DrawScreenFrame(canvas);
  DrawHeading(canvas);
  DrawNotes(canvas);
  DrawPanel(canvas);
  for (const MenuButton& button : kMenuButtons) {
    DrawKeyCap(canvas, button);
    DrawButton(canvas, button);
  }
  DrawHints(canvas);
  return picture;
}

}  // namespace gendata
