// Text members of Manage: text at a point, wrapped into a rectangle or smoothed, its measures,
// text along an arc, the FontList collection, and fonts the object adds for the process.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "imageprocs/text_draw.h"
#include "platform/core/strings.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_out.h"
#include "server/font_list.h"
#include "server/manage.h"

namespace vl::server {

namespace {

int32_t HeldTo32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A justification other than the three names left justification.
TTextJustification JustificationOf(TOleEnum value) {
  return value == jtCentre ? tjCentre : value == jtRight ? tjRight : tjLeft;
}

uint32_t AlignmentFlag(TOleEnum value) { return value == jtCentre ? kDtCentre : value == jtRight ? kDtRight : 0; }

// The canvas brush as it was, back on every path out.
class SavedBrush {
 public:
  explicit SavedBrush(TBrush& brush) : brush_(brush), saved_(brush) {}
  ~SavedBrush() { brush_ = saved_; }
  SavedBrush(const SavedBrush&) = delete;
  SavedBrush& operator=(const SavedBrush&) = delete;

 private:
  TBrush& brush_;
  TBrush saved_;
};

// The text's colours in the palette: the background's, then the text's. Before the paint, so that
// the paint is the one edit a text makes (the palette's entries in use stay known through it).
void EnsureTextColours(TManage& m) {
  m.EnsurePaletteColour(m.FTextBG);
  m.EnsurePaletteColour(m.FTextColour, m.FTextBG);
}

// The canvas set up for text, within the paint: the background colour on a plain brush of the
// style given, the font with its colour.
void PrepareTextCanvas(const TManage& m, TCanvas& canvas, const TLogFont& font, TBrushStyle background) {
  canvas.Brush().Pattern.reset();
  canvas.Brush().Color = m.FTextBG;
  canvas.Brush().Style = background;
  canvas.Font().Record = font;
  canvas.Font().Color = m.FTextColour;
}

}  // namespace

TLogFont TManage::TextLogFont(int64_t escapement, uint8_t quality) const {
  TLogFont font;
  font.Height = HeldTo32(-int64_t(FTextSize));
  font.Width = 0;
  font.Escapement = font.Orientation = HeldTo32(escapement);
  font.Weight = FTextBold ? 700 : 400;
  font.Italic = FTextItalic;
  font.Underline = FTextUnderline;
  font.StrikeOut = FTextStrikeout;
  font.CharSet = 1;
  font.Quality = quality;
  font.SetFaceName(FTextFont);
  return font;
}

void TManage::Text(int32_t x, int32_t y, const WideString& textOut) {
  FlattenAlphaUnlessKept();
  EnsureTextColours(*this);
  const uint8_t quality = FAntialias && !FBlurText ? 4 : 0;
  const TLogFont font = TextLogFont(int64_t(FTextAngle) * 10, quality);
  const uint8_t trans = uint8_t(std::clamp(FTextTransPercent, 0, 100));
  // Smoothed text works at 24 bits.
  const bool smoothed = FBlurText && !FTextWrap;
  bmpMemory.Paint(
      [&](TBitmap& image) {
        SavedBrush saved(image.Canvas().Brush());
        PrepareTextCanvas(*this, image.Canvas(), font, FTextOpaque ? bsSolid : bsClear);
        if (FTextWrap) {
          // A width of 0 wraps at the image's right edge; a height of 0 leaves the lines unclipped.
          const int64_t right = FTextRectX == 0 ? int64_t(image.Width()) : int64_t(x) + FTextRectX;
          const TRect rect = Rect(x, y, HeldTo32(right), HeldTo32(int64_t(y) + FTextRectY));
          const uint32_t flags = kDtWordBreak | (FTextRectY == 0 ? kDtNoClip : 0) | AlignmentFlag(FTextJustify);
          DrawWrappedText(image, textOut, false, rect, flags, trans);
        } else if (smoothed) {
          AntialiasText(image, x, y, textOut, uint8_t(FFilterType), JustificationOf(FTextJustify), trans);
        } else {
          MultiLineTextOutTrans(image, textOut, x, y, JustificationOf(FTextJustify), trans);
        }
      },
      smoothed);
  // ColorDepth keeps telling the image's depth.
  if (smoothed) UpdateColourDepth();
}

namespace {

// The widest line and the height of all lines in the text font, as Text would draw them (no
// wrapping and no angle taken into account); 0 and 0 for an empty text.
std::pair<int, int> MeasureText(TManage& m, const WideString& text) {
  int width = 0, height = 0;
  // Measured on a bitmap of its own: the font decides, not the image, which stays as it is.
  TBitmap scratch(1, 1);
  scratch.Canvas().Font().Record = m.TextLogFont(int64_t(m.FTextAngle) * 10, m.FAntialias && !m.FBlurText ? 4 : 0);
  MultiLineTextExtent(scratch, text, width, height);
  return {width, height};
}

}  // namespace

int32_t TManage::GetTextWidth(const WideString& text) { return MeasureText(*this, text).first; }

int32_t TManage::GetTextHeight(const WideString& text) { return MeasureText(*this, text).second; }

void TManage::ArcText(int32_t x, int32_t y, int32_t r, int32_t angle, const WideString& text, bool internal,
                      bool clockwise) {
  if (text.empty() || r <= 0) return;
  FlattenAlphaUnlessKept();
  const int32_t h = GetTextHeight(text);
  if (internal && h >= r) return;
  const double radius = internal ? double(r) - h : double(r);
  const float along = float(radius);  // the advance divides by the text's own radius
  const double reach = clockwise ? radius + h : radius - h;
  float advanced = 0;
  // One character at a time; a surrogate pair is one character.
  for (size_t i = 0; i < text.size(); ++i) {
    size_t units = 1;
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      units = 2;
    const WideString glyph = text.substr(i, units);
    i += units - 1;
    const int32_t w = GetTextWidth(glyph);
    const float turned = (advanced / along) * 180.0f;
    const float m = float(clockwise ? double(angle) - double(turned) / std::numbers::pi
                                    : double(angle) + double(turned) / std::numbers::pi);
    const double rad = double(m) * std::numbers::pi / 180;
    const int64_t gx = int64_t(x) + int64_t(std::nearbyint(reach * std::cos(rad)));
    const int64_t gy = int64_t(y) - int64_t(std::nearbyint(reach * std::sin(rad)));
    const double half = double(w) / r * 57.29577951308232 / 2;
    const float glyphAngle = float(clockwise ? double(m) - half - 90 : double(m) + half + 90);
    DrawArcGlyph(glyph, HeldTo32(gx), HeldTo32(gy), HeldTo32(int64_t(std::nearbyint(glyphAngle))));
    advanced += float(w);
  }
}

void TManage::DrawArcGlyph(const WideString& glyph, int32_t x, int32_t y, int32_t angle) {
  EnsureTextColours(*this);
  const TLogFont font = TextLogFont(int64_t(angle) * 10, FAntialias ? 4 : 0);
  bmpMemory.Paint([&](TBitmap& image) {
    SavedBrush saved(image.Canvas().Brush());
    PrepareTextCanvas(*this, image.Canvas(), font, bsClear);
    MultiLineTextOutTrans(image, glyph, x, y, tjLeft, uint8_t(std::clamp(FTextTransPercent, 0, 100)));
  });
}

com::ComPtr<com::IDispatch> TManage::GetFontNames() {
  if (!FFontList) FFontList = com::ComPtr<com::IDispatch>::Adopt(TFontList::Create()->AsDispatch());
  return FFontList;
}

bool TManage::AddFont(const WideString& fileName) {
  const WideString path = Trim(fileName);
  if (AddFontFile(path) <= 0) return false;
  if (!AddedFonts) AddedFonts.emplace();
  AddedFonts->push_back(path);
  return true;
}

void TManage::FreeAddedFonts() {
  if (!AddedFonts) return;
  // Each of this object's additions is taken back once; another object's addition of the same
  // file stands.
  for (const WideString& path : *AddedFonts) RemoveFontFile(path);
  AddedFonts->clear();
}

}  // namespace vl::server
