#include "jpeg32/vl_jpeg32.h"

#include <algorithm>

#include "jpeg32/jpeg32_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"

namespace vl::jpeg32 {
namespace {

// A server has no display: decoded images are made for a true-colour one.
constexpr int kScreenBitsPerPixel = 24;
// Decoding to 8 bits suits a display of 256 colours or fewer.
constexpr TJPEGPixelFormat kDefaultPixelFormat = kScreenBitsPerPixel <= 8 ? jf8Bit : jf24Bit;

// Pixels per metre as dots per inch, within the 16 bits a density has.
uint16_t DensityOf(uint32_t pelsPerMetre) {
  return uint16_t(std::min<int64_t>(Round(pelsPerMetre / kInchesPerMetre), 65535));
}

// A copy of the pixels, with the resolution of a TBMPImage.
std::unique_ptr<TBMPImage> CopyOf(const TBitmap& bitmap) {
  auto copy = std::make_unique<TBMPImage>();
  copy->TBitmap::Assign(bitmap);
  if (const auto* bmp = dynamic_cast<const TBMPImage*>(&bitmap)) {
    copy->SetXPelsPerMeter(bmp->XPelsPerMeter());
    copy->SetYPelsPerMeter(bmp->YPelsPerMeter());
  }
  return copy;
}

std::unique_ptr<TGraphic> NewJpeg() { return std::make_unique<TvlJpeg>(); }

// The class is the picture's graphic for the JPEG extensions while the library is loaded.
struct Registration {
  Registration() {
    TPicture::RegisterFileFormat(u"jpeg", u"JPEG Image File", NewJpeg);
    TPicture::RegisterFileFormat(u"jpg", u"JPEG Image File", NewJpeg);
  }
  ~Registration() { TPicture::UnregisterGraphicClass(NewJpeg); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
};
const Registration kRegistration;

}  // namespace

TvlJpeg::TvlJpeg() : FImage(std::make_shared<TJPEGExtraData>()), FPixelFormat(kDefaultPixelFormat) {}

TvlJpeg::~TvlJpeg() = default;

void TvlJpeg::SignalChange() const {
  if (OnChange) OnChange(*this);
}

void TvlJpeg::ReportProgress(TProgressStage stage, uint8_t percent, bool redrawNow, const TRect& rect) const {
  if (OnProgress) OnProgress(*this, stage, percent, redrawNow, rect);
}

void TvlJpeg::ReleaseBitmap() {
  FBitmap.reset();
  FBorrowed = nullptr;
}

void TvlJpeg::RecreateBitmap() {
  FBitmap = std::make_unique<TBMPImage>();
  FBorrowed = nullptr;
}

void TvlJpeg::OwnBitmap() {
  if (!FBorrowed) return;
  FBitmap = CopyOf(*FBorrowed);
  FBorrowed = nullptr;
}

void TvlJpeg::RecreateImageData() { FImage = std::make_shared<TJPEGExtraData>(); }

std::span<const uint8_t> TvlJpeg::HeldData() const {
  return FImage->FData ? FImage->FData->Span() : std::span<const uint8_t>();
}

TJPEGExtraData& TvlJpeg::OwnImageData() {
  if (FImage.use_count() > 1) FImage = std::make_shared<TJPEGExtraData>(*FImage);
  return *FImage;
}

void TvlJpeg::DropDecodedBitmap() {
  // A bitmap assigned to the object is its image: only one decoded from the bytes can go.
  if (FImage->HasData()) ReleaseBitmap();
}

void TvlJpeg::SetCompressionQuality(TJPEGQualityRange value) { FQuality = std::clamp(value, 1, 100); }

void TvlJpeg::SetPixelFormat(TJPEGPixelFormat value) {
  if (value == FPixelFormat) return;
  DropDecodedBitmap();
  FPixelFormat = value;
  FPaletteModified = true;
  SignalChange();
}

void TvlJpeg::SetPerformance(TJPEGPerformance value) {
  if (value == FPerformance) return;
  DropDecodedBitmap();
  FPerformance = value;
  FPaletteModified = true;
  SignalChange();
}

void TvlJpeg::SetScale(TJPEGScale value) {
  if (value == FScale) return;
  DropDecodedBitmap();
  FScale = value;
  SignalChange();
}

void TvlJpeg::SetSmoothing(bool value) {
  if (value == FSmoothing) return;
  DropDecodedBitmap();
  FSmoothing = value;
  SignalChange();
}

void TvlJpeg::SetXDPI(int32_t value) {
  if (FImage->FXDPI != uint16_t(value)) OwnImageData().FXDPI = uint16_t(value);
}

void TvlJpeg::SetYDPI(int32_t value) {
  if (FImage->FYDPI != uint16_t(value)) OwnImageData().FYDPI = uint16_t(value);
}

void TvlJpeg::DIBNeeded() { DecodeToBitmap(); }

void TvlJpeg::JPEGNeeded() {
  if (!FImage->HasData()) CompressNow();
}

void TvlJpeg::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* jpeg = dynamic_cast<const TvlJpeg*>(&source)) {
    // Copies first: the source may be this object's sharer, and nothing changes when one fails.
    std::unique_ptr<TBMPImage> bitmap;
    if (const TBitmap* pixels = jpeg->Pixels()) bitmap = CopyOf(*pixels);
    FImage = jpeg->FImage;
    FBitmap = std::move(bitmap);
    FBorrowed = nullptr;
    // The density of the pixels taken, when they carry one; the shared image is copied first, so
    // the source keeps its own.
    if (FBitmap && FBitmap->XPelsPerMeter() != 0 && FBitmap->YPelsPerMeter() != 0) {
      SetXDPI(DensityOf(FBitmap->XPelsPerMeter()));
      SetYDPI(DensityOf(FBitmap->YPelsPerMeter()));
    }
    AssignRecords(*jpeg);
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    std::unique_ptr<TBMPImage> copy = CopyOf(*bitmap);
    RecreateImageData();
    FBitmap = std::move(copy);
    FBorrowed = nullptr;
    FImage->FXDPI = DensityOf(FBitmap->XPelsPerMeter());
    FImage->FYDPI = DensityOf(FBitmap->YPelsPerMeter());
    return;
  }
  TGraphic::Assign(source);
}

