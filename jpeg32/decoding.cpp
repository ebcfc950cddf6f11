// Decoding: the decoder's set-up, the decode into the object's bitmap or into scratch (CMYK
// converted by us, quantised 8-bit output with the codec's colour map as palette, scan-by-scan
// display of progressive files), and the scaled size.
#include <algorithm>
#include <cstring>

#include <jerror.h>

#include "jpeg32/codec_binding.h"
#include "jpeg32/jpeg32_messages.h"
#include "jpeg32/vl_jpeg32.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/numbers.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_scans.h"

namespace vl::jpeg32 {
namespace {

// Colours a quantised decode may use: the palette keeps room for the twenty colours a display
// reserves for itself.
constexpr int kQuantisedColours = 236;
// Rows handed over per call at most.
constexpr JDIMENSION kMaxRowGroup = 16;

bool IsCMYK(const jpeg_decompress_struct& d) {
  return d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
}

struct RowTarget {
  uint8_t* base;
  size_t stride;
  uint8_t* cmykRow;  // one row of the codec's four bytes a pixel, for a CMYK file
};

// The rows of the current output pass, from where it stands to the bottom.
void ReadRows(TJpegContext& ctx, void* arg) {
  const RowTarget& t = *static_cast<RowTarget*>(arg);
  jpeg_decompress_struct& d = ctx.d;
  const JDIMENSION group = std::clamp<JDIMENSION>(JDIMENSION(d.rec_outbuf_height), 1, kMaxRowGroup);
  while (d.output_scanline < d.output_height) {
    const JDIMENSION first = d.output_scanline;
    if (t.cmykRow) {
      JSAMPROW row = t.cmykRow;
      if (jpeg_read_scanlines(&d, &row, 1) != 1) return;
      JpegCMYKToRGB(t.cmykRow, t.base + size_t(first) * t.stride, int(d.output_width));
      continue;
    }
    JSAMPROW rows[kMaxRowGroup];
    const JDIMENSION count = std::min(group, d.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = t.base + size_t(first + i) * t.stride;
    if (jpeg_read_scanlines(&d, rows, count) == 0) return;
  }
}

// The codec's colour map as a palette of 256 entries (the rest black).
std::vector<TRGBQuad> ColorMapToPalette(const jpeg_decompress_struct& d) {
  std::vector<TRGBQuad> palette(256);
  const int n = std::clamp(d.actual_number_of_colors, 0, 256);
  for (int i = 0; i < n; ++i) {
    if (d.out_color_components == 1) {
      const uint8_t v = d.colormap[0][i];
      palette[size_t(i)] = RGBQuad(v, v, v);
    } else {
      palette[size_t(i)] = RGBQuad(d.colormap[0][i], d.colormap[1][i], d.colormap[2][i]);
    }
  }
  return palette;
}

struct GivenPalette {
  const TRGBQuad* entries;
  int count;
};

// A palette given for the decode as the codec's colour map (red, green, blue rows).
void PaletteToColorMap(TJpegContext& ctx, void* arg) {
  const GivenPalette& p = *static_cast<GivenPalette*>(arg);
  jpeg_decompress_struct& d = ctx.d;
  JSAMPARRAY map = (*d.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d), JPOOL_IMAGE, JDIMENSION(p.count), 3);
  for (int i = 0; i < p.count; ++i) {
    map[0][i] = p.entries[i].Red;
    map[1][i] = p.entries[i].Green;
    map[2][i] = p.entries[i].Blue;
  }
  d.colormap = map;
  d.actual_number_of_colors = p.count;
}

// Pixels per metre of a JFIF density: unit 1 is dots per inch, unit 2 dots per centimetre.
uint32_t DensityToPelsPerMeter(uint8_t unit, uint16_t density) {
  if (unit == 1) return uint32_t(Round(density * kInchesPerMetre));
  if (unit == 2) return uint32_t(density) * 100;
  return 0;
}

bool InputComplete(TJpegContext& ctx) {
  bool complete = false;
  ctx.Run([](TJpegContext& c, void* arg) { *static_cast<bool*>(arg) = jpeg_input_complete(&c.d); }, &complete);
  return complete;
}

// The scans not shown, read into the coefficients without an output pass (and without the
// progress monitor, so the meter is put in place here).
void ConsumeRestOfInput(TJpegContext& ctx, void*) {
  MeterArithmeticScans(&ctx.d);
  while (!jpeg_input_complete(&ctx.d))
    if (jpeg_consume_input(&ctx.d) == JPEG_SUSPENDED) break;
}

}  // namespace

void JpegCMYKToRGB(const uint8_t* cmyk, uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    // The codec hands over Adobe's inverted inks: 255 is no ink.
    const int c = 255 - cmyk[0], m = 255 - cmyk[1], y = 255 - cmyk[2], k = 255 - cmyk[3];
    const auto channel = [k](int ink) {
      const int64_t v = std::min<int64_t>(Round(ink / 255.0 * (255 - k) + k), 255);
      return uint8_t(255 - v);
    };
    bgr[0] = channel(y);
    bgr[1] = channel(m);
    bgr[2] = channel(c);
  }
}

