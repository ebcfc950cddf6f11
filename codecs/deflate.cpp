#include "codecs/deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/core/strings.h"

namespace vl {

namespace {

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// zlib's stream, bounded by the limit: it stops when the output reaches the limit, when the data
// ends (complete or not) or on damage.
std::vector<uint8_t> InflatePiecewise(std::span<const uint8_t> input, uint64_t limit, bool knownSize) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EOutOfMemory(WideString(msg::kOutOfMemory));
  std::vector<uint8_t> out;
  out.resize(size_t(knownSize ? limit : std::min<uint64_t>(limit, 64 * 1024)));
  size_t produced = 0;
  size_t consumed = 0;
  int rc = Z_OK;
  while (produced < limit) {
    if (produced == out.size()) out.resize(size_t(std::min<uint64_t>(limit, uint64_t(out.size()) * 2)));
    const size_t inChunk = std::min<size_t>(input.size() - consumed, std::numeric_limits<uInt>::max());
    const size_t outChunk = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    z.next_in = const_cast<Bytef*>(input.data() + consumed);
    z.avail_in = uInt(inChunk);
    z.next_out = out.data() + produced;
    z.avail_out = uInt(outChunk);
    rc = inflate(&z, Z_NO_FLUSH);
    consumed += inChunk - z.avail_in;
    produced += outChunk - z.avail_out;
    if (rc == Z_STREAM_END || rc == Z_BUF_ERROR) break;  // complete, or the data ran out
    if (rc != Z_OK) break;
  }
  const WideString message = AnsiToWide(z.msg ? z.msg : zError(rc));
  inflateEnd(&z);
  if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
    throw EZDecompressionError(message);
  out.resize(produced);
  return out;
}

}  // namespace

std::vector<uint8_t> InflateZlib(std::span<const uint8_t> input, uint64_t limit, bool knownSize) {
  if (limit > std::numeric_limits<size_t>::max()) throw EOutOfMemory(WideString(msg::kOutOfMemory));
  if (knownSize) {
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
    if (!d) throw EOutOfMemory(WideString(msg::kOutOfMemory));
    std::vector<uint8_t> out(static_cast<size_t>(limit));
    size_t actual = 0;
    if (libdeflate_zlib_decompress(d.get(), input.data(), input.size(), out.data(), out.size(), &actual) ==
        LIBDEFLATE_SUCCESS) {
      out.resize(actual);
      return out;
    }
  }
  // More data than the limit, data that ends early, or damage: zlib tells which, piece by piece.
  return InflatePiecewise(input, limit, knownSize);
}

TDeflated DeflateZlibBlock(std::span<const uint8_t> input, int level) {
  std::unique_ptr<libdeflate_compressor, FreeCompressor> c(libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
  if (!c) throw EOutOfMemory(WideString(msg::kOutOfMemory));
  const size_t bound = libdeflate_zlib_compress_bound(c.get(), input.size());
  TDeflated out;
  out.block.reset(AllocateLargeBlock(bound));
  if (!out.block) throw EOutOfMemory(WideString(msg::kOutOfMemory));
  out.size = libdeflate_zlib_compress(c.get(), input.data(), input.size(), out.block.get(), bound);
  return out;
}

std::vector<uint8_t> DeflateZlib(std::span<const uint8_t> input, int level) {
  std::unique_ptr<libdeflate_compressor, FreeCompressor> c(libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
  if (!c) throw EOutOfMemory(WideString(msg::kOutOfMemory));
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c.get(), input.size()));
  out.resize(libdeflate_zlib_compress(c.get(), input.data(), input.size(), out.data(), out.size()));
  return out;
}

}  // namespace vl
