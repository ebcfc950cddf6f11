#include "metadata/jpeg/metadata_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "metadata/be_memory_stream.h"
#include "metadata/iptc/app14_segment.h"
#include "metadata/iptc/record_resources.h"
#include "metadata/jpeg/metadata_segments.h"
#include "metadata/xmp/xmp_packet.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "platform/graphics/jpeg/jpeg_segments.h"

namespace vl::jpeg {
namespace {

// The quantisation tables of ITU-T T.81 Annex K (K.1 luminance, K.2 chrominance), in zigzag
// order: the order in which a DQT segment lists its entries.
constexpr std::array<uint8_t, 64> kLuminance = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,  26,  24,  22,  22, 24, 49,
    35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78,  64,  68,  87,  69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
constexpr std::array<uint8_t, 64> kChrominance = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

uint16_t ClampDensity(double value) { return uint16_t(std::clamp<int64_t>(Round(value), 0, 65535)); }

class Walk {
 public:
  explicit Walk(const MetadataRecords& records) : r_(records) {}

  WalkResult Run(std::span<const uint8_t> data);

 private:
  void ReadApp0(std::span<const uint8_t> payload);
  void ReadApp1(std::span<const uint8_t> payload, uint16_t length);
  void ReadApp13(std::span<const uint8_t> payload);
  void ReadICCChunk(std::span<const uint8_t> payload);
  void ReadQuantisationTables(std::span<const uint8_t> payload);
  void DensityFromExif();
  void FinishQualityEstimate();
  void KeepExtendedXMP(std::span<const uint8_t> data);

