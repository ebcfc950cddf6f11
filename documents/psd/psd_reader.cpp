#include <algorithm>
#include <cstring>
#include <vector>

#include "documents/cmyk.h"
#include "documents/psd/psd_image.h"
#include "documents/psd/psd_messages.h"
#include "documents/psd/psd_resources.h"
#include "metadata/iptc/app14_segment.h"
#include "metadata/iptc/record_resources.h"
#include "metadata/iptc/xmp_mirror.h"
#include "platform/core/byte_reader.h"
#include "platform/core/checked.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"

namespace vl {

namespace {

constexpr size_t kHeaderSize = 26;

// A 16- or 32-bit big-endian field of which only the bytes the file holds count; the missing
// ones are zero (a file may end before its layer section or its image data).
uint64_t ZeroFilledBE(std::span<const uint8_t> file, uint64_t offset, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    const uint64_t at = offset + uint64_t(i);
    v = (v << 8) | (at < file.size() ? file[size_t(at)] : 0);
  }
  return v;
}

// The header check of the reader: any failure is the one message. A depth of 32 bits (floating
// point) is a sound file whose pixels are not read: decoding refuses it as such, and its metadata
// reads.
struct Header {
  uint16_t channels, height, width, depth, mode;
};
Header ReadPSDHeader(std::span<const uint8_t> file) {
  enforce<EInvalidGraphic>(file.size() >= kHeaderSize, psdmsg::kInvalid);
  ByteReader r(file.first(kHeaderSize));
  enforce<EInvalidGraphic>(std::memcmp(r.bytes(4).data(), "8BPS", 4) == 0 && r.u16be() == 1, psdmsg::kInvalid);
  for (int i = 0; i < 6; ++i) enforce<EInvalidGraphic>(r.u8() == 0, psdmsg::kInvalid);
  Header h{};
  h.channels = r.u16be();
  const uint32_t height = r.u32be(), width = r.u32be();
  h.depth = r.u16be();
  h.mode = r.u16be();
  enforce<EInvalidGraphic>(h.channels >= 1 && h.channels <= 24, psdmsg::kInvalid);
  enforce<EInvalidGraphic>(height >= 1 && height <= kMaxPSDSide && width >= 1 && width <= kMaxPSDSide, psdmsg::kInvalid);
  enforce<EInvalidGraphic>(h.depth == 1 || h.depth == 8 || h.depth == 16 || h.depth == 32, psdmsg::kInvalid);
  enforce<EInvalidGraphic>(h.mode <= psdLab && h.mode != 5 && h.mode != 6, psdmsg::kInvalid);
  h.height = uint16_t(height);
  h.width = uint16_t(width);
  return h;
}

// The rows of the channels of the image data, raw or PackBits, each into a buffer of the row's
// decoded bytes: (width + 7) / 8 in bitmap mode, else one byte a pixel (the more significant
// byte of a 16-bit sample).
class ChannelRows {
 public:
  ChannelRows(std::span<const uint8_t> file, uint64_t dataStart, const TPSDImage& psd, uint32_t channelsUsed)
      : file_(file), width_(psd.Width), height_(psd.Height), packed_(psd.Compression == 1) {
    rowBytes_ = psd.Depth == 1 ? (uint64_t(width_) + 7) / 8 : width_;
    sampleBytes_ = psd.Depth == 16 ? 2 : 1;
    const uint64_t available = dataStart < file.size() ? file.size() - dataStart : 0;
    if (packed_) {
      CheckRowCounts(dataStart, psd.Channels, channelsUsed);
    } else {
      // Raw rows: what the data holds is read, the rest is zero; a large image must still find
      // at least half of its samples in the file.
      rawRowBytes_ = rowBytes_ * sampleBytes_;
      start_ = dataStart;
      const uint64_t needed = uint64_t(channelsUsed) * rawRowBytes_ * height_;
      const uint64_t pixels = uint64_t(width_) * height_;
      const double reachable = double(pixels) * double(std::min(available, needed)) / double(needed);
      enforce<EInvalidGraphic>(ClaimFitsData(pixels, uint64_t(reachable)), psdmsg::kCorrupt);
    }
  }

  uint64_t RowBytes() const { return rowBytes_; }

  void Read(uint32_t channel, uint32_t row, uint8_t* out) const {
    if (packed_) {
      DecodePackBitsRow(rowStart_[size_t(channel) * height_ + row], rowCount_[size_t(channel) * height_ + row], out);
      return;
    }
    const uint64_t at = start_ + (uint64_t(channel) * height_ + row) * rawRowBytes_;
    const uint64_t present = at < file_.size() ? std::min<uint64_t>(rawRowBytes_, file_.size() - at) : 0;
    const uint8_t* src = file_.data() + (present ? at : 0);
    if (sampleBytes_ == 1) {
      if (present) std::memcpy(out, src, size_t(present));
      std::memset(out + present, 0, size_t(rowBytes_ - present));
      return;
    }
    for (uint64_t x = 0; x < rowBytes_; ++x) out[x] = 2 * x < present ? src[2 * x] : 0;
  }

