#include "metadata/jpeg/metadata_segments.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "metadata/be_memory_stream.h"
#include "metadata/iptc/app14_segment.h"
#include "metadata/iptc/record_resources.h"
#include "metadata/value_conversions.h"
#include "metadata/xmp/xmp_packet.h"
#include "platform/core/exceptions.h"
#include "platform/core/memory.h"
#include "platform/core/numbers.h"
#include "platform/core/strings.h"
#include "platform/graphics/jpeg/jpeg_image.h"
#include "platform/graphics/jpeg/jpeg_segments.h"
#include "platform/graphics/stretch.h"

namespace vl::jpeg {
namespace {

void Append(Bytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// The thumbnail coder's output without SOI and the 18-byte JFIF APP0 it puts first.
constexpr size_t kEncoderHeadSize = 20;
// Longest side of a thumbnail.
constexpr int kThumbnailSide = 160;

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

// The resources with the thumbnails given in place of their own: where the first of these stood
// (a record read from the file the thumbnails come from keeps its order), else at the end.
TApp14Segment WithPreviews(const TApp14Segment& resources, const std::vector<TBIMSegment>& previews) {
  TApp14Segment out;
  out.IDString = resources.IDString;
  bool placed = false;
  for (int i = 0; i < resources.BIMCount(); ++i) {
    const TBIMSegment& r = resources.GetBIMSegment(i);
    if (!IsPreviewResource(r.Id())) {
      out.AddBIMSegment() = r;
    } else if (!placed) {
      for (const TBIMSegment& preview : previews) out.AddBIMSegment() = preview;
      placed = true;
    }
  }
  if (!placed)
    for (const TBIMSegment& preview : previews) out.AddBIMSegment() = preview;
  return out;
}

}  // namespace

void AppendIPTCSegments(Bytes& out, const TFileInfo& fileInfo, uint16_t xdpi, uint16_t ydpi,
                        const std::vector<TBIMSegment>* previews) {
  TApp14Segment resources = fileInfo.PhotoshopResources();
  if (previews) resources = WithPreviews(resources, *previews);
  if (resources.BIMCount() == 0) return;
  resources.MatchResolution(xdpi, ydpi);
  TMemoryStream app13;
  resources.GetOutput(app13);
  Append(out, app13.Span());
}

bool TPhotoshopSegments::Join(std::span<const uint8_t> payload) {
  if (payload.size() < kPhotoshopId.size() || std::memcmp(payload.data(), kPhotoshopId.data(), kPhotoshopId.size()) != 0)
    return false;
  // A segment that goes on with the resources of the one before drops its identification.
  joined_.insert(joined_.end(), payload.begin() + ptrdiff_t(joined_.empty() ? 0 : kPhotoshopId.size()), payload.end());
  return true;
}

std::vector<TBIMSegment> PhotoshopPreviews(std::span<const uint8_t> data) {
  std::vector<TBIMSegment> previews;
  TPhotoshopSegments joined;
  const auto read = [&] {
    if (joined.Empty()) return;
    TApp14Segment resources;
    try {
      resources.ReadSegment(joined.Take());
    } catch (const Exception&) {
      // The resources read before the damage are still looked at.
    }
    for (int i = 0; i < resources.BIMCount(); ++i)
      if (IsPreviewResource(resources.GetBIMSegment(i).Id())) previews.push_back(resources.GetBIMSegment(i));
  };
  size_t pos = 0;
  Segment s;
  while (NextSegment(data, pos, s) == Step::Segment && s.marker != kSOS) {
    pos = s.end;
    if (s.marker == kAPP13 && joined.Join(s.Payload(data))) continue;
    read();
  }
  read();
  return previews;
}

std::span<const uint8_t> XMPPacket(std::span<const uint8_t> data) {
  std::span<const uint8_t> packet;
  size_t pos = 0;
  Segment s;
  while (NextSegment(data, pos, s) == Step::Segment && s.marker != kSOS) {
    pos = s.end;
    const auto payload = s.Payload(data);
    if (s.marker == kAPP1 && payload.size() > kXMPIdentifierSize &&
        std::memcmp(payload.data(), xmp::kJpegNamespace, kXMPIdentifierSize) == 0)
      packet = payload.subspan(kXMPIdentifierSize);
  }
  return packet;
}

bool AppendXMPSegment(Bytes& out, const TXMP& xmp) {
  TMemoryStream packet;
  Bytes extended;
  xmp.WriteXMPStream(packet, extended);
  if (size_t(packet.Size()) > xmp::kMaxJpegPacket) return false;
  AppendSegment(out, kAPP1, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xmp::kJpegNamespace), kXMPIdentifierSize),
                packet.Span());
  Append(out, extended);
  return true;
}