void TvlJpeg::SetUpDecompressor(TJpegContext& ctx, bool withProgress) const {
  ctx.CreateDecompress(withProgress ? this : nullptr);
  const std::span<const uint8_t> data = HeldData();
  struct Source {
    const uint8_t* data;
    unsigned long size;
  } source{data.data(), static_cast<unsigned long>(data.size())};
  ctx.Run(
      [](TJpegContext& c, void* arg) {
        const Source& s = *static_cast<Source*>(arg);
        jpeg_mem_src(&c.d, s.data, s.size);
        jpeg_read_header(&c.d, TRUE);
      },
      &source);
  jpeg_decompress_struct& d = ctx.d;
  d.scale_num = 1;
  d.scale_denom = 1u << FScale;
  d.do_block_smoothing = FSmoothing;
  if (FGrayScale) d.out_color_space = JCS_GRAYSCALE;
  // CMYK is turned into colours by us, a row at a time, never quantised.
  if (!IsCMYK(d) && (FPixelFormat == jf8Bit || d.out_color_space == JCS_GRAYSCALE)) {
    d.quantize_colors = TRUE;
    d.desired_number_of_colors = kQuantisedColours;
  }
  // Colour rows come in the bitmap's order: blue, green, red.
  if (!IsCMYK(d) && !d.quantize_colors && d.out_color_space != JCS_GRAYSCALE) d.out_color_space = JCS_EXT_BGR;
  if (FPerformance == jpBestSpeed) {
    d.dct_method = JDCT_IFAST;
    d.two_pass_quantize = FALSE;
    d.dither_mode = JDITHER_ORDERED;
  } else {
    d.dct_method = JDCT_FLOAT;
  }
  ctx.finalDctMethod = d.dct_method;
  ctx.finalTwoPassQuantize = d.two_pass_quantize;
  ctx.finalDitherMode = d.dither_mode;
  if (!FProgressiveDisplay) return;
  bool multiScan = false;
  ctx.Run([](TJpegContext& c, void* arg) { *static_cast<bool*>(arg) = jpeg_has_multiple_scans(&c.d); }, &multiScan);
  if (!multiScan) return;
  // Every scan is shown as it arrives, quickly; the last pass decodes with the settings above.
  d.enable_2pass_quant = d.two_pass_quantize;
  d.dct_method = JDCT_IFAST;
  d.two_pass_quantize = FALSE;
  d.dither_mode = JDITHER_ORDERED;
  d.buffered_image = TRUE;
}

// One decode: where its pixels go, whether it reports progress, and what it asks of the object
// afterwards.
struct TvlJpeg::DecodeRun {
  std::unique_ptr<TBMPImage>& bitmap;  // made and filled in place
  bool report;                         // progress goes to the handler
  bool dropGivenPalette = false;       // a given palette has no use for a 24-bit decode
  bool newPalette = false;             // the codec's colour map became the palette
};

void TvlJpeg::DecodeToBitmap() {
  if (Pixels()) return;
  if (!FImage->HasData()) {
    FBitmap = std::make_unique<TBMPImage>();
    return;
  }
  DecodeRun run{FBitmap, true};
  const auto keep = [&] {
    if (run.dropGivenPalette) FTempPal.reset();
    if (run.newPalette) FPaletteModified = true;
  };
  try {
    Decode(run);
  } catch (...) {
    keep();
    throw;
  }
  keep();
  if (FPaletteModified) SignalChange();
}

const TBitmap& TvlJpeg::PixelsFor(std::unique_ptr<TBMPImage>& scratch) const {
  if (const TBitmap* pixels = Pixels()) return *pixels;
  if (!FImage->HasData()) {
    scratch = std::make_unique<TBMPImage>();
  } else {
    DecodeRun run{scratch, false};
    Decode(run);
  }
  return *scratch;
}

