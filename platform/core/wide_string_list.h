// A UTF-16 string list with optional sorting and name=value access: the EXIF record and its
// thumbnail keep their entries in it as name=value lines.
#pragma once

#include <vector>

#include "platform/core/types.h"

namespace vl {

namespace msg {
inline constexpr const char16_t* kListIndexOutOfRange = u"Index out of range.";
inline constexpr const char16_t* kSortedListInsert = u"Cannot call Insert with a sorted list.";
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

}  // namespace vl
