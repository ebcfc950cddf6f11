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
//
// The four reads share one walk over the blocks (gif::WalkBlocks), each with a visitor that says
// what it does with an extension and with an image, and one reading of an image block: its
// descriptor, local table, size check, data and claim against the data.
#include <algorithm>
#include <cstring>

#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_lzw.h"
#include "codecs/gif/gif_structures.h"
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

// The blocks after the screen descriptor and its global table, in order, each handed to the
// visitor once: visitor.Extension(label, in) after an extension's label reads or skips the rest
// of it; visitor.Image(in) after an image's introducer reads or skips the image, and answers
// false to end the walk. The walk ends at the trailer or at the end of the data, and quietly
// where the data ends inside a block: what the visitor took before stands. Any other byte
// between blocks is passed over. Each block is read once, so a walk costs the length of the data
// whatever the blocks claim.
template <class Visitor>
void WalkBlocks(ByteReader& in, Visitor& visitor) {
  try {
    while (!in.eof()) {
      const uint8_t introducer = in.u8();
      if (introducer == kTrailer) return;
      if (introducer == kExtensionIntroducer) {
        visitor.Extension(in.u8(), in);
      } else if (introducer == kImageIntroducer) {
        if (!visitor.Image(in)) return;
      }
    }
  } catch (const ByteReader::EndOfData&) {
  }
}

// The fields of an image descriptor, after the image's introducer.
struct ImageDescriptor {
  uint16_t left = 0, top = 0;
  int width = 0, height = 0;
  bool interlaced = false;
  bool hasTable = false;
  int tableField = 0;  // the size field of the packed byte, also without a local table
};

ImageDescriptor ReadImageDescriptor(ByteReader& in) {
  ImageDescriptor d;
  d.left = in.u16le();
  d.top = in.u16le();
  d.width = in.u16le();
  d.height = in.u16le();
  const uint8_t packed = in.u8();
  d.interlaced = packed & kInterlaceFlag;
  d.hasTable = packed & kLocalTableFlag;
  d.tableField = packed & 7;
  return d;
}

// The local colour table the descriptor announces, into table (skipped without one); a table
// longer than the data left fails "Invalid file.".
void ReadLocalTable(ByteReader& in, const ImageDescriptor& d, TColourMap* table) {
  if (!d.hasTable) return;
  CheckTableFits(in, d.tableField);
  if (table) {
    ReadColourTable(in, d.tableField, *table);
  } else {
    in.skip(TableBytes(d.tableField));
  }
}

// The image's size against the caps, before anything of that size exists.
void CheckImageSize(const ImageDescriptor& d) {
  enforce<EInvalidGraphic>(ImageSizeAllowed(d.width, d.height), msg::kImageTooLarge);
}

// Pixels for the image, of format pf, their palette the first entries of the table it draws
// from (size field sizeField); no data yet.
PendingPixels NewPixels(const ImageDescriptor& d, TPixelFormat pf, const TColourMap& table, int sizeField) {
  PendingPixels pixels;
  pixels.width = d.width;
  pixels.height = d.height;
  pixels.format = pf;
  pixels.interlaced = d.interlaced;
  pixels.palette.resize(size_t(PaletteSizeOf(pf)));
  const int entries = std::min(SizeFieldEntries(sizeField), PaletteSizeOf(pf));
  for (int i = 0; i < entries; ++i) pixels.palette[size_t(i)] = ColorToQuad(table[size_t(i)]);
  return pixels;
}

// The image data: the minimum code size (into codeSize as the file gives it, and then into the
// pixels once it is within 2..11, else "Invalid file.") and the sub-blocks joined, as far as the
// data goes.
void ReadImageData(ByteReader& in, uint8_t& codeSize, PendingPixels& pixels) {
  codeSize = in.u8();
  pixels.codeSize = codeSize;
  enforce<EInvalidGraphic>(codeSize >= kMinLZWCodeSize && codeSize <= kMaxLZWCodeSize, msg::kGifInvalidFile);
  JoinSubBlocks(in, pixels.data);
}

