// Decoding the kept strips of a page into a bitmap: one decoder per pixel class over one strip
// walk, and the page made from an image stream of a PDF file.
#include <algorithm>
#include <cstring>

#include "documents/cmyk.h"
#include "documents/tiff/ccitt_decoder.h"
#include "documents/tiff/strip_decoders.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "platform/core/checked.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"

namespace vl {

using namespace tiff;

namespace {

// One strip: its rows in the bitmap and its kept bytes.
struct Strip {
  uint32_t firstRow;
  uint32_t rows;
  std::span<const uint8_t> data;
};

// The walk over the kept strips, in strip order.
std::vector<Strip> Strips(const TTIFImage& page) {
  std::vector<Strip> strips;
  strips.reserve(page.FNStrips);
  const std::span<const uint8_t> data = page.ImageData.Span();
  uint64_t pos = uint64_t(page.ImageDataStripSize[0]);
  for (uint32_t i = 1; i <= page.FNStrips; ++i) {
    const uint64_t first = uint64_t(i - 1) * page.RowsPerStrip;
    if (first >= page.ImageLength) break;
    const uint32_t rows = uint32_t(std::min<uint64_t>(page.RowsPerStrip, page.ImageLength - first));
    const uint64_t size = uint64_t(page.ImageDataStripSize[i]);
    const uint64_t start = std::min<uint64_t>(pos, data.size());
    const uint64_t length = std::min<uint64_t>(size, data.size() - start);
    strips.push_back({uint32_t(first), rows, data.subspan(size_t(start), size_t(length))});
    pos += size;
  }
  return strips;
}

[[noreturn]] void Corrupted() { throw EInvalidGraphic(tiffmsg::kCorrupted); }

// The bytes a strip's rows need, checked against the cap of one decoded buffer.
size_t ExpectedBytes(uint64_t rowBytes, uint32_t rows, const char16_t* message) {
  uint64_t n;
  enforce<EInvalidGraphic>(checked_mul(rowBytes, rows, n), message);
  enforce<EInvalidGraphic>(n <= MaxDecodedBytes(), msg::kImageTooLarge);
  return size_t(n);
}

// Refuses a compression that no decoder of the page's class takes.
void CheckCompression(const TTIFImage& page, bool bilevel) {
  switch (page.Compression) {
    case kCompressionNone:
    case kCompressionDeflate:
    case kCompressionPackBits:
      return;
    case kCompressionHuffman:
    case kCompressionGroup3:
    case kCompressionGroup4:
      // Two-dimensional Group 3 data is not decoded as one-dimensional garbage.
      enforce<EInvalidGraphic>(bilevel && !(page.Compression == kCompressionGroup3 && (page.T4Options & 1)),
                               tiffmsg::kUnknownCompression);
      return;
    case kCompressionLZW:
      enforce<EInvalidGraphic>(page.UseLZW, tiffmsg::kNoLZW);
      return;
    case kCompressionJPEG:
      throw EInvalidGraphic(tiffmsg::kJPEG);
    default:
      throw EInvalidGraphic(tiffmsg::kUnknownCompression);
  }
}

// Horizontal differencing undone on one row of interleaved samples.
void UndoPredictor(uint8_t* row, size_t rowBytes, uint32_t samples, uint16_t bits, bool bigEndian) {
  if (bits == 8) {
    for (size_t i = samples; i < rowBytes; ++i) row[i] = uint8_t(row[i] + row[i - samples]);
  } else if (bits == 16) {
    const size_t step = size_t(samples) * 2;
    for (size_t i = step; i + 1 < rowBytes; i += 2) {
      const int a = bigEndian ? 0 : 1, b = 1 - a;  // more and less significant byte
      const uint16_t prev = uint16_t((row[i - step + a] << 8) | row[i - step + b]);
      const uint16_t cur = uint16_t((row[i + a] << 8) | row[i + b]);
      const uint16_t sum = uint16_t(prev + cur);
      row[i + a] = uint8_t(sum >> 8);
      row[i + b] = uint8_t(sum);
    }
  } else {
    for (size_t i = 1; i < rowBytes; ++i) row[i] = uint8_t(row[i] + row[i - 1]);
  }
}

// How many bytes of sample rows a compressed strip (or a strip whose bits are reversed) is
// expanded into at a time: whole rows, at least one.
constexpr uint64_t kPieceBytes = uint64_t(1) << 20;

// The walk that every class but bilevel CCITT shares: each strip's rows as raw sample rows of
// rowBytes bytes (expanded and with the predictor undone for compressed strips), handed to
// `convert` with their bitmap row. Rows the data does not reach are left as they are.
// Uncompressed rows are read where they are kept; others go through one piece of a few rows at a
// time, so a strip costs no more than that piece whatever its size. A PackBits strip must unpack
// to exactly its rows. Bilevel rows (bits 1) take no predictor.
template <class Convert>
void WalkRows(const TTIFImage& page, uint64_t rowBytes, uint32_t samples, uint16_t bits, const char16_t* message,
              Convert convert) {
  const bool predict = page.Predictor == 2 && bits != 1 &&
                       (page.Compression == kCompressionLZW || page.Compression == kCompressionDeflate);
  const bool direct = page.Compression == kCompressionNone && !page.ReverseBits;
  std::vector<uint8_t> piece;
  for (const Strip& s : Strips(page)) {
    const size_t expected = ExpectedBytes(rowBytes, s.rows, message);
    if (direct) {
      for (uint32_t r = 0; r < s.rows && uint64_t(r + 1) * rowBytes <= s.data.size(); ++r)
        convert(s.data.data() + uint64_t(r) * rowBytes, s.firstRow + r);
      continue;
    }
    if (rowBytes == 0) continue;
    const std::unique_ptr<StripReader> reader = OpenStrip(page.Compression, s.data, page.ReverseBits);
    const uint32_t perPiece = uint32_t(std::clamp<uint64_t>(kPieceBytes / rowBytes, 1, s.rows));
    piece.resize(size_t(perPiece * rowBytes));
    size_t total = 0;
    for (uint32_t r = 0; r < s.rows; r += perPiece) {
      const size_t want = size_t(std::min(perPiece, s.rows - r) * rowBytes);
      const size_t got = reader->Read(std::span<uint8_t>(piece.data(), want));
      total += got;
      for (size_t k = 0; (k + 1) * rowBytes <= got; ++k) {
        uint8_t* row = piece.data() + k * rowBytes;
        if (predict) UndoPredictor(row, size_t(rowBytes), samples, bits, page.ImageData.IsBigEndian);
        convert(row, s.firstRow + r + uint32_t(k));
      }
      if (got < want) break;
    }
    if (page.Compression == kCompressionPackBits && (total != expected || !reader->AtBoundary())) Corrupted();
  }
}

// Bytes of one row of `bits`-bit samples, `samples` to a pixel.
uint64_t RowBytes(uint32_t width, uint32_t samples, uint32_t bits) { return (uint64_t(width) * samples * bits + 7) / 8; }

void CheckSize(const TTIFImage& page, TPixelFormat format) {
  enforce<EInvalidGraphic>(BitmapFitsCaps(page.ImageWidth, page.ImageLength, format), msg::kImageTooLarge);
}

// The most sample bytes `bytes` of strip data can expand to, counting the least each compression
// spends: a two-byte PackBits run repeats a byte 128 times, an LZW code of at least 9 bits gives
// at most 4,096 bytes, a Deflate match of 258 bytes takes at least two bits. CCITT data is left
// to the caps: its pages are one bit a pixel.
uint64_t ReachableSampleBytes(uint16_t compression, uint64_t bytes) {
  switch (compression) {
    case kCompressionNone:
      return bytes;
    case kCompressionPackBits:
      return (bytes + 1) / 2 * 128;
    case kCompressionLZW:
      return bytes * 8 / 9 * 4096;
    case kCompressionDeflate:
      return bytes * 4 * 258 + 258;
    default:
      return UINT64_MAX;
  }
}

// A page whose strips cannot reach half of it is refused before its bitmap is allocated (see
// ClaimFitsData); smaller pages, and pages whose data merely ends early, decode as far as their
// data goes.
void CheckClaim(const TTIFImage& page) {
  uint64_t bytes = 0;
  for (const Strip& s : Strips(page)) bytes += s.data.size();
  const uint64_t reachable = ReachableSampleBytes(page.Compression, bytes);
  const uint64_t pixels = uint64_t(page.ImageWidth) * page.ImageLength;
  const uint64_t rowBytes = RowBytes(page.ImageWidth, page.SamplesPerPixel, page.BitsPerSample.size() > 1 ? page.BitsPerSample[1] : 1);
  const uint64_t rows = rowBytes == 0 || reachable == UINT64_MAX ? page.ImageLength : reachable / rowBytes;
  const uint64_t reachablePixels = std::min<uint64_t>(rows, page.ImageLength) * page.ImageWidth;
  enforce<EInvalidGraphic>(ClaimFitsData(pixels, reachablePixels), tiffmsg::kCorrupted);
}

// A bitmap of the page's size, every pixel set to `fill`.
TBitmapBuilder NewBitmap(const TTIFImage& page, TPixelFormat format, uint8_t fill) {
  CheckSize(page, format);
  CheckClaim(page);
  TBitmapBuilder b(int(page.ImageWidth), int(page.ImageLength), format);
  std::memset(b.Bitmap().Bits(), fill, b.Bitmap().Stride() * size_t(page.ImageLength));
  return b;
}

// A colour sample of a pixel whose colours are multiplied by its alpha (associated alpha), as it
// was before: c * max / a rounded and held to max; a clear pixel shows black. Writers (libtiff
// among them) store the product rounded, round(c * a / max), so rounding the quotient gives the
// colour back where truncating it falls one level short; ImageMagick shows the same.
uint32_t Unmultiplied(uint32_t c, uint32_t a, uint32_t max) { return a == 0 ? 0 : std::min(max, (c * max + a / 2) / a); }

// A 16-bit sample at `at` of a row, by the page's byte order.
uint32_t Sample16(const uint8_t* row, size_t at, bool bigEndian) {
  return bigEndian ? uint32_t(row[at] << 8 | row[at + 1]) : uint32_t(row[at + 1] << 8 | row[at]);
}

std::vector<TRGBQuad> GreyPalette(int entries) {
  std::vector<TRGBQuad> p(static_cast<size_t>(entries));
  const int step = 255 / (entries - 1);
  for (int i = 0; i < entries; ++i) p[size_t(i)] = {uint8_t(i * step), uint8_t(i * step), uint8_t(i * step), 0};
  return p;
}

// ---- Bilevel --------------------------------------------------------------------------------

TBitmap DecodeBilevel(const TTIFImage& page) {
  const bool whiteIsZero = page.PhotoInterp == kWhiteIsZero;
  TBitmapBuilder b = NewBitmap(page, pf1bit, 0xFF);
  b.Palette() = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  TBitmap& bitmap = b.Bitmap();
  const size_t rowBytes = (size_t(page.ImageWidth) + 7) / 8;
  const uint16_t c = page.Compression;

  if (c == kCompressionHuffman || c == kCompressionGroup3 || c == kCompressionGroup4) {
    // White-coded runs give 1 (white) on a WhiteIsZero page, 0 on a BlackIsZero page; what the
    // data does not reach takes the white-coded value.
    const uint8_t background = whiteIsZero ? 0xFF : 0x00;
    for (const Strip& s : Strips(page)) {
      const ccitt::BitRows out{bitmap.ScanLine(int(s.firstRow)), bitmap.Stride(), page.ImageWidth, s.rows, whiteIsZero};
      ccitt::DecodeResult r;
      if (c == kCompressionHuffman) {
        r = ccitt::DecodeModifiedHuffman(s.data, page.ReverseBits, out);
        if (r.outcome != ccitt::Outcome::Done || r.rows != s.rows) Corrupted();
      } else if (c == kCompressionGroup3) {
        r = ccitt::DecodeGroup3(s.data, page.ReverseBits, out);
      } else {
        r = ccitt::DecodeGroup4(s.data, page.ReverseBits, out);
        if (r.outcome == ccitt::Outcome::Corrupted) Corrupted();
      }
      for (uint32_t y = r.rows; y < s.rows; ++y) std::memset(bitmap.ScanLine(int(s.firstRow + y)), background, rowBytes);
    }
    return b.Take();
  }

  // Bytes as the strip reader gives them (fill order already applied); the bitmap's 0 is black,
  // so a WhiteIsZero byte is complemented.
  WalkRows(page, rowBytes, 1, 1, tiffmsg::kBilevel, [&](const uint8_t* src, uint32_t y) {
    uint8_t* dst = bitmap.ScanLine(int(y));
    for (size_t i = 0; i < rowBytes; ++i) dst[i] = whiteIsZero ? uint8_t(~src[i]) : src[i];
  });
  if (c == kCompressionNone) {
    // A short strip leaves part of its last row: take the bytes that are there.
    for (const Strip& s : Strips(page)) {
      const size_t full = s.data.size() / rowBytes;
      if (full >= s.rows) continue;
      const size_t part = s.data.size() % rowBytes;
      uint8_t* dst = bitmap.ScanLine(int(s.firstRow + full));
      for (size_t i = 0; i < part; ++i) {
        const uint8_t raw = s.data[full * rowBytes + i];
        const uint8_t v = page.ReverseBits ? ccitt::ReverseByte(raw) : raw;
        dst[i] = whiteIsZero ? uint8_t(~v) : v;
      }
    }
  }
  return b.Take();
}

// ---- Greyscale ------------------------------------------------------------------------------

TBitmap DecodeGrayscale(const TTIFImage& page) {
  const uint16_t bits = page.BitsPerSample[1];
  const uint32_t samples = page.SamplesPerPixel;
  const bool whiteIsZero = page.PhotoInterp == kWhiteIsZero;
  const bool four = bits == 4;
  TBitmapBuilder b = NewBitmap(page, four ? pf4bit : pf8bit, 0xFF);
  b.Palette() = GreyPalette(four ? 16 : 256);
  TBitmap& bitmap = b.Bitmap();
  const bool bigEndian = page.ImageData.IsBigEndian;
  const uint32_t width = page.ImageWidth;
  // Grey multiplied by the alpha beside it is shown as it was.
  const bool unmultiply = samples == 2 && !whiteIsZero && page.ExtraSample == kAssociatedAlpha && !four;
  WalkRows(page, RowBytes(width, samples, bits), samples, bits, tiffmsg::kGrayscale, [&](const uint8_t* src, uint32_t y) {
    uint8_t* dst = bitmap.ScanLine(int(y));
    if (four && samples == 1) {
      const size_t n = (size_t(width) + 1) / 2;
      for (size_t i = 0; i < n; ++i) dst[i] = whiteIsZero ? uint8_t(~src[i]) : src[i];
      return;
    }
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t v;
      if (bits == 16) {
        const size_t at = size_t(x) * samples * 2;
        v = bigEndian ? src[at] : src[at + 1];
        if (unmultiply)
          v = uint8_t(Unmultiplied(Sample16(src, at, bigEndian), Sample16(src, at + 2, bigEndian), 0xFFFF) >> 8);
      } else if (bits == 8) {
        v = src[size_t(x) * samples];
        if (unmultiply) v = uint8_t(Unmultiplied(v, src[size_t(x) * samples + 1], 0xFF));
      } else {
        const uint64_t bit = uint64_t(x) * samples * 4;
        v = (bit & 7) ? uint8_t(src[bit >> 3] & 0x0F) : uint8_t(src[bit >> 3] >> 4);
      }
      if (four) {
        if (whiteIsZero) v = uint8_t(15 - v);
        SetPixelIndex(dst, int(x), pf4bit, v);
      } else {
        dst[x] = whiteIsZero ? uint8_t(~v) : v;
      }
    }
  });
  return b.Take();
}

// ---- Palette --------------------------------------------------------------------------------

TBitmap DecodePalette(const TTIFImage& page) {
  const uint16_t bits = page.BitsPerSample[1];
  const size_t entries = size_t(1) << bits;
  const TPixelFormat format = bits == 1 ? pf1bit : bits == 4 ? pf4bit : pf8bit;
  const std::span<const uint8_t> map = page.ImageData.Span();
  const bool bigEndian = page.ImageData.IsBigEndian;
  enforce<EInvalidGraphic>(map.size() >= entries * 6, tiffmsg::kPalette);
  std::vector<uint16_t> values(entries * 3);
  bool eightBit = true;
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = bigEndian ? uint16_t((map[2 * i] << 8) | map[2 * i + 1]) : uint16_t(map[2 * i] | (map[2 * i + 1] << 8));
    eightBit = eightBit && values[i] <= 255;
  }
  std::vector<TRGBQuad> palette(entries);
  auto level = [&](uint16_t v) { return eightBit ? uint8_t(v) : uint8_t(v / 257.0 + 0.5); };
  for (size_t i = 0; i < entries; ++i)
    palette[i] = {level(values[2 * entries + i]), level(values[entries + i]), level(values[i]), 0};

