// Writing GIF streams: the whole image with its frames, or one frame as a file of its own. The
// file is built in memory and reaches the target only when complete.
#include <cstring>
#include <utility>

#include "codecs/gif/gif_format.h"
#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_lzw.h"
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

void TvlGIFImage::SaveToBytes(std::vector<uint8_t>& out) const {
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
  TColourMap global = FGlobalColourTable;
  const bool hasGlobal = FHasGCT || GlobalTableFromFrames(global);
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
    output.GetLZWStream(out, frame.PixelsFor(scratch));
  }
  out.push_back(gif::kTrailer);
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

void TvlGIFImage::SaveToStream(TStream& stream) const {
  std::vector<uint8_t> out;
  SaveToBytes(out);
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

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

void TvlGIFImage::SaveFrameToFile(const WideString& fileName, int index) const {
  enforce<EInvalidGraphic>(index >= 0 && index < Count(), msg::kGifFrameIndexOutOfRange);
  TMemoryStream encoded;
  SaveFrameToStream(encoded, index);
  encoded.SaveToFile(fileName);
}

}  // namespace vl
