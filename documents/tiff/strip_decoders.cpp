#include "documents/tiff/strip_decoders.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "documents/tiff/ccitt_decoder.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "platform/core/exceptions.h"

namespace vl::tiff {
namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEndOfInformation = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;

[[noreturn]] void StripCorrupted() { throw EInvalidGraphic(tiffmsg::kCorrupted); }

// Uncompressed bytes, reversed for FillOrder 2.
class RawStrip final : public StripReader {
 public:
  RawStrip(std::span<const uint8_t> data, bool reverseBits) : data_(data), reverse_(reverseBits) {}
  size_t Read(std::span<uint8_t> out) override {
    const size_t n = std::min(out.size(), data_.size() - pos_);
    for (size_t i = 0; i < n; ++i) out[i] = reverse_ ? ccitt::ReverseByte(data_[pos_ + i]) : data_[pos_ + i];
    pos_ += n;
    return n;
  }

 private:
  std::span<const uint8_t> data_;
  bool reverse_;
  size_t pos_ = 0;
};

// The LZW string table: each entry is its prefix entry plus one byte, so adding one costs a
// constant. A string that does not fit the caller's buffer waits in `pending` for the next read.
class LzwStrip final : public StripReader {
 public:
  LzwStrip(std::span<const uint8_t> data, bool reverseBits) : data_(data), reverse_(reverseBits) {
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
      if (pos_ >= data_.size()) return false;
      const uint8_t b = reverse_ ? ccitt::ReverseByte(data_[pos_]) : data_[pos_];
      ++pos_;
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
    std::memcpy(out.data(), pending_.data() + pendingAt_, n);
    pendingAt_ += n;
    return n;
  }

  std::span<const uint8_t> data_;
  bool reverse_;
  size_t pos_ = 0;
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
  DeflateStrip(std::span<const uint8_t> data, bool reverseBits) : data_(data), reverse_(reverseBits) {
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
        ended_ = pos_ >= data_.size();
      } else if (rc != Z_OK) {
        StripCorrupted();
      }
    }
    return produced;
  }

 private:
  // The next block of input; reversed into a buffer of our own for FillOrder 2.
  void Refill() {
    const size_t n = std::min<size_t>(data_.size() - pos_, reverse_ ? buffer_.size() : std::numeric_limits<uInt>::max());
    const uint8_t* from = data_.data() + pos_;
    if (reverse_) {
      for (size_t i = 0; i < n; ++i) buffer_[i] = ccitt::ReverseByte(from[i]);
      from = buffer_.data();
    }
    z_.next_in = const_cast<Bytef*>(from);
    z_.avail_in = uInt(n);
    pos_ += n;
  }

  std::span<const uint8_t> data_;
  bool reverse_;
  size_t pos_ = 0;
  bool ended_ = false;
  z_stream z_{};
  std::array<uint8_t, 65536> buffer_;
};

// PackBits packets; a packet that does not fit the caller's buffer goes on in the next read.
// Data that ends inside a literal ends the strip there.
class PackBitsStrip final : public StripReader {
 public:
  PackBitsStrip(std::span<const uint8_t> data, bool reverseBits) : data_(data), reverse_(reverseBits) {}

  size_t Read(std::span<uint8_t> out) override {
    size_t written = 0;
    while (written < out.size()) {
      if (left_ == 0 && !NextPacket()) break;
      const size_t n = std::min(left_, out.size() - written);
      if (literal_) {
        const size_t have = std::min(n, data_.size() - pos_);
        for (size_t i = 0; i < have; ++i) out[written + i] = Byte(pos_ + i);
        pos_ += have;
        written += have;
        left_ -= have;
        if (have < n) {
          left_ = 0;
          break;
        }
      } else {
        std::memset(out.data() + written, value_, n);
        written += n;
        left_ -= n;
      }
    }
    return written;
  }
  bool AtBoundary() const override { return left_ == 0; }

 private:
  uint8_t Byte(size_t at) const { return reverse_ ? ccitt::ReverseByte(data_[at]) : data_[at]; }

  // Reads a packet header (and a run's byte); header 128 is no packet.
  bool NextPacket() {
    while (pos_ < data_.size()) {
      const uint8_t n = Byte(pos_++);
      if (n < 128) {
        literal_ = true;
        left_ = size_t(n) + 1;
        return true;
      }
      if (n > 128) {
        if (pos_ >= data_.size()) return false;
        literal_ = false;
        value_ = Byte(pos_++);
        left_ = 257 - size_t(n);
        return true;
      }
    }
    return false;
  }

  std::span<const uint8_t> data_;
  bool reverse_;
  size_t pos_ = 0;
  size_t left_ = 0;
  bool literal_ = false;
  uint8_t value_ = 0;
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
