// Text on a canvas, with the canvas's font: measuring, one line at a point, and formatted text
// in a rectangle. Glyphs and metrics come from FreeType; faces are found by family name (see
// font_faces.h). Text is UTF-16; characters a face lacks draw as its missing-glyph shape.
//
// A line's cell is its width (the sum of the glyph advances, whole pixels each) by the font's
// height (ascent plus descent), with its top-left corner at the point given; the escapement
// turns the cell about that corner, counter-clockwise. Behind a solid canvas brush the cell is
// painted in the brush colour first; any other brush leaves the pixels behind the glyphs.
// Glyphs draw in the font colour: in one colour, or with their edges blended into the pixels
// when the font's quality asks for antialiasing (on 24 and 32 bits; an indexed bitmap takes the
// colour where a glyph covers at least half of a pixel).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/drawing_tools.h"

namespace vl {

struct TTextMetric {
  int32_t Height = 0;  // ascent plus descent: the height of a line
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0;  // the height less the character height
};
TTextMetric GetTextMetrics(const TLogFont& font);

struct TTextExtent {
  int32_t Width = 0;
  int32_t Height = 0;
};
// One line of text as TextOut draws it: its width and the font's height. No line breaks are
// taken into account.
TTextExtent TextExtent(const TLogFont& font, std::u16string_view text);

// Draws one line with its cell's top-left corner at (x, y). On a canvas that draws a band of a
// taller surface (see TRowBand), glyphs in one colour are kept for the next band until
// ForgetKeptGlyphs.
void TextOut(TCanvas& canvas, int x, int y, std::u16string_view text);
// The same, touching only the pixels inside clip.
void TextOut(TCanvas& canvas, int x, int y, std::u16string_view text, const TRect& clip);

// The pixels TextOut of the line at (x, y) may lay colour on: a rectangle of the surface that
// holds them all, made from the line's cell and how far the face's glyphs reach, at the cost of
// laying the line out (empty when it draws nothing).
TRect TextOutReach(const TCanvas& canvas, int x, int y, std::u16string_view text);

// Frees the glyphs this thread keeps for a surface drawn a band at a time; call once it is done.
void ForgetKeptGlyphs();

// Flags of formatted text.
inline constexpr uint32_t kDtCentre = 0x1;      // each line centred between left and right
inline constexpr uint32_t kDtRight = 0x2;       // each line against the right edge
inline constexpr uint32_t kDtWordBreak = 0x10;  // lines broken between words to fit the width
inline constexpr uint32_t kDtNoClip = 0x100;    // drawing may leave the rectangle

// Draws text into a rectangle, line under line from its top: a new line at each CR, LF or CR LF,
// and with kDtWordBreak wherever the next word would pass the right edge (the spaces at such a
// break are dropped; a word wider than the rectangle keeps its own line). Every character is
// drawn as it is: "&" is no prefix. Returns the height of the lines drawn.
int32_t DrawText(TCanvas& canvas, std::u16string_view text, const TRect& rect, uint32_t format);
// The pixels DrawText of the same text may lay colour on, as TextOutReach tells them.
TRect DrawTextReach(const TCanvas& canvas, std::u16string_view text, const TRect& rect, uint32_t format);

// The family names of the fonts installed on the system, every name fontconfig gives a font,
// sorted without regard to case, each once (names that differ only in case count as one). Fonts
// added by the process are not listed.
std::vector<WideString> FontFamilies();

}  // namespace vl
