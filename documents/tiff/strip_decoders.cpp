#include "documents/tiff/strip_decoders.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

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
  // The whole strip at once; only data that ends early or holds more than the strip needs goes
  // through zlib, which can stop part way.
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  thread_local std::unique_ptr<libdeflate_decompressor, Free> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) throw EOutOfMemory(msg::kOutOfMemory);
  size_t actual = 0;
  const libdeflate_result r =
      libdeflate_zlib_decompress_ex(decompressor.get(), in.data(), in.size(), out.data(), out.size(), nullptr, &actual);
  if (r == LIBDEFLATE_SUCCESS) return actual;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EOutOfMemory(msg::kOutOfMemory);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(std::min<size_t>(in.size(), 0x7FFFFFFF));
  z.next_out = out.data();
  z.avail_out = uInt(std::min<size_t>(out.size(), 0x7FFFFFFF));
  int status = Z_OK;
  while (status == Z_OK && z.avail_out > 0) status = inflate(&z, Z_NO_FLUSH);
  const size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  // Z_BUF_ERROR: the data ended before the stream did; what was decoded stays.
  if (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) return produced;
  Corrupted();
}

}  // namespace vl::tiff