// The pixels an image claims beyond what its data can decode to, added to `unbacked` (what the
// file has used so far), which must stay within kUnbackedPixels ("Invalid file.").
void ChargeUnbacked(const PendingPixels& pixels, uint64_t& unbacked) {
  const uint64_t claimed = uint64_t(pixels.width) * uint64_t(pixels.height);
  const uint64_t backed = MaxDecodedIndices(pixels.data.size(), pixels.codeSize);
  if (claimed > backed) unbacked += claimed - backed;
  enforce<EInvalidGraphic>(unbacked <= kUnbackedPixels, msg::kGifInvalidFile);
}

}  // namespace gif

// The whole-file read, with the state it keeps between blocks.
struct GIFReader {
  explicit GIFReader(TvlGIFImage& image) : image(image) {}

  TvlGIFImage& image;
  int depthField = 0;  // D: only grows while a file is read
  gif::GraphicControl pending;
  uint64_t decodedBytes = 0;
  uint64_t frameBytes = 0;
  uint64_t unbackedPixels = 0;

  // An image block after its introducer; false when too little is left to hold one.
  bool Image(ByteReader& in) {
    if (in.remaining() < gif::kImageDescriptorSize) return false;
    auto owned = std::make_unique<TGIFFrame>();
    TGIFFrame& frame = *owned;
    image.FGIFImageList->Add(std::move(owned));
    pending.ApplyTo(frame);
    pending = gif::GraphicControl{};
    const gif::ImageDescriptor d = gif::ReadImageDescriptor(in);
    frame.ImageLeft = d.left;
    frame.ImageTop = d.top;
    frame.Interlaced = d.interlaced;
    frame.LCTSize = uint8_t(d.tableField);
    if (d.hasTable) {
      gif::ReadLocalTable(in, d, &frame.LocalColourTable);
      frame.HasLCT = true;
      depthField = std::max<int>(depthField, frame.LCTSize);
    }
    const TGIFColourDepth depth = gif::DepthOfField(depthField);
    frame.GIFColourDepth = depth;
    image.FGIFColourDepth = depth;
    const TPixelFormat pf = PixelFormatOf(depth);

    // Sizes are checked before anything of the frame's size exists.
    gif::CheckImageSize(d);
    decodedBytes += uint64_t(RowStride(d.width, pf)) * uint64_t(d.height);
    enforce<EInvalidGraphic>(decodedBytes <= MaxDecodedBytes(), msg::kImageTooLarge);
    // A frame's own objects cost about 2 KB (its local table, the palette its pixels will take)
    // whatever its size, and a frame can take 13 bytes of file: the frames of a file together are
    // held to the same cap as their pixels.
    frameBytes += sizeof(TGIFFrame) + sizeof(gif::PendingPixels) + uint64_t(PaletteSizeOf(pf)) * sizeof(TRGBQuad);
    enforce<EInvalidGraphic>(frameBytes <= MaxDecodedBytes(), msg::kImageTooLarge);

    auto pixels = std::make_unique<gif::PendingPixels>(
        gif::NewPixels(d, pf, image.FrameTable(frame), image.FrameTableSizeField(frame)));
    // A file that ends after the descriptor gives a frame without data.
    if (!in.eof()) gif::ReadImageData(in, frame.CodeSize, *pixels);
    gif::ChargeUnbacked(*pixels, unbackedPixels);
    frame.FPending = std::move(pixels);
    return true;
  }