  // The rows the data does not reach show the palette's colour nearest to white.
  size_t white = 0;
  int best = -1;
  for (size_t i = 0; i < entries; ++i) {
    const int d = (255 - palette[i].Red) * (255 - palette[i].Red) + (255 - palette[i].Green) * (255 - palette[i].Green) +
                  (255 - palette[i].Blue) * (255 - palette[i].Blue);
    if (best < 0 || d < best) {
      best = d;
      white = i;
    }
  }
  const uint8_t fill = bits == 1 ? (white ? 0xFF : 0x00) : bits == 4 ? uint8_t(white * 0x11) : uint8_t(white);
  TBitmapBuilder b = NewBitmap(page, format, fill);
  b.Palette() = palette;
  TBitmap& bitmap = b.Bitmap();
  const uint64_t rowBytes = RowBytes(page.ImageWidth, 1, bits);
  WalkRows(page, rowBytes, 1, 8, tiffmsg::kPalette,
           [&](const uint8_t* src, uint32_t y) { std::memcpy(bitmap.ScanLine(int(y)), src, size_t(rowBytes)); });
  return b.Take();
}

// ---- RGB and CMYK ---------------------------------------------------------------------------

TBitmap DecodeRGB(const TTIFImage& page) {
  const uint16_t bits = page.BitsPerSample[1];
  const uint32_t samples = page.SamplesPerPixel;
  TBitmapBuilder b = NewBitmap(page, pf24bit, 0xFF);
  TBitmap& bitmap = b.Bitmap();
  const uint32_t width = page.ImageWidth;
  const size_t step = size_t(samples) * (bits / 8);
  const bool bigEndian = page.ImageData.IsBigEndian;
  const size_t high = bits == 16 && !bigEndian ? 1 : 0;  // the more significant byte
  const size_t sample = bits / 8;
  // Colours multiplied by the alpha after them are shown as they were.
  const bool unmultiply = samples > 3 && page.ExtraSample == kAssociatedAlpha;
  WalkRows(page, RowBytes(width, samples, bits), samples, bits, tiffmsg::kRGB, [&](const uint8_t* src, uint32_t y) {
    uint8_t* dst = bitmap.ScanLine(int(y));
    for (uint32_t x = 0; x < width; ++x, src += step, dst += 3) {
      if (unmultiply && bits == 8) {
        for (int k = 0; k < 3; ++k) dst[2 - k] = uint8_t(Unmultiplied(src[k], src[3], 0xFF));
      } else if (unmultiply) {
        const uint32_t alpha = Sample16(src, 6, bigEndian);
        for (int k = 0; k < 3; ++k)
          dst[2 - k] = uint8_t(Unmultiplied(Sample16(src, size_t(2 * k), bigEndian), alpha, 0xFFFF) >> 8);
      } else {
        dst[2] = src[high];
        dst[1] = src[sample + high];
        dst[0] = src[2 * sample + high];
      }
    }
  });
  return b.Take();
}

