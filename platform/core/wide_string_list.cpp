/*
 * Keeps the items in one vector that every method reads and writes; index checks raise
 * EStringListError before anything changes. Compare orders by the CaseSensitive flag, while
 * IndexOf and the name lookups always ignore ASCII case through SameText. On a sorted list, Add,
 * SetItem and SetSorted(true) re-sort the whole vector, so an index taken before such a call may
 * name another item after it.
 */
#include "platform/core/wide_string_list.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// Maps only 'a' to 'z' to upper case, so 'a' (0x61) compares as 'A' (0x41) and sorts before '_'
// (0x5F) when case is ignored.
char16_t FoldCase(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) { return SameText(a, b); }

// npos when the item holds no "="; callers treat such an item as having no name.
size_t NameEnd(const WideString& item) { return item.find(u'='); }

}  // namespace

// --- TWideStringList

int TWideStringList::Compare(const WideString& a, const WideString& b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FCaseSensitive ? a[i] : FoldCase(a[i]);
    const char16_t y = FCaseSensitive ? b[i] : FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one is a prefix of the other, the shorter sorts first: "AB" before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void TWideStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(msg::kListIndexOutOfRange);
}

void TWideStringList::SetSorted(bool value) {
  if (value == FSorted) return;
  // Turning sorting off keeps the current order.
  if (value) Sort();
  FSorted = value;
}

void TWideStringList::Sort() {
  // A stable sort orders exactly as repeated passes that swap only neighbours comparing greater.
  std::stable_sort(FStrings.begin(), FStrings.end(),
                   [this](const WideString& a, const WideString& b) { return Compare(a, b) < 0; });
}

void TWideStringList::SortLast() {
  if (FStrings.size() < 2) return;
  const size_t last = FStrings.size() - 1;
  // Finds the first item greater than the last and rotates the last into its place; for example,
  // ["a","c","b"] becomes ["a","b","c"].
  for (size_t i = 0; i < last; ++i) {
    if (Compare(FStrings[i], FStrings[last]) > 0) {
      std::rotate(FStrings.begin() + ptrdiff_t(i), FStrings.begin() + ptrdiff_t(last), FStrings.end());
      return;
    }
  }
}

int TWideStringList::Add(const WideString& item) {
  FStrings.push_back(item);
  if (!FSorted) return Count() - 1;
  SortLast();
  Sort();
  // With duplicates equal ignoring ASCII case, this is the first of them, not necessarily the one
  // just added.
  return IndexOf(item);
}

void TWideStringList::Insert(int index, const WideString& s) {
  if (FSorted) throw EStringListError(msg::kSortedListInsert);
  // An index equal to Count appends.
  if (index < 0 || index > Count()) throw EStringListError(msg::kListIndexOutOfRange);
  FStrings.insert(FStrings.begin() + index, s);
}

void TWideStringList::Delete(int index) {
  CheckIndex(index);
  FStrings.erase(FStrings.begin() + index);
}

int TWideStringList::IndexOf(const WideString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameIgnoringCase(FStrings[size_t(i)], s)) return i;
  return -1;
}

int TWideStringList::IndexOfName(const WideString& name, int from) const {
  // A negative from starts at 0; items without "=" never match.
  for (int i = std::max(from, 0); i < Count(); ++i) {
    const WideString& item = FStrings[size_t(i)];
    const size_t eq = NameEnd(item);
    if (eq != WideString::npos && SameIgnoringCase(std::u16string_view(item).substr(0, eq), name)) return i;
  }
  return -1;
}

const WideString& TWideStringList::GetItem(int index) const {
  CheckIndex(index);
  return FStrings[size_t(index)];
}

void TWideStringList::SetItem(int index, const WideString& item) {
  CheckIndex(index);
  FStrings[size_t(index)] = item;
  if (FSorted) Sort();
}

WideString TWideStringList::GetNames(int index) const {
  const WideString& item = GetItem(index);
  const size_t eq = NameEnd(item);
  return eq == WideString::npos ? WideString() : item.substr(0, eq);
}

void TWideStringList::SetNames(int index, const WideString& name) {
  const WideString& item = GetItem(index);
  const size_t eq = NameEnd(item);
  if (eq == WideString::npos) return;
  // Keeps "=" and the value, so renaming "Make=X" to "Model" gives "Model=X"; on a sorted list the
  // item may then move.
  SetItem(index, name + item.substr(eq));
}

WideString TWideStringList::GetValues(const WideString& name) const {
  const int i = IndexOfName(name);
  if (i < 0) return {};
  const WideString& item = FStrings[size_t(i)];
  // Everything after the first "=", so "a=b=c" gives "b=c".
  return item.substr(NameEnd(item) + 1);
}

void TWideStringList::SetValues(const WideString& name, const WideString& value) {
  const int i = IndexOfName(name);
  // The stored name takes the caller's spelling: "make=X" set through "Make" with value "Y"
  // becomes "Make=Y".
  if (i >= 0) SetItem(i, name + u"=" + value);
}

}  // namespace vl
