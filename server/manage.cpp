/*
 * Sets up, tears down and serves the Manage scripting object. Initialize runs the base setup, then
 * gives every setting its default and makes the owned records. The destructor takes back added
 * fonts before it releases those records. The colour helpers turn six-digit RRGGBB text into a
 * TColor and back. The byte-array helpers move encoded data between variants and streams, and the
 * setters check or clamp their values before storing them.
 */
#include "server/manage.h"

#include <algorithm>

#include "documents/pdf/pdf_writer.h"
#include "documents/tiff/tif_image.h"
#include "imageprocs/transparency/transparent_keys.h"
#include "platform/com/safearray.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "server/messages.h"

namespace vl::server {

TManage::TManage()
    : TASPMTSObject(ManageDispatchTable(), VelmoraTypeLibrary().Find(Identity().manageInterface)) {}

void TManage::Initialize() {
  // The base object is set up before any field default, so its setup cannot overwrite these
  // values.
  TASPMTSObject::Initialize();
  // The owned objects are made in this order: image, IPTC, EXIF, brush pattern, TIFF page list,
  // ICC profile, transparency, XMP, RMETA.
  bmpMemory = TImage();
  FFileInfo = std::make_unique<TFileInfo>();
  FExif = std::make_unique<TExif>();
  FJpegQuality = 90;
  FTextColour = clBlack;
  FTextBG = clWhite;
  FTextOpaque = true;
  FTextSize = 16;
  FColourDepth = 24;
  FPenColour = clBlack;
  FPenThickness = 1;
  FPenStyle = lsSolid;
  FBrushColour = clWhite;
  FBrushStyle = fsClear;
  FOWModeType = owAlways;
  FFilterType = 1;
  FTile = wmSingle;
  FURLPassword.clear();
  FURLUsername.clear();
  FUseLZW = true;
  FCompressionType = ctNone;
  bmpBrush = std::make_unique<TBitmap>();
  FTIFList = std::make_unique<TTIFList>();
  FOverwriteChr.assign(1, u'~');
  FTextJustify = jtLeft;
  // This stays -1 until a read records the type it detected.
  FOriginalImageType = -1;
  FIgnoreInputFileType = true;
  FExifConvertUTF8 = true;
  FReadImageNumber = 1;
  FICCProfile = std::make_unique<TICCProfile>();
  FHTTPTimeout = 30;
  FBackgroundColour = clWhite;
  FXMP = std::make_unique<TXMP>();
  FKeepXMP = true;
  FXMPPriority = true;
  FGIFDisposeMethod = gdmNoDispose;
  FRMETA = std::make_unique<TRMETA>();
}

TManage::~TManage() {
  // Fonts this object added leave the process with it (once: the list is emptied).
  FreeAddedFonts();
  FFileInfo.reset();
  FExif.reset();
  FXMP.reset();
  FICCProfile.reset();
  FRMETA.reset();
  bmpBrush.reset();
  FTIFList.reset();
  PDFList.reset();
  FFontList.reset();
  FFileList.reset();
}

WideString TManage::GetVersion() const { return Identity().versionText; }

WideString TManage::CleanColourString(std::u16string_view text) {
  WideString s(text);
  // A prefix is dropped only when more text follows, so a lone "#" stays and then fails the hex
  // check.
  if (s.size() > 1 && (s[0] == u'#' || s[0] == u'$')) s.erase(0, 1);
  for (char16_t& c : s)
    if (c == u'o' || c == u'O') c = u'0';
  return s;
}

WideString TManage::ColourToString(TColor colour) {
  return Format("%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

std::optional<TColor> TManage::StringToColour(std::u16string_view text) {
  const WideString s = CleanColourString(text);
  // Each piece takes up to two characters from its start and is empty past the end of the text.
  auto piece = [&](size_t start) { return start < s.size() ? s.substr(start, std::min<size_t>(2, s.size() - start)) : WideString(); };
  // "$00" followed by blue, green and red read as one hexadecimal number: a short text leaves
  // the later pieces empty, so "FF" is red and "FF8" red with green 8.
  const WideString red = piece(0), green = piece(2), blue = piece(4);
  // Putting blue first makes the number 0x00BBGGRR: "FF8000" gives the digits "0080FF", which is
  // 0x0080FF.
  const WideString digits = blue + green + red;
  for (char16_t c : digits) {
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return std::nullopt;
  }
  uint32_t value = 0;
  // OR-ing 0x20 lowercases A to F. At most six digits are read, so the value fits in 24 bits.
  for (char16_t c : digits) value = value * 16 + uint32_t(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
  return TColor(value);
}

void TManage::StoreColour(TColor& field, std::u16string_view text) {
  if (auto colour = StringToColour(text)) field = *colour;
}

Variant TManage::StreamToVariant(TStream& stream) {
  // A memory stream's bytes go into the array at once, without a block of their own between.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) return Variant::Bytes(memory->Span(), 1);
  // A stream of negative size gives an empty array.
  const int64_t size = stream.Size();
  std::vector<uint8_t> bytes(size_t(std::max<int64_t>(size, 0)));
  // The copy starts at byte 0 whatever the stream's current position is.
  stream.SetPosition(0);
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
  return Variant::Bytes(bytes, 1);
}

Variant TManage::StreamToVariant(TOutputBlockStream& stream) {
  // Release hands over the stream's block, and the variant adopts it with a lower bound of 1.
  const TReleasedBlock block = stream.Release();
  return Variant::AdoptBytes(block.data, block.size, block.mapped, 1);
}

TMemoryStream TManage::VariantToStream(const Variant& data) {
  std::span<const uint8_t> bytes;
  // A variant that holds no byte array raises the variant error before any stream is made.
  if (!com::VariantBytes(data.get(), bytes)) throw EVariantError(vl::msg::kInvalidVariant);
  return TMemoryStream(bytes.data(), bytes.size());
}

void TManage::UpdateColourDepth() {
  // An image of 1, 4, 8 or 24 bits stays as it is, and is no edit.
  const TPixelFormat format = bmpMemory->PixelFormat();
  if (IsIndexed(format) || format == pf24bit) {
    FColourDepth = BitsPerPixel(format);
    return;
  }
  // Any other format, such as 32 bits per pixel, is converted to 24 bits.
  bmpMemory.ToTrueColour();
  FColourDepth = 24;
}

TPixelFormat TManage::ColourDepthToPixelFormat() const {
  switch (FColourDepth) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    // Any unlisted depth, such as 16 or 32, maps to 24 bits.
    default: return pf24bit;
  }
}

void TManage::FlattenAlpha() { bmpMemory.Flatten(FBackgroundColour); }

void TManage::SetTransparentColour(const WideString& text) {
  // Text that names no colour leaves the current transparent colour as it is.
  if (auto colour = StringToColour(text)) {
    bmpMemory.SetTransparentColour(*colour);
  }
}

void TManage::FlattenAlphaUnlessKept() {
  bmpMemory.FlattenUnlessKept(FKeepAlpha, FBackgroundColour);
}

void TManage::SetJpegQuality(int32_t value) {
  // A value outside 1 to 100 is ignored, and the old quality stays.
  if (value >= 1 && value <= 100) FJpegQuality = value;
}

void TManage::SetFilterType(int32_t value) {
  // 7 names the same kernel as 4; the interface's numbering has one entry more than the kernels.
  FFilterType = value == 7 ? 4 : value;
}

// A value of 150 is stored as 100, and -3 as 0.
void TManage::SetTextTransPercent(int32_t value) { FTextTransPercent = std::clamp(value, 0, 100); }

// The clamp keeps the value within one byte: 300 becomes 255 and -5 becomes 0.
void TManage::SetExtraAlphaValue(int32_t value) { FExtraAlphaValue = uint8_t(std::clamp(value, 0, 255)); }

void TManage::SetBackgroundColor(const WideString& text) {
  if (auto colour = StringToColour(text)) {
    FBackgroundColour = *colour;
    // HasBackground is set only when the text was a valid colour.
    FHasBackground = true;
  }
}

int32_t TManage::GetTransparentArray(int32_t index) const {
  // The index is checked against 0 to 255 before the palette array is read.
  enforce<EVelmoraError>(index >= 0 && index <= 255, msg::kIndexOutOfRange);
  return bmpMemory.PaletteArray()[size_t(index)];
}

void TManage::SetTransparentArray(int32_t index, int32_t value) {
  enforce<EVelmoraError>(index >= 0 && index <= 255, msg::kIndexOutOfRange);
  // The value is checked so that it fits the byte stored in the entry.
  enforce<EVelmoraError>(value >= 0 && value <= 255, msg::kValueRange0To255);
  bmpMemory.SetPaletteArrayEntry(index, uint8_t(value));
}

}  // namespace vl::server
