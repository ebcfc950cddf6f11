#include "documents/tiff/strip_decoders.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "documents/tiff/ccitt_decoder.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "imageprocs/packbits.h"
#include "platform/core/exceptions.h"

namespace vl::tiff {
namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEndOfInformation = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;

[[noreturn]] void StripCorrupted() { throw EInvalidGraphic(tiffmsg::kCorrupted); }

// A strip's coded bytes as the decoders take them: with FillOrder 2 the bits of each are
// reversed first.
struct CodedBytes {
  std::span<const uint8_t> data;
  bool reverse = false;
  size_t pos = 0;

  uint8_t At(size_t at) const { return reverse ? ccitt::ReverseByte(data[at]) : data[at]; }
  size_t Left() const { return data.size() - pos; }
  // The next n bytes, or as many as are left; returns how many.
  size_t Take(uint8_t* out, size_t n) {
    n = std::min(n, Left());
    for (size_t i = 0; i < n; ++i) out[i] = At(pos + i);
    pos += n;
    return n;
  }
};

// Uncompressed bytes.
class RawStrip final : public StripReader {
 public:
  RawStrip(std::span<const uint8_t> data, bool reverseBits) : in_{data, reverseBits} {}
  size_t Read(std::span<uint8_t> out) override {
    const size_t n = std::min(out.size(), in_.Left());
    in_.Take(out.data(), n);
    return n;
  }

 private:
  CodedBytes in_;
};

// The LZW string table: each entry is its prefix entry plus one byte, so adding one costs a
// constant. A string that does not fit the caller's buffer waits in `pending` for the next read.
class LzwStrip final : public StripReader {
 public:
  LzwStrip(std::span<const uint8_t> data, bool reverseBits) : in_{data, reverseBits} {
    // Codes of the old style (before TIFF 6.0) stand least significant bit first: their clear code
    // makes the first bytes 0x00 and an odd one, by which libtiff tells them too. They are not
    // read as codes of the new style.
    if (data.size() >= 2 && in_.At(0) == 0 && (in_.At(1) & 1)) throw EInvalidGraphic(tiffmsg::kUnknownCompression);
    for (uint32_t c = 0; c < 256; ++c) {
      prefix_[c] = 0;
      last_[c] = first_[c] = uint8_t(c);
      length_[c] = 1;
    }
  }

  size_t Read(std::span<uint8_t> out) override {
    size_t written = TakePending(out);
    while (written < out.size()) {
      uint32_t code;
      if (!NextCode(code)) break;
      if (code == kClear) {
        next_ = kFirstFree;
        width_ = 9;
        reset_ = true;
        continue;
      }
      if (code == kEndOfInformation) continue;
      if (reset_) {
        if (code >= kFirstFree) StripCorrupted();
        reset_ = false;
      } else {
        if (code > next_ || next_ >= kTableSize) StripCorrupted();
        // The new entry: the previous string and the first byte of this one (or of the previous
        // string itself when the code is the entry being made).
        last_[next_] = code == next_ ? first_[previous_] : first_[code];
        prefix_[next_] = uint16_t(previous_);
        first_[next_] = first_[previous_];
        length_[next_] = uint16_t(length_[previous_] + 1u);
        ++next_;
        if ((next_ == 511 || next_ == 1023 || next_ == 2047) && width_ < 12) ++width_;
      }
      written += Emit(code, out.subspan(written));
      previous_ = code;
    }
    return written;
  }

 private:
  bool NextCode(uint32_t& code) {
    while (bits_ < int(width_)) {
      if (in_.Left() == 0) return false;
      const uint8_t b = in_.At(in_.pos++);
      window_ = (window_ << 8) | b;
      bits_ += 8;
    }
    code = uint32_t(window_ >> (bits_ - int(width_))) & ((1u << width_) - 1);
    bits_ -= int(width_);
    return true;
  }

  // Writes the string of a code, laid down from its last byte back; what does not fit waits.
  size_t Emit(uint32_t code, std::span<uint8_t> out) {
    const size_t n = length_[code];
    uint8_t* target = n <= out.size() ? out.data() : pending_.data();
    for (size_t i = n, c = code; i > 0; --i, c = prefix_[c]) target[i - 1] = last_[c];
    if (target == out.data()) return n;
    pendingAt_ = 0;
    pendingEnd_ = n;
    return TakePending(out);
  }