  const MetadataRecords& r_;
  WalkResult result_;
  bool sawExif_ = false;
  int iccExpected_ = 1;
  bool iccInOrder_ = true;
  int tables_ = 0;
  double sum_ = 0;
  double sumOfSquares_ = 0;
  bool allOnes_ = true;
  std::vector<Segment> extendedXMP_;  // the segments of extended XMP, in file order
  TRecordResources resources_;  // the EXIF block and the profile of the Photoshop resources
};

WalkResult Walk::Run(std::span<const uint8_t> data) {
  size_t pos = 0;
  Segment s;
  bool scanReached = false;
  TPhotoshopSegments resources;
  const auto flushResources = [&] {
    if (!resources.Empty()) ReadApp13(resources.Take());
  };
  // The walk ends at the first scan, at the end of the data, and at a segment whose length does
  // not fit the data (nothing after it can be trusted to be a marker).
  while (!scanReached && NextSegment(data, pos, s) == Step::Segment) {
    pos = s.end;
    const auto payload = s.Payload(data);
    if (r_.carried && IsCarriedSegment(s.marker, payload))
      r_.carried->insert(r_.carried->end(), data.begin() + ptrdiff_t(s.markerPos), data.begin() + ptrdiff_t(s.end));
    if (s.marker == kAPP13 && resources.Join(payload)) continue;
    flushResources();
    switch (s.marker) {
      case kAPP0:
        if (r_.readJFIFDensity) ReadApp0(payload);
        break;
      case kAPP1:
        // Extended XMP belongs to the packet the file names it in, wherever that stands.
        if (IsExtendedXMP(payload))
          extendedXMP_.push_back(s);
        else
          ReadApp1(payload, s.length);
        break;
      case kAPP2:
        ReadICCChunk(payload);
        break;
      case kAPP5:
        r_.rmeta.AddPayload(payload);
        break;
      case kAPP13:
        ReadApp13(payload);
        break;
      case kDQT:
        ReadQuantisationTables(payload);
        break;
      case kSOS:
        result_.scanComponents = payload.empty() ? -1 : payload[0];
        scanReached = true;
        break;
      case kEOI:
        scanReached = true;
        break;
      default:
        if (IsFrame(s.marker) && payload.size() >= 6 && result_.frameComponents < 0) result_.frameComponents = payload[5];
    }
  }
  flushResources();
  KeepExtendedXMP(data);
  // The APP1 and APP2 segments are the file's own EXIF and profile; the Photoshop resources'
  // copies fill in only what they left empty.
  if (resources_.exif) TakeExifResource(r_.exif, *resources_.exif);
  if (resources_.icc && r_.keepICCProfile) TakeICCResource(r_.iccProfile, *resources_.icc);
  // The EXIF resolution fills what the JFIF header left 0 once every segment is read, so the
  // result does not depend on which of the two comes first (phones write EXIF before JFIF).
  if (sawExif_) DensityFromExif();
  FinishQualityEstimate();
  return result_;
}

void Walk::ReadApp0(std::span<const uint8_t> payload) {
  // "JFIF", zero, version (2), units, X density (2), Y density (2). Other APP0 segments (JFXX
  // thumbnails, AVI1) carry no density at these places.
  if (payload.size() < 12 || std::memcmp(payload.data(), "JFIF\0", 5) != 0) return;
  ByteReader r(payload);
  r.skip(7);
  const uint8_t units = r.u8();
  const uint16_t x = r.u16be(), y = r.u16be();
  if (units == 1) {
    r_.xdpi = x;
    r_.ydpi = y;
  } else if (units == 2) {
    r_.xdpi = ClampDensity(x / kInchesPerCentimetre);
    r_.ydpi = ClampDensity(y / kInchesPerCentimetre);
  } else {
    // Units 0: the densities are only the pixels' aspect ratio, no resolution. The file then has
    // none, and the EXIF resolution applies as when there is no APP0.
    r_.xdpi = 0;
    r_.ydpi = 0;
  }
}

void Walk::ReadApp1(std::span<const uint8_t> payload, uint16_t length) {
  r_.exif.App1Length = length;
  TBEMemoryStream stream(payload.data(), payload.size());
  bool isExif = false;
  try {
    r_.exif.ReadFromStream(stream, isExif, false, r_.thumbnail);
  } catch (const Exception&) {
    // Damaged EXIF never fails the image: the lines read so far stay.
  }
  if (isExif)
    sawExif_ = true;
  else
    ReadXMPPayload(payload, r_.xmp);
}

void Walk::DensityFromExif() {
  // Only a density that is still 0 is taken: the JFIF header comes first. A missing or unreadable
  // value leaves both 0.
  std::optional<uint16_t> x = r_.xdpi, y = r_.ydpi;
  if (r_.xdpi == 0) x = ExifDensity(r_.exif, u"XResolution");
  if (x && r_.ydpi == 0) y = ExifDensity(r_.exif, u"YResolution");
  r_.xdpi = x && y ? *x : 0;
  r_.ydpi = x && y ? *y : 0;
}

void Walk::ReadApp13(std::span<const uint8_t> payload) {
  TApp14Segment segment;
  try {
    segment.ReadSegment(payload);
  } catch (const Exception&) {
    // The resources read before the damage are kept and applied below.
  }
  try {
    r_.fileInfo.ReadFromAPP14(segment);
  } catch (const Exception&) {
  }
  if (segment.HasFileInfoResources()) r_.fileInfo.HasFileInfo = true;
  TRecordResources found = FindRecordResources(segment);
  if (!resources_.exif) resources_.exif = std::move(found.exif);
  if (!resources_.icc) resources_.icc = std::move(found.icc);
}

void Walk::KeepExtendedXMP(std::span<const uint8_t> data) {
  const std::string_view guid = r_.xmp.ExtendedXMPGuid();
  if (guid.size() != 32 || extendedXMP_.empty()) return;
  // The parts of the GUID the packet names, kept as they stand; other GUIDs name nothing here.
  struct Part {
    uint32_t offset;
    std::span<const uint8_t> bytes;
  };
  std::vector<Part> parts;
  std::vector<uint8_t> segments;
  uint32_t fullLength = 0;
  for (const Segment& s : extendedXMP_) {
    const auto payload = s.Payload(data);
    if (payload.size() < kExtendedXMPHeadSize ||
        std::string_view(reinterpret_cast<const char*>(payload.data()) + kExtendedXMPId.size(), 32) != guid)
      continue;
    ByteReader r(payload.subspan(kExtendedXMPId.size() + 32));
    const uint32_t full = r.u32be(), offset = r.u32be();
    if (parts.empty()) fullLength = full;
    if (full == fullLength) parts.push_back({offset, payload.subspan(kExtendedXMPHeadSize)});
    segments.insert(segments.end(), data.begin() + ptrdiff_t(s.markerPos), data.begin() + ptrdiff_t(s.end));
  }
  if (segments.empty()) return;
  // The packet the parts make, when they cover it once from end to end; their bytes are in the
  // file, so it costs no more than they do.
  std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.offset < b.offset; });
  std::vector<uint8_t> packet;
  for (const Part& p : parts) {
    if (p.offset != packet.size() || p.bytes.size() > fullLength - packet.size()) {
      packet.clear();
      break;
    }
    packet.insert(packet.end(), p.bytes.begin(), p.bytes.end());
  }
  if (packet.size() != fullLength) packet.clear();
  r_.xmp.KeepExtendedXMP(std::move(segments), packet);
}

