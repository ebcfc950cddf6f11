// Writing: the metadata segment writer behind saving and rewriting, the EXIF thumbnail, and the
// density patch of the JFIF header.
#include <algorithm>
#include <cstring>

#include "metadata/be_memory_stream.h"
#include "metadata/iptc/app14_segment.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "metadata/jpeg/jpeg_segments.h"
#include "metadata/jpeg/vl_jpeg.h"
#include "metadata/xmp/xmp_packet.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"
#include "platform/core/strings.h"
#include "platform/graphics/stretch.h"

namespace vl {
namespace {

using Bytes = std::vector<uint8_t>;

// The thumbnail maker's output without SOI and the 18-byte JFIF APP0 that the encoder puts first.
constexpr size_t kEncoderHeadSize = 20;
// Longest side of a thumbnail.
constexpr int kThumbnailSide = 160;

void Append(Bytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// FF, the marker, the 16-bit length (payload + 2) and the payload, which the caller has checked
// to fit.
void AppendSegment(Bytes& out, uint8_t marker, std::span<const uint8_t> head, std::span<const uint8_t> payload) {
  const size_t length = head.size() + payload.size() + 2;
  out.push_back(0xFF);
  out.push_back(marker);
  out.push_back(uint8_t(length >> 8));
  out.push_back(uint8_t(length));
  Append(out, head);
  Append(out, payload);
}

bool IsICCChunk(std::span<const uint8_t> payload) {
  return payload.size() >= 14 && std::memcmp(payload.data(), "ICC_PROFILE\0", 12) == 0;
}

// The components of the image the data codes: those its frame header names; 0 without a frame.
int FrameComponents(std::span<const uint8_t> data) {
  size_t pos = 0;
  jpeg::Segment s;
  while (jpeg::NextSegment(data, pos, s) == jpeg::Step::Segment && s.marker != jpeg::kSOS) {
    pos = s.end;
    if (jpeg::IsFrame(s.marker)) return s.Payload(data).size() >= 6 ? s.Payload(data)[5] : 0;
  }
  return 0;
}

// A profile describes the colours of one colour space (the header's data colour space, bytes 16 to
// 19): it is attached only to an image of that many components, so the profile of a CMYK source
// never lands on the RGB or grey JPEG made from it.
bool ProfileFits(const TICCProfile& profile, int components) {
  const std::span<const uint8_t> p = profile.ICCStream.Span();
  if (p.size() < 20) return false;
  const std::string_view space(reinterpret_cast<const char*>(p.data() + 16), 4);
  return (space == "GRAY" && components == 1) || (space == "RGB " && components == 3) ||
         (space == "CMYK" && components == 4);
}

// The EXIF resolution made to say what the JFIF header says, when the record has one: the density
// in dots per inch, or none at all when there is no density. A file never claims two resolutions.
void AlignExifResolution(TExif& exif, uint16_t xdpi, uint16_t ydpi) {
  const char16_t* const tags[] = {u"XResolution", u"YResolution", u"ResolutionUnit"};
  bool present = false;
  for (const char16_t* tag : tags) present = present || !exif.ValueOf(tag).empty();
  if (!present) return;
  if (xdpi == 0 || ydpi == 0) {
    for (const char16_t* tag : tags) exif.DeleteValue(tag);
    return;
  }
  // The lines are set in place: storing a value through SetValue would also reset ExifVersion.
  const WideString values[] = {IntToStr(xdpi) + u"/1", IntToStr(ydpi) + u"/1", u"2"};
  TWideStringList& lines = exif.ExifData();
  for (size_t i = 0; i < 3; ++i) {
    if (lines.IndexOfName(tags[i]) >= 0)
      lines.SetValues(tags[i], values[i]);
    else
      lines.Add(WideString(tags[i]) + u"=" + values[i]);
  }
}

// The profile as APP2 chunks of at most 65,519 bytes, numbered from 1.
void AppendICCChunks(Bytes& out, const TICCProfile& profile) {
  const std::span<const uint8_t> data = profile.ICCStream.Span();
  const size_t count = (data.size() + kMaxICCChunkData - 1) / kMaxICCChunkData;
  for (size_t i = 0; i < count; ++i) {
    uint8_t head[14];
    std::memcpy(head, "ICC_PROFILE\0", 12);
    head[12] = uint8_t(i + 1);
    head[13] = uint8_t(count);
    const size_t from = i * kMaxICCChunkData;
    AppendSegment(out, jpeg::kAPP2, head, data.subspan(from, std::min<size_t>(kMaxICCChunkData, data.size() - from)));
  }
}

// The thumbnail's size for an image of width x height (0 for a side that comes out empty).
void ThumbnailSize(int width, int height, int& w, int& h) {
  if (width > height) {
    if (width / 10 <= kThumbnailSide) {
      w = width / 10;
      h = height / 10;
    } else {
      w = kThumbnailSide;
      h = int(int64_t(height) * kThumbnailSide / width);
    }
  } else if (height / 10 <= kThumbnailSide) {
    w = width / 10;
    h = height / 10;
  } else {
    w = int(int64_t(width) * kThumbnailSide / height);
    h = kThumbnailSide;
  }
}

}  // namespace

bool TvlJpeg::CreateExifThumbnail(TEXIFThumbnail& thumbnail) const {
  const TBitmap& image = Bitmap();
  int w = 0, h = 0;
  ThumbnailSize(image.Width(), image.Height(), w, h);
  // A side of 0 cannot be compressed: such an image gets no thumbnail.
  if (w <= 0 || h <= 0) return false;
  TBitmap small(w, h, pf24bit);
  const TRect to = Rect(0, 0, w, h), from = Rect(0, 0, image.Width(), image.Height());
  if (image.PixelFormat() == pf24bit)
    HalftoneStretch(small, to, image, from);
  else
    StretchCopy(small, to, image, from);
  TJPEGImage coder;
  coder.Assign(small);
  TMemoryStream encoded;
  coder.SaveToStream(encoded);
  const auto bytes = encoded.Span();
  if (bytes.size() <= kEncoderHeadSize || bytes[2] != 0xFF || bytes[3] != jpeg::kAPP0) return false;

  thumbnail.Clear();
  TMemoryStream& image_ = thumbnail.ThumbnailImage();
  image_.WriteBuffer(bytes.data(), 2);
  image_.WriteBuffer(bytes.data() + kEncoderHeadSize, int64_t(bytes.size() - kEncoderHeadSize));
  TWideStringList& tags = thumbnail.TagData();
  // The resolutions as the rationals the tags are (72 over 1), so the EXIF writer can write them.
  for (const char16_t* tag : {u"Compression=6", u"Orientation=1", u"XResolution=72/1", u"YResolution=72/1",
                              u"ResolutionUnit=2", u"JpegInterchangeFormat=0"})
    tags.Add(tag);
  tags.Add(u"JpegInterchangeFormatLength=" + IntToStr(image_.Size()));
  thumbnail.SetIFDCount(7);
  return true;
}

bool TvlJpeg::ReadThumbnail(std::span<const uint8_t> source, TEXIFThumbnail& thumbnail) {
  thumbnail.Clear();
  size_t pos = 0;
  jpeg::Segment s;
  while (jpeg::NextSegment(source, pos, s) == jpeg::Step::Segment) {
    pos = s.end;
    if (s.marker == jpeg::kSOS || s.marker == jpeg::kEOI) break;
    if (s.marker != jpeg::kAPP1) continue;
    const auto payload = s.Payload(source);
    TBEMemoryStream stream(payload.data(), payload.size());
    TExif reader;
    reader.ReadingThumbnail = true;
    bool isExif = false;
    try {
      reader.ReadFromStream(stream, isExif, false, thumbnail);
    } catch (const Exception&) {
      return false;
    }
    return reader.HasThumbnail;
  }
  return false;
}

std::vector<uint8_t> TvlJpeg::WriteMetaData(std::span<const uint8_t> source, const TFileInfo& fileInfo, TExif& exif,
                                            const TXMP& xmp, bool saving, TEXIFThumbnail& thumbnail,
                                            bool& hasThumbnail) const {
  if (KeepThumbnail) hasThumbnail = saving ? CreateExifThumbnail(thumbnail) : ReadThumbnail(source, thumbnail);
  const int64_t iccSize = ICCProfile.Size();
  const bool writeICC = KeepICCProfile && iccSize >= 1 && iccSize <= kMaxICCProfileSize &&
                        ProfileFits(ICCProfile, FrameComponents(source));

  // Copy pass: the stretches of the source that stay, in order: its segments up to its first
  // scan without its APP1 and APP13 segments (and its ICC chunks when ours replace them), and
  // from there on everything unchanged. The reader takes metadata from every segment before the
  // first scan, those between the frame and the scan included, so old ones left there would be
  // read again beside the new ones (an IPTC keyword list would grow with every rewrite).
  struct Piece {
    size_t from, to;
  };
  std::vector<Piece> kept;
  size_t soiEnd = 0, app0End = 0, pos = 0;
  bool sawSOI = false, sawAPP0 = false, sawFrame = false;
  for (;;) {
    jpeg::Segment s;
    if (jpeg::NextSegment(source, pos, s) != jpeg::Step::Segment) {
      // Data that ends, or breaks, after the frame stays as it is.
      enforce<EInvalidGraphic>(sawFrame, jpegmsg::kError);
      kept.push_back({pos, source.size()});
      break;
    }
    // Stray bytes stay, the fill bytes before a marker go with it: kept before whatever follows a
    // dropped segment, they would make a marker of its first byte.
    size_t strayEnd = s.markerPos;
    while (strayEnd > pos && source[strayEnd - 1] == 0xFF) --strayEnd;
    if (strayEnd > pos) kept.push_back({pos, strayEnd});
    if (s.marker == jpeg::kSOS || (sawFrame && s.marker == jpeg::kEOI)) {
      kept.push_back({s.markerPos, source.size()});
      break;
    }
    enforce<EInvalidGraphic>(s.marker != jpeg::kEOI, jpegmsg::kError);
    sawFrame = sawFrame || jpeg::IsFrame(s.marker);
    pos = s.end;
    if (s.marker == jpeg::kAPP1 || s.marker == jpeg::kAPP13) continue;
    if (s.marker == jpeg::kAPP2 && writeICC && IsICCChunk(s.Payload(source))) continue;
    kept.push_back({s.markerPos, s.end});
    if (s.marker == jpeg::kSOI) {
      sawSOI = true;
      soiEnd = s.end;
    } else if (s.marker == jpeg::kAPP0) {
      sawAPP0 = true;
      app0End = s.end;
    }
  }
  enforce<EInvalidGraphic>(sawSOI, jpegmsg::kError);
  // The new segments go where the last APP0 ends, or right after SOI.
  const size_t insertAt = sawAPP0 ? app0End : soiEnd;

  Bytes added;
  if (fileInfo.HasFileInfo) {
    // A resource list too long for one segment comes as consecutive APP13 segments.
    TMemoryStream app13;
    fileInfo.WriteToApp14().GetOutput(app13);
    Append(added, app13.Span());
  }
  if (exif.Count() > 0) {
    exif.HasThumbnail = hasThumbnail;
    exif.VerifyExifData();
    TMemoryStream block;
    const auto build = [&]() -> int64_t {
      try {
        uint8_t tiffTags = 0;
        int64_t nextPos = 0;
        return exif.GetOutput(block, false, false, 0, tiffTags, nextPos, thumbnail);
      } catch (const Exception&) {
        return 0;  // an EXIF block that cannot be built is left out
      }
    };
    int64_t size = build();
    // One segment holds at most 65,533 bytes. A block that the thumbnail makes too large is
    // written without it; one that is too large by itself is left out rather than written with a
    // length that wraps.
    if (size_t(size) > jpeg::kMaxPayload && exif.HasThumbnail) {
      exif.HasThumbnail = false;
      hasThumbnail = false;
      block.Clear();
      size = build();
    }
    if (size > 0 && size_t(size) <= jpeg::kMaxPayload) AppendSegment(added, jpeg::kAPP1, {}, block.Span());
  }
  if (xmp.HasValues() && KeepXMP) {
    TMemoryStream packet;
    xmp.WriteXMPStream(packet);
    if (size_t(packet.Size()) <= xmp::kMaxJpegPacket)
      AppendSegment(added, jpeg::kAPP1,
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xmp::kJpegNamespace), kXMPIdentifierSize),
                    packet.Span());
  }
  // One set of chunks, in place of the source's, whether or not the source has an APP0.
  if (writeICC) AppendICCChunks(added, ICCProfile);

