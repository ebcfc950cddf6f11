// Encoding a bitmap into one page: its pixel class, the tags that describe it, and one strip,
// uncompressed, PackBits or Group 4, with a colour map in front for palette pages.
#include <cstring>

#include "documents/tiff/group4_encoder.h"
#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_structures.h"
#include "imageprocs/nv_utils.h"

namespace vl {

using namespace tiff;

namespace {

bool IsWhite(const TRGBQuad& q) { return q.Red == 255 && q.Green == 255 && q.Blue == 255; }

}  // namespace

void TTIFImage::Assign(const TGraphic& source) {
  const auto* bitmap = dynamic_cast<const TBitmap*>(&source);
  if (!bitmap) return;
  const TBitmap& b = *bitmap;
  const uint32_t width = uint32_t(b.Width()), height = uint32_t(b.Height());
  const TPixelFormat pf = b.PixelFormat();
  const bool blackAndWhite = IsBlackAndWhiteBitmap(b);
  // Group 4 codes black and white only: anything else is written uncompressed.
  if (Compression == kCompressionGroup4 && !blackAndWhite) Compression = kCompressionNone;
  const bool packBits = Compression == kCompressionPackBits;

  ImageWidth = width;
  ImageLength = height;
  RowsPerStrip = height;
  FNStrips = 1;
  FillOrder = 1;
  ReverseBits = false;
  Predictor = 1;
  PlanarConfiguration = 0;
  // The page is no copy of a file's page any more.
  FDirectory.reset();
  ImageData.Clear();
  ImageData.IsBigEndian = false;
  ImageDataStripSize.assign(2, 0);
  uint16_t bits = 8;
  if (pf == pf24bit || pf == pf32bit) {
    Mode = pmRGB;
    PhotoInterp = kRGB;
  } else if (blackAndWhite) {
    Mode = pmBilevel;
    PhotoInterp = Compression == kCompressionGroup4 ? kWhiteIsZero : kBlackIsZero;
    bits = 1;
  } else if (IsGrayPaletteBitmap(b)) {
    Mode = pmGreyscale;
    PhotoInterp = kBlackIsZero;
    bits = pf == pf4bit ? 4 : 8;
  } else {
    Mode = pmPalette;
    PhotoInterp = kPalette;
    bits = pf == pf8bit ? 8 : 4;
  }
  if (Mode == pmRGB) {
    BitsPerSample = {0, 8, 8, 8};
    BitsPerSampleCount = SamplesPerPixel = 3;
  } else {
    BitsPerSample = {0, bits};
    BitsPerSampleCount = SamplesPerPixel = 1;
  }

  std::vector<uint8_t>& data = ImageData.Bytes();
  const std::vector<TRGBQuad>& palette = b.Palette();
  if (Mode == pmPalette) {
    // Three planes of 16 or 256 little-endian values, each component x 257.
    const size_t n = bits == 4 ? 16 : 256;
    data.resize(n * 6, 0);
    for (size_t i = 0; i < n && i < palette.size(); ++i) {
      const uint8_t c[3] = {palette[i].Red, palette[i].Green, palette[i].Blue};
      for (size_t plane = 0; plane < 3; ++plane) {
        const uint16_t v = uint16_t(c[plane] * 257);
        data[(plane * n + i) * 2] = uint8_t(v);
        data[(plane * n + i) * 2 + 1] = uint8_t(v >> 8);
      }
    }
    ImageDataStripSize[0] = int64_t(n * 6);
  }
  const size_t mapBytes = data.size();

  // A white-first black-and-white palette: the bits are inverted so the page keeps its look.
  const bool invert = Mode == pmBilevel && IsWhite(palette[0]);
  if (Mode == pmBilevel && Compression == kCompressionGroup4) {
    if (invert) {
      TBitmap flipped = b;
      for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = flipped.ScanLine(int(y));
        for (size_t i = 0; i < flipped.RowPixelBytes(); ++i) row[i] = uint8_t(~row[i]);
      }
      EncodeGroup4Rows(flipped.Bits(), flipped.Stride(), width, height, data);
    } else {
      EncodeGroup4Rows(b.Bits(), b.Stride(), width, height, data);
    }
    ImageDataStripSize[1] = int64_t(data.size() - mapBytes);
    ImageData.SetPosition(0);
    return;
  }

  const size_t rowBytes = Mode == pmRGB ? size_t(width) * 3 : Mode == pmBilevel ? (size_t(width) + 7) / 8
                          : bits == 4 ? (size_t(width) + 1) / 2 : size_t(width);
  data.reserve(mapBytes + rowBytes * height + (packBits ? rowBytes * height / 5 + height * 2 : 0));
  std::vector<uint8_t> row(rowBytes);
  TMemoryStream packed;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = b.ScanLine(int(y));
    switch (Mode) {
      case pmRGB:
        for (uint32_t x = 0; x < width; ++x) {
          const size_t step = pf == pf32bit ? 4 : 3;
          row[3 * x] = src[step * x + 2];
          row[3 * x + 1] = src[step * x + 1];
          row[3 * x + 2] = src[step * x];
        }
        break;
      case pmBilevel:
        for (size_t i = 0; i < rowBytes; ++i) row[i] = invert ? uint8_t(~src[i]) : src[i];
        break;
      case pmGreyscale:
        // The palette's grey values, so that a grey palette in any order stays right.
        if (bits == 8) {
          for (uint32_t x = 0; x < width; ++x) row[x] = palette[src[x]].Red;
        } else {
          for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = palette[size_t(GetPixelIndex(src, int(x), pf4bit))].Red >> 4;
            row[x / 2] = (x & 1) ? uint8_t((row[x / 2] & 0xF0) | v) : uint8_t(v << 4);
          }
        }
        break;
      default:
        if (pf == pf1bit) {
          for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = uint8_t(GetPixelIndex(src, int(x), pf1bit));
            row[x / 2] = (x & 1) ? uint8_t((row[x / 2] & 0xF0) | v) : uint8_t(v << 4);
          }
        } else {
          std::memcpy(row.data(), src, rowBytes);
        }
        break;
    }
    if (packBits) {
      // One buffer per row: no run crosses a row boundary.
      packed.Clear();
      PackBits(packed, row);
      data.insert(data.end(), packed.Bytes().begin(), packed.Bytes().end());
    } else {
      data.insert(data.end(), row.begin(), row.end());
    }
  }
  ImageDataStripSize[1] = int64_t(data.size() - mapBytes);
  ImageData.SetPosition(0);
}

}  // namespace vl
