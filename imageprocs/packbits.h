// The PackBits run-length coder.
//
// PackBits packets: a header n of 0..127 is followed by n + 1 literal bytes; 129..255 by one byte
// repeated 257 - n times; 128 is a packet of its own that expands to nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "platform/core/streams.h"

namespace vl {

namespace msg {
inline constexpr const char16_t* kUnPackBitsError = u"Error in UnPackBits procedure";
}  // namespace msg

// The one PackBits decoder. The code comes from a source: any type with
// `size_t Take(uint8_t* out, size_t n)`, which gives up to n bytes and says how many it gave. The
// decoded bytes go into buffers the caller hands in, and a packet that does not fit one buffer
// goes on in the next. The code ends where the source does: a run header without its byte ends it,
// a literal cut short ends it after the bytes that are there (which counts as the packet's end).
// What code that ends early, or reaches past the bytes wanted, means is the caller's to say:
// AtBoundary, Ended and Consumed tell it where the decoder stands.
template <class Source>
class TPackBitsDecoder {
 public:
  explicit TPackBitsDecoder(Source source) : in_(std::move(source)) {}

  // Fills out packet after packet, passing over no-op headers; returns the bytes written: all of
  // out unless the code ends first.
  size_t Read(std::span<uint8_t> out) {
    size_t written = 0;
    while (written < out.size()) {
      if (left_ == 0 && !NextPacket()) break;
      const size_t want = std::min(left_, out.size() - written);
      const size_t got = Give(out.data() + written, want);
      written += got;
      if (got < want) break;
    }
    return written;
  }
  // The next whole packet into out, which has room for 128 bytes; count receives its bytes (0 for
  // the no-op header, which counts as a packet here). False when the code ends before a packet.
  bool ReadPacket(uint8_t* out, size_t& count) {
    if (!NextHeader()) return false;
    count = Give(out, left_);
    return true;
  }
  // True when the bytes given so far end where a packet ends.
  bool AtBoundary() const { return left_ == 0; }
  // True once the source has run out under a header, a run's byte or a literal.
  bool Ended() const { return ended_; }
  // The code bytes taken from the source so far.
  uint64_t Consumed() const { return consumed_; }
  Source& In() { return in_; }

 private:
  // One header (and a run's byte): the packet's bytes are then left_ (0 for the no-op header).
  // False, with nothing pending, when the source ends first.
  bool NextHeader() {
    uint8_t n;
    if (in_.Take(&n, 1) == 0) return End();
    ++consumed_;
    left_ = 0;
    if (n < 128) {
      literal_ = true;
      left_ = size_t(n) + 1;
    } else if (n > 128) {
      if (in_.Take(&value_, 1) == 0) return End();
      ++consumed_;
      literal_ = false;
      left_ = 257 - size_t(n);
    }
    return true;
  }
  // The next header of a packet that expands to something.
  bool NextPacket() {
    while (NextHeader())
      if (left_ > 0) return true;
    return false;
  }
  bool End() {
    ended_ = true;
    left_ = 0;
    return false;
  }
  // n of the current packet's bytes (n <= left_); fewer when the source ends inside a literal,
  // which ends the packet there.
  size_t Give(uint8_t* out, size_t n) {
    if (!literal_) {
      if (n > 0) std::memset(out, value_, n);
      left_ -= n;
      return n;
    }
    const size_t got = in_.Take(out, n);
    consumed_ += got;
    left_ -= got;
    if (got < n) End();
    return got;
  }

  Source in_;
  size_t left_ = 0;
  bool literal_ = false;
  bool ended_ = false;
  uint8_t value_ = 0;
  uint64_t consumed_ = 0;
};

// PackBits code held in memory, as a decoder's source.
struct TPackBitsBytes {
  std::span<const uint8_t> data;
  size_t pos = 0;

  size_t Take(uint8_t* out, size_t n) {
    n = std::min(n, data.size() - pos);
    if (n > 0) std::memcpy(out, data.data() + pos, n);
    pos += n;
    return n;
  }
  // What the decoder has not taken.
  std::span<const uint8_t> Rest() const { return data.subspan(pos); }
};

// Decodes PackBits from the source's position to the destination's position. Packets are whole:
// after each one, decoding stops once the source has advanced by sourceCount bytes or the
// destination by destCount bytes, so at least one packet is decoded and the destination may pass
// destCount by up to 127 bytes. Decoding also stops where the source ends. A failure of either
// stream raises Exception(msg::kUnPackBitsError); what was written before it stays.
void UnPackBits(TStream& dest, TStream& source, uint32_t sourceCount, uint32_t destCount);

// Encodes the bytes as PackBits packets at the destination's position (runs of 2..128 equal bytes,
// literals of 1..128 bytes, never the header 128). An empty buffer writes nothing.
void PackBits(TStream& dest, std::span<const uint8_t> buffer);
inline void PackBits(TStream& dest, const uint8_t* buffer, uint32_t count) {
  PackBits(dest, std::span<const uint8_t>(buffer, count));
}

}  // namespace vl
