// Reading GIF streams: the whole file, the number of images, the size of the first image, and one
// image into an existing frame.
//
// Every block is read once, in order. A stream cut short ends reading quietly: the blocks read
// so far stand, and image data cut short decodes as far as it goes. Claims are held to what the
// data can give: a frame's size must be within the caps of platform/core/limits.h, all frames
// together within the decoded-bytes cap (their pixels, and apart from them their own objects),
// and pixels beyond what a frame's data can decode to (a frame cut short, or one that ends its
// data early) may add up to kUnbackedPixels per file. Past a cap the read fails with the text of
// a refusal for the caps, past the pixels its data can give with "Invalid file.", before the
// frame is allocated.
#include <algorithm>
#include <cstring>

#include "codecs/gif/gif_format.h"
#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_lzw.h"
#include "codecs/messages.h"
#include "imageprocs/colour_depth.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"

namespace vl {

namespace gif {

// Pixels a file may claim beyond what its data decodes to (they read as index 0).
constexpr uint64_t kUnbackedPixels = uint64_t(1) << 22;

// Skips data sub-blocks up to and including the zero-length one, or to the end of the data.
void SkipSubBlocks(ByteReader& in) {
  while (!in.eof()) {
    const uint8_t n = in.u8();
    if (n == 0) return;
    in.skipUpTo(n);
  }
}

// Joins data sub-blocks into out, as far as the data goes.
void JoinSubBlocks(ByteReader& in, std::vector<uint8_t>& out) {
  while (!in.eof()) {
    const uint8_t n = in.u8();
    if (n == 0) return;
    const auto part = in.bytesUpTo(n);
    out.insert(out.end(), part.begin(), part.end());
  }
}

// Entries of a colour table of size field n, as bytes in the file.
constexpr size_t TableBytes(int sizeField) { return size_t(3) << (sizeField + 1); }

void ReadColourTable(ByteReader& in, int sizeField, TColourMap& table) {
  const auto bytes = in.bytes(TableBytes(sizeField));
  for (size_t i = 0; i < bytes.size() / 3; ++i) table[i] = RGBColor(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
}

// Fails unless the colour table fits in what is left of the data.
void CheckTableFits(const ByteReader& in, int sizeField) {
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

  void Read(ByteReader& in) {
    in.u8();  // block size, 4 in any file that follows the format
    const uint8_t packed = in.u8();
    const uint16_t d = in.u16le();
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
bool ReadApplicationExtension(ByteReader& in, uint16_t& loopCount) {
  const uint8_t size = in.u8();
  if (size == 0) return false;
  if (size != gif::kApplicationBlockSize) {
    in.skipUpTo(size);
    throw EInvalidGraphic(msg::kGifUndefinedAppExtension);
  }
  const auto id = in.bytes(size);
  if (std::memcmp(id.data(), gif::kLoopApplication, size) != 0) {
    SkipSubBlocks(in);
    return false;
  }
  // The loop sub-block: identifier 1, then the count.
  bool found = false;
  while (!in.eof()) {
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

// The start of every read: checks the signature (GIF87a or GIF89a), reads the logical screen
// descriptor and checks that the global colour table it announces fits the file. Returns the
// table's size field, or -1 without one; the table itself is left to the caller.
struct ScreenHeader {
  int globalSizeField = -1;
  int colourResolution = 0;
  uint8_t background = 0;
};

ScreenHeader ReadHeader(ByteReader& in) {
  enforce<EInvalidGraphic>(in.size() >= gif::kMinimumFileSize, msg::kGifInvalidFile);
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

// The whole-file read, with the state it keeps between blocks.
struct GIFReader {
  GIFReader(TvlGIFImage& image, ByteReader& in) : image(image), in(in) {}

  TvlGIFImage& image;
  ByteReader& in;
  int depthField = 0;  // D: only grows while a file is read
  gif::GraphicControl pending;
  uint64_t decodedBytes = 0;
  uint64_t frameBytes = 0;
  uint64_t unbackedPixels = 0;

  // An image block after its introducer; false when too little is left to hold one.
  bool ReadImage() {
    if (in.remaining() < gif::kImageDescriptorSize) return false;
    auto owned = std::make_unique<TGIFFrame>();
    TGIFFrame& frame = *owned;
    image.FGIFImageList->Add(std::move(owned));
    pending.ApplyTo(frame);
    pending = gif::GraphicControl{};
    frame.ImageLeft = in.u16le();
    frame.ImageTop = in.u16le();
    const int width = in.u16le();
    const int height = in.u16le();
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
    enforce<EInvalidGraphic>(ImageSizeAllowed(width, height), msg::kImageTooLarge);
    decodedBytes += uint64_t(RowStride(width, pf)) * uint64_t(height);
    enforce<EInvalidGraphic>(decodedBytes <= MaxDecodedBytes(), msg::kImageTooLarge);
    // A frame's own objects cost about 2 KB (its local table, the palette its pixels will take)
    // whatever its size, and a frame can take 13 bytes of file: the frames of a file together are
    // held to the same cap as their pixels.
    frameBytes += sizeof(TGIFFrame) + sizeof(gif::PendingPixels) + uint64_t(PaletteSizeOf(pf)) * sizeof(TRGBQuad);
    enforce<EInvalidGraphic>(frameBytes <= MaxDecodedBytes(), msg::kImageTooLarge);

    auto pixels = std::make_unique<gif::PendingPixels>();
    pixels->width = width;
    pixels->height = height;
    pixels->format = pf;
    pixels->interlaced = frame.Interlaced;
    pixels->palette.resize(size_t(PaletteSizeOf(pf)));
    const TColourMap& table = image.FrameTable(frame);
    const int entries = std::min(SizeFieldEntries(image.FrameTableSizeField(frame)), PaletteSizeOf(pf));
    for (int i = 0; i < entries; ++i) pixels->palette[size_t(i)] = ColorToQuad(table[size_t(i)]);
    if (!in.eof()) {
      frame.CodeSize = in.u8();
      pixels->codeSize = frame.CodeSize;
      enforce<EInvalidGraphic>(frame.CodeSize >= gif::kMinLZWCodeSize && frame.CodeSize <= gif::kMaxLZWCodeSize,
                               msg::kGifInvalidFile);
      gif::JoinSubBlocks(in, pixels->data);
    }
    const uint64_t claimed = uint64_t(width) * uint64_t(height);
    const uint64_t backed = gif::MaxDecodedIndices(pixels->data.size(), pixels->codeSize);
    if (claimed > backed) unbackedPixels += claimed - backed;
    enforce<EInvalidGraphic>(unbackedPixels <= gif::kUnbackedPixels, msg::kGifInvalidFile);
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
      gif::SkipSubBlocks(in);
    }
  }

  void ReadBlocks() {
    try {
      while (!in.eof()) {
        const uint8_t introducer = in.u8();
        if (introducer == gif::kTrailer) return;
        if (introducer == gif::kExtensionIntroducer) {
          ReadExtension();
        } else if (introducer == gif::kImageIntroducer) {
          if (!ReadImage()) return;
        }
        // Any other byte is passed over.
      }
    } catch (const ByteReader::EndOfData&) {
      // The data ends inside a block: what was read before stands.
    }
  }
};

void TvlGIFImage::LoadFromStream(TStream& stream) {
  // The frames read before a failure stay in the image, the one being read among them: a damaged
  // animation gives what it has.
  ReplaceFrames();
  StreamBytes bytes(stream);
  ByteReader in = ByteReader::Quiet(bytes.span());
  try {
    const gif::ScreenHeader header = gif::ReadHeader(in);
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
void WalkBlocks(ByteReader& in, uint16_t& loopCount, OnImage onImage) {
  try {
    while (!in.eof()) {
      const uint8_t introducer = in.u8();
      if (introducer == gif::kTrailer) return;
      if (introducer == gif::kExtensionIntroducer) {
        const uint8_t label = in.u8();
        if (label == gif::kGraphicControlLabel) {
          in.skipUpTo(6);
        } else if (label == gif::kApplicationLabel) {
          gif::ReadApplicationExtension(in, loopCount);
        } else {
          gif::SkipSubBlocks(in);
        }
      } else if (introducer == gif::kImageIntroducer) {
        if (!onImage()) return;
      }
    }
  } catch (const ByteReader::EndOfData&) {
  }
}

gif::ScreenHeader ReadHeaderSkippingTable(ByteReader& in) {
  const gif::ScreenHeader header = gif::ReadHeader(in);
  if (header.globalSizeField >= 0) in.skip(gif::TableBytes(header.globalSizeField));
  return header;
}

}  // namespace

int TvlGIFImage::ImageCountFromStream(TStream& stream) {
  StreamBytes bytes(stream);
  ByteReader in = ByteReader::Quiet(bytes.span());
  int count = 0;
  ReadHeaderSkippingTable(in);
  WalkBlocks(in, LoopCount, [&] {
    if (in.remaining() < gif::kImageDescriptorSize) return false;
    ++count;
    in.skip(8);
    const uint8_t packed = in.u8();
    if (packed & gif::kLocalTableFlag) {
      gif::CheckTableFits(in, packed & 7);
      in.skip(gif::TableBytes(packed & 7));
    }
    in.skipUpTo(1);  // minimum code size
    gif::SkipSubBlocks(in);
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
  StreamBytes bytes(stream);
  ByteReader in = ByteReader::Quiet(bytes.span());
  ReadHeaderSkippingTable(in);
  WalkBlocks(in, LoopCount, [&] {
    in.skipUpTo(4);
    const uint16_t w = in.u16le();
    height = in.u16le();
    width = w;
    return false;
  });
  bytes.finish(in.pos());
}

void TvlGIFImage::GetDimensionsFromFile(const WideString& fileName, uint16_t& width, uint16_t& height) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  GetDimensionsFromStream(file, width, height);
}

namespace gif {

// The first image of a file as LoadFrameFromStream takes it.
struct FrameRead {
  bool found = false;
  uint16_t left = 0;
  uint16_t top = 0;
  bool interlaced = false;
  TBitmap pixels;
  bool haveControl = false;
  GraphicControl control;
};

// Reads the blocks after the screen descriptor up to the first image, which is decoded with the
// table given (a local table replaces it) into pixels of the depth the colour resolution and the
// tables give.
void ReadFirstImage(ByteReader& in, int depthField, int sizeField, TColourMap& table, FrameRead& out) {
  try {
    while (!in.eof()) {
      const uint8_t introducer = in.u8();
      if (introducer == kTrailer) return;
      if (introducer == kExtensionIntroducer) {
        if (in.u8() == kGraphicControlLabel) {
          out.control.Read(in);
          out.haveControl = true;
        } else {
          SkipSubBlocks(in);
        }
        continue;
      }
      if (introducer != kImageIntroducer) continue;
      const uint16_t left = in.u16le();
      const uint16_t top = in.u16le();
      const int width = in.u16le();
      const int height = in.u16le();
      const uint8_t packed = in.u8();
      if (packed & kLocalTableFlag) {
        sizeField = packed & 7;
        CheckTableFits(in, sizeField);
        ReadColourTable(in, sizeField, table);
        // The pixels must hold every index of the table they draw from.
        depthField = std::max(depthField, sizeField);
      }
      enforce<EInvalidGraphic>(ImageSizeAllowed(width, height), msg::kImageTooLarge);
      PendingPixels pixels;
      pixels.width = width;
      pixels.height = height;
      pixels.format = PixelFormatOf(DepthOfField(depthField));
      pixels.interlaced = packed & kInterlaceFlag;
      pixels.palette.resize(size_t(PaletteSizeOf(pixels.format)));
      const int entries = std::min(SizeFieldEntries(sizeField), PaletteSizeOf(pixels.format));
      for (int i = 0; i < entries; ++i) pixels.palette[size_t(i)] = ColorToQuad(table[size_t(i)]);
      pixels.codeSize = in.u8();
      enforce<EInvalidGraphic>(pixels.codeSize >= kMinLZWCodeSize && pixels.codeSize <= kMaxLZWCodeSize,
                               msg::kGifInvalidFile);
      JoinSubBlocks(in, pixels.data);
      const uint64_t backed = MaxDecodedIndices(pixels.data.size(), pixels.codeSize);
      enforce<EInvalidGraphic>(uint64_t(width) * uint64_t(height) <= backed + kUnbackedPixels, msg::kGifInvalidFile);
      out.pixels = DecodePending(pixels);
      out.left = left;
      out.top = top;
      out.interlaced = pixels.interlaced;
      out.found = true;
      return;
    }
  } catch (const ByteReader::EndOfData&) {
  }
}

}  // namespace gif

void TvlGIFImage::LoadFrameFromStream(TStream& stream, int index) {
  enforce<EInvalidGraphic>(index >= 0 && index < Count(), msg::kGifFrameIndexOutOfRange);
  TGIFFrame& frame = Frame(index);
  frame.IsTransparent = false;
  frame.Delay = 0;
  StreamBytes bytes(stream);
  ByteReader in = ByteReader::Quiet(bytes.span());
  const gif::ScreenHeader header = gif::ReadHeader(in);
  int depthField = header.colourResolution;
  TColourMap table{};
  int sizeField = 0;
  if (header.globalSizeField >= 0) {
    sizeField = header.globalSizeField;
    depthField = std::max(depthField, sizeField);
    gif::ReadColourTable(in, sizeField, table);
  }
  gif::FrameRead read;
  gif::ReadFirstImage(in, depthField, sizeField, table, read);
  if (read.found) {
    // Brought to this image's depth, the frame's table following the pixels' palette.
    const TBitmap& decoded = read.pixels;
    const TPixelFormat target = PixelFormatOf(FGIFColourDepth);
    TBitmap result;
    if (target == pf1bit ? decoded.PixelFormat() != pf1bit : BitsPerPixel(decoded.PixelFormat()) > BitsPerPixel(target)) {
      ReduceColours(decoded, result, target);
    } else if (decoded.PixelFormat() == target) {
      DuplicateBitmap(decoded, result);
    } else {
      ConvertKeepPalette(decoded, result, target);
    }
    frame.FBitmap = std::move(result);
    frame.FBorrowed = nullptr;
    frame.FPending.reset();
    frame.ImageLeft = read.left;
    frame.ImageTop = read.top;
    frame.Interlaced = read.interlaced;
    frame.HasLCT = true;
    frame.LCTSize = MapSize();
    frame.CodeSize = MapSize();
    GetColourMap(frame.FBitmap, frame.LocalColourTable);
  }
  if (read.haveControl) read.control.ApplyTo(frame);
  bytes.finish(in.pos());
}

void TvlGIFImage::LoadFrameFromFile(const WideString& fileName, int index) {
  enforce<EInvalidGraphic>(index >= 0 && index < Count(), msg::kGifFrameIndexOutOfRange);
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFrameFromStream(file, index);
}

}  // namespace vl
