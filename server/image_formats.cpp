/*
 * Holds the one table of image types and answers lookups on it by first byte, by type code and by
 * name. Each row pairs a type with its signature bytes, its names, its codec and a raiser for data
 * it cannot read.
 */
#include "server/image_formats.h"

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "platform/graphics/graphics_messages.h"
#include "server/format_codecs.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// Takes no parameters, so each row can store its own exception type and message as one plain
// function pointer.
template <class E, const char16_t* const& Message>
[[noreturn]] void Refuse() {
  throw E(Message);
}

// The rows in type-code order.
constexpr ImageFormat kFormats[] = {
    {gfBMP, {0x42, -1}, u"bmp", {u"bmp"}, &kBmpCodec, Refuse<EInvalidGraphic, vl::msg::kInvalidBitmap>},
    {gfGIF, {0x47, -1}, u"gif", {u"gif"}, &kGifCodec, Refuse<EInvalidGraphic, msg::kGifUnreadable>},
    {gfJPG, {0xFF, -1}, u"jpg", {u"jpg", u"jpeg", u"jpe"}, &kJpegCodec, Refuse<EInvalidGraphic, msg::kJpegUnreadable>},
    {gfPCX, {0x0A, -1}, u"pcx", {u"pcx"}, &kPcxCodec, Refuse<EInvalidGraphic, msg::kPcxUnreadable>},
    {gfPNG, {0x89, -1}, u"png", {u"png"}, &kPngCodec, Refuse<EInvalidGraphic, msg::kPngUnreadable>},
    {gfWBMP, {0x00, -1}, u"wbmp", {u"wbmp", u"wbm"}, &kWbmpCodec, Refuse<EInvalidGraphic, msg::kWbmpUnreadable>},
    {gfPSD, {0x38, -1}, u"psd", {u"psd"}, &kPsdCodec, Refuse<EInvalidGraphic, msg::kPsdUnreadable>},
    {gfTIF, {0x49, 0x4D}, u"tif", {u"tif", u"tiff"}, &kTiffCodec, Refuse<EInvalidGraphic, msg::kTiffUnreadable>},
    {gfPDF, {0x25, -1}, u"pdf", {u"pdf"}, &kPdfCodec, Refuse<EVelmoraError, msg::kNoImagesFound>},
};

}  // namespace

// Unused slots of Names are null and are skipped; bmp fills one slot of three.
bool ImageFormat::Accepts(std::u16string_view name, bool anyCase) const {
  for (const char16_t* n : Names)
    if (n && (anyCase ? SameText(name, n) : name == n)) return true;
  return false;
}

std::span<const ImageFormat> ImageFormats() { return kFormats; }

// The first row with a matching signature byte wins, and -1 never equals a byte. For example, 0x4D
// is TIFF's second byte, so it detects TIFF.
const ImageFormat* DetectImageType(uint8_t firstByte) {
  for (const ImageFormat& f : kFormats)
    if (f.FirstBytes[0] == firstByte || f.FirstBytes[1] == firstByte) return &f;
  return nullptr;
}

// Indexing by code works only because the rows stay in code order: gfTIF (7) is row 7.
const ImageFormat& FormatOf(TGraphicsFormat code) {
  // gfNone (-1), the type of no image, has no row.
  enforce<EInvalidFormat>(code >= 0 && size_t(code) < std::size(kFormats), msg::kUnsupportedImageType);
  return kFormats[size_t(code)];
}

// The match ignores case, so "JPEG" finds the jpg row.
const ImageFormat* FindFormat(std::u16string_view name) {
  for (const ImageFormat& f : kFormats)
    if (f.Accepts(name, true)) return &f;
  return nullptr;
}

}  // namespace vl::server