TBitmap DecodeCMYK(const TTIFImage& page) {
  const uint32_t samples = page.SamplesPerPixel;
  const uint32_t width = page.ImageWidth;
  const uint64_t rowBytes = RowBytes(width, samples, 8);
  if (page.Compression == kCompressionNone) {
    for (const Strip& s : Strips(page))
      enforce<EInvalidGraphic>(s.data.size() == rowBytes * s.rows, tiffmsg::kChecksum);
  }
  TBitmapBuilder b = NewBitmap(page, pf24bit, 0xFF);
  TBitmap& bitmap = b.Bitmap();
  WalkRows(page, rowBytes, samples, 8, tiffmsg::kSeparated, [&](const uint8_t* src, uint32_t y) {
    uint8_t* dst = bitmap.ScanLine(int(y));
    for (uint32_t x = 0; x < width; ++x, src += samples, dst += 3) {
      dst[2] = InkToColour(src[0], src[3]);
      dst[1] = InkToColour(src[1], src[3]);
      dst[0] = InkToColour(src[2], src[3]);
    }
  });
  return b.Take();
}

bool AllWidths(const TTIFImage& page, uint16_t bits, uint32_t n) {
  for (uint32_t i = 1; i <= n; ++i)
    if (page.BitsPerSample[i] != bits) return false;
  return true;
}

}  // namespace

