// Reading a PNG: every chunk first (framing, CRC, header, palette, transparency, background,
// resolution, text, EXIF, XMP, ICC profile, and the chunks a rewrite carries), then the image
// data inflated piece by piece up to the size the image needs, each scanline unfiltered and
// placed as it comes.
#include <algorithm>
#include <cstring>

#include "codecs/deflate.h"
#include "codecs/messages.h"
#include "codecs/png/png_chunks.h"
#include "codecs/png/png_image.h"
#include "metadata/be_memory_stream.h"
#include "platform/core/limits.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// Image data that would need more than kMaxDeflateRatio times the IDAT bytes present is a claim
// the file cannot hold.
constexpr uint64_t kDeflateSlack = 1024;
// The longest side the PNG format allows.
constexpr uint32_t kMaxPngSide = 0x7FFFFFFF;
// All the compressed metadata chunks of one file together inflate to at most this many bytes.
// One budget for the file, not one per chunk: a few kilobytes of deflate can claim megabytes
// each, so a cap per chunk lets a 1 MB file of such chunks cost seconds. 4 MiB is far above the
// XMP packets and texts cameras and editors write (a JPEG carries at most 64 KB of XMP), and
// taking that much text costs a read about 50 ms and 30 MB at the most.
constexpr uint64_t kMetadataInflateBudget = 4 << 20;

struct Pass {
  int X0, Y0, DX, DY;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWholeImage = {0, 0, 1, 1};

uint32_t PassCount(uint32_t size, int start, int step) { return size > uint32_t(start) ? (size - start + step - 1) / step : 0; }

// Undoes one row's filter in place; prev is the unfiltered previous row or nullptr (zeros). False
// for a filter type PNG does not define.
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n, int step) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (size_t i = size_t(step); i < n; ++i) row[i] = uint8_t(row[i] + row[i - step]);
      return true;
    case 2:
      if (prev)
        for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prev[i]);
      return true;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= size_t(step) ? row[i - step] : 0;
        const int above = prev ? prev[i] : 0;
        row[i] = uint8_t(row[i] + ((left + above) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        const bool hasLeft = i >= size_t(step);
        const uint8_t left = hasLeft ? row[i - step] : 0;
        const uint8_t above = prev ? prev[i] : 0;
        const uint8_t upperLeft = prev && hasLeft ? prev[i - step] : 0;
        row[i] = uint8_t(row[i] + PaethPredictor(left, above, upperLeft));
      }
      return true;
    default:
      return false;
  }
}

// Sample k of a row of samples of `depth` bits (below 8), the first in the high bits.
inline int SubByteSample(const uint8_t* row, uint32_t k, int depth) {
  const uint32_t bit = k * uint32_t(depth);
  return (row[bit >> 3] >> (8 - depth - int(bit & 7))) & ((1 << depth) - 1);
}

inline uint16_t U16At(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// The palette table's grey ramp for a grey image of this depth.
void MakeGreyPalette(uint8_t depth, TColourMap& table) {
  table.fill(0);
  if (depth == 1) {
    table[1] = clWhite;
  } else if (depth == 2 || depth == 4) {
    for (int i = 0; i < 16; ++i) table[i] = RGBColor(uint8_t(17 * i), uint8_t(17 * i), uint8_t(17 * i));
  } else {
    for (int i = 0; i < 256; ++i) table[i] = RGBColor(uint8_t(i), uint8_t(i), uint8_t(i));
  }
}

}  // namespace

class TPNGReader {
 public:
  explicit TPNGReader(TvlPNGImage& image) : img_(image) {}
  void Load(std::span<const uint8_t> data);