ExifOutcome AppendExifSegment(Bytes& out, TExif& exif, TEXIFThumbnail& thumbnail, bool& hasThumbnail) {
  exif.HasThumbnail = hasThumbnail;
  exif.VerifyExifData();
  TMemoryStream block;
  int64_t size = 0;
  try {
    // One segment holds at most 65,533 bytes: what does not fit is left out, the thumbnail first,
    // then the largest values, rather than the whole block or a length that wraps.
    size = exif.GetOutputWithin(block, thumbnail, kMaxPayload);
  } catch (const Exception&) {
    return ExifOutcome::Failed;
  }
  hasThumbnail = exif.HasThumbnail;
  if (size <= 0) return exif.HasEntries() ? ExifOutcome::TooLarge : ExifOutcome::Empty;
  AppendSegment(out, kAPP1, {}, block.Span());
  return ExifOutcome::Written;
}

bool IsICCChunk(std::span<const uint8_t> payload) {
  return payload.size() >= 14 && std::memcmp(payload.data(), "ICC_PROFILE\0", 12) == 0;
}

int FrameComponents(std::span<const uint8_t> data) {
  size_t pos = 0;
  Segment s;
  while (NextSegment(data, pos, s) == Step::Segment && s.marker != kSOS) {
    pos = s.end;
    if (IsFrame(s.marker)) return s.Payload(data).size() >= 6 ? s.Payload(data)[5] : 0;
  }
  return 0;
}

bool ProfileWritable(const TICCProfile& profile, std::span<const uint8_t> data, ICCChunking chunking) {
  const int64_t size = profile.Size();
  const bool fitsTheCount = chunking == ICCChunking::RoundedUp ? size <= kMaxICCProfileSize : size < kMaxICCProfileSize;
  return size >= 1 && fitsTheCount && ProfileFits(profile, FrameComponents(data));
}

void AppendICCChunks(Bytes& out, const TICCProfile& profile, ICCChunking chunking) {
  const std::span<const uint8_t> data = profile.ICCStream.Span();
  const size_t count = chunking == ICCChunking::RoundedUp ? (data.size() + kMaxICCChunkData - 1) / kMaxICCChunkData
                                                          : data.size() / kMaxICCChunkData + 1;
  for (size_t i = 0; i < count; ++i) {
    uint8_t head[14];
    std::memcpy(head, "ICC_PROFILE\0", 12);
    head[12] = uint8_t(i + 1);
    head[13] = uint8_t(count);
    const size_t from = i * kMaxICCChunkData;
    AppendSegment(out, kAPP2, head, data.subspan(from, std::min<size_t>(kMaxICCChunkData, data.size() - from)));
  }
}

std::optional<uint16_t> ExifDensity(const TExif& exif, const char16_t* tag) {
  const WideString text = exif.ValueOf(tag);
  if (text.empty()) return std::nullopt;
  double value;
  try {
    value = float(RationalTextToReal(text));
  } catch (const Exception&) {
    return std::nullopt;
  }
  const WideString unit = exif.ValueOf(u"ResolutionUnit");
  // Unit 1 (none) makes the values an aspect ratio, as JFIF units 0 do.
  if (unit == u"1") return std::nullopt;
  if (unit == u"3") value /= kInchesPerCentimetre;
  if (!(value >= 0 && value < 65535.5)) return std::nullopt;
  return uint16_t(Round(value));
}

void AlignExifResolution(TExif& exif, uint16_t xdpi, uint16_t ydpi) {
  const char16_t* const tags[] = {u"XResolution", u"YResolution", u"ResolutionUnit"};
  bool present = false;
  for (const char16_t* tag : tags) present = present || !exif.ValueOf(tag).empty();
  if (!present) return;
  const std::optional<uint16_t> x = ExifDensity(exif, tags[0]), y = ExifDensity(exif, tags[1]);
  if (xdpi != 0 && ydpi != 0 && x == xdpi && y == ydpi) return;
  // An aspect ratio (unit 1) claims no resolution either.
  if ((xdpi == 0 || ydpi == 0) && exif.ValueOf(tags[2]) == u"1") return;
  if (xdpi == 0 || ydpi == 0) {
    for (const char16_t* tag : tags) exif.DeleteValue(tag);
    return;
  }
  // The lines are set in place: SetValue would move them to the end of the record and give a
  // record without ExifVersion one.
  const WideString values[] = {IntToStr(xdpi) + u"/1", IntToStr(ydpi) + u"/1", u"2"};
  TWideStringList& lines = exif.ExifData();
  for (size_t i = 0; i < 3; ++i) {
    if (lines.IndexOfName(tags[i]) >= 0)
      lines.SetValues(tags[i], values[i]);
    else
      lines.Add(WideString(tags[i]) + u"=" + values[i]);
  }
}

