/*
 * Index checks that raise a different exception for each kind of list, the TextLists wrapper that
 * reads from its first list and applies each change to all of its one or two lists, and two
 * helpers that turn a ListMembers row into dispatch members. The registered lambdas call the lists
 * or list function anew on every call, so each member acts on the TManage it is invoked on.
 * Insert, Delete and the item's put pass TextLists::Check for every list before any list is
 * touched, and only after that is HasFileInfo set.
 */
#include "server/metadata_lists.h"

#include <stdexcept>

#include "platform/core/exceptions.h"
#include "server/messages.h"
#include "server/typelib.h"

namespace vl::server {

void CheckListIndex(int32_t index, int count) {
  enforce<EIndexError>(index >= 0 && index < count, msg::kIndexOutOfRange);
}

void CheckRegionIndex(int32_t index, int count) {
  enforce<EVelmoraError>(index >= 0 && index < count, msg::kIndexOutOfRangeDot);
}

TextLists::TextLists(std::initializer_list<TextListRef> lists) {
  // lists_ has room for two entries, so zero lists or three or more is a mistake in the
  // registering code rather than in a script, and it raises logic_error instead of a script error.
  if (lists.size() < 1 || lists.size() > lists_.size()) throw std::logic_error("a list member has one or two lists");
  for (const TextListRef& l : lists) lists_[size_++] = l;
}

void TextLists::Check(int32_t index, bool inserting, size_t lists) const {
  for (size_t i = 0; i < lists; ++i) {
    const int count = lists_[i].list->Count();
    // With a count of 3, index 3 passes only when inserting; Put(3) and Delete(3) raise, and so
    // does any negative index.
    if (index >= 0 && (index < count || (inserting && index == count))) continue;
    if (lists_[i].record == ListRecord::XMP && !kIs64BitBuild) throw EStringListError(vl::msg::kListIndexOutOfRange);
    RaiseListIndexError<EStringListError>(index);
  }
}

WideString TextLists::Item(int32_t index) const {
  // Only the first list is read, so only the first list is checked.
  Check(index, false, 1);
  return lists_[0].list->Get(index);
}

int32_t TextLists::Add(const WideString& text) {
  // Add takes no index, so nothing is checked; the indexes that the later lists return are
  // dropped.
  const int32_t index = lists_[0].list->Add(text);
  for (size_t i = 1; i < size_; ++i) lists_[i].list->Add(text);
  return index;
}

void TextLists::Insert(int32_t index, const WideString& text) {
  Check(index, true, size_);
  for (size_t i = 0; i < size_; ++i) lists_[i].list->Insert(index, text);
}

void TextLists::Delete(int32_t index) {
  Check(index, false, size_);
  for (size_t i = 0; i < size_; ++i) lists_[i].list->Delete(index);
}

void TextLists::Put(int32_t index, const WideString& text) {
  Check(index, false, size_);
  for (size_t i = 0; i < size_; ++i) lists_[i].list->Put(index, text);
}

void TextLists::Clear() {
  for (size_t i = 0; i < size_; ++i) lists_[i].list->Clear();
}

namespace {

// An item of "Keyword" with the suffix "Count" gives the member name "KeywordCount".
WideString Named(const char16_t* item, const char16_t* suffix) { return WideString(item) + suffix; }

}  // namespace

void RegisterFullTextList(ManageTable& t, const ListMembers& n, TextLists (*lists)(TManage&),
                          TStringList TFileInfo::*iptcList) {
  const auto mark = [iptcList](TManage& m) {
    // iptcList is only tested for null and is never dereferenced.
    if (iptcList) m.FFileInfo->HasFileInfo = true;
  };
  t.Get(Named(n.item, u"Count"), n.countId, [lists](TManage& m) { return lists(m).Count(); });
  t.Method(
      Named(n.item, u"Add"), n.addId,
      [lists, mark](TManage& m, const WideString& text) {
        const int32_t index = lists(m).Add(text);
        // The mark comes after Add returns, so an Add that throws leaves HasFileInfo unchanged.
        mark(m);
        return index;
      },
      {n.textParam});
  t.Method(
      Named(n.item, u"Delete"), n.deleteId,
      [lists](TManage& m, int32_t index) { lists(m).Delete(index); },
      {u"Index"});
  t.Method(Named(n.item, u"Clear"), n.clearId, [lists](TManage& m) { lists(m).Clear(); });
  t.Method(
      Named(n.item, u"Insert"), n.insertId,
      [lists, mark](TManage& m, int32_t index, const WideString& text) {
        lists(m).Insert(index, text);
        mark(m);
      },
      {u"Index", n.textParam});
  t.Property(
      n.item, n.itemId, [lists](TManage& m, int32_t index) { return lists(m).Item(index); },
      [lists, mark](TManage& m, int32_t index, const WideString& text) {
        lists(m).Put(index, text);
        mark(m);
      },
      {u"Index"});
}

void RegisterCheckedTextList(ManageTable& t, const ListMembers& n, TStringList& (*list)(TManage&), bool withPut) {
  t.Get(Named(n.item, u"Count"), n.countId, [list](TManage& m) { return int32_t(list(m).Count()); });
  t.Method(
      Named(n.item, u"Add"), n.addId, [list](TManage& m, const WideString& text) { list(m).Add(text); },
      {n.textParam});
  t.Method(Named(n.item, u"Clear"), n.clearId, [list](TManage& m) { list(m).Clear(); });
  const auto get = [list](TManage& m, int32_t index) {
    // list(m) is called once for the check and again for the read, so it has to return the same
    // list both times.
    CheckListIndex(index, list(m).Count());
    return list(m).Get(index);
  };
  // Without a put, the item is registered read-only and the Property below is skipped.
  if (!withPut) {
    t.Get(n.item, n.itemId, get, {u"Index"});
    return;
  }
  t.Property(
      n.item, n.itemId, get,
      [list](TManage& m, int32_t index, const WideString& text) {
        CheckListIndex(index, list(m).Count());
        list(m).Put(index, text);
      },
      {u"Index"});
}

}  // namespace vl::server
