/*
 * Reads TIFF directories entry by entry, follows their chains under a byte budget, and writes
 * them. An Ifd reads its count once, when built, and works out how many whole entries the data
 * holds; its later reads use copies of data_, leaving its position alone. The walker's budget
 * starts at the data size; Fetch and charged Values take from it, At does not. IfdWriter fills a
 * zeroed buffer, one entry per Add.
 */
#include "metadata/tiff_ifd.h"

#include <algorithm>
#include <cassert>

namespace vl::tiff {

Ifd::Ifd(const ByteReader& data, bool bigEndian, uint64_t at) : data_(data), big_(bigEndian), at_(at) {
  data_.seek(at);
  count_ = data_.u16(big_);
  // The count was read, so the data holds at least at + 2 bytes and this cannot wrap; data of 150
  // bytes with a directory at 100 claiming 10 entries gives (150 - 100 - 2) / 12 = 4 held.
  held_ = uint32_t(std::min<uint64_t>(count_, (data_.size() - at - 2) / kEntrySize));
}

void Ifd::NeedAll() const {
  if (!complete()) data_.fail();
}

void Ifd::NeedField(const IfdEntry& e) const {
  if (e.fieldBytes < 4) data_.fail();
}

IfdEntry Ifd::Entry(uint32_t i) const {
  IfdEntry e;
  e.at = at_ + EntryAt(i);
  ByteReader r = data_;
  r.seek(e.at);
  e.tag = r.u16(big_);
  e.type = r.u16(big_);
  e.count = r.u32(big_);
  // A last entry cut short keeps the bytes the data holds of its field; offset stays 0 unless all
  // four are there.
  e.fieldBytes = uint8_t(std::min<size_t>(4, r.remaining()));
  r.read(e.field, e.fieldBytes);
  if (e.fieldBytes == 4) e.offset = ByteReader(e.field, 4).u32(big_);
  return e;
}

uint32_t Ifd::Next() const {
  ByteReader r = data_;
  r.seek(NextField());
  return r.u32(big_);
}

bool IfdWalker::Charge(uint64_t n) {
  if (n > budget_) return false;
  budget_ -= n;
  return true;
}

std::optional<ByteReader> IfdWalker::At(uint64_t pos, uint64_t n) const {
  if (!has(pos, n)) return std::nullopt;
  return data_.at(pos, n);
}

std::optional<ByteReader> IfdWalker::Fetch(uint64_t pos, uint64_t n) {
  if (n > budget_ || !has(pos, n)) return std::nullopt;
  budget_ -= n;
  return data_.at(pos, n);
}

std::optional<ByteReader> IfdWalker::Values(const IfdEntry& e, uint64_t n, uint64_t base, bool charged) {
  if (n <= 4) return ByteReader(e.field, size_t(n));
  return charged ? Fetch(base + e.offset, n) : At(base + e.offset, n);
}

ByteReader IfdWalker::NumbersHeld(const IfdEntry& e) const {
  if (e.type != kShort && e.type != kLong && e.type != kIFD) return {};
  const uint32_t size = TypeSize(e.type);
  const uint64_t pos = ValuePos(e, e.ValueSize());
  if (pos >= data_.size()) return {};
  // A LONG entry counting 10 whose values start at 90 in 100 bytes gives min(10, 10 / 4) = 2
  // numbers, 8 bytes; the check above keeps the subtraction from wrapping.
  const uint64_t present = std::min<uint64_t>(e.count, (data_.size() - pos) / size);
  return data_.at(pos, present * size);
}

std::vector<uint32_t> IfdWalker::Numbers(const IfdEntry& e) const {
  std::vector<uint32_t> out;
  ForEachNumber(e, [&](uint32_t v) { out.push_back(v); });
  return out;
}

namespace {

void PutEntry(uint8_t* to, bool big, uint16_t tag, uint16_t type, uint32_t count, std::span<const uint8_t> values,
              uint32_t offset) {
  PutNumber(to, tag, 2, big);
  PutNumber(to + 2, type, 2, big);
  PutNumber(to + 4, count, 4, big);
  if (values.size() <= 4)
    std::copy(values.begin(), values.end(), to + 8);
  else
    PutNumber(to + 8, offset, 4, big);
}

}  // namespace

IfdWriter::IfdWriter(bool bigEndian, size_t entries) : big_(bigEndian), bytes_(size_t(DirectorySize(entries)), 0) {
  PutNumber(bytes_.data(), uint32_t(entries), 2, big_);
}

void IfdWriter::Add(uint16_t tag, uint16_t type, uint32_t count, std::span<const uint8_t> values, uint32_t offset) {
  assert(DirectorySize(added_ + 1) <= bytes_.size());
  PutEntry(bytes_.data() + EntryAt(added_), big_, tag, type, count, values, offset);
  ++added_;
}

std::vector<uint8_t> IfdWriter::Entry(bool bigEndian, uint16_t tag, uint16_t type, uint32_t count,
                                      std::span<const uint8_t> values, uint32_t offset) {
  std::vector<uint8_t> e(kEntrySize, 0);
  PutEntry(e.data(), bigEndian, tag, type, count, values, offset);
  return e;
}

}  // namespace vl::tiff