 private:
  void ReadHeader(std::span<const uint8_t> data);
  void ReadPalette(std::span<const uint8_t> data);
  void ReadBackground(std::span<const uint8_t> data);
  void ReadText(std::span<const uint8_t> data);
  void ReadInternationalText(std::span<const uint8_t> data);
  void ReadExif(std::span<const uint8_t> data);
  void ReadProfile(std::span<const uint8_t> data);
  // A text chunk whose keyword a text field takes (or, in iTXt, the XMP record).
  static bool HeldByFields(std::span<const uint8_t> data, bool international);
  // Keeps a chunk for a rewrite, in `to`, when it is one a rewrite may give again.
  void Carry(const png::Chunk& chunk, std::vector<uint8_t>& to) {
    if (carried_.Take(chunk)) png::WriteChunk(to, chunk.Type, chunk.Data);
  }
  // Inflates a compressed metadata chunk within what is left of the file's budget; false (the
  // chunk is skipped) when it does not inflate or would pass the budget.
  bool InflateMetadata(std::span<const uint8_t> compressed, std::vector<uint8_t>& out);
  void ApplyTransparency();
  // Which sample value of a grey image names which palette index.
  int GreyIndex(int sample) const { return img_.FBitDepth == 2 ? 5 * sample : sample; }
  uint64_t ImageDataSize() const;
  // Inflates the image data chunk by chunk (at most `needed` bytes) and places each scanline as
  // it comes, so that only the bitmap is as large as the image.
  void DecodeImage(uint64_t needed);
  // Unfilters and places the rows of one pass as they are inflated; false when a row carries an
  // undefined filter type (the pass ends there, and the next one starts after that row). Rows
  // the data does not reach are not placed.
  bool DecodePass(TInflater& data, const Pass& pass, uint32_t cols, uint32_t rows);
  // The next scanline (filter byte and samples) into `row`; false when the data ends first.
  bool ReadRow(TInflater& data, std::vector<uint8_t>& row);
  void PlaceRow(const uint8_t* row, uint32_t y, const Pass& pass, uint32_t cols);

  TvlPNGImage& img_;
  uint64_t inflateBudget_ = kMetadataInflateBudget;  // what compressed metadata may still inflate to
  png::CarriedChunkFilter carried_;
  bool haveHeader_ = false;
  uint32_t width_ = 0, height_ = 0;
  TColourMap table_{};
  int paletteEntries_ = -1;  // entries of the PLTE chunk read, -1 for none
  std::span<const uint8_t> transparency_;
  bool haveTransparency_ = false;
  bool keyed_ = false;  // the tRNS colour is 16-bit: a key channel marks its pixels
  bool haveProfile_ = false;
  std::vector<std::span<const uint8_t>> idat_;
  uint64_t idatBytes_ = 0;
  TBitmap* bitmap_ = nullptr;
  uint8_t* alpha_ = nullptr;  // the alpha channel's pixels for kind ttAlpha
  size_t alphaStride_ = 0;
  std::vector<uint8_t> short_;  // bytes the data ended with, short of a row
};

void TPNGReader::Load(std::span<const uint8_t> data) {
  png::CheckSignature(data);
  img_.HasBackground = false;
  img_.BackgroundColour = clWhite;
  img_.XPixelsPerMetre = img_.YPixelsPerMetre = 0;
  img_.FAlpha.Reset();
  img_.ClearText();
  img_.FPreviousChunk = ctEmpty;

  png::ChunkWalker walker(data.subspan(sizeof png::kSignature));
  png::Chunk chunk;
  for (;;) {
    enforce<EInvalidGraphic>(walker.Next(chunk), msg::kPngInvalid);
    switch (chunk.Kind) {
      case ctIHDR: ReadHeader(chunk.Data); break;
      case ctPLTE: ReadPalette(chunk.Data); break;
      case ctIDAT:
        idat_.push_back(chunk.Data);
        idatBytes_ += chunk.Data.size();
        break;
      case ctbKGD: ReadBackground(chunk.Data); break;
      case cttRNS:
        if (!chunk.Data.empty()) {
          transparency_ = chunk.Data;
          haveTransparency_ = true;
        }
        break;
      case ctpHYs:
        if (chunk.Data.size() == 9) {
          ByteReader r(chunk.Data);
          const uint32_t x = r.u32be(), y = r.u32be();
          const bool metres = r.u8() == 1;
          img_.XPixelsPerMetre = metres ? x : 0;
          img_.YPixelsPerMetre = metres ? y : 0;
        }
        break;
      case cttEXt:
        if (!HeldByFields(chunk.Data, false)) Carry(chunk, img_.Carried.Other);
        ReadText(chunk.Data);
        break;
      case ctiTXt:
        if (!HeldByFields(chunk.Data, true)) Carry(chunk, img_.Carried.Other);
        ReadInternationalText(chunk.Data);
        break;
      case cteXIf: ReadExif(chunk.Data); break;
      case ctzTXt:
      case cttIME: Carry(chunk, img_.Carried.Other); break;
      default:
        if (png::IsColourChunk(chunk.Type)) Carry(chunk, img_.Carried.Colour);
        if (png::IsChunkType(chunk.Type, "iCCP")) ReadProfile(chunk.Data);
        break;  // ancillary chunks of other types are skipped
    }
    img_.FPreviousChunk = chunk.Kind;
    if (chunk.Kind == ctIEND) break;
  }

  enforce<EInvalidGraphic>(idatBytes_ > 0, msg::kPngNoImageData);
  // Image data without a header has no size to be read into.
  enforce<EInvalidGraphic>(haveHeader_, msg::kPngInvalid);
  ApplyTransparency();
  const uint64_t needed = ImageDataSize();
  uint64_t canHold = 0;
  if (!checked_mul(idatBytes_, kMaxDeflateRatio, canHold)) canHold = UINT64_MAX;
  enforce<EInvalidGraphic>(needed <= MaxDecodedBytes(), msg::kImageTooLarge);
  enforce<EInvalidGraphic>(needed <= canHold + kDeflateSlack, msg::kPngInvalid);

  DecodeImage(needed);

  // The layout the bitmap now holds.
  TPNGColour& layout = img_.FPNGColour;
  const bool alpha = img_.FAlpha.TransparencyType() == ttAlpha;
  switch (layout) {
    case pc2BitGreyscale: layout = pc4BitGreyscale; break;
    case pc2BitPalette: layout = pc4BitPalette; break;
    case pc16BitGreyscale: layout = alpha ? pc8BitGreyscaleAlpha : pc8BitGreyscale; break;
    case pc16BitGreyscaleAlpha: layout = pc8BitGreyscaleAlpha; break;
    case pc16BitRGB: layout = alpha ? pc8BitRGBAlpha : pc8BitRGB; break;
    case pc16BitRGBAlpha: layout = pc8BitRGBAlpha; break;
    default: break;
  }
}