TBitmap TTIFImage::Decode() const {
  const uint16_t first = BitsPerSample.size() > 1 ? BitsPerSample[1] : 0;
  const uint32_t count = BitsPerSampleCount, spp = SamplesPerPixel;
  // Planes one after the other are not decoded as if their samples were interleaved, nor signed
  // or floating-point samples as unsigned integers.
  const bool interleaved = PlanarConfiguration != 2 || spp <= 1;
  enforce<EInvalidGraphic>(SampleFormat == 1, tiffmsg::kUnknownFormat);
  switch (PhotoInterp) {
    case kWhiteIsZero:
    case kBlackIsZero:
      if (first == 1) {
        enforce<EInvalidGraphic>(count == 1 && spp == 1, tiffmsg::kBilevel);
        CheckCompression(*this, true);
        return DecodeBilevel(*this);
      }
      if (first == 4 || first == 8 || first == 16) {
        enforce<EInvalidGraphic>(count == spp && (spp == 1 || spp == 2) && interleaved && AllWidths(*this, first, count),
                                 tiffmsg::kGrayscale);
        CheckCompression(*this, false);
        return DecodeGrayscale(*this);
      }
      throw EInvalidGraphic(tiffmsg::kUnknownFormat);
    case kRGB: {
      const bool widths = AllWidths(*this, 8, 3) || (AllWidths(*this, 16, 3) && Compression == kCompressionNone);
      enforce<EInvalidGraphic>(count == spp && spp > 2 && widths && AllWidths(*this, first, count) && interleaved,
                               tiffmsg::kRGB);
      CheckCompression(*this, false);
      return DecodeRGB(*this);
    }
    case kPalette:
      enforce<EInvalidGraphic>(count == 1 && spp == 1 && (first == 1 || first == 4 || first == 8) &&
                                   ColorMapCount >= 3u * (1u << first),
                               tiffmsg::kPalette);
      CheckCompression(*this, false);
      return DecodePalette(*this);
    case kSeparated:
      enforce<EInvalidGraphic>(count == spp && spp > 3 && AllWidths(*this, 8, count) && InkSet == 1 &&
                                   NumberOfInks == 4 && interleaved,
                               tiffmsg::kSeparated);
      CheckCompression(*this, false);
      return DecodeCMYK(*this);
    case kYCbCr:
      throw EInvalidGraphic(tiffmsg::kYCbCr);
    default:
      throw EInvalidGraphic(tiffmsg::kPhotometricValue);
  }
}