void Walk::ReadICCChunk(std::span<const uint8_t> payload) {
  // "ICC_PROFILE", zero, sequence number, chunk count, data.
  if (!r_.keepICCProfile || !IsICCChunk(payload)) return;
  const int sequence = payload[12], count = payload[13];
  const bool acceptable = (sequence == iccExpected_ && sequence <= count) || count == 1;
  if (!acceptable) {
    // Out of order: what was collected cannot be put together into one profile.
    r_.iccProfile.Clear();
    iccInOrder_ = false;
    return;
  }
  if (!iccInOrder_) return;
  r_.iccProfile.ICCStream.Seek(0, SeekOrigin::End);
  r_.iccProfile.ICCStream.WriteBuffer(payload.data() + 14, int64_t(payload.size() - 14));
  ++iccExpected_;
}

void Walk::ReadQuantisationTables(std::span<const uint8_t> payload) {
  ByteReader r(payload);
  while (!r.eof()) {
    const uint8_t pq = r.u8();
    const bool wide = (pq >> 4) != 0;
    if (!r.has(wide ? 128 : 64)) return;
    // Each table against the reference of its kind: even destinations hold luminance tables,
    // odd ones chrominance.
    const auto& reference = (pq & 1) ? kChrominance : kLuminance;
    for (size_t k = 0; k < 64; ++k) {
      const unsigned entry = wide ? r.u16be() : r.u8();
      const double ratio = 100.0 * entry / reference[k];
      sum_ += ratio;
      sumOfSquares_ += ratio * ratio;
      if (entry != 1) allOnes_ = false;
    }
    ++tables_;
  }
}

void Walk::FinishQualityEstimate() {
  if (tables_ == 0) return;
  result_.qualityEstimated = true;
  const double count = 64.0 * tables_;
  const double mean = sum_ / count;
  result_.approxCompressionError = sumOfSquares_ / count - mean * mean;
  double q;
  if (allOnes_)
    q = 100;
  else if (mean <= 100)
    q = (200 - mean) / 2;
  else
    q = 5000 / mean;
  result_.approxCompression = q >= 0 && q <= 100 ? int(Round(q)) : 0;
}

}  // namespace

WalkResult WalkMetadataSegments(std::span<const uint8_t> data, const MetadataRecords& records) {
  return Walk(records).Run(data);
}

bool ReadXMPPayload(std::span<const uint8_t> payload, TXMP& xmp) {
  if (payload.size() <= 50 || std::memcmp(payload.data(), xmp::kJpegNamespace, kXMPIdentifierSize) != 0) return false;
  try {
    xmp.ReadXMPBytes(payload.subspan(kXMPIdentifierSize));
  } catch (const Exception&) {
    // A packet that does not parse is skipped.
  }
  return true;
}

}  // namespace vl::jpeg
