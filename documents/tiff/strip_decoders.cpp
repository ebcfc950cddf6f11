#include "documents/tiff/strip_decoders.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codecs/deflate.h"
#include "documents/tiff/ccitt_decoder.h"
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"

namespace vl::tiff {
namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEndOfInformation = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;

[[noreturn]] void Corrupted() { throw EInvalidGraphic(tiffmsg::kCorrupted); }

// The string table: each entry is its prefix entry plus one byte, so adding one costs a constant.
struct LzwTable {
  uint16_t prefix[kTableSize];
  uint8_t last[kTableSize];
  uint8_t first[kTableSize];
  uint16_t length[kTableSize];
};

}  // namespace

size_t DecodeLZW(std::span<const uint8_t> in, bool reverseBits, std::span<uint8_t> out) {
  auto table = std::make_unique<LzwTable>();
  for (uint32_t c = 0; c < 256; ++c) {
    table->prefix[c] = 0;
    table->last[c] = table->first[c] = uint8_t(c);
    table->length[c] = 1;
  }
  size_t written = 0;
  const size_t capacity = out.size();
  // Writes the string of a code; stops at the end of the output.
  auto emit = [&](uint32_t code) {
    const size_t n = table->length[code];
    const size_t keep = std::min(n, capacity - written);
    // The string is laid down from its last byte back; bytes past the output are skipped.
    size_t i = n;
    uint32_t c = code;
    while (i > keep) {
      c = table->prefix[c];
      --i;
    }
    while (i > 0) {
      out[written + i - 1] = table->last[c];
      c = table->prefix[c];
      --i;
    }
    written += keep;
  };

  uint32_t next = kFirstFree, width = 9, previous = 0;
  bool reset = true;
  uint64_t window = 0;
  int bits = 0;
  size_t pos = 0;
  while (written < capacity) {
    while (bits < int(width)) {
      if (pos >= in.size()) return written;
      const uint8_t b = reverseBits ? ccitt::ReverseByte(in[pos]) : in[pos];
      ++pos;
      window = (window << 8) | b;
      bits += 8;
    }
    const uint32_t code = uint32_t(window >> (bits - int(width))) & ((1u << width) - 1);
    bits -= int(width);

    if (code == kClear) {
      next = kFirstFree;
      width = 9;
      reset = true;
      continue;
    }
    if (code == kEndOfInformation) continue;
    if (reset) {
      if (code >= kFirstFree) Corrupted();
      emit(code);
      previous = code;
      reset = false;
      continue;
    }
    if (code > next || next >= kTableSize) Corrupted();
    // The new entry: the previous string and the first byte of this one (or of the previous
    // string itself when the code is the entry being made).
    const uint8_t firstByte = code == next ? table->first[previous] : table->first[code];
    table->prefix[next] = uint16_t(previous);
    table->last[next] = firstByte;
    table->first[next] = table->first[previous];
    table->length[next] = uint16_t(std::min<uint32_t>(table->length[previous] + 1u, 65535u));
    ++next;
    emit(code);
    previous = code;
    if ((next == 511 || next == 1023 || next == 2047) && width < 12) ++width;
  }
  return written;
}

size_t DecodeDeflate(std::span<const uint8_t> in, std::span<uint8_t> out) {
  try {
    const std::vector<uint8_t> inflated = InflateZlib(in, out.size());
    std::copy(inflated.begin(), inflated.end(), out.begin());
    return inflated.size();
  } catch (const EZDecompressionError&) {
    Corrupted();
  }
}

}  // namespace vl::tiff