void TTIFImage::AssignTo(TGraphic& dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
    TBitmap decoded = Decode();
    bitmap->Assign(decoded);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TTIFImage::LoadFromPDFStream(const TMemoryStream& pdfStream, int64_t streamPos, uint32_t width,
                                  uint32_t height, uint32_t length, uint8_t format) {
  ImageWidth = width;
  ImageLength = height;
  ImageData.Clear();
  ImageData.IsBigEndian = true;
  const std::span<const uint8_t> source = pdfStream.Span();
  const uint64_t start = std::min<uint64_t>(uint64_t(std::max<int64_t>(streamPos, 0)), source.size());
  const uint64_t n = std::min<uint64_t>(length, source.size() - start);
  ImageData.WriteBuffer(source.data() + start, int64_t(n));
  ImageData.SetPosition(0);
  ImageDataStripSize = {0, int64_t(n)};
  switch (format) {
    case kPDFStripFlateRGB:
      BitsPerSample = {0, 8, 8, 8};
      BitsPerSampleCount = SamplesPerPixel = 3;
      PhotoInterp = kRGB;
      Compression = kCompressionDeflate;
      break;
    case kPDFStripFlateGrey1:
      BitsPerSample = {0, 1};
      BitsPerSampleCount = SamplesPerPixel = 1;
      PhotoInterp = kBlackIsZero;
      Compression = kCompressionDeflate;
      break;
    case kPDFStripGroup4:
      BitsPerSample = {0, 1};
      BitsPerSampleCount = SamplesPerPixel = 1;
      PhotoInterp = kWhiteIsZero;
      Compression = kCompressionGroup4;
      break;
    default:
      break;
  }
  FNStrips = 1;
  RowsPerStrip = height;
}

}  // namespace vl