void TvlJpeg::Decode(DecodeRun& run) const {
  TJpegContext ctx;
  SetUpDecompressor(ctx, run.report);
  jpeg_decompress_struct& d = ctx.d;
  const bool cmyk = IsCMYK(d);
  const bool quantised = d.quantize_colors;
  // A palette given through ReplacePalette is the colour map of an 8-bit colour decode (a grey
  // decode takes the codec's own levels).
  const bool givenPalette = FTempPal && FPixelFormat == jf8Bit && quantised && d.out_color_space != JCS_GRAYSCALE;
  run.dropGivenPalette = FTempPal && FPixelFormat == jf24Bit;
  const auto report = [&](TProgressStage stage, uint8_t percent) {
    if (run.report) ReportProgress(stage, percent, false, TRect{});
  };
  if (givenPalette) {
    GivenPalette p{FTempPal->data(), int(std::min<size_t>(FTempPal->size(), 256))};
    ctx.Run(PaletteToColorMap, &p);
  }
  ctx.Run([](TJpegContext& c, void*) { jpeg_calc_output_dimensions(&c.d); });
  const int width = int(d.output_width), height = int(d.output_height);
  const TPixelFormat pf = quantised || d.out_color_space == JCS_GRAYSCALE ? pf8bit : pf24bit;
  enforce<EJPEG>(ImageSizeAllowed(width, height) && RowStride(width, pf) * uint64_t(height) <= MaxDecodedBytes(),
                 vl::msg::kJpegTooLarge);
  // A small file claiming a large image, or many passes over it, decodes only when its data can
  // carry them. Showing a scan passes over the whole output: the display shows as many scans as
  // the data pays for, then takes the rest of the input at once for the last pass.
  const TScanAllowance allowance = CheckScansAgainstData(HeldData(), d);
  ctx.hooks.workLeft = allowance.work;
  uint64_t shows = allowance.outputPasses;

  run.bitmap = std::make_unique<TBMPImage>(width, height, pf);
  TBMPImage& bitmap = *run.bitmap;
  std::vector<uint8_t> cmykRow(cmyk ? size_t(width) * 4 : 0);
  RowTarget target{bitmap.Bits(), bitmap.Stride(), cmyk ? cmykRow.data() : nullptr};
  const auto takeColourMap = [&] {
    if (quantised && !givenPalette) {
      bitmap.SetColorTable(ColorMapToPalette(d));
      run.newPalette = true;
    }
  };
  bool aborted = false;
  try {
    report(psStarting, 0);
    if (givenPalette) bitmap.SetColorTable(*FTempPal);
    ctx.Run([](TJpegContext& c, void*) { jpeg_start_decompress(&c.d); });
    // Rows are as wide as the bitmap's: anything else is a conversion the codec does not offer.
    enforce<EJPEG>(d.output_components == (cmyk ? 4 : pf == pf8bit ? 1 : 3),
                   msg::kJpegError + IntToStr(JERR_CONVERSION_NOTIMPL));
    bool shown = false;
    if (d.buffered_image) {
      for (; !InputComplete(ctx); --shows) {
        if (shows == 0) {
          ctx.Run(ConsumeRestOfInput);
          break;
        }
        ctx.Run([](TJpegContext& c, void*) { jpeg_start_output(&c.d, c.d.input_scan_number); });
        if (!shown) takeColourMap();
        shown = true;
        ctx.Run(ReadRows, &target);
        ctx.Run([](TJpegContext& c, void*) { jpeg_finish_output(&c.d); });
      }
      d.dct_method = ctx.finalDctMethod;
      d.dither_mode = ctx.finalDitherMode;
      if (ctx.finalTwoPassQuantize && !givenPalette) {
        // The codec builds a colour map of its own for the whole image.
        d.two_pass_quantize = TRUE;
        d.colormap = nullptr;
      }
      ctx.Run([](TJpegContext& c, void*) { jpeg_start_output(&c.d, c.d.input_scan_number); });
    }
    if (!d.buffered_image || d.two_pass_quantize || !shown) takeColourMap();
    ctx.Run(ReadRows, &target);
  } catch (const EAbort&) {
    aborted = true;  // the rows decoded so far stay
  } catch (...) {
    run.bitmap.reset();
    try {
      report(psEnding, 0);
    } catch (...) {
    }
    throw;
  }
  bitmap.SetXPelsPerMeter(DensityToPelsPerMeter(d.density_unit, d.X_density));
  bitmap.SetYPelsPerMeter(DensityToPelsPerMeter(d.density_unit, d.Y_density));
  if (!aborted) {
    // What follows the last row (the rest of the data, its end marker) cannot spoil the image.
    ctx.TryRun([](TJpegContext& c, void*) {
      if (c.d.buffered_image) jpeg_finish_output(&c.d);
      jpeg_finish_decompress(&c.d);
    });
  }
  try {
    report(psEnding, aborted ? 0 : 100);
  } catch (const EAbort&) {
  }
}

TvlJpeg::ScaledSize TvlJpeg::CalcScaledDimensions() const {
  if (!FImage->HasData()) return {};
  TJpegContext ctx;
  SetUpDecompressor(ctx, false);
  ctx.Run([](TJpegContext& c, void*) { jpeg_calc_output_dimensions(&c.d); });
  return {int32_t(ctx.d.output_width), int32_t(ctx.d.output_height)};
}

}  // namespace vl::jpeg32
