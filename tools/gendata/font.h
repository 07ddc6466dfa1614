// Our own 5x7 bitmap font (A-Z, 0-9, a little punctuation) and the text
// masks built from it.
#pragma once

#include <string_view>

#include "tools/gendata/mask.h"

namespace gendata {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = kGlyphWidth + 1;  // one blank column between letters

// Width in font pixels of a line of text, without a trailing gap.
int TextWidth(std::string_view text);

// The text at one font pixel per screen pixel. Characters the font lacks
// are drawn as blanks.
Mask TextMask(std::string_view text);

// Crisp pixel text, each font pixel a scale x scale block.
Mask BlockyText(std::string_view text, int scale);

// Large lettering drawn with a round pen: the centres of neighbouring font
// pixels are joined by strokes `penWidth` pixels wide, so diagonals come out
// as straight slanted strokes instead of staircases. The mask has the size of
// the blocky text at `scale`; a pen wider than `scale` is cut at its edges.
Mask PenText(std::string_view text, int scale, int penWidth);

}  // namespace gendata
