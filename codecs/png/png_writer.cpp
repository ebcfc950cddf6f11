// Writing a PNG: the colour type chosen from the bitmap and its transparency, the colour,
// metadata and ancillary chunks (with those a read carried), the scanlines filtered and deflated.
// Image data up to kWholeDeflateLimit is filtered whole and compressed in one piece; larger data
// is filtered a band of rows at a time and compressed piecewise. The chunks go to the target as
// they are made.
#include <algorithm>
#include <cstring>

#include "codecs/deflate.h"
#include "codecs/messages.h"
#include "codecs/png/png_chunks.h"
#include "codecs/png/png_image.h"
#include "imageprocs/palettes.h"
#include "platform/core/memory.h"
#include "platform/core/rfc1123_dates.h"

namespace vl {

namespace {

constexpr int kDeflateLevel = 6;  // zlib's default

// libdeflate compresses the filtered scanlines in one piece, so they are all held beside the
// image: a second copy of it. Up to this size that copy costs little and the files keep the bytes
// they have always had. Above it the scanlines are filtered a band at a time and compressed
// piecewise by zlib's stream at the same level, so a large image costs little more than itself to
// write: the same pixels, other bytes (zlib's choices of matches are not libdeflate's).
constexpr uint64_t kWholeDeflateLimit = 32 * 1024 * 1024;

// Scanlines filtered at a time on the piecewise road: about this many bytes, at least one row.
constexpr size_t kBandBytes = 256 * 1024;

// Bytes of the filtered row minus the Paeth prediction, for a pixel step of `Step` bytes.
template <int Step>
void PaethFilter(const uint8_t* cur, const uint8_t* prev, uint8_t* out, size_t n) {
  for (size_t i = 0; i < size_t(Step) && i < n; ++i) out[i] = uint8_t(cur[i] - prev[i]);
  for (size_t i = Step; i < n; ++i) out[i] = uint8_t(cur[i] - PaethPredictor(cur[i - Step], prev[i], prev[i - Step]));
}

}  // namespace

// Where the samples of a scanline come from.
enum class PNGRowSource {
  Indices,    // the bitmap row's bytes as they are (colour types 0 and 3)
  RGB,        // 24-bit pixels as red, green, blue
  GreyAlpha,  // palette grey and the alpha byte
  RGBAlpha,   // colour (24-bit or from the palette) and the alpha byte
};

class TPNGWriter {
 public:
  explicit TPNGWriter(const TvlPNGImage& image) : img_(image), bitmap_(image.Pixels()) {}
  // Chooses the colour type, depth and scanline layout of the file from the bitmap and its
  // transparency; EInvalidGraphic for an empty image.
  void ChooseLayout();
  uint8_t ColourType() const { return colourType_; }
  uint8_t BitDepth() const { return bitDepth_; }
  TPNGColour Layout() const { return layout_; }
  // The whole file, in the layout chosen, at the stream's position; image data of more than
  // `wholeDeflateLimit` bytes is compressed piecewise.
  void Write(TStream& stream, uint64_t wholeDeflateLimit = kWholeDeflateLimit);

 private:
  void WriteColour(std::vector<uint8_t>& out);
  bool ProfileFits() const;
  void WriteMetadata(std::vector<uint8_t>& out);
  void WriteText(std::vector<uint8_t>& out, const WideString& keyword, const WideString& value);
  void WriteAncillary(std::vector<uint8_t>& out);
  // Rows first .. first + count - 1 filtered into `dest`, each after its filter byte. Bands are
  // filtered in order from the top: the filter reads the row above, which the last band left.
  void FilterRows(int first, int count, uint8_t* dest);
  uint8_t AlphaAt(int x, int y) const;
  size_t RowBytes() const;