void TPNGReader::ReadHeader(std::span<const uint8_t> data) {
  enforce<EInvalidGraphic>(data.size() >= 13, msg::kPngInvalid);
  ByteReader r(data);
  width_ = r.u32be();
  height_ = r.u32be();
  img_.FBitDepth = r.u8();
  img_.FColourType = r.u8();
  img_.FCompressionMethod = r.u8();
  img_.FFilterMethod = r.u8();
  img_.FInterlaceMethod = r.u8();
  enforce<EInvalidGraphic>(img_.FInterlaceMethod <= 1, msg::kPngInvalid);
  enforce<EInvalidGraphic>(PNGLayoutOf(img_.FColourType, img_.FBitDepth, img_.FPNGColour), msg::kPngInvalid);
  // A side of 0 or past 2^31 - 1 is no PNG; then the size against the caps, in 64 bits, before
  // anything is allocated.
  enforce<EInvalidGraphic>(width_ > 0 && height_ > 0 && width_ <= kMaxPngSide && height_ <= kMaxPngSide,
                           msg::kPngInvalid);
  enforce<EInvalidGraphic>(BitmapFitsCaps(width_, height_, PNGBitmapFormat(img_.FPNGColour)), msg::kImageTooLarge);
  if (img_.FColourType == 0 || img_.FColourType == 4) MakeGreyPalette(img_.FBitDepth, table_);
  if (img_.FColourType == 4 || img_.FColourType == 6) img_.FAlpha.SetTransparencyType(ttAlpha);
  haveHeader_ = true;
}

void TPNGReader::ReadPalette(std::span<const uint8_t> data) {
  if (img_.FColourType != 3) return;
  enforce<EInvalidGraphic>(data.size() % 3 == 0 && data.size() <= 768, msg::kPngInvalid);
  paletteEntries_ = int(data.size() / 3);
  for (int i = 0; i < paletteEntries_; ++i) table_[i] = RGBColor(data[3 * i], data[3 * i + 1], data[3 * i + 2]);
}

