// Formatted text: lines broken at line ends and, when asked, between words.
#include <algorithm>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/text/font_faces.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_out.h"

namespace vl {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Breaks one paragraph (text without line ends) into lines no wider than maxWidth where the
// words allow it.
void WrapParagraph(TSizedFace& face, std::u16string_view para, int64_t maxWidth,
                   std::vector<std::u16string_view>& lines) {
  const size_t n = para.size();
  if (n == 0) {
    lines.push_back(para);
    return;
  }
  // Pixels from the paragraph's start to each code unit.
  std::vector<int64_t> at(n + 1, 0);
  for (size_t i = 0; i < n;) {
    size_t units = 1;
    char32_t c = para[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && para[i + 1] >= 0xDC00 && para[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (para[i + 1] - 0xDC00);
      units = 2;
    }
    const int64_t advance = face.Advance(face.GlyphIndex(c));
    for (size_t u = 0; u < units; ++u) at[i + u + 1] = at[i] + (u + 1 == units ? advance : 0);
    i += units;
  }
  size_t pos = 0;
  while (pos < n) {
    size_t end = std::u16string_view::npos;  // end of the last word that fits
    for (size_t i = pos; i < n;) {
      size_t word = i;
      while (word < n && IsBlank(para[word])) ++word;
      size_t wordEnd = word;
      while (wordEnd < n && !IsBlank(para[wordEnd])) ++wordEnd;
      if (wordEnd == word) break;  // only blanks left
      if (end != std::u16string_view::npos && at[wordEnd] - at[pos] > maxWidth) break;
      end = wordEnd;  // the first word of a line stays even when it is too wide
      i = wordEnd;
    }
    if (end == std::u16string_view::npos) end = n;
    lines.push_back(para.substr(pos, end - pos));
    pos = end;
    while (pos < n && IsBlank(para[pos])) ++pos;
  }
}

int ToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The lines of formatted text and where each goes: place(x, y, line, clip) for each, top to
// bottom. Returns the height of the lines.
template <class Place>
int32_t PlaceLines(TSizedFace& face, const TCanvas& canvas, std::u16string_view text, const TRect& rect,
                   uint32_t format, Place place) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t stop = text.find_first_of(u"\r\n", start);
    const std::u16string_view para = text.substr(start, stop == std::u16string_view::npos ? text.npos : stop - start);
    if (format & kDtWordBreak)
      WrapParagraph(face, para, rect.Width(), lines);
    else
      lines.push_back(para);
    if (stop == std::u16string_view::npos) break;
    start = stop + 1;
    if (text[stop] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
  }
  const TRect clip = (format & kDtNoClip) ? Rect(0, 0, canvas.Bitmap().Width(), canvas.SurfaceHeight()) : rect;
  int64_t y = rect.Top;
  for (std::u16string_view line : lines) {
    // Only a centred or right-aligned line needs its width; a drawing in bands comes here once a
    // band, so a left-aligned line is not laid out for nothing.
    int64_t x = rect.Left;
    if (format & kDtCentre)
      x = rect.Left + (rect.Width() - TLineGlyphs(face, line).Width()) / 2;
    else if (format & kDtRight)
      x = rect.Right - TLineGlyphs(face, line).Width();
    place(ToInt(x), ToInt(y), line, clip);
    y += face.Height();
  }
  return SaturatedPixels(y - rect.Top);
}

}  // namespace

int32_t DrawText(TCanvas& canvas, std::u16string_view text, const TRect& rect, uint32_t format) {
  TSizedFace face(canvas.Font().Record);
  return PlaceLines(face, canvas, text, rect, format, [&](int x, int y, std::u16string_view line, const TRect& clip) {
    TextOut(canvas, x, y, line, clip);
  });
}

TRect DrawTextReach(const TCanvas& canvas, std::u16string_view text, const TRect& rect, uint32_t format) {
  TSizedFace face(canvas.Font().Record);
  TRect reach;
  PlaceLines(face, canvas, text, rect, format, [&](int x, int y, std::u16string_view line, const TRect& clip) {
    reach = UnionRect(reach, LineReach(canvas, face, x, y, line, clip));
  });
  return reach;
}

}  // namespace vl
