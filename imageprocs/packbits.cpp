#include "imageprocs/packbits.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/core/exceptions.h"

namespace vl {

namespace {

// Reads source bytes one packet at a time; a memory stream is read straight from its block.
class PacketSource {
 public:
  explicit PacketSource(TStream& s) : stream_(s), mem_(dynamic_cast<TMemoryStream*>(&s)) {}

  // Up to n bytes into out; returns how many there were.
  size_t Take(uint8_t* out, size_t n) {
    if (mem_) {
      const int64_t pos = mem_->Position();
      const int64_t avail = std::max<int64_t>(0, mem_->Size() - pos);
      const size_t got = size_t(std::min<int64_t>(int64_t(n), avail));
      if (got) std::copy_n(mem_->Memory() + pos, got, out);
      mem_->SetPosition(pos + int64_t(got));
      return got;
    }
    const int64_t got = stream_.Read(out, int64_t(n));
    return got > 0 ? size_t(got) : 0;
  }

 private:
  TStream& stream_;
  TMemoryStream* mem_;
};

}  // namespace

void UnPackBits(TStream& dest, TStream& source, uint32_t sourceCount, uint32_t destCount) {
  try {
    TPackBitsDecoder<PacketSource> in{PacketSource(source)};
    uint64_t written = 0;
    uint8_t packet[128];
    size_t count = 0;
    while (in.ReadPacket(packet, count)) {
      if (count > 0) dest.WriteBuffer(packet, int64_t(count));
      written += count;
      if (in.Ended() || in.Consumed() >= sourceCount || written >= destCount) return;
    }
  } catch (const std::bad_alloc&) {
    throw Exception(WideString(msg::kUnPackBitsError));
  } catch (const Exception&) {
    throw Exception(WideString(msg::kUnPackBitsError));
  }
}

void PackBits(TStream& dest, std::span<const uint8_t> buffer) {
  const size_t count = buffer.size();
  if (count == 0) return;
  std::vector<uint8_t> out;
  out.reserve(count + count / 128 + 2);
  size_t p = 0;
  while (p < count) {
    size_t run = 1;
    while (run < 128 && p + run < count && buffer[p + run] == buffer[p]) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(257 - run));
      out.push_back(buffer[p]);
      p += run;
      continue;
    }
    // A literal: grow while each next byte differs from the one before it. When it stops at two
    // equal bytes, the first of them starts the next run instead.
    size_t len = 1;
    while (len < 128 && p + len < count && buffer[p + len] != buffer[p + len - 1]) ++len;
    if (len < 128 && p + len < count && len > 1) --len;
    out.push_back(uint8_t(len - 1));
    out.insert(out.end(), buffer.begin() + ptrdiff_t(p), buffer.begin() + ptrdiff_t(p + len));
    p += len;
  }
  dest.WriteBuffer(out.data(), int64_t(out.size()));
}

}  // namespace vl
