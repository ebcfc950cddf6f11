// How a JPEG metadata segment is framed: the one place that writes a marker and its length, and
// that cuts Photoshop resources over as many APP13 segments as they need. Every writer of a
// metadata segment goes through it, whichever record the segment holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vl::jpeg {

using Bytes = std::vector<uint8_t>;

// FF, the marker, the 16-bit length (head, payload and the length itself) and the bytes, which
// the caller has checked to fit one segment.
void AppendSegment(Bytes& out, uint8_t marker, std::span<const uint8_t> head, std::span<const uint8_t> payload);

// The identification that opens an APP13 segment of Photoshop resources, with its zero byte.
inline constexpr std::string_view kPhotoshopId{"Photoshop 3.0\0", 14};

// Photoshop resource blocks as consecutive APP13 segments, each opening with `id` (the
// identification and its zero byte) and holding as many of the blocks' bytes as its 16-bit
// length leaves room for; at least one segment, also for no blocks.
void AppendPhotoshopSegments(Bytes& out, std::span<const uint8_t> id, std::span<const uint8_t> blocks);

}  // namespace vl::jpeg