 private:
  // The table of row byte counts (every row of every channel) must lie in the file, and the rows
  // of the channels used must too: each row has its declared bytes, which code at least its
  // decoded bytes at 64 to 1, so a small file never claims a large image.
  void CheckRowCounts(uint64_t dataStart, uint32_t channels, uint32_t channelsUsed) {
    const uint64_t entries = uint64_t(channels) * height_;
    enforce<EInvalidGraphic>(in_bounds(dataStart, entries * 2, file_.size()), psdmsg::kCorrupt);
    ByteReader table(file_.subspan(size_t(dataStart), size_t(entries * 2)));
    const uint64_t leastCode = (rowBytes_ + 127) / 128 * 2;
    const size_t used = size_t(channelsUsed) * height_;
    rowStart_.resize(used);
    rowCount_.resize(used);
    uint64_t at = dataStart + entries * 2;
    for (size_t i = 0; i < used; ++i) {
      const uint16_t count = table.u16be();
      enforce<EInvalidGraphic>(count >= leastCode && in_bounds(at, count, file_.size()), psdmsg::kCorrupt);
      rowStart_[i] = at;
      rowCount_[i] = count;
      at += count;
    }
  }

  // One row's PackBits code: a header n below 128 is followed by n + 1 literal bytes, one above by
  // a byte repeated 257 - n times, and 128 stands for nothing. The code must fill the row exactly
  // and, with any no-op headers after it, be exactly the row's declared bytes.
  void DecodePackBitsRow(uint64_t at, uint16_t count, uint8_t* out) const {
    ByteReader r(file_.subspan(size_t(at), count), psdmsg::kCorrupt);
    uint64_t filled = 0;
    while (filled < rowBytes_) {
      const uint8_t n = r.u8();
      if (n < 128) {
        enforce<EInvalidGraphic>(filled + n + 1 <= rowBytes_, psdmsg::kCorrupt);
        r.read(out + filled, n + 1u);
        filled += n + 1u;
      } else if (n > 128) {
        const uint64_t run = 257u - n;
        enforce<EInvalidGraphic>(filled + run <= rowBytes_, psdmsg::kCorrupt);
        std::memset(out + filled, r.u8(), size_t(run));
        filled += run;
      }
    }
    // Writers may close a row with no-op headers (ImageMagick writes one after every row).
    while (!r.eof() && r.peek() == 128) r.skip(1);
    enforce<EInvalidGraphic>(r.eof(), psdmsg::kCorrupt);
  }

  std::span<const uint8_t> file_;
  uint32_t width_, height_;
  bool packed_;
  uint64_t rowBytes_ = 0, rawRowBytes_ = 0, sampleBytes_ = 1, start_ = 0;
  std::vector<uint64_t> rowStart_;
  std::vector<uint16_t> rowCount_;
};

// The channels each mode reads, after its checks; "Unsupported data format in PSD file" when the
// header's channels, depth and compression do not fit the mode.
uint32_t ChannelsUsed(const TPSDImage& psd) {
  const bool depth8Or16 = psd.Depth == 8 || (psd.Depth == 16 && psd.Compression == 0);
  switch (psd.Mode) {
    case psdBitmap:
      enforce<EInvalidGraphic>(psd.Channels == 1 && psd.Depth == 1, psdmsg::kUnsupported);
      return 1;
    case psdGrayscale:
    case psdDuotone:
      enforce<EInvalidGraphic>(psd.Channels <= 2 && depth8Or16, psdmsg::kUnsupported);
      return 1;
    case psdIndexed:
      enforce<EInvalidGraphic>(psd.Depth == 8, psdmsg::kUnsupported);
      return 1;
    case psdRGB:
      enforce<EInvalidGraphic>(psd.Channels >= 3 && depth8Or16, psdmsg::kUnsupported);
      return 3;
    case psdCMYK:
      enforce<EInvalidGraphic>(psd.Channels >= 4 && depth8Or16, psdmsg::kUnsupported);
      return 4;
    case psdMultichannel:
      throw EInvalidGraphic(psdmsg::kMultichannel);
    case psdLab:
      throw EInvalidGraphic(psdmsg::kLab);
    default:
      throw EInvalidGraphic(psdmsg::kUnsupported);
  }
}

}  // namespace

struct TPSDImage::Layout {
  uint64_t resourcesEnd = 0;  // the offset of the layer section's length
  std::span<const uint8_t> resources;
};

