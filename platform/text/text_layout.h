// The glyphs of one line of text and where each starts along the baseline, shared by the text
// routines of this layer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/text/font_faces.h"

namespace vl {

class TLineGlyphs {
 public:
  TLineGlyphs(TSizedFace& face, std::u16string_view text);
  size_t Count() const { return glyphs_.size(); }
  uint32_t Glyph(size_t k) const { return glyphs_[k]; }
  // Pixels from the line's start to glyph k's origin.
  int64_t Pen(size_t k) const { return pens_[k]; }
  int64_t Width() const { return width_; }

 private:
  std::vector<uint32_t> glyphs_;
  std::vector<int64_t> pens_;
  int64_t width_ = 0;
};

// The pixels of the surface (within the clip) that one line drawn with its cell's top-left
// corner at (x, y) in the canvas's font, opened as `face`, may lay colour on (see TextOutReach).
TRect LineReach(const TCanvas& canvas, TSizedFace& face, int x, int y, std::u16string_view text, const TRect& clip);

// A pixel count as the 32-bit results give it, held at their limits.
int32_t SaturatedPixels(int64_t v);

}  // namespace vl
