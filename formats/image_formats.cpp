/*
 * Builds the registry of image types as one constant table, with one row per type code, and the
 * lookups over it: by code, by first byte, by name in any case, and by dotted extension. Each row
 * binds the branches of format_steps.h together with an Unreadable branch made from Refuse, which
 * throws the row's exception with its message. A static_assert checks when compiling that the rows
 * follow the codes in order, so FormatOf can index the array directly.
 */
#include "formats/image_formats.h"

#include "codecs/messages.h"
#include "documents/psd/psd_messages.h"
#include "documents/tiff/tiff_messages.h"
#include "formats/format_messages.h"
#include "formats/format_steps.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "platform/core/strings.h"
#include "platform/graphics/graphics_messages.h"

namespace vl {

namespace {

// The message comes in as a reference to a pointer, so each row can pass a named message constant
// as a template argument. Every instantiation takes no parameters, which fits the Unreadable slot.
template <class E, const char16_t* const& Message>
[[noreturn]] void Refuse() {
  throw E(Message);
}

// The rows in type-code order.
constexpr ImageFormat kFormats[] = {
    {gfBMP, {0x42, -1}, u"bmp", {u"bmp"}, DecodeBmp, ProbeBmp, nullptr, Refuse<EInvalidGraphic, msg::kInvalidBitmap>},
    {gfGIF, {0x47, -1}, u"gif", {u"gif"}, DecodeGif, ProbeGif, CountGif, Refuse<EInvalidGraphic, msg::kGifInvalidFile>},
    {gfJPG, {0xFF, -1}, u"jpg", {u"jpg", u"jpeg", u"jpe"}, DecodeJpeg, ProbeJpeg, nullptr,
     Refuse<EInvalidGraphic, formatmsg::kJpegUnreadable>},
    {gfPCX, {0x0A, -1}, u"pcx", {u"pcx"}, DecodePcx, ProbePcx, nullptr, Refuse<EInvalidGraphic, msg::kPcxInvalid>},
    {gfPNG, {0x89, -1}, u"png", {u"png"}, DecodePng, ProbePng, nullptr, Refuse<EInvalidGraphic, msg::kPngInvalid>},
    {gfWBMP, {0x00, -1}, u"wbmp", {u"wbmp", u"wbm"}, DecodeWbmp, ProbeWbmp, nullptr,
     Refuse<EInvalidGraphic, msg::kWbmpReadError>},
    {gfPSD, {0x38, -1}, u"psd", {u"psd"}, DecodePsd, ProbePsd, nullptr, Refuse<EInvalidGraphic, psdmsg::kInvalid>},
    {gfTIF, {0x49, 0x4D}, u"tif", {u"tif", u"tiff"}, DecodeTiff, ProbeTiff, CountTiff,
     Refuse<EInvalidGraphic, tiffmsg::kDataNotTiff>},
    // A PDF's size is that of no one image: it has no probe.
    {gfPDF, {0x25, -1}, u"pdf", {u"pdf"}, DecodePdf, nullptr, CountPdf, Refuse<EVelmoraError, formatmsg::kNoImagesFound>},
};
static_assert(RowsInCodeOrder(kFormats, &ImageFormat::Code), "FormatOf indexes the rows by their code");

}  // namespace

// Null entries in Names are skipped, so a row may fill fewer than three; the first match returns.
bool ImageFormat::Accepts(std::u16string_view name, bool anyCase) const {
  for (const char16_t* n : Names)
    if (n && (anyCase ? SameText(name, n) : name == n)) return true;
  return false;
}

std::span<const ImageFormat> ImageFormats() { return kFormats; }

// Rows are tried in table order, and the first whose listed byte matches wins. A -1 slot never
// equals a uint8_t, so only TIFF's second byte can ever match.
const ImageFormat* DetectImageType(uint8_t firstByte) {
  for (const ImageFormat& f : kFormats)
    if (f.FirstBytes[0] == firstByte || f.FirstBytes[1] == firstByte) return &f;
  return nullptr;
}

// A negative code, or one at or past the row count, raises. Otherwise the code is the index: gfTIF
// (7) returns kFormats[7].
const ImageFormat& FormatOf(TGraphicsFormat code) {
  // gfNone (-1), the type of no image, has no row.
  enforce<EInvalidFormat>(code >= 0 && size_t(code) < std::size(kFormats), formatmsg::kUnsupportedImageType);
  return kFormats[size_t(code)];
}

// The comparison ignores case, so "JPEG" finds the JPG row through its second name.
const ImageFormat* FindFormat(std::u16string_view name) {
  for (const ImageFormat& f : kFormats)
    if (f.Accepts(name, true)) return &f;
  return nullptr;
}

// The dot is required and cut off before an exact comparison: ".tiff" finds TIFF, while ".TIFF"
// and "tiff" both give nullptr.
const ImageFormat* FormatOfExtension(std::u16string_view extension) {
  if (extension.empty() || extension[0] != u'.') return nullptr;
  for (const ImageFormat& f : kFormats)
    if (f.Accepts(extension.substr(1), false)) return &f;
  return nullptr;
}

// Pixels per metre divided by the inches in a metre gives pixels per inch, which is then rounded.
int32_t PelsPerMetreToDpi(uint32_t pelsPerMetre) { return int32_t(Round(pelsPerMetre / kInchesPerMetre)); }

}  // namespace vl
