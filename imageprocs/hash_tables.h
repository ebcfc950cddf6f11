// Two integer-to-integer hash tables the image library shares (colour to palette index maps,
// colour counting).
#pragma once

#include <cstdint>
#include <vector>

namespace vl {

namespace msg {
inline constexpr const char16_t* kHashTableFull = u"Hash table full.";
}  // namespace msg

enum THashOccupied : uint8_t { hoEmpty, hoOccupied, hoDeleted };

struct THashRecord {
  int32_t key = 0;
  int32_t data = 0;
  THashOccupied occupied = hoEmpty;
};

// Open addressing with linear probing and no deletion. A key is stored in the first unoccupied
// slot from slot key mod length on (a negative key is taken as its 32-bit pattern); inserting a
// key twice stores it twice and a look-up finds the first.
class TSimpleHash {
 public:
  static constexpr int kSize = 4096;
  TSimpleHash() : FHashTable(kSize) {}
  virtual ~TSimpleHash() = default;

  // A full table raises EListError(msg::kHashTableFull) and is left unchanged.
  void Insert(int32_t key, int32_t data);
  // The data of the first entry with this key, or -1.
  int32_t GetIndex(int32_t key) const;

 private:
  std::vector<THashRecord> FHashTable;
};

// The same probing over a table that doubles once a fifth of its slots are taken, so at least four
// fifths stay free.
class TExpandingHash {
 public:
  TExpandingHash() : FHashTable(4096) {}
  virtual ~TExpandingHash() = default;

  void Insert(int32_t key, int32_t data);
  int32_t GetIndex(int32_t key) const;
  int32_t Count() const { return FCount; }
  int32_t HashLength() const { return FHashLength; }
  int32_t FreeSpace() const { return FFreeSpace; }

 private:
  void Grow();

  std::vector<THashRecord> FHashTable;
  int32_t FHashLength = 4096;
  int32_t FCount = 0;
  int32_t FFreeSpace = 4096;
};

}  // namespace vl
