/*
 * Checks TWideStringList as an indexed list of wide strings, with optional sorting, case
 * sensitivity and name=value access. Items copies the contents out through Count and GetItem.
 * ExpectListError checks that a refused call throws EStringListError with a given message. The
 * tests cover insert positions, stable sort order and lists left unchanged by failed calls.
 */
#include "platform/core/wide_string_list.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

using namespace vl;

// Copies items in index order, so a whole list can be compared in one assertion.
static std::vector<WideString> Items(const TWideStringList& l) {
  std::vector<WideString> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.GetItem(i));
  return v;
}

// Fails when f returns normally; any other exception type is not caught and fails the test as
// well.
template <class F>
static void ExpectListError(F f, const char16_t* message) {
  try {
    f();
    FAIL() << "no error";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(WideStringList, AddInsertDelete) {
  TWideStringList l;
  EXPECT_EQ(l.Add(u"x"), 0);
  EXPECT_EQ(l.Add(u"y"), 1);
  EXPECT_EQ(l.Add(u"z"), 2);
  l.Insert(3, u"end");
  l.Insert(0, u"start");
  EXPECT_EQ(Items(l), (std::vector<WideString>{u"start", u"x", u"y", u"z", u"end"}));
  l.Delete(1);
  EXPECT_EQ(Items(l), (std::vector<WideString>{u"start", u"y", u"z", u"end"}));

  ExpectListError([&] { l.Delete(l.Count()); }, msg::kListIndexOutOfRange);
  ExpectListError([&] { l.Delete(-1); }, msg::kListIndexOutOfRange);
  // Insert accepts Count, which appends, but not Count + 1.
  ExpectListError([&] { l.Insert(l.Count() + 1, u"q"); }, msg::kListIndexOutOfRange);
  ExpectListError([&] { l.GetItem(l.Count()); }, msg::kListIndexOutOfRange);
  ExpectListError([&] { l.SetItem(-1, u"q"); }, msg::kListIndexOutOfRange);
  ExpectListError([&] { l.GetNames(99); }, msg::kListIndexOutOfRange);
  EXPECT_EQ(l.Count(), 4);  // refused calls change nothing
  l.SetSorted(true);
  // A sorted list refuses an insert at a chosen position.
  ExpectListError([&] { l.Insert(0, u"q"); }, msg::kSortedListInsert);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST(WideStringList, SortedAdd) {
  TWideStringList l;
  l.SetSorted(true);
  EXPECT_EQ(l.Add(u"b"), 0);
  // Sorted Add returns where the item landed. Comparison ignores case by default, so "C" goes
  // after "b" at index 2.
  EXPECT_EQ(l.Add(u"a"), 0);
  EXPECT_EQ(l.Add(u"C"), 2);
  EXPECT_EQ(Items(l), (std::vector<WideString>{u"a", u"b", u"C"}));

  TWideStringList cs;
  cs.SetCaseSensitive(true);
  for (const char16_t* s : {u"b", u"a", u"C", u"B"}) cs.Add(s);
  cs.SetSorted(true);  // sorting happens when switched on
  // Case-sensitive order puts the upper-case letters before all lower-case ones.
  EXPECT_EQ(Items(cs), (std::vector<WideString>{u"B", u"C", u"a", u"b"}));
}

TEST(WideStringList, SortKeepsEqualItemsInOrder) {
  TWideStringList l;
  for (const char16_t* s : {u"b", u"A", u"B", u"a", u"ab", u""}) l.Add(s);
  l.Sort();
  // "A"/"a" and "b"/"B" compare equal without case and keep their insertion order, while the empty
  // string sorts first.
  EXPECT_EQ(Items(l), (std::vector<WideString>{u"", u"A", u"a", u"ab", u"b", u"B"}));
}

TEST(WideStringList, NamesAndValues) {
  TWideStringList l;
  l.Add(u"key=1=2");
  l.Add(u"plain");
  l.Add(u"Other=x");
  // Name lookups ignore case, and the value is everything after the first '='.
  EXPECT_EQ(l.GetValues(u"Key"), u"1=2");
  EXPECT_EQ(l.GetNames(0), u"key");
  EXPECT_EQ(l.GetNames(1), u"");
  EXPECT_EQ(l.IndexOfName(u"OTHER"), 2);
  EXPECT_EQ(l.IndexOfName(u"plain"), -1);
  // SetValues with a name that is not present adds nothing, and SetNames on an item without '='
  // leaves it as it was.
  l.SetValues(u"missing", u"v");
  EXPECT_EQ(l.Count(), 3);
  l.SetValues(u"other", u"y");
  EXPECT_EQ(l.GetItem(2), u"other=y");
  l.SetNames(0, u"k");
  EXPECT_EQ(l.GetItem(0), u"k=1=2");
  l.SetNames(1, u"k");
  EXPECT_EQ(l.GetItem(1), u"plain");

  l.SetCaseSensitive(true);
  l.Add(u"abc");
  EXPECT_EQ(l.IndexOf(u"ABC"), 3);
  EXPECT_EQ(l.IndexOf(u"abd"), -1);
}

TEST(WideStringList, SetItemResortsSortedList) {
  TWideStringList l;
  l.SetSorted(true);
  l.Add(u"a");
  l.Add(u"b");
  l.SetItem(0, u"z");
  EXPECT_EQ(Items(l), (std::vector<WideString>{u"b", u"z"}));
}