  size_t total = added.size();
  for (const Piece& p : kept) total += p.to - p.from;
  Bytes out;
  ReserveLarge(out, total);
  bool inserted = false;
  for (const Piece& p : kept) {
    if (p.to <= insertAt) {
      Append(out, source.subspan(p.from, p.to - p.from));
      continue;
    }
    const size_t split = std::max(p.from, insertAt);
    Append(out, source.subspan(p.from, split - p.from));
    if (!inserted) Append(out, added);
    inserted = true;
    Append(out, source.subspan(split, p.to - split));
  }
  return out;
}

void TvlJpeg::SaveToStream(TStream& stream) const {
  JPEGNeeded();
  const std::span<const uint8_t> encoded = Data();
  enforce<EInvalidGraphic>(!encoded.empty(), jpegmsg::kCannotSaveEmpty);
  Bytes bytes;
  const bool hasDensity = XDPI != 0 && YDPI != 0;
  try {
    // The writer changes the records it is given: it works on copies.
    TExif exif;
    exif.Assign(Exif);
    AlignExifResolution(exif, XDPI, YDPI);
    TEXIFThumbnail thumbnail;
    bool hasThumbnail = HasThumbnail;
    bytes = WriteMetaData(encoded, FileInfo, exif, XMP, true, thumbnail, hasThumbnail);
  } catch (const Exception&) {
    // The file is written with the encoder's segments alone.
    bytes.assign(encoded.begin(), encoded.end());
  }
  // The density in the JFIF header: units 1 (dots per inch), then X and Y, high byte first; with
  // no density, units 0 and the square pixels 1:1, which is no resolution. Only a JFIF APP0 right
  // after SOI is patched; data read from a file may start otherwise.
  if (bytes.size() >= 18 && bytes[2] == 0xFF && bytes[3] == jpeg::kAPP0 && ((bytes[4] << 8) | bytes[5]) >= 16 &&
      std::memcmp(&bytes[6], "JFIF\0", 5) == 0) {
    const uint16_t x = hasDensity ? XDPI : 1, y = hasDensity ? YDPI : 1;
    bytes[13] = hasDensity ? 1 : 0;
    bytes[14] = uint8_t(x >> 8);
    bytes[15] = uint8_t(x);
    bytes[16] = uint8_t(y >> 8);
    bytes[17] = uint8_t(y);
  }
  // An empty memory stream takes the bytes as they are, without a copy.
  auto* memory = dynamic_cast<TMemoryStream*>(&stream);
  if (memory && memory->Size() == 0) {
    memory->Bytes() = std::move(bytes);
    memory->SetPosition(memory->Size());
  } else {
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  }
}

void TvlJpeg::OverwriteMetaDataStream(TMemoryStream& jpgStream, const TFileInfo& fileInfo, TExif& exif,
                                      const TXMP& xmp) {
  Bytes result = WriteMetaData(jpgStream.Span(), fileInfo, exif, xmp, false, FEXIFThumbnail, HasThumbnail);
  jpgStream.Bytes() = std::move(result);
  jpgStream.SetPosition(0);
}

void TvlJpeg::OverwriteMetaData(const WideString& fileName, const TFileInfo& fileInfo, TExif& exif,
                                const TXMP& xmp) {
  TMemoryStream stream(ReadFileBytes(fileName));
  OverwriteMetaDataStream(stream, fileInfo, exif, xmp);
  WriteFileAtomic(fileName, stream.Span());
}

}  // namespace vl