void TvlJpeg::AssignBorrowed(const TBitmap& bitmap) {
  RecreateImageData();
  FBitmap.reset();
  FBorrowed = &bitmap;
  const auto* bmp = dynamic_cast<const TBMPImage*>(&bitmap);
  FImage->FXDPI = bmp ? DensityOf(bmp->XPelsPerMeter()) : 0;
  FImage->FYDPI = bmp ? DensityOf(bmp->YPelsPerMeter()) : 0;
}

void TvlJpeg::AssignTo(TGraphic& dest) {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) {
    TGraphic::AssignTo(dest);
    return;
  }
  DecodeToBitmap();
  if (FImage->HasData()) {
    // The decoded image is handed over; the object keeps no pixels and decodes again if asked.
    OwnBitmap();
    std::unique_ptr<TBMPImage> decoded = std::move(FBitmap);
    static_cast<TBitmap&>(*bitmap) = std::move(static_cast<TBitmap&>(*decoded));
  } else {
    // An assigned bitmap is the image itself: the destination gets a copy.
    bitmap->TBitmap::Assign(*Pixels());
  }
  GiveDensity(*bitmap);
}

void TvlJpeg::AssignTo(TGraphic& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) {
    TGraphic::AssignTo(dest);
    return;
  }
  std::unique_ptr<TBMPImage> scratch;
  const TBitmap& pixels = PixelsFor(scratch);
  if (scratch)
    static_cast<TBitmap&>(*bitmap) = std::move(static_cast<TBitmap&>(*scratch));
  else
    bitmap->TBitmap::Assign(pixels);
  GiveDensity(*bitmap);
}

void TvlJpeg::GiveDensity(TBitmap& bitmap) const {
  if (auto* bmp = dynamic_cast<TBMPImage*>(&bitmap)) {
    bmp->SetXPelsPerMeter(uint32_t(Round(XDPI() * kInchesPerMetre)));
    bmp->SetYPelsPerMeter(uint32_t(Round(YDPI() * kInchesPerMetre)));
  }
}

void TvlJpeg::PaintOnCanvas(TCanvas& canvas, const TRect& rect) const {
  std::unique_ptr<TBMPImage> scratch;
  canvas.StretchDraw(rect, PixelsFor(scratch));
}

