// Deflate in zlib format for the codecs: whole buffers through libdeflate, which is faster than
// zlib at the same level and, given the size the caller needs, never inflates past it; zlib only
// where data must be inflated piece by piece (data longer than needed, or of unknown length) or
// compressed piece by piece (data too large to hold whole beside the image it comes from).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/memory.h"

namespace vl {

// zlib reported damaged data; the message is zlib's own.
VL_DECLARE_EXCEPTION(EZDecompressionError, Exception)
// zlib's compressor refused to go on; the message is zlib's own.
VL_DECLARE_EXCEPTION(EZCompressionError, Exception)

// Deflate cannot expand data by more than about 1032 times: claims of more are checked against it.
inline constexpr uint64_t kMaxDeflateRatio = 1032;

// Inflates zlib-format data into at most `limit` bytes and returns what it gave. Data that ends
// early gives fewer bytes, and data that would give more stops at the limit; neither is an
// error. Damaged data raises EZDecompressionError with zlib's message. With `knownSize` the
// caller expects about `limit` bytes and the buffer is taken whole at once; otherwise it grows
// with what comes out, so a small stream costs little whatever the limit.
std::vector<uint8_t> InflateZlib(std::span<const uint8_t> input, uint64_t limit, bool knownSize = true);

// zlib-format data held in parts (a PNG's image data chunks), inflated piece by piece into
// buffers the caller gives, so that the data never needs to be joined or inflated whole. Bounds
// and errors are InflateZlib's: at most `limit` bytes come out, data that ends early gives fewer,
// and damage met on the way raises EZDecompressionError with zlib's message.
class TInflater {
 public:
  TInflater(std::vector<std::span<const uint8_t>> parts, uint64_t limit);
  ~TInflater();
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Fills `out` as far as the data and the limit allow; returns the bytes given (fewer than asked
  // only when the data has ended or the limit is reached).
  size_t Read(std::span<uint8_t> out);
  // Inflates and drops what is left up to the limit, then lets zlib read on as far as it can
  // without giving more, as a whole-buffer inflation to the limit would: damage there (a wrong
  // check value after the last byte, say) is raised too.
  void Finish();
  uint64_t Produced() const { return produced_; }

 private:
  bool Feed();
  void Check(int rc);

  struct State;
  std::unique_ptr<State> z_;
  std::vector<std::span<const uint8_t>> parts_;
  size_t part_ = 0;
  uint64_t limit_;
  uint64_t produced_ = 0;
  bool ended_ = false;
};

// zlib-format compression piece by piece through zlib's stream, for data too large to hold whole
// beside its source: the data is given in pieces, and the compressed bytes go to `sink` in blocks
// of `blockSize` bytes (the last one shorter, never empty) as they are made. zlib's levels are 1
// to 9 (6 is its default); other values take the nearer end. The output is zlib's, not the
// whole-buffer compressor's: the same data, other bytes.
class TDeflater {
 public:
  using Sink = std::function<void(std::span<const uint8_t> block)>;
  TDeflater(int level, size_t blockSize, Sink sink);
  ~TDeflater();
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Write(std::span<const uint8_t> data);
  // Compresses what is left and hands the last block on; nothing may be written after it.
  void Finish();

 private:
  void Run(int flush);

  struct State;
  std::unique_ptr<State> z_;
  std::vector<uint8_t> block_;
  Sink sink_;
};

// Compresses into zlib format at a level 1..12 (6 is zlib's default ratio).
std::vector<uint8_t> DeflateZlib(std::span<const uint8_t> input, int level = 6);

// The same into a block of its own, whose pages are touched only as far as the compressed data
// reaches (the room libdeflate asks for is about the size of the input): for large inputs.
struct TDeflated {
  LargeBlock block;
  size_t size = 0;
  std::span<const uint8_t> span() const { return {block.get(), size}; }
};
TDeflated DeflateZlibBlock(std::span<const uint8_t> input, int level = 6);

}  // namespace vl
