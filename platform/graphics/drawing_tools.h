// The drawing tools a canvas holds: the pen that outlines shapes and draws lines, the brush that
// fills them, and the font text is drawn with. They are plain values; the canvas reads them at
// each drawing call.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/types.h"

namespace vl {

class TBitmap;
class TPatternColours;

// Pen styles. The broken styles apply to pens one pixel wide; a wider pen always draws solid,
// as the classic device context does. The on and off runs, in pixels, continue from one line of
// a figure to the next: dash 18 on 6 off, dot 3 on 3 off, dash-dot 9, 6, 3, 6, dash-dot-dot 9,
// 3, 3, 3, 3, 3.
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

// Brush styles. The hatches are 8 x 8 patterns fixed to the bitmap's origin, drawn in the brush
// colour over the pixels already there:
//   bsHorizontal  a line on row 3 of each cell          bsVertical    a line on column 4
//   bsFDiagonal   lines falling from top-left to bottom-right (pixels with x mod 8 = y mod 8)
//   bsBDiagonal   lines rising from bottom-left to top-right (x mod 8 = 7 - y mod 8)
//   bsCross       horizontal and vertical               bsDiagCross   both diagonals
enum TBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

struct TPen {
  TColor Color = clBlack;
  // 0 and 1 both draw one pixel wide; a wider pen is centred on the outline, with round ends
  // and joins.
  int32_t Width = 1;
  TPenStyle Style = psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  // A pattern brush: when set, fills tile this bitmap from the canvas's origin and colour and
  // style do not apply.
  std::shared_ptr<const TBitmap> Pattern;
  // What drawings with the pattern worked out of its pixels for the bitmap they painted (see
  // TPatternColours), kept with the brush for the next drawing on a bitmap of the same palette.
  mutable std::shared_ptr<TPatternColours> Colours;
};

// Where a bitmap's rows lie on the surface a canvas draws on. By default the bitmap is the whole
// surface; a canvas may instead draw one band of a taller surface: the bitmap then holds rows Top
// to Top + its height of a surface Height rows high (as wide as the bitmap). Lines, shapes and
// text are worked out on the whole surface, in its coordinates, and write only the band's rows,
// so bands drawn one after another hold exactly the pixels of the surface drawn at once, hatches
// and patterns included.
struct TRowBand {
  int32_t Top = 0;
  int32_t Height = -1;  // -1: the bitmap's own height
};

// Where the background of broken lines and of text goes: a solid brush paints it in the brush
// colour, any other brush leaves the pixels there.
inline bool OpaqueBackground(const TBrush& brush) { return !brush.Pattern && brush.Style == bsSolid; }

// The logical font record fonts are made from. Heights are in pixels: a negative height asks for
// that character height (the em, internal leading excluded), a positive one for that cell height
// (ascent plus descent), 0 for the default. Angles are in tenths of a degree, counter-clockwise.
struct TLogFont {
  static constexpr size_t kMaxFaceName = 31;

  int32_t Height = 0;
  int32_t Width = 0;
  int32_t Escapement = 0;
  int32_t Orientation = 0;
  int32_t Weight = 400;  // 700 is bold
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t CharSet = 1;
  uint8_t OutPrecision = 0;
  uint8_t ClipPrecision = 0;
  // 0 default and 3 non-antialiased draw glyphs in one colour; 4 and above (antialiased, and the
  // sub-pixel qualities, which draw as antialiased) blend their edges into the pixels.
  uint8_t Quality = 0;
  uint8_t PitchAndFamily = 0;
  // At most kMaxFaceName characters (see SetFaceName); empty names the default face.
  WideString FaceName;

  // The record holds a face name of 31 characters at most: a longer name is cut there.
  void SetFaceName(std::u16string_view name) { FaceName.assign(name.substr(0, kMaxFaceName)); }
  bool Antialiased() const { return Quality >= 4; }
};

// A canvas's font: the record it is made from and the colour of its glyphs.
struct TFont {
  TLogFont Record;
  TColor Color = clBlack;

  TFont() { Record.Height = -12; }
};

}  // namespace vl