  void Extension(uint8_t label, ByteReader& in) {
    if (label == gif::kGraphicControlLabel) {
      pending.Read(in);
    } else if (label == gif::kApplicationLabel) {
      if (gif::ReadApplicationExtension(in, image.LoopCount)) image.HideLoopCount = false;
    } else {
      gif::SkipSubBlocks(in);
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
    GIFReader reader(*this);
    reader.depthField = header.colourResolution;
    FHasGCT = header.globalSizeField >= 0;
    if (FHasGCT) {
      FGCTSize = uint8_t(header.globalSizeField);
      reader.depthField = std::max<int>(reader.depthField, FGCTSize);
      gif::ReadColourTable(in, FGCTSize, FGlobalColourTable);
    }
    BackgroundColour = header.background;
    gif::WalkBlocks(in, reader);
  } catch (...) {
    bytes.finish(in.pos());
    throw;
  }
  bytes.finish(in.pos());
}

namespace {

// The walk of the two probes: a graphic control extension is passed over as the 6 bytes after
// its label, an application extension read for the loop count (and refused as the reader refuses
// it), any other skipped; each image goes to onImage.
template <class OnImage>
struct ProbeVisitor {
  uint16_t& loopCount;
  OnImage onImage;

  void Extension(uint8_t label, ByteReader& in) {
    if (label == gif::kGraphicControlLabel) {
      in.skipUpTo(6);
    } else if (label == gif::kApplicationLabel) {
      gif::ReadApplicationExtension(in, loopCount);
    } else {
      gif::SkipSubBlocks(in);
    }
  }
  bool Image(ByteReader& in) { return onImage(in); }
};

template <class OnImage>
void ProbeBlocks(ByteReader& in, uint16_t& loopCount, OnImage onImage) {
  ProbeVisitor<OnImage> visitor{loopCount, std::move(onImage)};
  gif::WalkBlocks(in, visitor);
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
  ProbeBlocks(in, LoopCount, [&](ByteReader& block) {
    if (block.remaining() < gif::kImageDescriptorSize) return false;
    ++count;
    gif::ReadLocalTable(block, gif::ReadImageDescriptor(block), nullptr);
    block.skipUpTo(1);  // minimum code size
    gif::SkipSubBlocks(block);
    return true;
  });
  bytes.finish(in.pos());
  return count;
}

void TvlGIFImage::GetDimensionsFromStream(TStream& stream, uint16_t& width, uint16_t& height) {
  width = 0;
  height = 0;
  StreamBytes bytes(stream);
  ByteReader in = ByteReader::Quiet(bytes.span());
  ReadHeaderSkippingTable(in);
  // Only the size is wanted: the descriptor's packed byte may be missing.
  ProbeBlocks(in, LoopCount, [&](ByteReader& block) {
    block.skipUpTo(4);
    const uint16_t w = block.u16le();
    height = block.u16le();
    width = w;
    return false;
  });
  bytes.finish(in.pos());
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

// The walk up to the first image, which is decoded with the table given (a local table replaces
// it) into pixels of the depth the colour resolution and the tables give. Graphic control
// extensions are read (the last one before the image stands), any other extension skipped.
struct FirstImageVisitor {
  int depthField;
  int sizeField;
  TColourMap& table;
  FrameRead& out;

  void Extension(uint8_t label, ByteReader& in) {
    if (label == kGraphicControlLabel) {
      out.control.Read(in);
      out.haveControl = true;
    } else {
      SkipSubBlocks(in);
    }
  }

  bool Image(ByteReader& in) {
    const ImageDescriptor d = ReadImageDescriptor(in);
    if (d.hasTable) {
      sizeField = d.tableField;
      ReadLocalTable(in, d, &table);
      // The pixels must hold every index of the table they draw from.
      depthField = std::max(depthField, sizeField);
    }
    CheckImageSize(d);
    PendingPixels pixels = NewPixels(d, PixelFormatOf(DepthOfField(depthField)), table, sizeField);
    // Data that ends before the minimum code size leaves no image.
    uint8_t codeSize = 0;
    ReadImageData(in, codeSize, pixels);
    uint64_t unbacked = 0;
    ChargeUnbacked(pixels, unbacked);
    out.pixels = DecodePending(pixels);
    out.left = d.left;
    out.top = d.top;
    out.interlaced = d.interlaced;
    out.found = true;
    return false;
  }
};

void ReadFirstImage(ByteReader& in, int depthField, int sizeField, TColourMap& table, FrameRead& out) {
  FirstImageVisitor visitor{depthField, sizeField, table, out};
  WalkBlocks(in, visitor);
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

}  // namespace vl