void TPNGReader::ReadBackground(std::span<const uint8_t> data) {
  if (!haveHeader_) return;
  // Samples of 16 bits give their high byte, as the pixels do.
  const bool wide = img_.FBitDepth == 16;
  const auto sample = [&](size_t i) { return wide ? data[2 * i] : data[2 * i + 1]; };
  const uint8_t type = img_.FColourType;
  if (type == 3 && data.size() == 1) {
    img_.BackgroundColour = table_[data[0]];
  } else if ((type == 0 || type == 4) && data.size() == 2) {
    const int index = GreyIndex(wide ? sample(0) : U16At(data.data()) & 0xFF);
    if (index > 255) return;
    img_.BackgroundColour = table_[size_t(index)];
  } else if ((type == 2 || type == 6) && data.size() == 6) {
    img_.BackgroundColour = RGBColor(sample(0), sample(1), sample(2));
  } else {
    return;
  }
  img_.HasBackground = true;
}

void TPNGReader::ReadText(std::span<const uint8_t> data) {
  // Keyword, 0, value; several pairs may follow one another, each value ended by a 0 byte or by
  // the chunk's end. Both are Latin-1.
  size_t i = 0;
  while (i < data.size()) {
    const size_t keyEnd = std::find(data.begin() + i, data.end(), 0) - data.begin();
    if (keyEnd >= data.size() - 1) return;  // no value after the keyword
    const size_t valueEnd = std::find(data.begin() + keyEnd + 1, data.end(), 0) - data.begin();
    WideString keyword(data.begin() + i, data.begin() + keyEnd);
    WideString value(data.begin() + keyEnd + 1, data.begin() + valueEnd);
    img_.SetTextMetadata(keyword, value);
    i = valueEnd + 1;
  }
}

