// The marker structure of a JPEG file, walked the same way by the metadata reader, the metadata
// writer, the trailing-data cut and the decoders' count of the scans against their data: markers
// found after FF (fill bytes skipped), every length checked against the data, entropy-coded data
// scanned only where a scan stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vl::jpeg {

inline constexpr uint8_t kSOI = 0xD8;
inline constexpr uint8_t kEOI = 0xD9;
inline constexpr uint8_t kSOS = 0xDA;
inline constexpr uint8_t kDQT = 0xDB;
inline constexpr uint8_t kAPP0 = 0xE0;
inline constexpr uint8_t kAPP1 = 0xE1;
inline constexpr uint8_t kAPP2 = 0xE2;
inline constexpr uint8_t kAPP5 = 0xE5;
inline constexpr uint8_t kAPP13 = 0xED;

// The largest payload a segment's 16-bit length (which counts itself) can describe.
inline constexpr size_t kMaxPayload = 65535 - 2;

// Markers without a length: SOI, EOI, the restart markers, TEM, and a stuffed zero.
constexpr bool IsStandalone(uint8_t marker) { return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9); }
// The start-of-frame markers SOF0 to SOF15 (C4, C8 and CC are DHT, JPG and DAC).
constexpr bool IsFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

struct Segment {
  size_t markerPos = 0;  // the FF before the marker byte
  uint8_t marker = 0;
  size_t payload = 0;    // first byte after the length field (after the marker when standalone)
  size_t end = 0;        // first byte after the segment
  uint16_t length = 0;   // the length field; 0 for a standalone marker

  std::span<const uint8_t> Payload(std::span<const uint8_t> data) const { return data.subspan(payload, end - payload); }
};

enum class Step { Segment, End, Damaged };

// The next marker at or after pos: bytes other than FF are passed over, FF fill bytes skipped.
// End when the data ends first; Damaged when the segment's length is below 2 or runs past the
// end of the data.
Step NextSegment(std::span<const uint8_t> data, size_t pos, Segment& segment);

// The end of entropy-coded data that starts at pos: the offset of the first FF that opens a
// marker other than a stuffed zero or a restart marker, or the size of the data.
size_t EntropyEnd(std::span<const uint8_t> data, size_t pos);

}  // namespace vl::jpeg