bool TvlJpeg::SameGraphic(const TGraphic& other) const {
  const auto* jpeg = dynamic_cast<const TvlJpeg*>(&other);
  if (!jpeg) return false;
  if (!FImage->HasData() || !jpeg->FImage->HasData()) return FImage == jpeg->FImage;
  // The pictures, not the files saved from them: those carry a new XMP instance each time.
  return FImage->FData->Bytes() == jpeg->FImage->FData->Bytes();
}

const std::vector<TRGBQuad>* TvlJpeg::CurrentPalette() const {
  if (const TBitmap* pixels = Pixels()) return pixels->PaletteSize() > 0 ? &pixels->Palette() : nullptr;
  if (FTempPal) return FTempPal.get();
  if (FPixelFormat == jf8Bit) return nullptr;
  if (kScreenBitsPerPixel <= 8) {
    // One palette for the screen, the same for every object.
    static const std::vector<TRGBQuad> halftone(HalftonePalette().begin(), HalftonePalette().end());
    return &halftone;
  }
  return nullptr;
}

void TvlJpeg::ReplacePalette(std::vector<TRGBQuad> palette) {
  if (FTempPal && *FTempPal == palette) return;
  bool dropped = false;
  if (Pixels() && Pixels()->Palette() != palette) {
    if (FImage->HasData()) {
      ReleaseBitmap();
      dropped = true;
    } else {
      // Pixels of their own keep their look in the new colours.
      OwnBitmap();
      FBitmap->ReplacePalette(palette);
    }
  }
  FTempPal = std::make_unique<std::vector<TRGBQuad>>(std::move(palette));
  if (dropped) {
    FPaletteModified = true;
    SignalChange();
  }
}

bool TvlJpeg::IsEmptyGraphic() const { return !FImage->HasData() && (!Pixels() || Pixels()->Empty()); }

int TvlJpeg::ReportWidth() const {
  if (const TBitmap* pixels = Pixels()) return pixels->Width();
  if (FScale == jsFullSize) return FImage->FWidth;
  return CalcScaledDimensions().width;
}

int TvlJpeg::ReportHeight() const {
  if (const TBitmap* pixels = Pixels()) return pixels->Height();
  if (FScale == jsFullSize) return FImage->FHeight;
  return CalcScaledDimensions().height;
}

void TvlJpeg::AcceptWidth(int) { throw EInvalidGraphicOperation(WideString(msg::kCannotChangeSize)); }

void TvlJpeg::AcceptHeight(int) { throw EInvalidGraphicOperation(WideString(msg::kCannotChangeSize)); }

void TvlJpeg::LoadFromClipboardFormat(uint16_t format, intptr_t data, intptr_t palette) {
  OwnBitmap();
  if (!FBitmap) RecreateBitmap();
  FBitmap->LoadFromClipboardFormat(format, data, palette);
}

void TvlJpeg::SaveToClipboardFormat(uint16_t& format, intptr_t& data, intptr_t& palette) const {
  std::unique_ptr<TBMPImage> scratch;
  PixelsFor(scratch).SaveToClipboardFormat(format, data, palette);
}

void TvlJpeg::ReadFilerData(TStream& stream) {
  uint8_t field[4];
  stream.ReadBuffer(field, 4);
  const int32_t size = int32_t(uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 | uint32_t(field[3]) << 24);
  // The length is checked against the bytes that follow before anything is taken.
  enforce<EReadError>(size >= 0 && size <= stream.Remaining(), vl::msg::kStreamRead);
  ReadJPEGStream(size, stream);
}

void TvlJpeg::WriteFilerData(TStream& stream) const {
  const TMemoryStream* data = FImage->FData.get();
  const int64_t size = data ? int64_t(data->Bytes().size()) : 0;
  enforce<EWriteError>(size <= INT32_MAX, vl::msg::kStreamWrite);
  stream.WriteU32LE(uint32_t(size));
  if (size > 0) stream.WriteBytes(data->Span());
}

void TvlJpeg::LoadFromStream(TStream& stream) { ReadJPEGStream(stream.Remaining(), stream); }

}  // namespace vl::jpeg32
