// Writing GIF streams: the whole image with its frames, or one frame as a file of its own. The
// image data goes to the target as it is coded, so a write holds pieces of the file, not the
// whole of it (a file target is the temporary file of an atomic write).
#include <cstring>
#include <utility>

#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_lzw.h"
#include "codecs/gif/gif_structures.h"
#include "codecs/messages.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void WriteGIFHeader(std::vector<uint8_t>& out, TGIFVersion version) {
  const char* text = version == gv87a ? "GIF87a" : "GIF89a";
  out.insert(out.end(), text, text + 6);
}

void WriteScreenDescriptor(std::vector<uint8_t>& out, uint16_t width, uint16_t height, bool globalTable, int sizeField,
                           uint8_t background) {
  PutU16(out, width);
  PutU16(out, height);
  out.push_back(uint8_t((globalTable ? gif::kGlobalTableFlag | sizeField : 0) | (sizeField << 4)));
  out.push_back(background);
  out.push_back(0);
}

void WriteColourTable(std::vector<uint8_t>& out, const TColourMap& table, int sizeField) {
  for (int i = 0; i < SizeFieldEntries(sizeField); ++i) {
    const TColor c = table[size_t(i)];
    out.push_back(GetRValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetBValue(c));
  }
}

void WriteImageDescriptor(std::vector<uint8_t>& out, const TGIFFrame& frame, bool localTable, bool interlaced,
                          int sizeField) {
  out.push_back(gif::kImageIntroducer);
  PutU16(out, frame.ImageLeft);
  PutU16(out, frame.ImageTop);
  PutU16(out, uint16_t(frame.FrameWidth()));
  PutU16(out, uint16_t(frame.FrameHeight()));
  out.push_back(uint8_t((localTable ? gif::kLocalTableFlag | sizeField : 0) | (interlaced ? gif::kInterlaceFlag : 0)));
}

void WriteGraphicControlExtension(std::vector<uint8_t>& out, const TGIFFrame& frame) {
  const uint8_t packed = uint8_t((uint8_t(frame.DisposeMethod) << 2) | (frame.UserInput ? gif::kUserInputFlag : 0) |
                                 (frame.IsTransparent ? gif::kTransparentFlag : 0));
  out.insert(out.end(), {gif::kExtensionIntroducer, gif::kGraphicControlLabel, 4, packed});
  PutU16(out, frame.Delay);
  out.push_back(frame.TransColour);
  out.push_back(0);
}

void WriteLoopExtension(std::vector<uint8_t>& out, uint16_t loopCount) {
  out.insert(out.end(), {gif::kExtensionIntroducer, gif::kApplicationLabel, gif::kApplicationBlockSize});
  out.insert(out.end(), gif::kLoopApplication, gif::kLoopApplication + gif::kApplicationBlockSize);
  out.insert(out.end(), {3, 1});
  PutU16(out, loopCount);
  out.push_back(0);
}

}  // namespace

// Pieces of the file on their way to the stream, passed on a block at a time.
class GIFFileOutput {
 public:
  explicit GIFFileOutput(TStream& stream) : stream_(stream) {}
  // The pieces gathered so far; Pass hands them on once they are many.
  std::vector<uint8_t>& Bytes() { return bytes_; }
  void Pass() {
    if (bytes_.size() >= kBlock) Flush();
  }
  void Flush() {
    stream_.WriteBuffer(bytes_.data(), int64_t(bytes_.size()));
    bytes_.clear();
  }
  // The sink of a frame's image data.
  TGIFOutput::Sink Sink() {
    return [this](std::span<const uint8_t> piece) {
      bytes_.insert(bytes_.end(), piece.begin(), piece.end());
      Pass();
    };
  }

 private:
  static constexpr size_t kBlock = size_t(1) << 16;
  TStream& stream_;
  std::vector<uint8_t> bytes_;
};

