// The one walk over TIFF directories, for TIFF files and EXIF blocks alike: a directory read entry
// by entry, and a walker that holds the byte order, the directories already seen and a budget of
// bytes, and fetches an entry's values by their type. What a reader does with a bad entry or a
// broken chain (refuse, skip, stop) stays its own: the walker reads and answers, the reader decides.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "metadata/tiff_tags.h"
#include "platform/core/byte_reader.h"

namespace vl::tiff {

// One 12-byte entry as its directory holds it.
struct IfdEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint64_t at = 0;          // where the entry starts
  uint8_t field[4] = {};    // the value field in file order: the values when they fit, else their offset
  uint8_t fieldBytes = 0;   // bytes of the field the data holds: 4, fewer for a last entry cut short
  uint32_t offset = 0;      // the value field read as a number in the directory's byte order; 0 when cut

  // Where the value field starts.
  uint64_t fieldAt() const { return at + 8; }
  // Bytes of all its values; 0 for a type of unknown size.
  uint64_t ValueSize(bool bigTiff = false) const { return uint64_t(count) * TypeSize(type, bigTiff); }
};

// Where the parts of a directory stand from its start: the 2-byte entry count, an entry of
// kEntrySize bytes for each (tag, type, count and a 4-byte value field), then the 4-byte
// next-directory offset.
constexpr uint64_t EntryAt(uint64_t entry) { return 2 + kEntrySize * entry; }
constexpr uint64_t FieldAt(uint64_t entry) { return EntryAt(entry) + 8; }
constexpr uint64_t NextAt(uint64_t entries) { return EntryAt(entries); }
constexpr uint64_t DirectorySize(uint64_t entries) { return NextAt(entries) + 4; }

// A directory: its entry count, then its entries read one by one. Reading the count, an entry or
// the next-directory offset where the data does not hold it raises the reader's EReadError.
class Ifd {
 public:
  Ifd(const ByteReader& data, bool bigEndian, uint64_t at);

  uint64_t at() const { return at_; }
  uint16_t count() const { return count_; }
  // Entries that lie wholly inside the data: the count, or fewer when the directory is cut short.
  uint32_t held() const { return held_; }
  bool complete() const { return held_ == count_; }
  // Raises the reader's EReadError unless every entry lies inside the data.
  void NeedAll() const;
  // Raises the reader's EReadError unless the data holds the entry's whole value field: for a
  // reader that takes each entry in turn and refuses the first one the data cuts short.
  void NeedField(const IfdEntry& e) const;

  // Entry i: its tag, type and count must lie inside the data; its value field is what the
  // data holds of it (a reader of that field meets the end where the data ends).
  IfdEntry Entry(uint32_t i) const;
  // A reader over the part of the value field the data holds.
  static ByteReader Field(const IfdEntry& e) { return ByteReader(e.field, e.fieldBytes); }
  // Where the next-directory offset stands, right after the last entry.
  uint64_t NextField() const { return at_ + NextAt(count_); }
  uint32_t Next() const;

  // The entries in order, from first to `end`; dereferencing one the data does not hold raises.
  class Iterator {
   public:
    Iterator(const Ifd& d, uint32_t i) : d_(&d), i_(i) {}
    IfdEntry operator*() const { return d_->Entry(i_); }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return i_ != o.i_; }

   private:
    const Ifd* d_;
    uint32_t i_;
  };
  struct Range {
    Iterator b, e;
    Iterator begin() const { return b; }
    Iterator end() const { return e; }
  };
  // Every entry the count claims. The ranges point into this directory, so a temporary one has none.
  Range Entries() const& { return {Iterator(*this, 0), Iterator(*this, count_)}; }
  Range Entries() const&& = delete;
  // The entries the data holds.
  Range HeldEntries() const& { return {Iterator(*this, 0), Iterator(*this, held_)}; }
  Range HeldEntries() const&& = delete;

 private:
  ByteReader data_;
  bool big_;
  uint64_t at_;
  uint16_t count_ = 0;
  uint32_t held_ = 0;
};

// A walk over the directories of one file or block. Each directory is read once: the visited
// set keeps a chain or a pointer that leads back from being followed again. The budget is what
// the walk may still read (a sound file's directories and values do not overlap, so together they
// fit in it); what each walk charges to it is its own.
class IfdWalker {
 public:
  IfdWalker(std::span<const uint8_t> data, bool bigEndian) : IfdWalker(ByteReader(data), bigEndian) {}
  IfdWalker(const ByteReader& data, bool bigEndian) : data_(data), big_(bigEndian), budget_(data.size()) {}

  bool bigEndian() const { return big_; }
  uint64_t size() const { return data_.size(); }
  const ByteReader& data() const { return data_; }
  bool has(uint64_t pos, uint64_t n) const { return in_bounds(pos, n, data_.size()); }

