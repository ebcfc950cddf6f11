// The alpha and palette-transparency members: reading, building, saving and loading the
// transparency of the current image.
#include <algorithm>
#include <memory>
#include <vector>

#include "imageprocs/colour_depth.h"
#include "imageprocs/merge.h"
#include "imageprocs/text_draw.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "platform/graphics/handles.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// The font quality that asks for smoothed glyphs.
constexpr uint8_t kAntialiasedQuality = 4;

TTextJustification TextJustificationOf(TOleEnum value) {
  return value == jtCentre ? tjCentre : value == jtRight ? tjRight : tjLeft;
}

// Puts the canvas brush style back, and the palette too unless the text was drawn, on every path
// out of AlphaText.
class AlphaTextRestore {
 public:
  explicit AlphaTextRestore(TBitmap& image)
      : image_(image), palette_(image.Palette()), style_(image.Canvas().Brush().Style) {}
  ~AlphaTextRestore() {
    image_.Canvas().Brush().Style = style_;
    if (!drawn_) image_.SetColorTable(palette_);
  }
  AlphaTextRestore(const AlphaTextRestore&) = delete;
  AlphaTextRestore& operator=(const AlphaTextRestore&) = delete;
  void Drawn() { drawn_ = true; }

 private:
  TBitmap& image_;
  std::vector<TRGBQuad> palette_;
  TBrushStyle style_;
  bool drawn_ = false;
};

void CheckImageLoaded(const TManage& m) {
  enforce<EInvalidGraphic>(m.bmpMemory->Width() != 0, msg::kNoImageInComponent);
}

void CheckMaskSize(const TManage& m, const TBitmap& mask) {
  enforce<EInvalidGraphic>(mask.Width() == m.bmpMemory->Width() && mask.Height() == m.bmpMemory->Height(),
                           msg::kAlphaMaskSize);
}

}  // namespace

bool TManage::HasAlphaChannel() const { return bmpMemory.HasAlphaChannel(); }

void TManage::SetTransparentPalette(bool value) { bmpMemory.SetPaletteTransparency(value); }

int32_t TManage::GetAlphaPixel(int32_t x, int32_t y) const {
  enforce<EInvalidGraphic>(HasAlphaChannel(), msg::kNoAlphaChannel);
  return bmpMemory.Alpha().GetAlphaPixel(x, y);
}

void TManage::SetAlphaPixel(int32_t x, int32_t y, int32_t value) {
  enforce<EInvalidGraphic>(HasAlphaChannel(), msg::kNoAlphaChannel);
  bmpMemory.EditAlpha().SetAlphaPixel(x, y, uint8_t(std::clamp(value, 0, 255)));
}

TManage::BitmapHandle TManage::GetAlphaHDC() {
  CheckImageLoaded(*this);
  enforce<EInvalidGraphic>(HasAlphaChannel(), msg::kNoAlphaChannel);
  return BitmapHandle(RegisterBitmap(std::make_unique<TBitmap>(bmpMemory.Alpha().AlphaChannel())));
}

void TManage::SetAlphaHDC(BitmapHandle handle) {
  enforce<EVelmoraError>(bmpMemory->Width() != 0, msg::kNoImageInComponent);
  // From here the bitmap is ours and is freed when the member ends, whatever happens.
  const std::unique_ptr<TBitmap> mask = TakeBitmap(handle);
  CheckMaskSize(*this, *mask);
  UseAsAlphaChannel(*mask);
}

void TManage::CombineAlphaWithBG() {
  bmpMemory.CombineAlphaWithBackground(FBackgroundColour);
}

void TManage::NewAlpha(int32_t value) {
  if (bmpMemory->PixelFormat() != pf24bit) {
    ClearAlpha();
    SetColorDepth(24);
  }
  bmpMemory.NewAlphaChannel(uint8_t(value));
}

void TManage::SaveAlphaAsBMP(const WideString& fileName) {
  CheckImageLoaded(*this);
  enforce<EInvalidGraphic>(HasAlphaChannel(), msg::kNoAlphaChannelToSave);
  const bool saved = bmpMemory.WithAlphaChannel([&](const TBitmap& channel) { channel.SaveToFile(fileName); });
  enforce<EInvalidGraphic>(saved, msg::kNoAlphaChannelToSave);
}

void TManage::LoadAlphaAsBMP(const WideString& fileName) {
  CheckImageLoaded(*this);
  const WideString path = Trim(fileName);
  RequireExistingFile<EVelmoraError>(path, ExtractFileName(fileName));
  TBitmap mask;
  mask.LoadFromFile(path);
  CheckMaskSize(*this, mask);
  UseAsAlphaChannel(mask);
}

void TManage::UseAsAlphaChannel(const TBitmap& mask) {
  // The mask's grey levels first: a failure there leaves the image as it was.
  TBitmap grey;
  ConvertToGreyscale(mask, grey);
  if (bmpMemory->PixelFormat() != pf24bit) {
    ClearAlpha();
    SetColorDepth(24);
  }
  bmpMemory.UseAsAlphaChannel(std::move(grey));
}

void TManage::PaletteToAlpha() {
  bmpMemory.ToAlphaChannel();
  UpdateColourDepth();
}

void TManage::AlphaText(int32_t x, int32_t y, const WideString& textOut) {
  enforce<EInvalidGraphic>(HasAlphaChannel(), msg::kNoAlphaChannel);
  AlphaTextRestore restore(bmpMemory.Edit());
  TCanvas& canvas = bmpMemory.Edit().Canvas();
  EnsurePaletteColour(FTextBG);
  canvas.Brush().Color = FTextBG;
  canvas.Brush().Style = bsClear;
  // Always smoothed, whatever Antialias says.
  canvas.Font().Record = TextLogFont(int64_t(FTextAngle) * 10, kAntialiasedQuality);
  EnsurePaletteColour(FTextColour, FTextBG);
  canvas.Font().Color = FTextColour;

  // The text is drawn into copies of the part of the image and of its channel under the text's
  // box; the image and its channel take them only once the drawing has succeeded, so a failure
  // leaves both as they were.
  TAlphaTextPart drawn =
      AlphaTextOut(bmpMemory.Edit(), bmpMemory.Alpha(), x, y, textOut, uint8_t(FFilterType),
                   TextJustificationOf(FTextJustify), uint8_t(std::clamp(FTextTransPercent, 0, 100)), FBackgroundColour);
  restore.Drawn();
  // Nothing drawn (an empty text, a channel of another size than the image, a text off the
  // image): the image keeps its pixels.
  if (!drawn.Empty())
    bmpMemory.TakeDrawnThroughAlpha(drawn.left, drawn.top, std::move(drawn.pixels), std::move(drawn.channel));
  UpdateColourDepth();
}

}  // namespace vl::server
