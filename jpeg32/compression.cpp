// Compression: the object's bitmap (or the one it borrows) into new JPEG bytes, grey images
// through a grey bitmap of our own making.
#include <memory>
#include <vector>

#include "jpeg32/codec_binding.h"
#include "jpeg32/vl_jpeg32.h"
#include "platform/core/exceptions.h"

namespace vl::jpeg32 {
namespace {

struct CompressSettings {
  int width;
  int height;
  bool grey;
  int quality;
  bool progressive;
};

void SetUpCompressor(TJpegContext& ctx, void* arg) {
  const CompressSettings& s = *static_cast<CompressSettings*>(arg);
  jpeg_compress_struct& c = ctx.c;
  c.image_width = JDIMENSION(s.width);
  c.image_height = JDIMENSION(s.height);
  // Colour rows are handed over as the bitmap holds them: blue, green, red.
  c.input_components = s.grey ? 1 : 3;
  c.in_color_space = s.grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  c.dct_method = JDCT_FLOAT;
  jpeg_set_quality(&c, s.quality, TRUE);
  if (s.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  if (s.progressive) jpeg_simple_progression(&c);
  // The JFIF density stays at the codec's default (no unit, 1:1): saving writes the object's.
}

struct Rows {
  JSAMPROW* rows;
};

void WriteRows(TJpegContext& ctx, void* arg) {
  const Rows& r = *static_cast<Rows*>(arg);
  jpeg_compress_struct& c = ctx.c;
  jpeg_start_compress(&c, TRUE);
  // Every row the codec still wants, in one call as long as it takes them.
  while (c.next_scanline < c.image_height) {
    const JDIMENSION first = c.next_scanline;
    if (jpeg_write_scanlines(&c, r.rows + first, c.image_height - first) == 0) return;
  }
  jpeg_finish_compress(&c);
}

// The image in 256 greys, each pixel the mean of its three channels.
TBitmap GreyOf(const TBitmap& image) {
  TBitmap colour;
  const TBitmap* source = &image;
  if (image.PixelFormat() != pf24bit) {
    colour.Assign(image);
    colour.SetPixelFormat(pf24bit);
    source = &colour;
  }
  const int width = source->Width(), height = source->Height();
  TBitmap grey(width, height, pf8bit);
  std::vector<TRGBQuad> ramp(256);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
  grey.SetColorTable(ramp);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source->ScanLine(y);
    uint8_t* out = grey.ScanLine(y);
    for (int x = 0; x < width; ++x, in += 3) out[x] = uint8_t((in[0] + in[1] + in[2]) / 3);
  }
  return grey;
}

}  // namespace

void TvlJpeg::MakeGreyBitmap() {
  // The object's bitmap keeps its resolution; its pixels become the grey ones. A borrowed bitmap
  // stays as it is: the grey pixels become the object's own, with its resolution.
  if (FBorrowed) {
    auto grey = std::make_unique<TBMPImage>();
    static_cast<TBitmap&>(*grey) = GreyOf(*FBorrowed);
    if (const auto* bmp = dynamic_cast<const TBMPImage*>(FBorrowed)) {
      grey->SetXPelsPerMeter(bmp->XPelsPerMeter());
      grey->SetYPelsPerMeter(bmp->YPelsPerMeter());
    }
    FBitmap = std::move(grey);
    FBorrowed = nullptr;
    return;
  }
  static_cast<TBitmap&>(*FBitmap) = GreyOf(*FBitmap);
}

void TvlJpeg::Compress() { CompressNow(); }

void TvlJpeg::CompressNow() {
  TJpegContext ctx;
  std::vector<uint8_t> out;
  ctx.CreateCompress(this, out);
  // Bytes held already may be shared: the new ones go to an image of this object's own, which
  // keeps the density.
  if (FImage->HasData() || FImage.use_count() > 1) {
    auto fresh = std::make_shared<TJPEGExtraData>();
    fresh->FXDPI = FImage->FXDPI;
    fresh->FYDPI = FImage->FYDPI;
    FImage = std::move(fresh);
  }
  FImage->FData = std::make_shared<TMemoryStream>();
  FImage->FGrayscale = false;
  if (!Pixels() || Pixels()->Empty()) return;
  FImage->FWidth = Pixels()->Width();
  FImage->FHeight = Pixels()->Height();
  if (FGrayScale) MakeGreyBitmap();
  FImage->FGrayscale = FGrayScale;
  if (!Encode(ctx, *Pixels())) {
    // What was compressed so far is thrown away.
    FImage->FGrayscale = false;
    return;
  }
  FImage->FData = std::make_shared<TMemoryStream>(std::move(out));
}

std::span<const uint8_t> TvlJpeg::DataFor(std::vector<uint8_t>& scratch, std::unique_ptr<TBMPImage>& grey) const {
  const std::span<const uint8_t> held = HeldData();
  const TBitmap* pixels = Pixels();
  if (!held.empty() || !pixels || pixels->Empty()) return held;
  if (FGrayScale) {
    grey = std::make_unique<TBMPImage>();
    static_cast<TBitmap&>(*grey) = GreyOf(*pixels);
    pixels = grey.get();
  }
  TJpegContext ctx;
  ctx.CreateCompress(nullptr, scratch);
  Encode(ctx, *pixels);
  return scratch;
}

bool TvlJpeg::Encode(TJpegContext& ctx, const TBitmap& pixels) const {
  // The rows the codec reads: the bitmap's own when it holds 24 bits (or grey), else a copy at
  // 24 bits.
  TBitmap working;
  const TBitmap* source = &pixels;
  if (!FGrayScale && pixels.PixelFormat() != pf24bit) {
    working.Assign(pixels);
    working.SetPixelFormat(pf24bit);
    source = &working;
  }
  std::vector<JSAMPROW> rows(size_t(source->Height()));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<uint8_t*>(source->Bits()) + y * source->Stride();

  CompressSettings settings{source->Width(), source->Height(), FGrayScale, FQuality, FProgressiveEncoding};
  ctx.Run(SetUpCompressor, &settings);
  // Only work on the object itself is its progress.
  const auto report = [&](TProgressStage stage, uint8_t percent) {
    if (ctx.instance) ReportProgress(stage, percent, false, TRect{});
  };
  try {
    report(psStarting, 0);
    Rows r{rows.data()};
    ctx.Run(WriteRows, &r);
    report(psEnding, 100);
  } catch (const EAbort&) {
    return false;
  } catch (...) {
    try {
      report(psEnding, 0);
    } catch (...) {
    }
    throw;
  }
  return true;
}

}  // namespace vl::jpeg32