TPSDImage::Layout TPSDImage::ReadUpToResources(std::span<const uint8_t> file) {
  const Header h = ReadPSDHeader(file);
  Channels = h.channels;
  Height = h.height;
  Width = h.width;
  Depth = h.depth;
  Mode = h.mode;
  const uint64_t colourLength = ZeroFilledBE(file, kHeaderSize, 4);
  if (Mode == psdIndexed) {
    // 768 bytes from the colour data's start whatever its length says, as far as the file has
    // them: 256 red values, 256 green, 256 blue.
    const auto at = [&](uint64_t i) -> uint8_t {
      return kHeaderSize + 4 + i < file.size() ? file[size_t(kHeaderSize + 4 + i)] : 0;
    };
    for (uint64_t i = 0; i < 256; ++i) IndexedColors[size_t(i)] = RGBQuad(at(i), at(256 + i), at(512 + i));
  }
  // The image resources must be in the file as their length says.
  ByteReader r(file);
  r.seek(std::min<uint64_t>(kHeaderSize + 4 + colourLength, file.size() + 1));
  const uint32_t resourcesLength = r.u32be();
  Layout layout;
  layout.resources = r.bytes(resourcesLength);
  layout.resourcesEnd = r.pos();

  // Metadata that does not parse never fails the image: what was read until then stays.
  TApp14Segment app14;
  try {
    app14.ReadSegmentPSD(layout.resources);
  } catch (const Exception&) {
  }
  try {
    FileInfo.ReadFromAPP14(app14);
  } catch (const Exception&) {
  }
  if (app14.HasFileInfoResources()) FileInfo.HasFileInfo = true;
  // A PSD has no other place for its EXIF block and profile than these resources.
  const TRecordResources found = FindRecordResources(app14);
  if (found.exif) TakeExifResource(Exif, *found.exif);
  if (found.icc && KeepICCProfile) TakeICCResource(ICCProfile, *found.icc);
  try {
    ReadXMPResources(layout.resources, XMP);
  } catch (const Exception&) {
  }
  if (XMPPriority && XMP.HasValues()) CopyXMPValuesToFileInfo(XMP, FileInfo);
  return layout;
}

void TPSDImage::LoadFromBytes(std::span<const uint8_t> file) {
  TPSDImage read;
  read.Settings() = Settings();
  // What a file may leave as it was: the colour table of a file that is not indexed. The records
  // are emptied by the read itself (the EXIF record keeps its text switch).
  read.IndexedColors = IndexedColors;
  read.FileInfo = FileInfo;
  read.XMP = XMP;
  read.Exif.ConvertUTF8 = Exif.ConvertUTF8;
  read.Decode(file);
  *this = std::move(read);
}

void TPSDImage::Decode(std::span<const uint8_t> file) {
  ReadPSDHeader(file);
  FileInfo.Clear();
  XMP.Clear();
  Exif.Clear();
  ICCProfile.Clear();
  XDPI = YDPI = 0;
  const Layout layout = ReadUpToResources(file);
  ReadResolution(layout.resources, XDPI, YDPI);
  const uint64_t layerLength = ZeroFilledBE(file, layout.resourcesEnd, 4);
  const uint64_t compressionAt = layout.resourcesEnd + 4 + layerLength;
  Compression = uint16_t(ZeroFilledBE(file, compressionAt, 2));
  // Floating-point samples are not read, whatever their compression.
  enforce<EInvalidGraphic>(Depth != 32, psdmsg::kUnsupported);
  enforce<EInvalidGraphic>(Compression <= 1, psdmsg::kInvalidData);
  DecodeImage(file, compressionAt + 2);
  WasCMYK = Mode == psdCMYK;
}

void TPSDImage::LoadFromStream(TStream& stream) {
  TMemoryStream memory;
  memory.LoadFromStream(stream);
  LoadFromBytes(memory.Span());
}

