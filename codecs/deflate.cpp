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

struct TInflater::State {
  z_stream z{};
};

TInflater::TInflater(std::vector<std::span<const uint8_t>> parts, uint64_t limit)
    : z_(std::make_unique<State>()), parts_(std::move(parts)), limit_(limit) {
  if (inflateInit(&z_->z) != Z_OK) throw EOutOfMemory(WideString(msg::kOutOfMemory));
}

TInflater::~TInflater() { inflateEnd(&z_->z); }

// The next part as input; false when there is none.
bool TInflater::Feed() {
  while (part_ < parts_.size()) {
    const std::span<const uint8_t> part = parts_[part_++];
    if (part.empty()) continue;
    // A PNG chunk holds less than 2^31 bytes, which zlib's counter takes whole.
    z_->z.next_in = const_cast<Bytef*>(part.data());
    z_->z.avail_in = uInt(std::min<size_t>(part.size(), std::numeric_limits<uInt>::max()));
    return true;
  }
  return false;
}

void TInflater::Check(int rc) {
  if (rc == Z_STREAM_END) ended_ = true;
  if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
    ended_ = true;
    throw EZDecompressionError(AnsiToWide(z_->z.msg ? z_->z.msg : zError(rc)));
  }
}

size_t TInflater::Read(std::span<uint8_t> out) {
  size_t given = 0;
  const size_t wanted = size_t(std::min<uint64_t>(out.size(), limit_ - produced_));
  while (given < wanted && !ended_) {
    if (z_->z.avail_in == 0 && !Feed()) {
      ended_ = true;  // the data ran out
      break;
    }
    const size_t room = std::min<size_t>(wanted - given, std::numeric_limits<uInt>::max());
    z_->z.next_out = out.data() + given;
    z_->z.avail_out = uInt(room);
    const int rc = inflate(&z_->z, Z_NO_FLUSH);
    given += room - z_->z.avail_out;
    Check(rc);
    if (rc == Z_BUF_ERROR && z_->z.avail_in != 0) ended_ = true;  // no progress possible
  }
  produced_ += given;
  return given;
}

void TInflater::Finish() {
  uint8_t scratch[1 << 14];
  while (produced_ < limit_ && !ended_)
    if (Read(std::span<uint8_t>(scratch, std::min<uint64_t>(sizeof scratch, limit_ - produced_))) == 0) break;
  // At the limit zlib still reads what needs no room: the end of the last block and the check.
  uint8_t none = 0;
  while (!ended_) {
    if (z_->z.avail_in == 0 && !Feed()) break;
    z_->z.next_out = &none;
    z_->z.avail_out = 0;
    const int rc = inflate(&z_->z, Z_NO_FLUSH);
    Check(rc);
    if (rc != Z_OK || z_->z.avail_in != 0) break;
  }
}

struct TDeflater::State {
  z_stream z{};
};

TDeflater::TDeflater(int level, size_t blockSize, Sink sink)
    : z_(std::make_unique<State>()), block_(std::max<size_t>(blockSize, 1)), sink_(std::move(sink)) {
  if (deflateInit(&z_->z, std::clamp(level, 1, 9)) != Z_OK) throw EOutOfMemory(WideString(msg::kOutOfMemory));
  z_->z.next_out = block_.data();
  z_->z.avail_out = uInt(block_.size());
}

TDeflater::~TDeflater() { deflateEnd(&z_->z); }

// Compresses the input given until zlib needs more (or, finishing, until the end), handing each
// full block on before the next is begun; the last, partly filled, waits for Finish.
void TDeflater::Run(int flush) {
  for (;;) {
    if (z_->z.avail_out == 0) {
      sink_(block_);
      z_->z.next_out = block_.data();
      z_->z.avail_out = uInt(block_.size());
    }
    const int rc = deflate(&z_->z, flush);
    if (rc == Z_STREAM_END) return;
    // Z_BUF_ERROR only says that no progress was possible: all the input is taken.
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZCompressionError(AnsiToWide(z_->z.msg ? z_->z.msg : zError(rc)));
    if (flush == Z_NO_FLUSH && z_->z.avail_in == 0 && z_->z.avail_out != 0) return;
  }
}

void TDeflater::Write(std::span<const uint8_t> data) {
  while (!data.empty()) {
    const size_t n = std::min<size_t>(data.size(), std::numeric_limits<uInt>::max());
    z_->z.next_in = const_cast<Bytef*>(data.data());
    z_->z.avail_in = uInt(n);
    Run(Z_NO_FLUSH);
    data = data.subspan(n);
  }
}

void TDeflater::Finish() {
  z_->z.next_in = nullptr;
  z_->z.avail_in = 0;
  Run(Z_FINISH);
  const size_t filled = block_.size() - z_->z.avail_out;
  if (filled > 0) sink_(std::span<const uint8_t>(block_.data(), filled));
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
