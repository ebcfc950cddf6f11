// Reading GIF streams: the whole file, the number of images, the size of the first image, and one
// image into an existing frame.
//
// Every block is read once, in order. A stream cut short ends reading quietly: the blocks read
// so far stand, and image data cut short decodes as far as it goes. Claims are held to what the
// data can give: a frame's size must be within the caps of platform/core/limits.h, all frames
// together within the decoded-bytes cap, and pixels beyond what a frame's data can decode to
// (a frame cut short, or one that ends its data early) may add up to kUnbackedPixels per file;
// past any of these the read fails with "Invalid file." before the frame is allocated.
#include <algorithm>
#include <cstring>

#include "codecs/gif/gif_format.h"
#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_lzw.h"
#include "codecs/messages.h"
#include "imageprocs/colour_depth.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"

namespace vl {

namespace gif {

// Pixels a file may claim beyond what its data decodes to (they read as index 0).
constexpr uint64_t kUnbackedPixels = uint64_t(1) << 22;

// Raised when the data ends inside a block: reading then stops quietly.
struct DataEnd {};

// A cursor over the stream's bytes from where reading began.
class GifCursor {
 public:
  explicit GifCursor(std::span<const uint8_t> data) : data_(data) {}
  size_t pos() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ >= data_.size(); }
  uint8_t u8() {
    if (atEnd()) throw DataEnd{};
    return data_[pos_++];
  }
  uint16_t u16() {
    const uint8_t lo = u8();
    return uint16_t(lo | (u8() << 8));
  }
  std::span<const uint8_t> bytes(size_t n) {
    if (n > remaining()) throw DataEnd{};
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  // Skips up to n bytes (fewer at the end of the data).
  void skip(size_t n) { pos_ += std::min(n, remaining()); }
  // Skips data sub-blocks up to and including the zero-length one, or to the end of the data.
  void skipSubBlocks() {
    while (!atEnd()) {
      const uint8_t n = u8();
      if (n == 0) return;
      skip(n);
    }
  }
  // Joins data sub-blocks into out, as far as the data goes.
  void joinSubBlocks(std::vector<uint8_t>& out) {
    while (!atEnd()) {
      const uint8_t n = u8();
      if (n == 0) return;
      const size_t take = std::min<size_t>(n, remaining());
      const auto s = data_.subspan(pos_, take);
      out.insert(out.end(), s.begin(), s.end());
      pos_ += take;
    }
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// The bytes of a stream from its position to its end (a memory stream's own, without a copy).
class StreamBytes {
 public:
  explicit StreamBytes(TStream& stream) : stream_(stream), start_(stream.Position()) {
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
      const size_t size = size_t(memory->Size());
      const size_t start = std::min(size, size_t(start_));
      span_ = std::span<const uint8_t>(memory->Memory() + start, size - start);
    } else {
      copy_.resize(size_t(std::max<int64_t>(0, stream.Size() - start_)));
      copy_.resize(size_t(stream.Read(copy_.data(), int64_t(copy_.size()))));
      span_ = copy_;
    }
  }
  std::span<const uint8_t> span() const { return span_; }
  // Leaves the stream where reading stopped.
  void finish(size_t consumed) { stream_.SetPosition(start_ + int64_t(consumed)); }

 private:
  TStream& stream_;
  int64_t start_;
  std::vector<uint8_t> copy_;
  std::span<const uint8_t> span_;
};

// Entries of a colour table of size field n, as bytes in the file.
constexpr size_t TableBytes(int sizeField) { return size_t(3) << (sizeField + 1); }

void ReadColourTable(GifCursor& in, int sizeField, TColourMap& table) {
  const auto bytes = in.bytes(TableBytes(sizeField));
  for (size_t i = 0; i < bytes.size() / 3; ++i) table[i] = RGBColor(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
}

// Fails unless the colour table fits in what is left of the data.
void CheckTableFits(const GifCursor& in, int sizeField) {
  enforce<EInvalidGraphic>(TableBytes(sizeField) <= in.remaining(), msg::kGifInvalidFile);
}

constexpr TDisposeMethod DisposalOf(int code) {
  return code == 1 ? dmNoDispose : code == 2 ? dmRestoreBackground : code == 3 ? dmRestorePrevious : dmUnspecified;
}

// The values of a graphic control extension, for the image that follows it.
struct GraphicControl {
  bool transparent = false;
  uint8_t transIndex = 0;
  uint16_t delay = 0;
  TDisposeMethod disposal = dmUnspecified;
  bool userInput = false;

  void Read(GifCursor& in) {
    in.u8();  // block size, 4 in any file that follows the format
    const uint8_t packed = in.u8();
    const uint16_t d = in.u16();
    const uint8_t index = in.u8();
    in.u8();  // terminator
    transparent = packed & gif::kTransparentFlag;
    userInput = packed & gif::kUserInputFlag;
    disposal = DisposalOf((packed >> 2) & 7);
    delay = d;
    transIndex = index;
  }
  void ApplyTo(TGIFFrame& frame) const {
    frame.IsTransparent = transparent;
    frame.TransColour = transIndex;
    frame.Delay = delay;
    frame.UserInput = userInput;
    frame.DisposeMethod = disposal;
  }
};

// An application extension after its label: the loop count of a looping animation is taken (the
// answer is true then); a first sub-block of a size other than 11 fails.
bool ReadApplicationExtension(GifCursor& in, uint16_t& loopCount) {
  const uint8_t size = in.u8();
  if (size == 0) return false;
  if (size != gif::kApplicationBlockSize) {
    in.skip(size);
    throw EInvalidGraphic(msg::kGifUndefinedAppExtension);
  }
  const auto id = in.bytes(size);
  if (std::memcmp(id.data(), gif::kLoopApplication, size) != 0) {
    in.skipSubBlocks();
    return false;
  }
  // The loop sub-block: identifier 1, then the count.
  bool found = false;
  while (!in.atEnd()) {
    const uint8_t n = in.u8();
    if (n == 0) break;
    const auto block = in.bytes(n);
    if (n >= 3 && block[0] == 1) {
      loopCount = uint16_t(block[1] | (block[2] << 8));
      found = true;
    }
  }
  return found;
}

// Steps 2 to 4 of every read: signature and screen descriptor; returns the global table's size
// field, or -1 without one. The table itself is left to the caller.
struct ScreenHeader {
  int globalSizeField = -1;
  int colourResolution = 0;
  uint8_t background = 0;
};

ScreenHeader ReadHeader(GifCursor& in, size_t size) {
  enforce<EInvalidGraphic>(size >= gif::kMinimumFileSize, msg::kGifInvalidFile);
  const auto signature = in.bytes(6);
  enforce<EInvalidGraphic>(std::memcmp(signature.data(), "GIF87a", 6) == 0 || std::memcmp(signature.data(), "GIF89a", 6) == 0,
                           msg::kGifInvalidFile);
  in.skip(4);  // the logical screen size: the frames decide it
  const uint8_t packed = in.u8();
  ScreenHeader h;
  h.colourResolution = (packed >> 4) & 7;
  if (packed & gif::kGlobalTableFlag) h.globalSizeField = packed & 7;
  h.background = in.u8();
  in.u8();  // aspect ratio
  if (h.globalSizeField >= 0) CheckTableFits(in, h.globalSizeField);
  return h;
}

// The depth a colour resolution (or table size field) of 0..7 gives.
constexpr TGIFColourDepth DepthOfField(int d) { return d == 0 ? gcd1bit : d <= 3 ? gcd4bit : gcd8bit; }

}  // namespace gif

using gif::GifCursor;

// The whole-file read, with the state it keeps between blocks.
struct GIFReader {
  GIFReader(TvlGIFImage& image, GifCursor& in) : image(image), in(in) {}

  TvlGIFImage& image;
  GifCursor& in;
  int depthField = 0;  // D: only grows while a file is read
  gif::GraphicControl pending;
  uint64_t decodedBytes = 0;
  uint64_t unbackedPixels = 0;

  // An image block after its introducer; false when too little is left to hold one.
  bool ReadImage() {
    if (in.remaining() < gif::kImageDescriptorSize) return false;
    auto owned = std::make_unique<TGIFFrame>();
    TGIFFrame& frame = *owned;
    image.FGIFImageList->Add(std::move(owned));
    pending.ApplyTo(frame);
    pending = gif::GraphicControl{};
    frame.ImageLeft = in.u16();
    frame.ImageTop = in.u16();
    const int width = in.u16();
    const int height = in.u16();
    const uint8_t packed = in.u8();
    frame.Interlaced = packed & gif::kInterlaceFlag;
    frame.LCTSize = packed & 7;
    if (packed & gif::kLocalTableFlag) {
      gif::CheckTableFits(in, frame.LCTSize);
      gif::ReadColourTable(in, frame.LCTSize, frame.LocalColourTable);
      frame.HasLCT = true;
      depthField = std::max<int>(depthField, frame.LCTSize);
    }
    const TGIFColourDepth depth = gif::DepthOfField(depthField);
    frame.GIFColourDepth = depth;
    image.FGIFColourDepth = depth;
    const TPixelFormat pf = PixelFormatOf(depth);

    // Sizes are checked before anything of the frame's size exists.
    enforce<EInvalidGraphic>(ImageSizeAllowed(width, height), msg::kGifInvalidFile);
    decodedBytes += uint64_t(RowStride(width, pf)) * uint64_t(height);
    enforce<EInvalidGraphic>(decodedBytes <= MaxDecodedBytes(), msg::kGifInvalidFile);

    auto pixels = std::make_unique<gif::PendingPixels>();
    pixels->width = width;
    pixels->height = height;
    pixels->format = pf;
    pixels->interlaced = frame.Interlaced;
    pixels->palette.resize(size_t(PaletteSizeOf(pf)));
    const TColourMap& table = image.FrameTable(frame);
    const int entries = std::min(SizeFieldEntries(image.FrameTableSizeField(frame)), PaletteSizeOf(pf));
    for (int i = 0; i < entries; ++i) pixels->palette[size_t(i)] = ColorToQuad(table[size_t(i)]);
    if (!in.atEnd()) {
      frame.CodeSize = in.u8();
      pixels->codeSize = frame.CodeSize;
      enforce<EInvalidGraphic>(frame.CodeSize >= gif::kMinLZWCodeSize && frame.CodeSize <= gif::kMaxLZWCodeSize,
                               msg::kGifInvalidFile);
      in.joinSubBlocks(pixels->data);
    }
    const uint64_t claimed = uint64_t(width) * uint64_t(height);
    const uint64_t backed = gif::MaxDecodedIndices(pixels->data.size(), pixels->codeSize);
    if (claimed > backed) unbackedPixels += claimed - backed;
    enforce<EInvalidGraphic>(unbackedPixels <= gif::kUnbackedPixels, msg::kGifInvalidFile);
    frame.FBitmap = TBitmap();
    frame.FPending = std::move(pixels);
    return true;
  }

  void ReadExtension() {
    const uint8_t label = in.u8();
    if (label == gif::kGraphicControlLabel) {
      pending.Read(in);
    } else if (label == gif::kApplicationLabel) {
      if (gif::ReadApplicationExtension(in, image.LoopCount)) image.HideLoopCount = false;
    } else {
      in.skipSubBlocks();
    }
  }

  void ReadBlocks() {
    try {
      while (!in.atEnd()) {
        const uint8_t introducer = in.u8();
        if (introducer == gif::kTrailer) return;
        if (introducer == gif::kExtensionIntroducer) {
          ReadExtension();
        } else if (introducer == gif::kImageIntroducer) {
          if (!ReadImage()) return;
        }
        // Any other byte is passed over.
      }
    } catch (const gif::DataEnd&) {
    }
  }
};

void TvlGIFImage::LoadFromStream(TStream& stream) {
  ReplaceFrames();
  gif::StreamBytes bytes(stream);
  GifCursor in(bytes.span());
  try {
    const gif::ScreenHeader header = gif::ReadHeader(in, bytes.span().size());
    // A file without a loop extension plays once, and is written back so.
    HideLoopCount = true;
    GIFReader reader(*this, in);
    reader.depthField = header.colourResolution;
    FHasGCT = header.globalSizeField >= 0;
    if (FHasGCT) {
      FGCTSize = uint8_t(header.globalSizeField);
      reader.depthField = std::max<int>(reader.depthField, FGCTSize);
      gif::ReadColourTable(in, FGCTSize, FGlobalColourTable);
    }
    BackgroundColour = header.background;
    reader.ReadBlocks();
  } catch (...) {
    bytes.finish(in.pos());
    throw;
  }
  bytes.finish(in.pos());
}

namespace {

// The block walk of the two probes: calls onImage at each image descriptor (after its
// introducer) until it answers false.
template <class OnImage>
void WalkBlocks(GifCursor& in, uint16_t& loopCount, OnImage onImage) {
  try {
    while (!in.atEnd()) {
      const uint8_t introducer = in.u8();
      if (introducer == gif::kTrailer) return;
      if (introducer == gif::kExtensionIntroducer) {
        const uint8_t label = in.u8();
        if (label == gif::kGraphicControlLabel) {
          in.skip(6);
        } else if (label == gif::kApplicationLabel) {
          gif::ReadApplicationExtension(in, loopCount);
        } else {
          in.skipSubBlocks();
        }
      } else if (introducer == gif::kImageIntroducer) {
        if (!onImage()) return;
      }
    }
  } catch (const gif::DataEnd&) {
  }
}

gif::ScreenHeader ReadHeaderSkippingTable(GifCursor& in, size_t size) {
  const gif::ScreenHeader header = gif::ReadHeader(in, size);
  if (header.globalSizeField >= 0) in.skip(gif::TableBytes(header.globalSizeField));
  return header;
}

}  // namespace

int TvlGIFImage::ImageCountFromStream(TStream& stream) {
  gif::StreamBytes bytes(stream);
  GifCursor in(bytes.span());
  int count = 0;
  ReadHeaderSkippingTable(in, bytes.span().size());
  WalkBlocks(in, LoopCount, [&] {
    if (in.remaining() < gif::kImageDescriptorSize) return false;
    ++count;
    in.skip(8);
    const uint8_t packed = in.u8();
    if (packed & gif::kLocalTableFlag) {
      gif::CheckTableFits(in, packed & 7);
      in.skip(gif::TableBytes(packed & 7));
    }
    in.skip(1);  // minimum code size
    in.skipSubBlocks();
    return true;
  });
  bytes.finish(in.pos());
  return count;
}

int TvlGIFImage::ImageCountFromFile(const WideString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  return ImageCountFromStream(file);
}

void TvlGIFImage::GetDimensionsFromStream(TStream& stream, uint16_t& width, uint16_t& height) {
  width = 0;
  height = 0;
  gif::StreamBytes bytes(stream);
  GifCursor in(bytes.span());
  ReadHeaderSkippingTable(in, bytes.span().size());
  WalkBlocks(in, LoopCount, [&] {
    in.skip(4);
    const uint16_t w = in.u16();
    height = in.u16();
    width = w;
    return false;
  });
  bytes.finish(in.pos());
}

void TvlGIFImage::GetDimensionsFromFile(const WideString& fileName, uint16_t& width, uint16_t& height) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  GetDimensionsFromStream(file, width, height);
}

void TvlGIFImage::LoadFrameFromStream(TStream& stream, int index) {
  enforce<EInvalidGraphic>(index >= 0 && index < Count(), msg::kGifFrameIndexOutOfRange);
  TGIFFrame& frame = Frame(index);
  frame.IsTransparent = false;
  frame.Delay = 0;
  gif::StreamBytes bytes(stream);
  GifCursor in(bytes.span());
  const gif::ScreenHeader header = gif::ReadHeader(in, bytes.span().size());
  int depthField = header.colourResolution;
  TColourMap table{};
  int sizeField = 0;
  if (header.globalSizeField >= 0) {
    sizeField = header.globalSizeField;
    depthField = std::max(depthField, sizeField);
    gif::ReadColourTable(in, sizeField, table);
  }
  gif::GraphicControl control;
  bool haveControl = false;
  try {
    while (!in.atEnd()) {
      const uint8_t introducer = in.u8();
      if (introducer == gif::kTrailer) break;
      if (introducer == gif::kExtensionIntroducer) {
        if (in.u8() == gif::kGraphicControlLabel) {
          control.Read(in);
          haveControl = true;
        } else {
          in.skipSubBlocks();
        }
        continue;
      }
      if (introducer != gif::kImageIntroducer) continue;
      const uint16_t left = in.u16();
      const uint16_t top = in.u16();
      const int width = in.u16();
      const int height = in.u16();
      const uint8_t packed = in.u8();
      if (packed & gif::kLocalTableFlag) {
        sizeField = packed & 7;
        gif::CheckTableFits(in, sizeField);
        gif::ReadColourTable(in, sizeField, table);
        // The pixels must hold every index of the table they draw from.
        depthField = std::max(depthField, sizeField);
      }
      enforce<EInvalidGraphic>(ImageSizeAllowed(width, height), msg::kGifInvalidFile);
      gif::PendingPixels pixels;
      pixels.width = width;
      pixels.height = height;
      pixels.format = PixelFormatOf(gif::DepthOfField(depthField));
      pixels.interlaced = packed & gif::kInterlaceFlag;
      pixels.palette.resize(size_t(PaletteSizeOf(pixels.format)));
      const int entries = std::min(SizeFieldEntries(sizeField), PaletteSizeOf(pixels.format));
      for (int i = 0; i < entries; ++i) pixels.palette[size_t(i)] = ColorToQuad(table[size_t(i)]);
      pixels.codeSize = in.u8();
      enforce<EInvalidGraphic>(pixels.codeSize >= gif::kMinLZWCodeSize && pixels.codeSize <= gif::kMaxLZWCodeSize,
                               msg::kGifInvalidFile);
      in.joinSubBlocks(pixels.data);
      const uint64_t backed = gif::MaxDecodedIndices(pixels.data.size(), pixels.codeSize);
      enforce<EInvalidGraphic>(uint64_t(width) * uint64_t(height) <= backed + gif::kUnbackedPixels, msg::kGifInvalidFile);
      const TBitmap decoded = gif::DecodePending(pixels);
      // Brought to this image's depth, the frame's table following the pixels' palette.
      const TPixelFormat target = PixelFormatOf(FGIFColourDepth);
      TBitmap result;
      if (target == pf1bit ? decoded.PixelFormat() != pf1bit : BitsPerPixel(decoded.PixelFormat()) > BitsPerPixel(target)) {
        ReduceColours(decoded, result, target);
      } else if (decoded.PixelFormat() == target) {
        DuplicateBitmap(decoded, result);
      } else {
        ConvertKeepPalette(decoded, result, target);
      }
      frame.Bitmap() = std::move(result);
      frame.ImageLeft = left;
      frame.ImageTop = top;
      frame.Interlaced = pixels.interlaced;
      frame.HasLCT = true;
      frame.LCTSize = MapSize();
      frame.CodeSize = MapSize();
      GetColourMap(frame.Bitmap(), frame.LocalColourTable);
      break;
    }
  } catch (const gif::DataEnd&) {
  }
  if (haveControl) control.ApplyTo(frame);
  bytes.finish(in.pos());
}

void TvlGIFImage::LoadFrameFromFile(const WideString& fileName, int index) {
  enforce<EInvalidGraphic>(index >= 0 && index < Count(), msg::kGifFrameIndexOutOfRange);
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFrameFromStream(file, index);
}

}  // namespace vl
