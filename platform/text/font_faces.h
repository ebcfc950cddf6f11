// Faces for logical fonts: found by family name (the process's added fonts first, then
// fontconfig), opened with FreeType and sized. Each thread keeps a FreeType instance and its
// open faces of its own, so text on one thread never waits for another.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string_view>

#include "platform/graphics/drawing_tools.h"

namespace vl {

// The face every font falls back to, and the one an empty face name means.
inline constexpr const char16_t* kDefaultFontFamily = u"DejaVu Sans";
// The character height a logical height of 0 asks for.
inline constexpr int kDefaultEmPixels = 12;
// The largest character height drawn; larger heights draw at this one. A glyph of this size is
// still drawn straight into the bitmap, never through a bitmap of its own.
inline constexpr int kMaxEmPixels = 16384;

// A face at the size a logical font asks for, ready to give glyphs on this thread, and valid for
// its own life. A face of an added file is opened afresh once the file has been taken back, so a
// file changed on disk and added again draws as it now is.
class TSizedFace {
 public:
  explicit TSizedFace(const TLogFont& font);
  ~TSizedFace();
  TSizedFace(const TSizedFace&) = delete;
  TSizedFace& operator=(const TSizedFace&) = delete;

  int Em() const { return em_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }
  bool Antialiased() const { return antialiased_; }
  // Font units to pixels at this size.
  double Scale() const { return scale_; }
  FT_Face Face() const { return face_; }
  // Tells this face from every other opened on this thread, at any time.
  uint64_t Id() const { return id_; }
  bool Emboldened() const { return emboldened_; }
  bool Slanted() const { return slanted_; }
  // How far any glyph reaches from its origin, in pixels.
  int Reach() const { return reach_; }

  uint32_t GlyphIndex(char32_t c) const { return FT_Get_Char_Index(face_, c); }
  // The advance of a glyph in whole pixels.
  int Advance(uint32_t glyph);
  // Loads the glyph's outline into Face()->glyph, made bold or slanted when the face itself is
  // not; false when the glyph has no outline.
  bool LoadOutline(uint32_t glyph);

  // Underline and strike-out: offset of the top of the line below the baseline (negative above)
  // and thickness, in pixels.
  void UnderlinePlace(int& offset, int& thickness) const;
  void StrikeOutPlace(int& offset, int& thickness) const;

 private:
  void Activate();

  FT_Face face_ = nullptr;
  uint64_t id_ = 0;
  FT_Size size_ = nullptr;
  int em_ = kDefaultEmPixels;
  int ascent_ = 0;
  int descent_ = 0;
  int reach_ = 0;
  double scale_ = 1;
  bool antialiased_ = false;
  bool emboldened_ = false;
  bool slanted_ = false;
  int32_t loadFlags_ = 0;
};

// Code points of UTF-16 text; a lone surrogate stands for itself.
template <class Visit>
void ForEachCodePoint(std::u16string_view text, Visit visit) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    visit(c);
  }
}

}  // namespace vl
