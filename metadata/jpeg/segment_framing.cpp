/*
 * Writes JPEG segments as FF, the marker, a big-endian length, then the bytes, and spreads
 * Photoshop resource blocks over as many APP13 segments as needed, each repeating the
 * identification.
 */
#include "metadata/jpeg/segment_framing.h"

#include <algorithm>

#include "platform/graphics/jpeg/jpeg_segments.h"

namespace vl::jpeg {

void AppendSegment(Bytes& out, uint8_t marker, std::span<const uint8_t> head, std::span<const uint8_t> payload) {
  // The length counts its own two bytes but not FF and the marker, so a 14-byte head with 100
  // payload bytes gives 116.
  const size_t length = head.size() + payload.size() + 2;
  out.push_back(0xFF);
  out.push_back(marker);
  out.push_back(uint8_t(length >> 8));
  out.push_back(uint8_t(length));
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), payload.begin(), payload.end());
}

void AppendPhotoshopSegments(Bytes& out, std::span<const uint8_t> id, std::span<const uint8_t> blocks) {
  const size_t room = kMaxPayload - id.size();
  size_t from = 0;
  // A do-while loop, so empty blocks still yield one segment holding only the identification.
  do {
    const size_t n = std::min(room, blocks.size() - from);
    AppendSegment(out, kAPP13, id, blocks.subspan(from, n));
    from += n;
  } while (from < blocks.size());
}

}  // namespace vl::jpeg
