// Encoding a bitmap into one page: its pixel class, the tags that describe it, and one strip,
// uncompressed, PackBits or Group 4, with a colour map in front for palette pages.
#include <cstring>
#include <functional>

#include "documents/tiff/group4_encoder.h"
#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_structures.h"
#include "imageprocs/packbits.h"

namespace vl {

using namespace tiff;

namespace {

// Only the three colour components are compared; the fourth byte of the quad is not looked at.
bool IsWhite(const TRGBQuad& q) { return q.Red == 255 && q.Green == 255 && q.Blue == 255; }

}  // namespace

// A source that is not a bitmap returns before Describe, so the page is untouched. Describe leaves
// only the colour map in ImageData (empty for non-palette pages), and the strip is appended behind
// it. Strip 1's length is the growth past the map: an 8-bit palette page with a 1536-byte map and
// 4000 data bytes gets ImageDataStripSize[1] = 4000.
void TTIFImage::Assign(const TGraphic& source) {
  const auto* bitmap = dynamic_cast<const TBitmap*>(&source);
  if (!bitmap) return;
  Describe(*bitmap);
  std::vector<uint8_t>& data = ImageData.Bytes();
  const size_t mapBytes = data.size();
  CodeStrip(*bitmap, [&](std::span<const uint8_t> piece) { data.insert(data.end(), piece.begin(), piece.end()); });
  ImageDataStripSize[1] = int64_t(data.size() - mapBytes);
  ImageData.SetPosition(0);
}

// FBorrowed is set after Describe, because Describe clears it. The strip is not coded here:
// ImageDataStripSize[1] stays 0, and PageStrips codes the strip when the page is written.
void TTIFImage::AssignBorrowed(const TBitmap& bitmap) {
  Describe(bitmap);
  FBorrowed = &bitmap;
}

void TTIFImage::Describe(const TBitmap& b) {
  const uint32_t width = uint32_t(b.Width()), height = uint32_t(b.Height());
  const TPixelFormat pf = b.PixelFormat();
  // The Group 4 fallback comes before the pixel class is chosen, because the bilevel branch reads
  // Compression to pick WhiteIsZero or BlackIsZero.
  const bool blackAndWhite = IsBlackAndWhiteBitmap(b);
  // Group 4 codes black and white only: anything else is written uncompressed.
  if (Compression == kCompressionGroup4 && !blackAndWhite) Compression = kCompressionNone;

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
  FBorrowed = nullptr;
  ImageData.Clear();
  ImageData.IsBigEndian = false;
  // Element 0 is the colour map's length (0 when there is none) and element 1 is the single
  // strip's.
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
    // Any palette that is not 8-bit gets 4 bits; CodeStrip widens 1-bit indices into nibbles.
    bits = pf == pf8bit ? 8 : 4;
  }
  if (Mode == pmRGB) {
    BitsPerSample = {0, 8, 8, 8};
    BitsPerSampleCount = SamplesPerPixel = 3;
  } else {
    BitsPerSample = {0, bits};
    BitsPerSampleCount = SamplesPerPixel = 1;
  }

  const std::vector<TRGBQuad>& palette = b.Palette();
  if (Mode == pmPalette) {
    // Three planes of 16 or 256 little-endian values, each component x 257.
    std::vector<uint8_t>& data = ImageData.Bytes();
    // Component c of entry i sits at byte (c*n + i)*2. For n = 16 the block is 96 bytes, and blue
    // of entry 2 is at (32+2)*2 = 68. For example, 128*257 = 0x8080 and 255*257 = 0xFFFF. Entries
    // past the palette's end stay zero.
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
  // A white-first black-and-white palette: the bits are inverted so the page keeps its look.
  FInvert = Mode == pmBilevel && IsWhite(palette[0]);
}

// Reads the fields Describe set, so Describe must run first. Group 4 hands `put` one piece; the
// other codings hand one piece per row.
template <class Put>
void TTIFImage::CodeStrip(const TBitmap& b, Put put) const {
  const uint32_t width = ImageWidth, height = ImageLength;
  const TPixelFormat pf = b.PixelFormat();
  const uint16_t bits = BitsPerSample[1];
  const bool invert = FInvert;
  if (Mode == pmBilevel && Compression == kCompressionGroup4) {
    std::vector<uint8_t> coded;
    if (invert) {
      // The copy leaves the caller's bitmap unchanged. Only RowPixelBytes of each row is inverted,
      // not the stride's padding.
      TBitmap flipped = b;
      for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = flipped.ScanLine(int(y));
        for (size_t i = 0; i < flipped.RowPixelBytes(); ++i) row[i] = uint8_t(~row[i]);
      }
      EncodeGroup4Rows(flipped.Bits(), flipped.Stride(), width, height, coded);
    } else {
      EncodeGroup4Rows(b.Bits(), b.Stride(), width, height, coded);
    }
    put(std::span<const uint8_t>(coded));
    return;
  }