void TPNGReader::ReadInternationalText(std::span<const uint8_t> data) {
  // Keyword, 0, compression flag, compression method, language tag, 0, translated keyword, 0,
  // then the UTF-8 text (deflated when the flag is 1).
  const auto end = data.end();
  const auto keyEnd = std::find(data.begin(), end, 0);
  if (end - keyEnd < 3) return;
  const bool compressed = keyEnd[1] == 1;
  if (compressed && keyEnd[2] != 0) return;
  const auto languageEnd = std::find(keyEnd + 3, end, 0);
  if (languageEnd == end) return;
  const auto translatedEnd = std::find(languageEnd + 1, end, 0);
  if (translatedEnd == end) return;
  std::span<const uint8_t> text(translatedEnd + 1, end);
  std::vector<uint8_t> inflated;
  if (compressed) {
    if (!InflateMetadata(text, inflated)) return;
    text = inflated;
  }
  const std::string keyword(data.begin(), keyEnd);
  if (keyword == png::kXMPKeyword) {
    img_.XMP.ReadXMPBytes(text);
    return;
  }
  img_.SetTextMetadata(WideString(keyword.begin(), keyword.end()),
                       Utf8ToWide(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
}

bool TPNGReader::InflateMetadata(std::span<const uint8_t> compressed, std::vector<uint8_t>& out) {
  if (inflateBudget_ == 0) return false;
  try {
    // One byte past the budget tells a chunk that fits from one that does not.
    out = InflateZlib(compressed, inflateBudget_ + 1, false);
  } catch (const Exception&) {
    // Metadata that does not inflate never fails the image. The work done before the damage
    // counts too, at the most the data could have given.
    uint64_t spent = 0;
    if (!checked_mul(uint64_t(compressed.size()), kMaxDeflateRatio, spent)) spent = UINT64_MAX;
    inflateBudget_ -= std::min(spent, inflateBudget_);
    return false;
  }
  if (out.size() > inflateBudget_) {
    // Cut short, the text would be wrong: the chunk is skipped and the budget is spent.
    inflateBudget_ = 0;
    std::vector<uint8_t>().swap(out);
    return false;
  }
  inflateBudget_ -= out.size();
  return true;
}

void TPNGReader::ReadExif(std::span<const uint8_t> data) {
  img_.Exif.Clear();
  TBEMemoryStream stream(data.data(), data.size());
  bool found = false;
  img_.Exif.ReadFromStream(stream, found, false, true);
}

bool TPNGReader::HeldByFields(std::span<const uint8_t> data, bool international) {
  const auto keyEnd = std::find(data.begin(), data.end(), 0);
  const std::string keyword(data.begin(), keyEnd);
  if (international && keyword == png::kXMPKeyword) return true;
  return png::FindTextField(WideString(keyword.begin(), keyword.end())) != nullptr;
}

void TPNGReader::ReadProfile(std::span<const uint8_t> data) {
  // One profile a file: a second iCCP chunk is not read.
  if (!img_.KeepICCProfile || haveProfile_) return;
  haveProfile_ = true;
  // Name, 0, compression method 0 (deflate), the deflated profile.
  const auto nameEnd = std::find(data.begin(), data.end(), 0);
  if (nameEnd == data.end() || data.end() - nameEnd < 2 || nameEnd[1] != 0) return;
  std::vector<uint8_t> profile;
  if (!InflateMetadata(std::span<const uint8_t>(nameEnd + 2, data.end()), profile) || profile.empty()) return;
  img_.ICCProfile.ICCStream.Bytes() = std::move(profile);
  img_.Carried.ProfileName.assign(data.begin(), nameEnd);
}

void TPNGReader::ApplyTransparency() {
  if (!haveTransparency_) return;
  TAlpha& alpha = img_.FAlpha;
  const std::span<const uint8_t> data = transparency_;
  const uint8_t depth = img_.FBitDepth;
  switch (img_.FColourType) {
    case 0: {
      if (data.size() != 2) return;
      const uint16_t grey = U16At(data.data());
      if (depth == 16) {
        // Only the 16-bit samples tell the transparent pixels: a key channel of them.
        alpha.SetGrey(grey);
        alpha.SetTransparencyType(ttAlpha);
        keyed_ = true;
        return;
      }
      // A sample the depth cannot hold matches no pixel.
      if (grey >= (1u << depth)) return;
      for (int i = 0; i < 256; ++i) alpha.SetPaletteEntry(uint8_t(i), table_[i]);
      const int index = GreyIndex(grey);
      alpha.SetGrey(uint8_t(grey));
      MarkIndex(alpha, uint8_t(index), table_[size_t(index)]);
      return;
    }
    case 2: {
      if (data.size() != 6) return;
      const uint16_t red = U16At(&data[0]), green = U16At(&data[2]), blue = U16At(&data[4]);
      alpha.SetRed(red);
      alpha.SetGreen(green);
      alpha.SetBlue(blue);
      if (depth == 16) {
        alpha.SetTransparencyType(ttAlpha);
        keyed_ = true;
      } else {
        alpha.SetTransparencyType(ttSingleRGB);
        alpha.SetHasSingleTransparency(true);
        alpha.SetSingleTransColour(RGBColor(uint8_t(red), uint8_t(green), uint8_t(blue)));
      }
      return;
    }
    case 3: {
      // Never more entries than the palette has.
      const size_t entries = paletteEntries_ >= 0 ? size_t(paletteEntries_) : size_t(1) << depth;
      const size_t count = std::min(data.size(), entries);
      if (count == 0) return;
      for (size_t i = 0; i < count; ++i) alpha.SetTransparentArrayEntry(uint8_t(i), data[i]);
      alpha.SetArraySize(uint16_t(count));
      for (int i = 0; i < 256; ++i) alpha.SetPaletteEntry(uint8_t(i), table_[i]);
      alpha.FindPaletteTransparency();
      // One fully transparent entry: its pixels, not every pixel of its colour.
      if (alpha.TransparencyType() == ttGIF) MarkIndex(alpha, alpha.TransparentIndex(), alpha.SingleTransColour());
      return;
    }
    default:
      return;
  }
}

uint64_t TPNGReader::ImageDataSize() const {
  const TPNGColour layout = img_.FPNGColour;
  if (img_.FInterlaceMethod == 0) return height_ * (BytesPerPixel(layout, width_).RowBytes + 1);
  uint64_t total = 0;
  for (const Pass& p : kAdam7) {
    const uint32_t cols = PassCount(width_, p.X0, p.DX), rows = PassCount(height_, p.Y0, p.DY);
    if (cols && rows) total += rows * (BytesPerPixel(layout, cols).RowBytes + 1);
  }
  return total;
}

void TPNGReader::DecodeImage(uint64_t needed) {
  const TPixelFormat format = PNGBitmapFormat(img_.FPNGColour);
  // Rows the data does not reach stay at index 0 (black), opaque.
  TBitmapBuilder builder(int(width_), int(height_), format);
  builder.Clear();
  if (IsIndexed(format)) {
    const size_t entries = size_t(PaletteSizeOf(format));
    std::vector<TRGBQuad>& palette = builder.Palette();
    palette.resize(entries);
    for (size_t i = 0; i < entries; ++i) palette[i] = ColorToQuad(table_[i]);
  }
  if (img_.FAlpha.TransparencyType() == ttAlpha) {
    if (keyed_)
      HoldKeyChannel(img_.FAlpha, GreyChannel(int(width_), int(height_), 255));
    else
      img_.FAlpha.AlphaChannel() = GreyChannel(int(width_), int(height_), 255);
    alpha_ = img_.FAlpha.AlphaChannel().Bits();
    alphaStride_ = img_.FAlpha.AlphaChannel().Stride();
  }
  bitmap_ = &builder.Bitmap();
  TInflater data(idat_, needed);
  if (img_.FInterlaceMethod == 0) {
    DecodePass(data, kWholeImage, width_, height_);
  } else {
    for (const Pass& p : kAdam7) {
      const uint32_t cols = PassCount(width_, p.X0, p.DX), rows = PassCount(height_, p.Y0, p.DY);
      // An undefined filter type abandons the rest of the pass; the next one starts after that row.
      if (cols && rows) DecodePass(data, p, cols, rows);
    }
  }
  // The data up to the size the image needs is read through, as a whole inflation would be, so
  // that damage anywhere in it fails the image whatever the rows took.
  data.Finish();
  enforce<EInvalidGraphic>(data.Produced() > 0, msg::kPngNoImageData);
  bitmap_ = nullptr;
  img_.FBitmap = builder.Take();
}

bool TPNGReader::ReadRow(TInflater& data, std::vector<uint8_t>& row) {
  // What the data held after its last whole row is offered to the next pass, whose rows may be
  // shorter.
  const size_t carried = std::min(short_.size(), row.size());
  std::copy(short_.begin(), short_.begin() + ptrdiff_t(carried), row.begin());
  short_.erase(short_.begin(), short_.begin() + ptrdiff_t(carried));
  const size_t got = carried + data.Read(std::span<uint8_t>(row).subspan(carried));
  if (got == row.size()) return true;
  short_.assign(row.begin(), row.begin() + ptrdiff_t(got));
  return false;
}

bool TPNGReader::DecodePass(TInflater& data, const Pass& pass, uint32_t cols, uint32_t rows) {
  const TPNGRowSize size = BytesPerPixel(img_.FPNGColour, cols);
  const size_t rowBytes = size_t(size.RowBytes);
  // The row being read (its filter byte first) and the row before it, unfiltered.
  std::vector<uint8_t> cur(rowBytes + 1), prev(rowBytes + 1);
  bool havePrev = false;
  for (uint32_t j = 0; j < rows; ++j) {
    if (!ReadRow(data, cur)) return true;  // the data ends before this row
    uint8_t* row = cur.data() + 1;
    if (!Unfilter(cur[0], row, havePrev ? prev.data() + 1 : nullptr, rowBytes, size.PixelStep)) return false;
    PlaceRow(row, uint32_t(pass.Y0) + j * uint32_t(pass.DY), pass, cols);
    cur.swap(prev);
    havePrev = true;
  }
  return true;
}

void TPNGReader::PlaceRow(const uint8_t* row, uint32_t y, const Pass& pass, uint32_t cols) {
  TBitmap& bitmap = *bitmap_;
  uint8_t* dest = bitmap.Bits() + size_t(y) * bitmap.Stride();
  uint8_t* alpha = alpha_ ? alpha_ + size_t(y) * alphaStride_ : nullptr;
  const TPixelFormat format = bitmap.PixelFormat();
  const TAlpha& companion = img_.FAlpha;
  const auto column = [&](uint32_t k) { return int(pass.X0 + k * uint32_t(pass.DX)); };
  switch (img_.FPNGColour) {
    case pc1BitBW:
    case pc1BitPalette:
    case pc4BitGreyscale:
    case pc4BitPalette:
    case pc8BitGreyscale:
    case pc8BitPalette:
      // The samples are the bitmap's own indices; the bits past the width are padding, kept clear.
      if (pass.DX == 1) {
        const size_t bytes = bitmap.RowPixelBytes();
        const int bitsUsed = int((uint64_t(bitmap.Width()) * BitsPerPixel(format)) % 8);
        std::memcpy(dest, row, bytes);
        if (bitsUsed) dest[bytes - 1] &= uint8_t(0xFF << (8 - bitsUsed));
      } else {
        const int depth = BitsPerPixel(format);
        for (uint32_t k = 0; k < cols; ++k)
          SetPixelIndex(dest, column(k), format, depth == 8 ? row[k] : SubByteSample(row, k, depth));
      }
      break;
    case pc2BitGreyscale:
      for (uint32_t k = 0; k < cols; ++k) SetPixelIndex(dest, column(k), format, 5 * SubByteSample(row, k, 2));
      break;
    case pc2BitPalette:
      for (uint32_t k = 0; k < cols; ++k) SetPixelIndex(dest, column(k), format, SubByteSample(row, k, 2));
      break;
    case pc16BitGreyscale:
      for (uint32_t k = 0; k < cols; ++k) {
        dest[column(k)] = row[2 * k];
        if (alpha) alpha[column(k)] = U16At(row + 2 * k) == companion.Grey() ? 0 : 255;
      }
      break;
    case pc8BitRGB:
      for (uint32_t k = 0; k < cols; ++k) {
        uint8_t* p = dest + 3 * size_t(column(k));
        p[0] = row[3 * k + 2];
        p[1] = row[3 * k + 1];
        p[2] = row[3 * k];
      }
      break;
    case pc16BitRGB:
      for (uint32_t k = 0; k < cols; ++k) {
        const uint8_t* s = row + 6 * size_t(k);
        uint8_t* p = dest + 3 * size_t(column(k));
        p[0] = s[4];
        p[1] = s[2];
        p[2] = s[0];
        if (alpha)
          alpha[column(k)] = U16At(s) == companion.Red() && U16At(s + 2) == companion.Green() &&
                                     U16At(s + 4) == companion.Blue()
                                 ? 0
                                 : 255;
      }
      break;
    case pc8BitGreyscaleAlpha:
    case pc16BitGreyscaleAlpha: {
      const int bytes = img_.FPNGColour == pc8BitGreyscaleAlpha ? 1 : 2;
      for (uint32_t k = 0; k < cols; ++k) {
        const uint8_t* s = row + 2 * bytes * size_t(k);
        dest[column(k)] = s[0];
        alpha[column(k)] = s[bytes];
      }
      break;
    }
    case pc8BitRGBAlpha:
    case pc16BitRGBAlpha: {
      const int bytes = img_.FPNGColour == pc8BitRGBAlpha ? 1 : 2;
      for (uint32_t k = 0; k < cols; ++k) {
        const uint8_t* s = row + 4 * bytes * size_t(k);
        uint8_t* p = dest + 3 * size_t(column(k));
        p[0] = s[2 * bytes];
        p[1] = s[bytes];
        p[2] = s[0];
        alpha[column(k)] = s[3 * bytes];
      }
      break;
    }
  }
}

void TvlPNGImage::LoadFromStream(TStream& stream) {
  const StreamBytes bytes(stream);
  TvlPNGImage read;
  read.Settings() = Settings();
  // What a read does not set stays as it was: the probe's results, and the records of a file
  // without EXIF or XMP.
  read.FRead = FRead;
  read.Exif = Exif;
  read.XMP = XMP;
  TPNGReader(read).Load(bytes.span());
  *this = std::move(read);
}

void TvlPNGImage::GetDimensionsFromStream(TStream& stream) {
  FRead = {};
  const StreamBytes bytes(stream);
  const std::span<const uint8_t> data = bytes.span();
  png::CheckSignature(data);
  png::ChunkWalker walker(data.subspan(sizeof png::kSignature));
  png::Chunk chunk;
  for (;;) {
    enforce<EInvalidGraphic>(walker.Next(chunk), msg::kPngInvalid);
    FPreviousChunk = chunk.Kind;
    if (chunk.Kind == ctIHDR) {
      enforce<EInvalidGraphic>(chunk.Data.size() >= 8, msg::kPngInvalid);
      ByteReader r(chunk.Data);
      FRead.Width = r.u32be();
      FRead.Height = r.u32be();
    } else if (chunk.Kind == ctpHYs && chunk.Data.size() == 9) {
      ByteReader r(chunk.Data);
      const uint32_t x = r.u32be(), y = r.u32be();
      const bool metres = r.u8() == 1;
      FRead.XPixelsPerMetre = metres ? x : 0;
      FRead.YPixelsPerMetre = metres ? y : 0;
    } else if (chunk.Kind == ctIEND) {
      return;
    }
  }
}

}  // namespace vl
