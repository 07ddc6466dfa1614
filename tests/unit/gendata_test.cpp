// Checks on the generated sample pictures: the properties that the programs'
// end-to-end tests and the players' eyes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "pc/scripted_machine.h"
#include "setup/regions.h"
#include "setup/soundsetup.h"
#include "support/checksum.h"
#include "support/temp_dir.h"
#include "tools/gendata/font.h"
#include "tools/gendata/icon.h"
#include "tools/gendata/menu_layout.h"
#include "tools/gendata/pictures.h"
#include "tools/modwriter/title_song.h"

namespace gendata {
namespace {

// Tries each position where a square of that size fits, those touching the right and bottom edges
// included, and leaves a position at its first wrong pixel. One square is enough for true.
bool HasFlatBlock(const Canvas& canvas, uint8_t index, int size) {
  for (int top = 0; top + size <= kScreenHeight; ++top)
    for (int left = 0; left + size <= kScreenWidth; ++left) {
      bool flat = true;
      for (int y = top; y < top + size && flat; ++y)
        for (int x = left; x < left + size && flat; ++x) flat = PixelAt(canvas, x, y) == index;
      if (flat) return true;
    }
  return false;
}

// A set keeps each index once, so its size is the number of different colours drawn, at most 256
// for byte pixels.
std::set<int> IndicesUsed(const Canvas& canvas) {
  return std::set<int>(canvas.pixels.begin(), canvas.pixels.end());
}

// The plain sum of the three parts, without weighting: white at 63 each gives 189.
int Brightness(const Palette& palette, int index) {
  const Rgb c = ColourAt(palette, index);
  return c.r + c.g + c.b;
}

// Uses EXPECT for each byte, so that one failing run lists the offsets of all bytes that are too
// large.
void ExpectSixBitPalette(const Palette& palette) {
  for (size_t i = 0; i < palette.size(); ++i) EXPECT_LE(palette[i], kMaxIntensity) << "byte " << i;
}

// Letters are 5 wide with a gap of 1 between them and none at the end: "SB" is 5 + 1 + 5 = 11, and
// "KVX" is 3 * 5 + 2 = 17, then times the scale of 3. Empty text gives 0, not a negative gap.
TEST(GendataFont, TextWidthCountsGapsBetweenLetters) {
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextWidth("SB"), 11);
  const Mask mask = BlockyText("KVX", 3);
  EXPECT_EQ(mask.width, 17 * 3);
  EXPECT_EQ(mask.height, 7 * 3);
}

TEST(GendataFont, PenTextCoversTheGlyphCentres) {
  // 'I' has its stem in the middle column: the pen must pass through the
  // centre of every stem pixel and leave the far corners empty.
  const Mask mask = PenText("I", 6, 6);
  // With cells of 6 pixels, the centre of column 2 is x = 2 * 6 + 3 = 15, and row 1 has its centre
  // at y = 9. The first and last rows are left out.
  for (int row = 1; row < kGlyphHeight - 1; ++row) EXPECT_TRUE(IsSet(mask, 2 * 6 + 3, row * 6 + 3));
  EXPECT_FALSE(IsSet(mask, 0, 3 * 6 + 3));
}

// The data set is the same on every run and every machine: the end-to-end tests and
// the screenshots rely on it. A deliberate change to a picture or the song changes
// its checksum here too.
TEST(GendataFiles, HoldTheBytesOfTheirStoredChecksums) {
  // The pictures are kept in named variables because the table below holds only spans, which do
  // not own their bytes.
  const Picture logo = DrawStudioLogo();
  const Picture title = DrawTitleScene();
  const Picture menu = DrawSoundMenu();
  const PointerSprite pointer = DrawPointerSprite();
  const std::vector<uint8_t> song = modwriter::TitleModuleBytes();
  const std::vector<uint8_t> icon16 = IconRgba(16), icon48 = IconRgba(48), icon256 = IconRgba(256);
  struct Case {
    const char* file;
    std::span<const uint8_t> bytes;
    uint64_t checksum;
  };
  const Case cases[] = {
      {"kvx.scr", logo.image.pixels, 0xc21323e2b0eb4bf1u},
      {"kvx.clr", logo.palette, 0x3ce62ab02c9aecb2u},
      {"dat_000a.scr", title.image.pixels, 0xbf1e4926b89a0186u},
      {"dat_000b.clr", title.palette, 0x4a534295689e5e3du},
      {"_0000.dat", menu.image.pixels, 0xe6f068046d25b5a8u},
      {"_0002.dat", menu.palette, 0xd8e7995150b5753cu},
      {"_0004.dat", pointer, 0xd1d839b4452945b5u},
      {"dat_000c.dat", song, 0xc288a530fc89eb78u},
      {"16x16/apps/quelmarda.png", icon16, 0x5415daa453a74587u},
      {"48x48/apps/quelmarda.png", icon48, 0x6b831759a6dde266u},
      {"256x256/apps/quelmarda.png", icon256, 0xcba956d65ce8865au},
  };
  for (const Case& c : cases) {
    // On a mismatch the new checksum is printed in hexadecimal, in the form the table uses.
    EXPECT_EQ(testing_support::Checksum(c.bytes), c.checksum)
        << c.file << std::hex << ": 0x" << testing_support::Checksum(c.bytes);
  }
}

TEST(GendataLogo, UsesEveryPaletteIndex) {
  const Picture logo = DrawStudioLogo();
  EXPECT_EQ(IndicesUsed(logo.image).size(), 256u);
}

TEST(GendataLogo, ColourTwoFiftyFiveIsWhiteInTheFileAndDrawnAsABlock) {
  const Picture logo = DrawStudioLogo();
  const Rgb white = ColourAt(logo.palette, 255);
  EXPECT_EQ(white.r, 63);
  EXPECT_EQ(white.g, 63);
  EXPECT_EQ(white.b, 63);
  EXPECT_TRUE(HasFlatBlock(logo.image, 255, 8));
  EXPECT_EQ(PixelAt(logo.image, 20, 4), 255);
  ExpectSixBitPalette(logo.palette);
}

TEST(GendataLogo, HasSeveralFlatColours) {
  const Picture logo = DrawStudioLogo();
  int flatColours = 0;
  // Counts colours and not blocks: an index with several blocks adds one.
  for (int index = 0; index < 256; ++index)
    if (HasFlatBlock(logo.image, static_cast<uint8_t>(index), 8)) ++flatColours;
  EXPECT_GE(flatColours, 3);
}

TEST(GendataTitle, ColourZeroIsNotBlack) {
  const Picture title = DrawTitleScene();
  // Both checks are needed: a bright colour 0 would not be seen if no pixels used it.
  EXPECT_GT(Brightness(title.palette, 0), 0);
  EXPECT_TRUE(HasFlatBlock(title.image, 0, 8));
  ExpectSixBitPalette(title.palette);
}

// The rectangles soundsetup hit-tests, as it sets them up when it runs on the generated menu.
std::vector<Rect> ProgramClickAreas(const Picture& menu) {
  // The program finds its pictures by name in the current folder, so the files must be written
  // before Run.
  testing_support::TempDir dir;
  testing_support::WriteBytes("_0000.dat", menu.image.pixels);
  testing_support::WriteBytes("_0002.dat", std::vector<uint8_t>(menu.palette.begin(), menu.palette.end()));
  const PointerSprite sprite = DrawPointerSprite();
  testing_support::WriteBytes("_0004.dat", std::vector<uint8_t>(sprite.begin(), sprite.end()));
  pc::ScriptedMachine pc;
  // Escape, queued before the start, so that the program leaves its menu instead of waiting for a
  // choice. It then ends with 1.
  pc.Key(0, 27, 0x01);
  EXPECT_EQ(pc.Run(setup::Soundsetup), 1);
  std::vector<Rect> areas;
  const setup::RegionTable& table = setup::regions.table;
  // Slot 0 is passed over, so slot 1 becomes the first area and lines up with button 0. A
  // regionCount of 6 would give five areas. The table is global and still holds the values after
  // the run.
  for (int slot = 1; slot < setup::regions.regionCount; ++slot)
    areas.push_back({table.x1[slot], table.y1[slot], table.x2[slot], table.y2[slot]});
  return areas;
}

TEST(GendataMenu, EachButtonFillsExactlyTheProgramsClickArea) {
  const Picture menu = DrawSoundMenu();
  const std::vector<Rect> areas = ProgramClickAreas(menu);
  // Has to stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(areas.size(), kMenuButtons.size());
  for (size_t i = 0; i < areas.size(); ++i) {
    const MenuButton& button = kMenuButtons[i];
    const Rect& a = areas[i];
    // The corners belong to the area, so both ends are included. The border must lie on the edge
    // and be absent one pixel outside it: a button drawn a pixel too small fails the first kind of
    // check, one drawn a pixel too large the second.
    for (int x = a.x1; x <= a.x2; ++x) {
      EXPECT_EQ(PixelAt(menu.image, x, a.y1), kMenuButtonBorder) << button.label << " x " << x;
      EXPECT_EQ(PixelAt(menu.image, x, a.y2), kMenuButtonBorder) << button.label << " x " << x;
      EXPECT_NE(PixelAt(menu.image, x, a.y1 - 1), kMenuButtonBorder) << button.label;
      EXPECT_NE(PixelAt(menu.image, x, a.y2 + 1), kMenuButtonBorder) << button.label;
    }
    for (int y = a.y1; y <= a.y2; ++y) {
      EXPECT_EQ(PixelAt(menu.image, a.x1, y), kMenuButtonBorder) << button.label << " y " << y;
      EXPECT_EQ(PixelAt(menu.image, a.x2, y), kMenuButtonBorder) << button.label << " y " << y;
      EXPECT_NE(PixelAt(menu.image, a.x1 - 1, y), kMenuButtonBorder) << button.label;
      EXPECT_NE(PixelAt(menu.image, a.x2 + 1, y), kMenuButtonBorder) << button.label;
    }
    int labelPixels = 0;
    // Strictly inside the border, where only the fill and the label's colour may occur.
    for (int y = a.y1 + 1; y < a.y2; ++y)
      for (int x = a.x1 + 1; x < a.x2; ++x) {
        const uint8_t pixel = PixelAt(menu.image, x, y);
        EXPECT_TRUE(pixel == kMenuButtonFill || pixel == kMenuButtonLabel) << button.label;
        // The comparison counts as 0 or 1, so this adds up the label's pixels; more than ten are
        // wanted, so that a few stray dots do not pass for a label.
        labelPixels += pixel == kMenuButtonLabel;
      }
    EXPECT_GT(labelPixels, 10) << button.label;
  }
}

TEST(GendataMenu, BackgroundIsColourZeroAndTheMarkerIsNeverDrawn) {
  const Picture menu = DrawSoundMenu();
  EXPECT_EQ(PixelAt(menu.image, 10, 100), kMenuBackground);
  const std::set<int> used = IndicesUsed(menu.image);
  // Looks at the whole picture, so a single pixel in one of these three colours fails the test.
  EXPECT_EQ(used.count(kMenuUnusedMarker), 0u);
  EXPECT_EQ(used.count(kMenuBlack), 0u);
  EXPECT_EQ(used.count(kMenuWhite), 0u);
  ExpectSixBitPalette(menu.palette);
}

TEST(GendataPointer, IsAnOutlinedArrowWithANeverDrawnTail) {
  const PointerSprite sprite = DrawPointerSprite();
  // The sprite has no palette of its own; its indices are judged by the menu's colours.
  const Palette palette = DrawSoundMenu().palette;
  EXPECT_NE(sprite[0], 0) << "the tip is the click point";
  std::set<int> colours;
  // Only the rows and columns of the arrow itself; zeros are left out, and exactly the outline and
  // the fill must remain.
  for (int i = 0; i < kPointerRows * kPointerColumns; ++i)
    if (sprite[i] != 0) colours.insert(sprite[i]);
  EXPECT_EQ(colours, (std::set<int>{kMenuBlack, kMenuWhite}));
  // The limits are sums of three parts, so 6 allows about 2 each, and 180 asks for about 60 of 63
  // each.
  EXPECT_LE(Brightness(palette, kMenuBlack), 6);
  EXPECT_GE(Brightness(palette, kMenuWhite), 180);
  // The bytes behind the arrow are all non-zero, so that drawing too many of them would leave
  // marks on the screen.
  for (int i = kPointerRows * kPointerColumns; i < kPointerFileBytes; ++i)
    EXPECT_NE(sprite[i], 0) << i;
}

}  // namespace
}  // namespace gendata