void TvlGIFImage::WriteFile(TStream& stream) const {
  // The loop extension is a GIF89a block: an animation that loops is written as 89a even when its
  // frames need nothing else of it (a file read with a loop count keeps it).
  const bool loops = Count() > 1 && !HideLoopCount;
  const TGIFVersion version = loops ? gv89a : GIFVersion();
  int sizeField = 0;
  if (Count() > 0) {
    sizeField = MapSize();
  } else {
    enforce<EInvalidGraphic>(FHasGCT, msg::kGifNoImages);
  }
  // What a frame's coder would refuse is refused before the stream receives anything.
  for (int i = 0; i < Count(); ++i) {
    const TGIFFrame& frame = Frame(i);
    if (frame.FrameWidth() != 0 && frame.FrameHeight() != 0)
      enforce<EInvalidGraphic>(IsIndexed(frame.PixelFormat()), msg::kGifFormatNotSupported);
  }
  TColourMap global = FGlobalColourTable;
  const bool hasGlobal = FHasGCT || GlobalTableFromFrames(global);
  GIFFileOutput file(stream);
  std::vector<uint8_t>& out = file.Bytes();
  WriteGIFHeader(out, version);
  WriteScreenDescriptor(out, ScreenWidth(), ScreenHeight(), hasGlobal, sizeField, hasGlobal ? BackgroundColour : 0);
  if (hasGlobal) WriteColourTable(out, global, sizeField);
  if (loops) WriteLoopExtension(out, LoopCount);
  for (int i = 0; i < Count(); ++i) {
    const TGIFFrame& frame = Frame(i);
    if (frame.FrameWidth() == 0 || frame.FrameHeight() == 0) continue;
    if (version == gv89a) WriteGraphicControlExtension(out, frame);
    // Frames are written in display order whatever they were read as.
    WriteImageDescriptor(out, frame, frame.HasLCT, false, sizeField);
    if (frame.HasLCT) WriteColourTable(out, frame.LocalColourTable, MapSize());
    TGIFOutput output;
    output.UseLZW = UseLZW;
    TBitmap scratch;
    output.WriteLZWStream(frame.PixelsFor(scratch), file.Sink());
  }
  out.push_back(gif::kTrailer);
  file.Flush();
}

bool TvlGIFImage::GlobalTableFromFrames(TColourMap& table) const {
  for (int i = 0; i < Count(); ++i) {
    const TGIFFrame& frame = Frame(i);
    if (frame.HasLCT) continue;
    TBitmap scratch;
    GetColourMap(frame.PixelsFor(scratch), table);
    return true;
  }
  return false;
}

void TvlGIFImage::SaveToStream(TStream& stream) const { WriteFile(stream); }

void TvlGIFImage::SaveToStream(TStream& stream) {
  // The table a frame gives the file becomes the image's own, as the file announces it.
  if (!FHasGCT && GlobalTableFromFrames(FGlobalColourTable)) FHasGCT = true;
  std::as_const(*this).SaveToStream(stream);
}

void TvlGIFImage::SaveFrameToStream(TStream& stream, int index) const {
  enforce<EInvalidGraphic>(index >= 0 && index < Count(), msg::kGifFrameIndexOutOfRange);
  const TGIFFrame& frame = Frame(index);
  enforce<EInvalidGraphic>(frame.FrameWidth() != 0 && frame.FrameHeight() != 0, msg::kGifFrameEmpty);
  TBitmap scratch;
  const TBitmap& bitmap = frame.PixelsFor(scratch);
  const int sizeField = SizeFieldOf(DepthOf(bitmap.PixelFormat()));
  std::vector<uint8_t> out;
  WriteGIFHeader(out, frame.GIFVersion());
  WriteScreenDescriptor(out, ScreenWidth(), ScreenHeight(), true, sizeField, BackgroundColour);
  WriteColourTable(out, frame.HasLCT ? frame.LocalColourTable : FGlobalColourTable, sizeField);
  if (GIFVersion() == gv89a) WriteGraphicControlExtension(out, frame);
  WriteImageDescriptor(out, frame, false, frame.Interlaced, sizeField);
  TGIFOutput output;
  if (frame.Interlaced) {
    TBitmap stored(bitmap);
    InterlaceRows(stored);
    output.GetLZWStream(out, stored);
  } else {
    output.GetLZWStream(out, bitmap);
  }
  out.push_back(gif::kTrailer);
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

}  // namespace vl