  const TvlPNGImage& img_;
  const TBitmap& bitmap_;
  TBitmap wide_;  // a 32-bit image as 24 bits
  const TBitmap* pixels_ = nullptr;
  uint8_t colourType_ = 0;
  uint8_t bitDepth_ = 8;
  TPNGColour layout_ = pc8BitRGB;
  PNGRowSource source_ = PNGRowSource::RGB;
  bool alpha_ = false;
  int paletteEntries_ = 0;
  std::vector<uint8_t> cur_, prev_;  // the unfiltered scanline and the one above it
};

void TPNGWriter::ChooseLayout() {
  enforce<EInvalidGraphic>(!bitmap_.Empty(), msg::kPngEmpty);
  pixels_ = &bitmap_;
  if (bitmap_.PixelFormat() == pf32bit) {
    wide_ = bitmap_;
    wide_.SetPixelFormat(pf24bit);
    pixels_ = &wide_;
  }
  const TPixelFormat format = pixels_->PixelFormat();
  const TAlpha& companion = img_.FAlpha;
  alpha_ = companion.TransparencyType() == ttAlpha;
  if (!IsIndexed(format)) {
    colourType_ = alpha_ ? 6 : 2;
    source_ = alpha_ ? PNGRowSource::RGBAlpha : PNGRowSource::RGB;
  } else if (alpha_) {
    // An alpha channel cannot ride on palette indices: the pixels go out as grey or colour
    // samples beside it, so it is not lost.
    colourType_ = IsGreyPalette(*pixels_) ? 4 : 6;
    source_ = colourType_ == 4 ? PNGRowSource::GreyAlpha : PNGRowSource::RGBAlpha;
  } else {
    // Greyscale has no room for an alpha per entry (its tRNS names one grey): palette alpha goes
    // out with the greys as a palette, so that the file shows what the image does.
    colourType_ = img_.Greyscale() && companion.TransparencyType() != ttPalette ? 0 : 3;
    bitDepth_ = uint8_t(BitsPerPixel(format));
    source_ = PNGRowSource::Indices;
    if (colourType_ == 3) paletteEntries_ = PaletteSizeOf(format);
  }
  PNGLayoutOf(colourType_, bitDepth_, layout_);
}

// A profile describes samples of one colour space: a grey one those of colour types 0 and 4, an
// RGB one the others. Readers refuse a profile of the other kind (and PNG has no other), so such
// a profile is not written.
bool TPNGWriter::ProfileFits() const {
  const std::vector<uint8_t>& profile = img_.ICCProfile.ICCStream.Bytes();
  if (!img_.KeepICCProfile || profile.size() < 20) return false;
  const bool grey = colourType_ == 0 || colourType_ == 4;
  return std::memcmp(profile.data() + 16, grey ? "GRAY" : "RGB ", 4) == 0;
}

void TPNGWriter::WriteColour(std::vector<uint8_t>& out) {
  const bool profile = ProfileFits();
  if (profile) {
    // The name read with the profile while it is a keyword PNG allows, else one of ours.
    const std::string& read = img_.Carried.ProfileName;
    const std::string name =
        png::ValidKeyword({reinterpret_cast<const uint8_t*>(read.data()), read.size()}) ? read : "ICC profile";
    std::vector<uint8_t> data(name.begin(), name.end());
    data.insert(data.end(), {0, 0});  // keyword end, deflate
    const std::vector<uint8_t> packed = DeflateZlib(img_.ICCProfile.ICCStream.Bytes(), kDeflateLevel);
    data.insert(data.end(), packed.begin(), packed.end());
    png::WriteChunk(out, "iCCP", data);
  }
  // sRGB names a profile of its own: a file has it or iCCP, never both.
  png::ChunkWalker carried(img_.Carried.Colour);
  png::Chunk chunk;
  while (carried.Next(chunk))
    if (!(profile && png::IsChunkType(chunk.Type, "sRGB"))) png::WriteChunk(out, chunk.Type, chunk.Data);
}

void TPNGWriter::WriteMetadata(std::vector<uint8_t>& out) {
  if (img_.KeepXMP && img_.XMP.HasPacketContent()) {
    TMemoryStream packet;
    img_.XMP.WriteXMPStream(packet);
    std::vector<uint8_t> data(png::kXMPKeyword, png::kXMPKeyword + sizeof png::kXMPKeyword - 1);
    data.insert(data.end(), 5, 0);  // keyword end, not compressed, method, no language, no translation
    data.insert(data.end(), packet.Bytes().begin(), packet.Bytes().end());
    png::WriteChunk(out, "iTXt", data);
  }
  if (img_.Exif.HasEntries()) {
    // A value the EXIF writer cannot encode fails here, before anything reaches the target.
    TExif exif;
    exif.Assign(img_.Exif);
    exif.VerifyExifData();
    TMemoryStream block;
    if (exif.GetOutput(block, true) > 0) png::WriteChunk(out, "eXIf", block.Span());
  }
  if (!img_.HasText()) return;
  for (const png::TextField& f : png::TextFields()) {
    if (f.Field) {
      if (!(img_.*f.Field).empty()) WriteText(out, f.Keyword, img_.*f.Field);
    } else if (img_.TextCreationTime != 0) {
      const WideString when = DateTimeToRFC1123(img_.TextCreationTime);
      if (!when.empty()) WriteText(out, f.Keyword, when);
    }
  }
}

void TPNGWriter::WriteText(std::vector<uint8_t>& out, const WideString& keyword, const WideString& value) {
  std::vector<uint8_t> data(keyword.begin(), keyword.end());
  data.push_back(0);
  if (std::all_of(value.begin(), value.end(), [](char16_t c) { return c <= 0xFF; })) {
    // Latin-1 text needs no more than tEXt; the value ends with the chunk.
    data.insert(data.end(), value.begin(), value.end());
    png::WriteChunk(out, "tEXt", data);
    return;
  }
  data.insert(data.end(), {0, 0, 0, 0});  // not compressed, method, no language, no translation
  const std::string utf8 = WideToUtf8(value);
  data.insert(data.end(), utf8.begin(), utf8.end());
  png::WriteChunk(out, "iTXt", data);
}

void TPNGWriter::WriteAncillary(std::vector<uint8_t>& out) {
  const TAlpha& companion = img_.FAlpha;
  std::vector<uint8_t> data;
  if (colourType_ == 3) {
    for (int i = 0; i < paletteEntries_; ++i) {
      const TRGBQuad& q = pixels_->Palette()[size_t(i)];
      data.insert(data.end(), {q.Red, q.Green, q.Blue});
    }
    png::WriteChunk(out, "PLTE", data);
  }
  if (img_.HasBackground) {
    const TColor bg = img_.BackgroundColour;
    const uint8_t red = GetRValue(bg), green = GetGValue(bg), blue = GetBValue(bg);
    data.clear();
    if (colourType_ == 3) {
      const int index = FindColourIndex(*pixels_, bg);
      if (index >= 0) data.push_back(uint8_t(index));
    } else if (colourType_ == 0 || colourType_ == 4) {
      // A grey sample: a grey-ramp index and its level are one number.
      if (red == green && green == blue && red < (1 << bitDepth_)) png::PutU16BE(data, red);
    } else {
      png::PutU16BE(data, red);
      png::PutU16BE(data, green);
      png::PutU16BE(data, blue);
    }
    if (!data.empty()) png::WriteChunk(out, "bKGD", data);
  }
  data.clear();
  const TTransparencyType kind = companion.TransparencyType();
  if (colourType_ == 3 && kind == ttPalette) {
    // ArraySize counts the entries; never more than the palette has.
    const int count = std::min<int>(companion.ArraySize(), paletteEntries_);
    for (int i = 0; i < count; ++i) data.push_back(companion.GetTransparentArrayEntry(uint8_t(i)));
  } else if (colourType_ == 3 && kind == ttGIF) {
    const int index = companion.TransparentIndex();
    if (index < paletteEntries_) {
      data.assign(size_t(index), 255);
      data.push_back(0);
    }
  } else if (colourType_ == 0 && kind == ttSingleGrey) {
    if (companion.Grey() < (1u << bitDepth_)) png::PutU16BE(data, companion.Grey());
  } else if (colourType_ == 0 && kind == ttGIF) {
    // The transparent index of a grey ramp: the index is its level.
    if (companion.TransparentIndex() < (1u << bitDepth_)) png::PutU16BE(data, companion.TransparentIndex());
  } else if (colourType_ == 2 && kind == ttSingleRGB) {
    png::PutU16BE(data, companion.Red());
    png::PutU16BE(data, companion.Green());
    png::PutU16BE(data, companion.Blue());
  }
  if (!data.empty()) png::WriteChunk(out, "tRNS", data);
  if (img_.XPixelsPerMetre != 0 && img_.YPixelsPerMetre != 0) {
    data.clear();
    png::PutU32BE(data, img_.XPixelsPerMetre);
    png::PutU32BE(data, img_.YPixelsPerMetre);
    data.push_back(1);
    png::WriteChunk(out, "pHYs", data);
  }
}

uint8_t TPNGWriter::AlphaAt(int x, int y) const {
  const TBitmap& channel = img_.FAlpha.AlphaChannel();
  // A channel that does not cover the pixel leaves it opaque.
  if (x >= channel.Width() || y >= channel.Height()) return 255;
  return channel.ScanLine(y)[x];
}

size_t TPNGWriter::RowBytes() const { return size_t(BytesPerPixel(layout_, uint64_t(pixels_->Width())).RowBytes); }

void TPNGWriter::FilterRows(int first, int count, uint8_t* dest) {
  const int width = pixels_->Width(), height = pixels_->Height();
  const TPNGRowSize size = BytesPerPixel(layout_, uint64_t(width));
  const size_t rowBytes = size_t(size.RowBytes);
  if (first == 0) {
    cur_.assign(rowBytes, 0);
    prev_.assign(rowBytes, 0);  // the row above the first is all zeros
  }
  const TPixelFormat format = pixels_->PixelFormat();
  const std::vector<TRGBQuad>& palette = pixels_->Palette();
  const TBitmap& channel = img_.FAlpha.AlphaChannel();
  const bool fullChannel = alpha_ && channel.Width() >= width && channel.Height() >= height;
  for (int y = first; y < first + count; ++y, dest += rowBytes + 1) {
    const uint8_t* src = pixels_->ScanLine(y);
    if (source_ == PNGRowSource::Indices) {
      dest[0] = 0;
      std::memcpy(dest + 1, src, rowBytes);
      continue;
    }
    const uint8_t* alphaRow = fullChannel ? channel.ScanLine(y) : nullptr;
    const auto alphaOf = [&](int x) { return alphaRow ? alphaRow[x] : AlphaAt(x, y); };
    uint8_t* c = cur_.data();
    switch (source_) {
      case PNGRowSource::RGB:
        for (int x = 0; x < width; ++x, src += 3, c += 3) {
          c[0] = src[2];
          c[1] = src[1];
          c[2] = src[0];
        }
        break;
      case PNGRowSource::GreyAlpha:
        for (int x = 0; x < width; ++x, c += 2) {
          c[0] = palette[size_t(GetPixelIndex(src, x, format))].Red;
          c[1] = alphaOf(x);
        }
        break;
      case PNGRowSource::RGBAlpha:
        for (int x = 0; x < width; ++x, c += 4) {
          if (IsIndexed(format)) {
            const TRGBQuad& q = palette[size_t(GetPixelIndex(src, x, format))];
            c[0] = q.Red;
            c[1] = q.Green;
            c[2] = q.Blue;
          } else {
            c[0] = src[3 * x + 2];
            c[1] = src[3 * x + 1];
            c[2] = src[3 * x];
          }
          c[3] = alphaOf(x);
        }
        break;
      case PNGRowSource::Indices:
        break;
    }
    dest[0] = 4;  // Paeth
    switch (size.PixelStep) {
      case 2: PaethFilter<2>(cur_.data(), prev_.data(), dest + 1, rowBytes); break;
      case 3: PaethFilter<3>(cur_.data(), prev_.data(), dest + 1, rowBytes); break;
      default: PaethFilter<4>(cur_.data(), prev_.data(), dest + 1, rowBytes); break;
    }
    cur_.swap(prev_);
  }
}

void TPNGWriter::Write(TStream& stream, uint64_t wholeDeflateLimit) {
  std::vector<uint8_t> out(png::kSignature, png::kSignature + sizeof png::kSignature);
  std::vector<uint8_t> header;
  png::PutU32BE(header, uint32_t(pixels_->Width()));
  png::PutU32BE(header, uint32_t(pixels_->Height()));
  header.insert(header.end(), {bitDepth_, colourType_, 0, 0, 0});
  png::WriteChunk(out, "IHDR", header);
  WriteColour(out);
  WriteMetadata(out);
  out.insert(out.end(), img_.Carried.Other.begin(), img_.Carried.Other.end());
  WriteAncillary(out);
  const int height = pixels_->Height();
  const size_t lineBytes = RowBytes() + 1;  // with the filter byte
  std::vector<uint8_t> chunk;
  const auto writeIDAT = [&](std::span<const uint8_t> data) {
    chunk.clear();
    png::WriteChunk(chunk, "IDAT", data);
    stream.WriteBuffer(chunk.data(), int64_t(chunk.size()));
  };
  if (uint64_t(height) * lineBytes <= wholeDeflateLimit) {
    // Everything that can fail before the image data is made has failed by now.
    const TDeflated compressed = [&] {
      std::vector<uint8_t> rows;
      ReserveLarge(rows, size_t(height) * lineBytes);
      rows.resize(size_t(height) * lineBytes);
      FilterRows(0, height, rows.data());
      return DeflateZlibBlock(rows, kDeflateLevel);
    }();
    stream.WriteBuffer(out.data(), int64_t(out.size()));
    const std::span<const uint8_t> data = compressed.span();
    for (size_t at = 0; at < data.size(); at += png::kMaxIDATChunk)
      writeIDAT(data.subspan(at, std::min(png::kMaxIDATChunk, data.size() - at)));
  } else {
    // Each IDAT chunk goes out as its 512,000 bytes are made; the last holds the rest.
    TDeflater deflater(kDeflateLevel, png::kMaxIDATChunk, writeIDAT);
    const int bandRows = int(std::clamp<size_t>(kBandBytes / lineBytes, 1, size_t(height)));
    std::vector<uint8_t> band(size_t(bandRows) * lineBytes);
    stream.WriteBuffer(out.data(), int64_t(out.size()));
    for (int y = 0; y < height; y += bandRows) {
      const int rows = std::min(bandRows, height - y);
      FilterRows(y, rows, band.data());
      deflater.Write(std::span<const uint8_t>(band.data(), size_t(rows) * lineBytes));
    }
    deflater.Finish();
  }
  out.clear();
  png::WriteChunk(out, "IEND", {});
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

void TvlPNGImage::SaveToStream(TStream& stream) const {
  TPNGWriter writer(*this);
  writer.ChooseLayout();
  writer.Write(stream);
}

void SavePNGToStream(const TvlPNGImage& image, TStream& stream, uint64_t wholeDeflateLimit) {
  TPNGWriter writer(image);
  writer.ChooseLayout();
  writer.Write(stream, wholeDeflateLimit);
}

void TvlPNGImage::SaveToStream(TStream& stream) {
  TPNGWriter writer(*this);
  writer.ChooseLayout();
  // The header written is the image's from now on, as a read's would be.
  FColourType = writer.ColourType();
  FBitDepth = writer.BitDepth();
  FPNGColour = writer.Layout();
  writer.Write(stream);
}

}  // namespace vl