  // True the first time a directory offset is met.
  bool Visit(uint64_t at) { return visited_.insert(at).second; }
  // True when the directory at `at` was met before (it is not marked met).
  bool Seen(uint64_t at) const { return visited_.contains(at); }

  // Takes n bytes from the budget; false, with nothing taken, when fewer are left.
  bool Charge(uint64_t n);
  // Charges the values of a SHORT, LONG or IFD entry that stand at an offset, as many as the data
  // holds (those in the entry's own field are paid for with the directory); false, with nothing
  // charged, when the budget has fewer bytes left.
  bool ChargeNumbers(const IfdEntry& e) { return e.ValueSize() <= 4 || Charge(NumbersHeld(e).size()); }
  uint64_t Charged() const { return data_.size() - budget_; }

  Ifd Open(uint64_t at) const { return Ifd(data_, big_, at); }

  // Follows a chain from `first`: step(offset) reads that directory and gives the next offset, 0
  // to stop. Returns 0 when the chain ended, or the offset that led back to a directory seen before.
  template <class Step>
  uint64_t Follow(uint64_t first, Step step) {
    uint64_t at = first;
    while (at != 0) {
      if (!Visit(at)) return at;
      at = step(at);
    }
    return 0;
  }

  // A reader over [pos, pos + n) of the data; nullopt when that is not all inside.
  std::optional<ByteReader> At(uint64_t pos, uint64_t n) const;
  // The same, charged to the budget; nullopt, with nothing charged, when past it too.
  std::optional<ByteReader> Fetch(uint64_t pos, uint64_t n);

  // Where an entry's n value bytes stand: in its field when they fit into four bytes, else at
  // base + its offset.
  uint64_t ValuePos(const IfdEntry& e, uint64_t n, uint64_t base = 0) const { return n <= 4 ? e.fieldAt() : base + e.offset; }
  // An entry's n value bytes; nullopt when they lie outside the data. Those at an offset are
  // charged to the budget when `charged`, and are past it as when outside.
  std::optional<ByteReader> Values(const IfdEntry& e, uint64_t n, uint64_t base = 0, bool charged = false);

  // The numbers of a SHORT, LONG or IFD entry, as many as the data holds from where they stand;
  // none for another type.
  std::vector<uint32_t> Numbers(const IfdEntry& e) const;
  // The same numbers, each handed to fn(number) without keeping them.
  template <class Fn>
  void ForEachNumber(const IfdEntry& e, Fn fn) const {
    ByteReader r = NumbersHeld(e);
    while (!r.eof()) fn(Number(r, e.type));
  }
  // One number of a SHORT or LONG type from a reader over values.
  uint32_t Number(ByteReader& values, uint16_t type) const { return type == kShort ? values.u16(big_) : values.u32(big_); }

 private:
  // A reader over the values of a SHORT, LONG or IFD entry that the data holds; empty otherwise.
  ByteReader NumbersHeld(const IfdEntry& e) const;

  ByteReader data_;
  bool big_;
  uint64_t budget_;
  std::unordered_set<uint64_t> visited_;
};

// A number of `width` bytes (1, 2 or 4) at `to`, in the byte order given.
inline void PutNumber(uint8_t* to, uint32_t v, unsigned width, bool bigEndian) {
  for (unsigned i = 0; i < width; ++i) to[i] = uint8_t(v >> (8 * (bigEndian ? width - 1 - i : i)));
}

// The first word boundary at or after `at`: every value, array and block an offset points at
// starts on one, as TIFF asks (readers such as exiftool's validation warn of an odd offset).
constexpr uint64_t WordAligned(uint64_t at) { return at + (at & 1); }

// A directory as written, in one byte order: the entry count, an entry of kEntrySize bytes for
// each tag in the order they are added, and the next-directory field. Values of four bytes or
// fewer stand in their entry's value field (from its first byte on, the rest zero); longer ones
// stand elsewhere, where the writer of the file places them, and the field holds their offset.
class IfdWriter {
 public:
  IfdWriter(bool bigEndian, size_t entries);

  // Adds the next entry: its values, in the directory's byte order, go into its field when they
  // fit there; else the field holds `offset` (0 for values placed later, whose offset is filled in).
  void Add(uint16_t tag, uint16_t type, uint32_t count, std::span<const uint8_t> values, uint32_t offset = 0);
  // The directory, the next-directory field 0.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // One entry on its own, for entries that continue a directory written elsewhere.
  static std::vector<uint8_t> Entry(bool bigEndian, uint16_t tag, uint16_t type, uint32_t count,
                                    std::span<const uint8_t> values, uint32_t offset = 0);

 private:
  bool big_;
  size_t added_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace vl::tiff