bool PatchJFIFDensity(std::span<uint8_t> data, uint16_t xdpi, uint16_t ydpi) {
  size_t pos = 0;
  Segment s;
  while (NextSegment(data, pos, s) == Step::Segment && s.marker != kSOS && !IsFrame(s.marker)) {
    pos = s.end;
    // "JFIF", zero, version (2), then the units and the two densities.
    if (s.marker != kAPP0 || s.end - s.payload < 12 || std::memcmp(&data[s.payload], "JFIF\0", 5) != 0) continue;
    // No density is written as units 0 and the square pixels 1:1, which is no resolution.
    const bool hasDensity = xdpi != 0 && ydpi != 0;
    const uint16_t x = hasDensity ? xdpi : 1, y = hasDensity ? ydpi : 1;
    uint8_t* p = &data[s.payload + 7];
    p[0] = hasDensity ? 1 : 0;
    p[1] = uint8_t(x >> 8);
    p[2] = uint8_t(x);
    p[3] = uint8_t(y >> 8);
    p[4] = uint8_t(y);
    return true;
  }
  return false;
}

bool MakeExifThumbnail(const TBitmap& image, TEXIFThumbnail& thumbnail) {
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
  if (bytes.size() <= kEncoderHeadSize || bytes[2] != 0xFF || bytes[3] != kAPP0) return false;

  thumbnail.Clear();
  TMemoryStream& jpeg = thumbnail.ThumbnailImage();
  jpeg.WriteBuffer(bytes.data(), 2);
  jpeg.WriteBuffer(bytes.data() + kEncoderHeadSize, int64_t(bytes.size() - kEncoderHeadSize));
  TWideStringList& tags = thumbnail.TagData();
  // The resolutions as the rationals the tags are (72 over 1), so the EXIF writer can write them.
  for (const char16_t* tag : {u"Compression=6", u"Orientation=1", u"XResolution=72/1", u"YResolution=72/1",
                              u"ResolutionUnit=2", u"JpegInterchangeFormat=0"})
    tags.Add(tag);
  tags.Add(u"JpegInterchangeFormatLength=" + IntToStr(jpeg.Size()));
  thumbnail.SetIFDCount(7);
  return true;
}