  const bool packBits = Compression == kCompressionPackBits;
  const std::vector<TRGBQuad>& palette = b.Palette();
  // For width 10: RGB gives 30 bytes, bilevel 2, 4-bit 5 and 8-bit 10.
  const size_t rowBytes = Mode == pmRGB ? size_t(width) * 3 : Mode == pmBilevel ? (size_t(width) + 7) / 8
                          : bits == 4 ? (size_t(width) + 1) / 2 : size_t(width);
  std::vector<uint8_t> row(rowBytes);
  TMemoryStream packed;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = b.ScanLine(int(y));
    switch (Mode) {
      case pmRGB:
        for (uint32_t x = 0; x < width; ++x) {
          const size_t step = pf == pf32bit ? 4 : 3;
          // The first and third bytes of each pixel trade places; with 32-bit pixels the fourth
          // byte is skipped.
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
          // The index is replaced by its palette entry's red value, so index 3 holding grey 200
          // writes 200.
          for (uint32_t x = 0; x < width; ++x) row[x] = palette[src[x]].Red;
        } else {
          for (uint32_t x = 0; x < width; ++x) {
            // An even x starts a fresh byte, clearing the previous row's low nibble; an odd x
            // fills the low nibble. Values 0xC and 3 give 0xC3.
            const uint8_t v = palette[size_t(GetPixelIndex(src, int(x), pf4bit))].Red >> 4;
            row[x / 2] = (x & 1) ? uint8_t((row[x / 2] & 0xF0) | v) : uint8_t(v << 4);
          }
        }
        break;
      default:
        // Each 1-bit index becomes a 4-bit nibble, so a width of 3 fills 2 bytes.
        if (pf == pf1bit) {
          for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = uint8_t(GetPixelIndex(src, int(x), pf1bit));
            row[x / 2] = (x & 1) ? uint8_t((row[x / 2] & 0xF0) | v) : uint8_t(v << 4);
          }
        } else {
          // Rows of 4- or 8-bit palette pages already match the written layout.
          std::memcpy(row.data(), src, rowBytes);
        }
        break;
    }
    if (packBits) {
      // One buffer per row: no run crosses a row boundary.
      packed.Clear();
      PackBits(packed, row);
      put(packed.Span());
    } else {
      put(std::span<const uint8_t>(row));
    }
  }
}

namespace {

// The one strip of a page coded from a bitmap as it is written.
class CodedStrip : public TIFStrips {
 public:
  // Length is unknown, so the layout writes a count of 0 and patches it after Write. Write
  // measures what it wrote by the output's position.
  explicit CodedStrip(std::function<void(TIFFOutput&)> write) : write_(std::move(write)) {}
  size_t Count() const override { return 1; }
  std::optional<uint64_t> Length(size_t) const override { return std::nullopt; }
  uint64_t Write(size_t, TIFFOutput& out, uint32_t) const override {
    const uint64_t start = out.Pos();
    write_(out);
    return out.Pos() - start;
  }

 private:
  std::function<void(TIFFOutput&)> write_;
};

}  // namespace

// The borrowed strip is coded during the write and captures `this`, so the page and the bitmap
// must outlive the write. Other pages hand over the strips they keep.
std::unique_ptr<TIFStrips> TTIFImage::PageStrips() const {
  if (FBorrowed) {
    return std::make_unique<CodedStrip>([this](TIFFOutput& out) {
      CodeStrip(*FBorrowed, [&](std::span<const uint8_t> piece) { out.Put(piece); });
    });
  }
  return std::make_unique<TIFKeptStrips>(KeptStrips());
}

}  // namespace vl
