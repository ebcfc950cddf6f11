// Small containers the image library shares: a UTF-16 string list with optional sorting and
// name=value access (the lines of drawn text), and two integer-to-integer hash tables (colour to
// palette index maps, colour counting).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/types.h"

namespace vl {

enum TTextJustification { tjLeft, tjCentre, tjRight };

namespace msg {
inline constexpr const char16_t* kListIndexOutOfRange = u"Index out of range.";
inline constexpr const char16_t* kSortedListInsert = u"Cannot call Insert with a sorted list.";
inline constexpr const char16_t* kHashTableFull = u"Hash table full.";
}  // namespace msg

// An item "name=value" has its name before the first "=" and its value after it. Index errors
// raise EStringListError(msg::kListIndexOutOfRange) and leave the list unchanged.
//
// Sorting compares in UTF-16 code-unit order; without CaseSensitive, ASCII letters compare as
// upper case first. The order is the same on every machine and in every locale. IndexOf and the
// name lookups ignore ASCII case whatever CaseSensitive says.
class TWideStringList {
 public:
  TWideStringList() = default;
  virtual ~TWideStringList() = default;

  int Count() const { return int(FStrings.size()); }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value) { FCaseSensitive = value; }

  // Appends; on a sorted list puts the item in its place and returns IndexOf(item).
  int Add(const WideString& item);
  // 0 <= index <= Count; refused on a sorted list (EStringListError(msg::kSortedListInsert)).
  void Insert(int index, const WideString& s);
  void Delete(int index);
  void Clear() { FStrings.clear(); }

  int IndexOf(const WideString& s) const;
  // The first line from index `from` on whose name is this one; -1 when none.
  int IndexOfName(const WideString& name, int from = 0) const;

  const WideString& GetItem(int index) const;
  void SetItem(int index, const WideString& item);
  // The part of item index before its first "="; empty when it has none.
  WideString GetNames(int index) const;
  // Renames item index when it holds "="; an item without one is left unchanged.
  void SetNames(int index, const WideString& name);
  // The value of the first item whose name matches; empty when none.
  WideString GetValues(const WideString& name) const;
  // Replaces the first item whose name matches with name=value; adds nothing when none matches.
  void SetValues(const WideString& name, const WideString& value);

  void Sort();
  // Negative, zero or positive as a sorts before, with or after b.
  int Compare(const WideString& a, const WideString& b) const;

 private:
  void CheckIndex(int index) const;
  void SortLast();

  std::vector<WideString> FStrings;
  bool FSorted = false;
  bool FCaseSensitive = false;
};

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