bool ReadExifThumbnail(std::span<const uint8_t> data, TEXIFThumbnail& thumbnail) {
  thumbnail.Clear();
  size_t pos = 0;
  Segment s;
  while (NextSegment(data, pos, s) == Step::Segment) {
    pos = s.end;
    if (s.marker == kSOS || s.marker == kEOI) break;
    if (s.marker != kAPP1) continue;
    const auto payload = s.Payload(data);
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

namespace {

bool StartsWith(std::span<const uint8_t> payload, std::string_view id) {
  return payload.size() >= id.size() && std::memcmp(payload.data(), id.data(), id.size()) == 0;
}

}  // namespace

bool IsExtendedXMP(std::span<const uint8_t> payload) { return StartsWith(payload, kExtendedXMPId); }

bool IsRecordSegment(uint8_t marker, std::span<const uint8_t> payload) {
  if (marker == kAPP1)
    return StartsWith(payload, "Exif") || StartsWith(payload, {xmp::kJpegNamespace, kXMPIdentifierSize}) ||
           IsExtendedXMP(payload);
  // The IPTC reader takes resources from any APP13 segment.
  return marker == kAPP13;
}

bool IsCarriedSegment(uint8_t marker, std::span<const uint8_t> payload) {
  if (marker == kCOM) return true;
  if (marker < kAPP0 || marker > kAPP0 + 15 || IsRecordSegment(marker, payload)) return false;
  switch (marker) {
    case kAPP0:
      return !StartsWith(payload, {"JFIF\0", 5}) && !StartsWith(payload, {"JFXX\0", 5}) && !StartsWith(payload, "AVI1");
    case kAPP2:
      return !IsICCChunk(payload) && !StartsWith(payload, {"MPF\0", 4});
    case kAPP0 + 14:
      return !StartsWith(payload, "Adobe");
    default:
      return true;
  }
}

bool IsPreviewSegment(uint8_t marker, std::span<const uint8_t> payload) {
  return marker == kAPP2 && StartsWith(payload, {"FPXR\0", 5});
}

bool HasPreviewSegments(const CarriedSegments& carried) {
  size_t pos = 0;
  Segment s;
  while (NextSegment(carried, pos, s) == Step::Segment) {
    if (IsPreviewSegment(s.marker, s.Payload(carried))) return true;
    pos = s.end;
  }
  return false;
}

void DropPreviewSegments(CarriedSegments& carried) {
  CarriedSegments kept;
  size_t pos = 0;
  Segment s;
  while (NextSegment(carried, pos, s) == Step::Segment) {
    if (!IsPreviewSegment(s.marker, s.Payload(carried)))
      kept.insert(kept.end(), carried.begin() + ptrdiff_t(s.markerPos), carried.begin() + ptrdiff_t(s.end));
    pos = s.end;
  }
  carried = std::move(kept);
}

RewritePlan PlanMetadataRewrite(std::span<const uint8_t> source, bool dropICCChunks, bool dropCarried) {
  // The reader takes metadata from every segment before the first scan, those between the frame
  // and the scan included, so old ones left there would be read again beside the new ones (an
  // IPTC keyword list would grow with every rewrite).
  RewritePlan plan;
  size_t soiEnd = 0, app0End = 0, pos = 0;
  bool sawSOI = false, sawAPP0 = false, sawFrame = false;
  for (;;) {
    Segment s;
    const Step step = NextSegment(source, pos, s);
    if (step != Step::Segment) {
      // Data that ends, or breaks, after the frame stays as it is.
      if (!sawFrame) {
        plan.failure = step == Step::Damaged ? RewritePlan::Failure::DamagedSegment : RewritePlan::Failure::Ended;
        plan.damagedMarker = s.marker;
        return plan;
      }
      plan.kept.push_back({pos, source.size()});
      break;
    }
    // Stray bytes stay, the fill bytes before a marker go with it: kept before whatever follows a
    // dropped segment, they would make a marker of its first byte.
    size_t strayEnd = s.markerPos;
    while (strayEnd > pos && source[strayEnd - 1] == 0xFF) --strayEnd;
    if (strayEnd > pos) plan.kept.push_back({pos, strayEnd});
    if (s.marker == kSOS || (sawFrame && s.marker == kEOI)) {
      plan.kept.push_back({s.markerPos, source.size()});
      break;
    }
    if (s.marker == kEOI) {
      plan.failure = RewritePlan::Failure::Ended;
      return plan;
    }
    sawFrame = sawFrame || IsFrame(s.marker);
    pos = s.end;
    const auto payload = s.Payload(source);
    if (IsRecordSegment(s.marker, payload)) continue;
    if (s.marker == kAPP2 && dropICCChunks && IsICCChunk(payload)) continue;
    if (dropCarried && IsCarriedSegment(s.marker, payload)) continue;
    plan.kept.push_back({s.markerPos, s.end});
    if (s.marker == kSOI) {
      sawSOI = true;
      soiEnd = s.end;
    } else if (s.marker == kAPP0) {
      sawAPP0 = true;
      app0End = s.end;
    }
  }
  if (!sawSOI) plan.failure = RewritePlan::Failure::Ended;
  plan.insertAt = sawAPP0 ? app0End : soiEnd;
  return plan;
}

Bytes AssembleRewrite(std::span<const uint8_t> source, const RewritePlan& plan, std::span<const uint8_t> added) {
  size_t total = added.size();
  for (const RewritePlan::Piece& p : plan.kept) total += p.to - p.from;
  Bytes out;
  ReserveLarge(out, total);
  bool inserted = false;
  for (const RewritePlan::Piece& p : plan.kept) {
    if (p.to <= plan.insertAt) {
      Append(out, source.subspan(p.from, p.to - p.from));
      continue;
    }
    const size_t split = std::max(p.from, plan.insertAt);
    Append(out, source.subspan(p.from, split - p.from));
    if (!inserted) Append(out, added);
    inserted = true;
    Append(out, source.subspan(split, p.to - split));
  }
  return out;
}

}  // namespace vl::jpeg
