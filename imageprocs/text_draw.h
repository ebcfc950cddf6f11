// Text on a bitmap through its canvas (font, font colour, brush colour and style): several lines
// separated by CR and LF, justified and turned by the font's escapement; text wrapped into a
// rectangle; text smoothed by drawing it enlarged and shrinking it with a resampling filter; and
// smoothed text on an image with an alpha channel, which updates the channel.
//
// Each drawing road can fade the text into the image by a transparency percentage p (0 draws it
// unfaded): a pixel the text changed becomes trunc(p / 100 x before + (1 - p / 100) x drawn +
// 0.5) in each of blue, green and red. Only 24-bit bitmaps fade; others take the text unfaded.
// An empty text changes nothing on every road.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "imageprocs/transparency/alpha.h"
#include "imageprocs/text_justification.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// The lines of a text: a break at each CR or LF, a CR LF or LF CR pair counting as one break. A
// line end as the text's last character ends the last line without starting another, while a
// pair there leaves an empty last line: "ab" and "ab" LF give one line, "ab" CR LF two, a lone
// LF none.
std::vector<std::u16string_view> SplitTextLines(std::u16string_view text);

// Measures the lines in the canvas font (width of the widest, height of all) and, with draw,
// draws them with the first line's top-left corner at (x, y): each line moved along its
// baseline by its justification within the widest and down the turned column by its line
// height. An empty text leaves width and height as they were.
void DrawMultiLineText(TBitmap& bitmap, std::u16string_view text, int x, int y, int& width, int& height, bool draw,
                       TTextJustification justification, uint8_t transPercent);
void MultiLineTextOutTrans(TBitmap& bitmap, std::u16string_view text, int x, int y, TTextJustification justification,
                           uint8_t transPercent);
void MultiLineTextOut(TBitmap& bitmap, std::u16string_view text, int x, int y, TTextJustification justification);
void MultiLineTextExtent(TBitmap& bitmap, std::u16string_view text, int& width, int& height);

// Formatted text into a rectangle with the text layer's flags (word break, no clip, centre,
// right; see platform/text/text_out.h).
void DrawWrappedText(TBitmap& bitmap, std::u16string_view text, bool unused, const TRect& rect, uint32_t format,
                     uint8_t transPercent);

// Smoothed multi-line text: the box around the text is drawn 2 times larger (fonts of a height
// above 14) or 4 times (character heights, given as negative heights, and small fonts) and
// shrunk back with row filterType of the resampling kernels; a mask drawn the same way decides
// which box pixels take the result. The bitmap becomes 24-bit. Only the part of the box near the
// image is worked on, a band of rows at a time (see supersample.h), so text of any size draws in
// memory for a band.
// The supersampling factor of smoothed text in a font: 2 for a Height above 14, else 4.
int SmoothTextFactor(const TLogFont& font);
void AntialiasText(TBitmap& bitmap, int x, int y, std::u16string_view text, uint8_t filterType,
                   TTextJustification justification, uint8_t transPercent);

// What smoothed text drawn onto an image with an alpha channel makes of the part of the image
// under the text's box: the part's pixels (the image's format and palette) and alpha values, with
// their top-left pixel at (left, top) of the image. Empty when the text changes nothing.
struct TAlphaTextPart {
  int left = 0;
  int top = 0;
  TBitmap pixels;
  TBitmap channel;
  bool Empty() const { return pixels.Empty(); }
};

// Smoothed text onto an image with an alpha channel of its size, in the canvas settings of the
// image (font, font colour, brush): where a pixel shows (alpha above 0) it takes the text, where it
// is transparent the glyphs appear in the font colour and the alpha opens (255 less the grey of
// the mask). The background the text is smoothed over is the image flattened onto `background` at
// 24 bits. The image and the channel stay as they are: the answer holds what the text makes of
// the part under its box, for the caller to put in place (empty for an empty text, a channel of
// another size or a box off the image). It costs the box, not the image.
TAlphaTextPart AlphaTextOut(TBitmap& image, const TAlpha& alpha, int x, int y, std::u16string_view text,
                            uint8_t filterType, TTextJustification justification, uint8_t transPercent,
                            TColor background);

}  // namespace vl