void TPSDImage::DecodeImage(std::span<const uint8_t> file, uint64_t dataStart) {
  const uint32_t used = ChannelsUsed(*this);
  const TPixelFormat format = Mode == psdBitmap ? pf1bit : Mode == psdRGB || Mode == psdCMYK ? pf24bit : pf8bit;
  // The caps come before anything is sized.
  enforce<EInvalidGraphic>(BitmapFitsCaps(Width, Height, format), msg::kImageTooLarge);
  try {
    const ChannelRows rows(file, dataStart, *this, used);
    TBitmapBuilder builder(Width, Height, format);
    builder.Clear();
    std::vector<uint8_t> row(size_t(rows.RowBytes()));
    switch (Mode) {
      case psdBitmap: {
        // PSD's bit 1 is black: every byte is inverted, and the bits past the width are 0.
        builder.Palette() = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
        const uint8_t lastMask = uint8_t(0xFF << ((8 - Width % 8) % 8));
        for (uint32_t y = 0; y < Height; ++y) {
          uint8_t* dest = builder.Row(int(y));
          rows.Read(0, y, dest);
          for (uint64_t i = 0; i < rows.RowBytes(); ++i) dest[i] = uint8_t(~dest[i]);
          dest[rows.RowBytes() - 1] &= lastMask;
        }
        break;
      }
      case psdGrayscale:
      case psdDuotone:
      case psdIndexed:
        for (int i = 0; i < 256; ++i)
          builder.Palette()[size_t(i)] = Mode == psdIndexed ? IndexedColors[size_t(i)]
                                                            : RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
        for (uint32_t y = 0; y < Height; ++y) rows.Read(0, y, builder.Row(int(y)));
        break;
      case psdRGB:
        for (uint32_t y = 0; y < Height; ++y) {
          uint8_t* dest = builder.Row(int(y));
          for (uint32_t c = 0; c < 3; ++c) {
            rows.Read(c, y, row.data());
            for (uint32_t x = 0; x < Width; ++x) dest[3 * x + 2 - c] = row[x];
          }
        }
        break;
      case psdCMYK:
        // Cyan, magenta and yellow wait in the red, green and blue bytes (planes come one after
        // the other) until the black plane's row turns them into colours. PSD stores inks
        // inverted: a stored 0 is full ink.
        for (uint32_t c = 0; c < 3; ++c)
          for (uint32_t y = 0; y < Height; ++y) {
            uint8_t* dest = builder.Row(int(y));
            rows.Read(c, y, row.data());
            for (uint32_t x = 0; x < Width; ++x) dest[3 * x + 2 - c] = row[x];
          }
        for (uint32_t y = 0; y < Height; ++y) {
          uint8_t* dest = builder.Row(int(y));
          rows.Read(3, y, row.data());
          for (uint32_t x = 0; x < Width; ++x, dest += 3) {
            const uint8_t black = uint8_t(255 - row[x]);
            for (int b = 0; b < 3; ++b) dest[b] = InkToColour(uint8_t(255 - dest[b]), black);
          }
        }
        break;
      default:
        break;
    }
    TBMPImage image;
    image.TBitmap::operator=(builder.Take());
    FBitmap = std::move(image);
    FBorrowed = nullptr;
  } catch (const EInvalidGraphic&) {
    throw;
  } catch (const Exception&) {
    throw EInvalidGraphic(psdmsg::kCorrupt);
  }
}

void TPSDImage::LoadMetaDataFromBytes(std::span<const uint8_t> file) { ReadUpToResources(file); }

void TPSDImage::LoadMetaDataFromStream(TStream& stream) {
  TMemoryStream memory;
  memory.LoadFromStream(stream);
  LoadMetaDataFromBytes(memory.Span());
}

void TPSDImage::LoadMetaDataFromFile(const WideString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadMetaDataFromStream(file);
}

void TPSDImage::Assign(const TGraphic& source) {
  if (&source != this && CopyFromBitmap(source)) FBorrowed = nullptr;
}

void GetPSDInfoFromBytes(uint32_t& width, uint32_t& height, int32_t& xdpi, int32_t& ydpi,
                         std::span<const uint8_t> file) {
  width = height = 0;
  enforce<EInvalidGraphic>(file.size() >= kHeaderSize, psdmsg::kNotPsd);
  ByteReader r(file);
  bool psd = std::memcmp(r.bytes(4).data(), "8BPS", 4) == 0 && r.u16be() == 1;
  for (int i = 0; i < 6; ++i) psd = r.u8() == 0 && psd;
  enforce<EInvalidGraphic>(psd, psdmsg::kNotPsd);
  r.skip(2);
  const uint32_t h = r.u32be(), w = r.u32be();
  enforce<EInvalidGraphic>(h >= 1 && h <= kMaxPSDSide, psdmsg::kInvalidHeight);
  height = h;
  enforce<EInvalidGraphic>(w >= 1 && w <= kMaxPSDSide, psdmsg::kInvalidWidth);
  width = w;
  xdpi = ydpi = 0;
  // Only the resources the file holds are searched.
  const uint64_t colourLength = ZeroFilledBE(file, kHeaderSize, 4);
  const uint64_t resourcesAt = kHeaderSize + 4 + colourLength + 4;
  if (resourcesAt > file.size()) return;
  const uint64_t length = std::min<uint64_t>(ZeroFilledBE(file, resourcesAt - 4, 4), file.size() - resourcesAt);
  ReadResolution(file.subspan(size_t(resourcesAt), size_t(length)), xdpi, ydpi);
}

void GetPSDInfo(uint32_t& width, uint32_t& height, int32_t& xdpi, int32_t& ydpi, TStream& stream) {
  TMemoryStream memory;
  memory.LoadFromStream(stream);
  GetPSDInfoFromBytes(width, height, xdpi, ydpi, memory.Span());
}

}  // namespace vl
