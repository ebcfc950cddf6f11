#include "platform/graphics/jpeg/jpeg_segments.h"

#include <cstring>

#include "platform/core/byte_reader.h"

namespace vl::jpeg {

Step NextSegment(std::span<const uint8_t> data, size_t pos, Segment& segment) {
  ByteReader r(data);
  if (pos >= data.size()) return Step::End;
  r.seek(pos);
  // Find FF, then the first byte after it that is not FF.
  while (r.has(2)) {
    if (r.peek() != 0xFF) {
      r.skip(1);
      continue;
    }
    r.skip(1);
    while (r.has(1) && r.peek() == 0xFF) r.skip(1);
    if (!r.has(1)) return Step::End;
    segment.markerPos = r.pos() - 1;  // the last FF before the marker byte
    segment.marker = r.u8();
    segment.payload = r.pos();
    segment.end = r.pos();
    segment.length = 0;
    if (IsStandalone(segment.marker)) return Step::Segment;
    if (!r.has(2)) return Step::Damaged;
    segment.length = r.u16be();
    if (segment.length < 2 || !r.has(segment.length - 2u)) return Step::Damaged;
    segment.payload = r.pos();
    segment.end = r.pos() + segment.length - 2u;
    return Step::Segment;
  }
  return Step::End;
}

namespace {

// The first FF at or after pos, or the size of the data. Entropy-coded data is most of a file,
// and every decode walks it: memchr passes over it many bytes at a time.
size_t NextFF(std::span<const uint8_t> data, size_t pos) {
  if (pos >= data.size()) return data.size();
  const std::span<const uint8_t> rest = data.subspan(pos);
  const void* found = std::memchr(rest.data(), 0xFF, rest.size());
  return found ? pos + size_t(static_cast<const uint8_t*>(found) - rest.data()) : data.size();
}

}  // namespace

size_t EntropyEnd(std::span<const uint8_t> data, size_t pos) {
  for (size_t i = NextFF(data, pos); i + 1 < data.size(); i = NextFF(data, i + 1)) {
    const uint8_t next = data[i + 1];
    if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) continue;
    return i;
  }
  return data.size();
}

}  // namespace vl::jpeg
