// Compression: the object's bitmap into new JPEG bytes, grey images through a grey bitmap of our
// own making.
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

}  // namespace

void TvlJpeg::MakeGreyBitmap() const {
  TBitmap colour;
  const TBitmap* source = FBitmap.get();
  if (FBitmap->PixelFormat() != pf24bit) {
    colour.Assign(*FBitmap);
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
  // The object's bitmap keeps its resolution; its pixels become the grey ones.
  static_cast<TBitmap&>(*FBitmap) = std::move(grey);
}

void TvlJpeg::Compress() { CompressNow(); }

void TvlJpeg::CompressNow() const {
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
  if (!FBitmap || FBitmap->Empty()) return;
  FImage->FWidth = FBitmap->Width();
  FImage->FHeight = FBitmap->Height();
  if (FGrayScale) MakeGreyBitmap();

  // The rows the codec reads: the bitmap's own when it holds 24 bits (or grey), else a copy at
  // 24 bits.
  TBitmap working;
  const TBitmap* source = FBitmap.get();
  if (!FGrayScale && FBitmap->PixelFormat() != pf24bit) {
    working.Assign(*FBitmap);
    working.SetPixelFormat(pf24bit);
    source = &working;
  }
  std::vector<JSAMPROW> rows(size_t(source->Height()));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<uint8_t*>(source->Bits()) + y * source->Stride();

  CompressSettings settings{source->Width(), source->Height(), FGrayScale, FQuality, FProgressiveEncoding};
  ctx.Run(SetUpCompressor, &settings);
  if (FGrayScale) FImage->FGrayscale = true;
  try {
    ReportProgress(psStarting, 0, false, TRect{});
    Rows r{rows.data()};
    ctx.Run(WriteRows, &r);
    ReportProgress(psEnding, 100, false, TRect{});
  } catch (const EAbort&) {
    // What was compressed so far is thrown away.
    FImage->FGrayscale = false;
    return;
  } catch (...) {
    try {
      ReportProgress(psEnding, 0, false, TRect{});
    } catch (...) {
    }
    throw;
  }
  FImage->FData = std::make_shared<TMemoryStream>(std::move(out));
}

}  // namespace vl::jpeg32
