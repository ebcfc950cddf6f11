// The one bounds-checked reader that every decoder and metadata parser reads its input through.
// A read past the end raises EReadError with the reader's message (by default the platform's
// "Stream read error"); decoders pass their own format's message. Offsets are 64-bit throughout.
//
// Some formats end quietly where their data ends: a GIF cut inside a block keeps the blocks read
// before it, a WBMP's missing rows read black. A quiet reader (ByteReader::Quiet) raises
// ByteReader::EndOfData there instead, no error of the system's: the decoder catches it and
// keeps what it has. Either way a failed read does not move the reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/core/checked.h"
#include "platform/core/exceptions.h"

namespace vl {

class ByteReader {
 public:
  // What a quiet reader raises at the end of its data.
  struct EndOfData {};

  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> data, const char16_t* message = msg::kStreamRead)
      : data_(data), message_(message) {}
  ByteReader(const uint8_t* data, size_t size, const char16_t* message = msg::kStreamRead)
      : data_(data, size), message_(message) {}
  static ByteReader Quiet(std::span<const uint8_t> data) {
    ByteReader r(data);
    r.quiet_ = true;
    return r;
  }

  size_t size() const { return data_.size(); }
  size_t pos() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }
  bool eof() const { return pos_ >= data_.size(); }
  bool has(uint64_t n) const { return n <= remaining(); }
  const uint8_t* data() const { return data_.data(); }
  std::span<const uint8_t> span() const { return data_; }

  void need(uint64_t n) const {
    if (!has(n)) fail();
  }
  void seek(uint64_t pos) {
    if (pos > data_.size()) fail();
    pos_ = size_t(pos);
  }
  void skip(uint64_t n) {
    need(n);
    pos_ += size_t(n);
  }
  // Skips n bytes, or as many as are left.
  void skipUpTo(uint64_t n) { pos_ += size_t(std::min<uint64_t>(n, remaining())); }

  uint8_t u8() {
    need(1);
    return data_[pos_++];
  }
  uint16_t u16le() {
    need(2);
    const uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint16_t u16be() {
    need(2);
    const uint16_t v = uint16_t((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  uint32_t u32le() {
    need(4);
    const uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) |
                       (uint32_t(data_[pos_ + 2]) << 16) | (uint32_t(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  uint32_t u32be() {
    need(4);
    const uint32_t v = (uint32_t(data_[pos_]) << 24) | (uint32_t(data_[pos_ + 1]) << 16) |
                       (uint32_t(data_[pos_ + 2]) << 8) | uint32_t(data_[pos_ + 3]);
    pos_ += 4;
    return v;
  }
  int32_t i32le() { return int32_t(u32le()); }
  uint16_t u16(bool bigEndian) { return bigEndian ? u16be() : u16le(); }
  uint32_t u32(bool bigEndian) { return bigEndian ? u32be() : u32le(); }

  // The next n bytes, consumed.
  std::span<const uint8_t> bytes(uint64_t n) {
    need(n);
    auto s = data_.subspan(pos_, size_t(n));
    pos_ += size_t(n);
    return s;
  }
  // The next n bytes, or as many as are left, consumed.
  std::span<const uint8_t> bytesUpTo(uint64_t n) { return bytes(std::min<uint64_t>(n, remaining())); }
  void read(void* dest, uint64_t n) {
    auto s = bytes(n);
    if (n) std::memcpy(dest, s.data(), size_t(n));
  }
  // A reader over the next n bytes that cannot read past them; this reader moves past them.
  ByteReader sub(uint64_t n) { return Over(bytes(n)); }
  // A reader over [offset, offset + n) of the whole block, independent of the position.
  ByteReader at(uint64_t offset, uint64_t n) const {
    if (!in_bounds(offset, n, data_.size())) fail();
    return Over(data_.subspan(size_t(offset), size_t(n)));
  }
  // Peek without moving.
  uint8_t peek(uint64_t offset = 0) const {
    if (offset >= remaining()) fail();
    return data_[pos_ + size_t(offset)];
  }

  [[noreturn]] void fail() const {
    if (quiet_) throw EndOfData{};
    throw EReadError(WideString(message_));
  }

 private:
  // A reader over part of this one's data, with its message and its way of ending.
  ByteReader Over(std::span<const uint8_t> part) const {
    ByteReader r(part, message_);
    r.quiet_ = quiet_;
    return r;
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  const char16_t* message_ = msg::kStreamRead;
  bool quiet_ = false;
};

}  // namespace vl
