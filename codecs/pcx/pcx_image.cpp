#include "codecs/pcx/pcx_image.h"

#include <algorithm>
#include <cstring>

#include "codecs/messages.h"
#include "platform/core/byte_reader.h"
#include "platform/core/limits.h"
#include "platform/core/numbers.h"

namespace vl {

namespace {

constexpr size_t kPcxHeaderSize = 128;
constexpr size_t kPcxPaletteTail = 769;  // the marker byte 12 and 256 entries of red, green, blue
constexpr uint8_t kPcxPaletteMarker = 12;
// Two bytes of run-length data give at most 63 decoded bytes.
constexpr uint64_t kPcxMaxRunRatio = 32;

// Decodes run-length data into units of `unit` bytes; a run never reaches past its unit (the
// rest of it is dropped). Runs out of data: false.
class PcxRunDecoder {
 public:
  explicit PcxRunDecoder(std::span<const uint8_t> data) : data_(data) {}
  bool Unit(uint8_t* dest, size_t unit) {
    size_t filled = 0;
    while (filled < unit) {
      if (pos_ >= data_.size()) return false;
      uint8_t b = data_[pos_++];
      size_t count = 1;
      if (b >= 192) {
        // A count whose byte lies past the end is the end of the data.
        if (pos_ >= data_.size()) return false;
        count = size_t(b - 192);
        b = data_[pos_++];
      }
      const size_t n = std::min(count, unit - filled);
      std::memset(dest + filled, b, n);
      filled += n;
    }
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

void PcxPut16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

uint16_t PcxDpi(uint32_t pixelsPerMetre) {
  return uint16_t(std::min<int64_t>(Round(pixelsPerMetre / kInchesPerMetre), 65535));
}

}  // namespace

void EncodePCXRun(std::vector<uint8_t>& out, uint8_t v, size_t n) {
  while (n > 63) {
    out.push_back(192 + 63);
    out.push_back(v);
    n -= 63;
  }
  if (n == 1 && v < 192) {
    out.push_back(v);
  } else if (n >= 1) {
    out.push_back(uint8_t(192 + n));
    out.push_back(v);
  }
}

int32_t TPCXImage::XDPI() const { return int32_t(Round(FBitmap.XPelsPerMeter() / kInchesPerMetre)); }
int32_t TPCXImage::YDPI() const { return int32_t(Round(FBitmap.YPelsPerMeter() / kInchesPerMetre)); }
void TPCXImage::SetXDPI(int32_t value) { FBitmap.SetXPelsPerMeter(uint32_t(Round(value * kInchesPerMetre))); }
void TPCXImage::SetYDPI(int32_t value) { FBitmap.SetYPelsPerMeter(uint32_t(Round(value * kInchesPerMetre))); }

void TPCXImage::Assign(const TGraphic& source) {
  if (&source != this && CopyFromBitmap(source)) FBorrowed = nullptr;
}

void TPCXImage::AssignBorrowed(const TBitmap& bitmap) {
  FBitmap = TBMPImage();
  FBorrowed = &bitmap;
}

void TPCXImage::ReadPCXHeader(std::span<const uint8_t> file) {
  enforce<EInvalidGraphic>(file.size() > kPcxHeaderSize, msg::kPcxInvalid);
  ByteReader r(file.first(kPcxHeaderSize));
  Manufacturer = r.u8();
  Version = r.u8();
  Encoding = r.u8();
  BitsPerPixel = r.u8();
  Xmin = r.u16le();
  Ymin = r.u16le();
  Xmax = r.u16le();
  Ymax = r.u16le();
  Hdpi = r.u16le();
  Vdpi = r.u16le();
  r.seek(65);
  NPlanes = r.u8();
  BytesPerLine = r.u16le();
  PaletteInfo = r.u16le();
  const auto readMap = [&](size_t at, int entries) {
    for (int i = 0; i < entries; ++i)
      ColourMap[size_t(i)] = RGBColor(file[at + 3 * i], file[at + 3 * i + 1], file[at + 3 * i + 2]);
  };
  if (BitsPerPixel == 1) {
    PaletteSize = 16;
    readMap(16, 16);
  } else if (BitsPerPixel == 8 && NPlanes == 1) {
    // The palette sits in the file's last 768 bytes, after the data and a marker byte.
    enforce<EInvalidGraphic>(file.size() >= kPcxHeaderSize + kPcxPaletteTail, msg::kPcxInvalid);
    PaletteSize = 256;
    readMap(file.size() - 768, 256);
  } else if (BitsPerPixel == 8 && NPlanes == 3) {
    PaletteSize = 0;
  }
  enforce<EInvalidGraphic>(Encoding == 1 && BitsPerPixel <= 8 && Xmax >= Xmin && Ymax >= Ymin, msg::kPcxInvalid);
}

void TPCXImage::LoadFromStream(TStream& stream) {
  TMemoryStream memory;
  memory.LoadFromStream(stream);
  TPCXImage read;
  // What a file may leave unset stays as it was: colour map entries past its own, and the probe's
  // results.
  read.PaletteSize = PaletteSize;
  read.ColourMap = ColourMap;
  read.FRead = FRead;
  read.Decode(memory.Span());
  *this = std::move(read);
}

void TPCXImage::Decode(std::span<const uint8_t> file) {
  ReadPCXHeader(file);
  enforce<EInvalidGraphic>(Version <= 5 && Encoding == 1, msg::kPcxInvalid);
  const int width = Xmax - Xmin + 1, height = Ymax - Ymin + 1;
  enforce<EInvalidGraphic>(width >= 0 && height >= 0, msg::kPcxInvalid);
  const bool onePlaneBits = BitsPerPixel == 1 && NPlanes == 1, fourPlanes = BitsPerPixel == 1 && NPlanes == 4;
  const bool onePlaneBytes = BitsPerPixel == 8 && NPlanes == 1, threePlanes = BitsPerPixel == 8 && NPlanes == 3;
  Valid = false;
  enforce<EInvalidGraphic>(onePlaneBits || fourPlanes || onePlaneBytes || threePlanes, msg::kPcxReadError);
  const TPixelFormat format = onePlaneBits ? pf1bit : fourPlanes ? pf4bit : onePlaneBytes ? pf8bit : pf24bit;
  enforce<EInvalidGraphic>(BitmapFitsCaps(width, height, format), msg::kImageTooLarge);
  // A row of a plane must hold the width's pixels.
  const uint64_t needed = BitsPerPixel == 1 ? (uint64_t(width) + 7) / 8 : uint64_t(width);
  enforce<EInvalidGraphic>(BytesPerLine >= needed, msg::kPcxInvalid);
  // The data must be able to hold every row before the image is made.
  const std::span<const uint8_t> data = file.subspan(kPcxHeaderSize);
  const uint64_t decoded = uint64_t(height) * NPlanes * BytesPerLine;
  enforce<EInvalidGraphic>(decoded <= data.size() * kPcxMaxRunRatio, msg::kPcxReadError);

  PcxRunDecoder runs(data);
  const size_t unit = BytesPerLine;
  std::vector<uint8_t> row(unit * NPlanes);
  TBitmapBuilder builder(width, height, format);
  builder.Clear();
  std::vector<TRGBQuad>& palette = builder.Palette();
  std::array<uint8_t, 16> remap{};
  if (onePlaneBits) {
    // Each bit is painted with its colour-map entry, which the black-and-white bitmap stores as
    // the nearer of black and white.
    // A colour map whose two entries are equal (Pillow writes zeros there) cannot tell the bits
    // apart: such a file is black and white, 1 white, as other readers show it.
    palette = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
    const bool mapUsable = ColourMap[0] != ColourMap[1];
    for (int b = 0; b < 2; ++b)
      remap[size_t(b)] = mapUsable ? uint8_t(NearestColourIndex(palette, ColourMap[size_t(b)])) : uint8_t(b);
  } else if (fourPlanes) {
    for (int i = 0; i < 16; ++i) {
      palette[size_t(i)] = ColorToQuad(ColourMap[size_t(i)]);
      // Of two equal colours the first one's index is stored.
      remap[size_t(i)] = uint8_t(i);
      for (int j = 0; j < i; ++j)
        if (ColourMap[size_t(j)] == ColourMap[size_t(i)]) {
          remap[size_t(i)] = uint8_t(j);
          break;
        }
    }
  } else if (onePlaneBytes) {
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = ColorToQuad(ColourMap[size_t(i)]);
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* dest = builder.Row(y);
    if (threePlanes) {
      // One sequence over the three planes: a run may cross from one plane into the next.
      if (!runs.Unit(row.data(), unit * 3)) break;
      for (int x = 0; x < width; ++x) {
        dest[3 * x] = row[2 * unit + size_t(x)];
        dest[3 * x + 1] = row[unit + size_t(x)];
        dest[3 * x + 2] = row[size_t(x)];
      }
    } else {
      bool complete = true;
      for (int p = 0; p < NPlanes && complete; ++p) complete = runs.Unit(row.data() + p * unit, unit);
      if (!complete) break;
      if (onePlaneBytes) {
        std::memcpy(dest, row.data(), size_t(width));
      } else if (onePlaneBits) {
        for (int x = 0; x < width; ++x) SetPixelIndex(dest, x, pf1bit, remap[GetPixelIndex(row.data(), x, pf1bit)]);
      } else {
        for (int x = 0; x < width; ++x) {
          int index = 0;
          for (int p = 0; p < 4; ++p) index |= GetPixelIndex(row.data() + p * unit, x, pf1bit) << p;
          SetPixelIndex(dest, x, pf4bit, remap[size_t(index)]);
        }
      }
    }
    if (y == height - 1) Valid = true;
  }
  enforce<EInvalidGraphic>(Valid, msg::kPcxReadError);
  TBMPImage image;
  static_cast<TBitmap&>(image) = builder.Take();
  image.SetXPelsPerMeter(uint32_t(Round(Hdpi * kInchesPerMetre)));
  image.SetYPelsPerMeter(uint32_t(Round(Vdpi * kInchesPerMetre)));
  FBitmap = std::move(image);
}

void TPCXImage::SaveToStream(TStream& stream) const {
  // The header's extent fields hold 16 bits: a wider or taller image is refused, not wrapped.
  const TBitmap& image = Pixels();
  enforce<EInvalidGraphic>(!image.Empty(), msg::kPcxEmpty);
  enforce<EInvalidGraphic>(image.Width() <= 65535 && image.Height() <= 65535, msg::kPcxTooLarge);
  const TPixelFormat source = image.PixelFormat();
  TBitmap wide;
  const TBitmap* pixels = &image;
  if (!IsIndexed(source) && source != pf24bit) {
    wide = image;
    wide.SetPixelFormat(pf24bit);
    pixels = &wide;
  }
  const TPixelFormat format = pixels->PixelFormat();
  const int width = pixels->Width(), height = pixels->Height();
  const uint8_t bits = format == pf1bit || format == pf4bit ? 1 : 8;
  const uint8_t planes = format == pf4bit ? 4 : format == pf24bit ? 3 : 1;
  size_t bytesPerLine = bits == 1 ? (size_t(width) + 7) / 8 : size_t(width);
  bytesPerLine += bytesPerLine & 1;
  TColourMap map{};
  if (format == pf4bit || format == pf8bit) GetColourMap(*pixels, map);

  // The file goes to the stream in pieces of about this size as the rows are coded.
  constexpr size_t kPiece = size_t(1) << 16;
  std::vector<uint8_t> out(kPcxHeaderSize, 0);
  out.reserve(kPiece + 4 * bytesPerLine * planes);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = bits;
  PcxPut16(out, 8, uint16_t(width - 1));
  PcxPut16(out, 10, uint16_t(height - 1));
  PcxPut16(out, 12, PcxDpi(FBitmap.XPelsPerMeter()));
  PcxPut16(out, 14, PcxDpi(FBitmap.YPelsPerMeter()));
  if (format == pf1bit) {
    const uint8_t bw[6] = {0, 0, 0, 255, 255, 255};
    std::memcpy(&out[16], bw, 6);
  } else if (format == pf4bit) {
    for (int i = 0; i < 16; ++i) {
      out[16 + 3 * i] = GetRValue(map[size_t(i)]);
      out[17 + 3 * i] = GetGValue(map[size_t(i)]);
      out[18 + 3 * i] = GetBValue(map[size_t(i)]);
    }
  }
  out[65] = planes;
  PcxPut16(out, 66, uint16_t(bytesPerLine));
  PcxPut16(out, 68, 1);

  // Pixels past the width are black: the palette's entry nearest black, entry 0 at 4 bits.
  const std::vector<TRGBQuad>& palette = pixels->Palette();
  const int blackIndex = format == pf4bit ? 0 : IsIndexed(format) ? NearestColourIndex(palette, clBlack) : 0;
  // The black-and-white file holds black at 0 and white at 1, whatever order the palette has.
  const TRGBQuad blackWhite[2] = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
  std::array<uint8_t, 2> whiteBit{};
  if (format == pf1bit)
    for (int b = 0; b < 2; ++b)
      whiteBit[size_t(b)] = uint8_t(NearestColourIndex(blackWhite, QuadToColor(palette[size_t(b)])));
  std::vector<uint8_t> unit(bytesPerLine * planes);
  const auto encodeUnit = [&](const uint8_t* bytes) {
    for (size_t i = 0; i < bytesPerLine;) {
      size_t n = 1;
      while (i + n < bytesPerLine && bytes[i + n] == bytes[i]) ++n;
      EncodePCXRun(out, bytes[i], n);
      i += n;
    }
  };
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels->ScanLine(y);
    std::fill(unit.begin(), unit.end(), 0);
    switch (format) {
      case pf1bit:
        for (size_t x = 0; x < bytesPerLine * 8; ++x) {
          const int index = x < size_t(width) ? GetPixelIndex(src, int(x), pf1bit) : blackIndex;
          SetPixelIndex(unit.data(), int(x), pf1bit, whiteBit[size_t(index)]);
        }
        break;
      case pf4bit:
        for (size_t x = 0; x < bytesPerLine * 8; ++x) {
          const int index = x < size_t(width) ? GetPixelIndex(src, int(x), pf4bit) : blackIndex;
          for (int p = 0; p < 4; ++p) SetPixelIndex(unit.data() + p * bytesPerLine, int(x), pf1bit, (index >> p) & 1);
        }
        break;
      case pf8bit:
        std::memcpy(unit.data(), src, size_t(width));
        std::fill(unit.begin() + width, unit.end(), uint8_t(blackIndex));
        break;
      default:
        for (int x = 0; x < width; ++x) {
          unit[size_t(x)] = src[3 * x + 2];
          unit[bytesPerLine + size_t(x)] = src[3 * x + 1];
          unit[2 * bytesPerLine + size_t(x)] = src[3 * x];
        }
        break;
    }
    for (int p = 0; p < planes; ++p) encodeUnit(unit.data() + p * bytesPerLine);
    if (out.size() >= kPiece) {
      stream.WriteBuffer(out.data(), int64_t(out.size()));
      out.clear();
    }
  }
  if (format == pf8bit) {
    out.push_back(kPcxPaletteMarker);
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {GetRValue(map[size_t(i)]), GetGValue(map[size_t(i)]), GetBValue(map[size_t(i)])});
  }
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

void TPCXImage::GetDimensionsFromStream(TStream& stream) {
  TMemoryStream memory;
  memory.LoadFromStream(stream);
  enforce<EInvalidGraphic>(size_t(memory.Size()) > kPcxHeaderSize, msg::kPcxInvalid);
  ByteReader r(memory.Span().subspan(4, 12));
  const uint16_t xmin = r.u16le(), ymin = r.u16le(), xmax = r.u16le(), ymax = r.u16le();
  FRead.Width = uint16_t(xmax - xmin + 1);
  FRead.Height = uint16_t(ymax - ymin + 1);
  FRead.XDPI = r.u16le();
  FRead.YDPI = r.u16le();
}

void TPCXImage::GetDimensionsFromFile(const WideString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  GetDimensionsFromStream(file);
}

}  // namespace vl