  size_t TakePending(std::span<uint8_t> out) {
    const size_t n = std::min(out.size(), pendingEnd_ - pendingAt_);
    if (n > 0) std::memcpy(out.data(), pending_.data() + pendingAt_, n);
    pendingAt_ += n;
    return n;
  }

  CodedBytes in_;
  uint64_t window_ = 0;
  int bits_ = 0;
  uint32_t next_ = kFirstFree, width_ = 9, previous_ = 0;
  bool reset_ = true;
  uint16_t prefix_[kTableSize];
  uint8_t last_[kTableSize];
  uint8_t first_[kTableSize];
  uint16_t length_[kTableSize];  // at most one more than the entries before it: below 4096
  std::array<uint8_t, kTableSize> pending_;
  size_t pendingAt_ = 0, pendingEnd_ = 0;
};

// zlib's inflation, piece by piece (FillOrder 2 reverses the input a block at a time). Data that
// ends early, complete or not, ends the strip; damaged data is corrupt.
class DeflateStrip final : public StripReader {
 public:
  DeflateStrip(std::span<const uint8_t> data, bool reverseBits) : in_{data, reverseBits} {
    if (inflateInit(&z_) != Z_OK) throw EOutOfMemory(WideString(msg::kOutOfMemory));
  }
  ~DeflateStrip() override { inflateEnd(&z_); }
  DeflateStrip(const DeflateStrip&) = delete;
  DeflateStrip& operator=(const DeflateStrip&) = delete;

  size_t Read(std::span<uint8_t> out) override {
    size_t produced = 0;
    while (produced < out.size() && !ended_) {
      if (z_.avail_in == 0) Refill();
      const size_t chunk = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
      z_.next_out = out.data() + produced;
      z_.avail_out = uInt(chunk);
      const int rc = inflate(&z_, Z_NO_FLUSH);
      produced += chunk - z_.avail_out;
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc == Z_BUF_ERROR) {
        // No progress: the input is used up (the data ended, complete or not) or needs refilling.
        if (z_.avail_in != 0) StripCorrupted();
        ended_ = in_.Left() == 0;
      } else if (rc != Z_OK) {
        StripCorrupted();
      }
    }
    return produced;
  }

 private:
  // The next block of input; reversed into a buffer of our own for FillOrder 2.
  void Refill() {
    const size_t n = std::min<size_t>(in_.Left(), in_.reverse ? buffer_.size() : std::numeric_limits<uInt>::max());
    const uint8_t* from = in_.data.data() + in_.pos;
    if (in_.reverse) {
      in_.Take(buffer_.data(), n);
      from = buffer_.data();
    } else {
      in_.pos += n;
    }
    z_.next_in = const_cast<Bytef*>(from);
    z_.avail_in = uInt(n);
  }

  CodedBytes in_;
  bool ended_ = false;
  z_stream z_{};
  std::array<uint8_t, 65536> buffer_;
};

// PackBits packets; a packet that does not fit the caller's buffer goes on in the next read.
// Data that ends inside a literal ends the strip there.
class PackBitsStrip final : public StripReader {
 public:
  PackBitsStrip(std::span<const uint8_t> data, bool reverseBits) : code_(CodedBytes{data, reverseBits}) {}

  size_t Read(std::span<uint8_t> out) override { return code_.Read(out); }
  bool AtBoundary() const override { return code_.AtBoundary(); }

 private:
  TPackBitsDecoder<CodedBytes> code_;
};

}  // namespace

std::unique_ptr<StripReader> OpenStrip(uint16_t compression, std::span<const uint8_t> data, bool reverseBits) {
  switch (compression) {
    case kCompressionLZW:
      return std::make_unique<LzwStrip>(data, reverseBits);
    case kCompressionDeflate:
      return std::make_unique<DeflateStrip>(data, reverseBits);
    case kCompressionPackBits:
      return std::make_unique<PackBitsStrip>(data, reverseBits);
    default:
      return std::make_unique<RawStrip>(data, reverseBits);
  }
}

size_t DecodeLZW(std::span<const uint8_t> in, bool reverseBits, std::span<uint8_t> out) {
  return LzwStrip(in, reverseBits).Read(out);
}

size_t DecodeDeflate(std::span<const uint8_t> in, std::span<uint8_t> out) { return DeflateStrip(in, false).Read(out); }

}  // namespace vl::tiff
