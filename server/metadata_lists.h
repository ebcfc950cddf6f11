// What the metadata members share: the index check of each kind of list with its exact text, the
// text lists a member reads and changes (one list, or the IPTC and the XMP copy of one value
// together), and the registration of the list members, whose names follow one pattern: the
// indexed property is `item`, the others are its name with "Count", "Add", "Clear", "Delete" or
// "Insert" after it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "platform/com/interfaces.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"
#include "server/manage.h"

namespace vl::server {

// Index checks by list kind; each raises before anything is touched.
// Structure lists, their inner lists, the plain IPTC Extension and PLUS text lists, RMETA entries:
// EIndexError "Index out of range".
void CheckListIndex(int32_t index, int count);
// Person regions: EVelmoraError "Index out of range.".
void CheckRegionIndex(int32_t index, int count);
// (The EXIF entries are checked by the record itself: TExif::NameAt and ValueAt.)

// The record a text list of the full set belongs to. The IPTC record's lists refuse an index with
// EStringListError "List index out of bounds (n)"; so do the XMP record's in the 64-bit library,
// while the 32-bit library's XMP lists are lists of its wide-string type and answer "Index out of
// range." (for an item's get and put as well as for insert and delete: no index is ever read or
// written outside a list).
enum class ListRecord : uint8_t { IPTC, XMP };

struct TextListRef {
  TStringList* list;
  ListRecord record;
};

// The one or two lists behind a full-set text-list member. Counts and item gets read the first;
// every change is made to each list with the same index and text, after every list has been
// checked, so a call that fails changes none of them.
class TextLists {
 public:
  TextLists(std::initializer_list<TextListRef> lists);

  int32_t Count() const { return lists_[0].list->Count(); }
  WideString Item(int32_t index) const;
  // The new item's index in the first list.
  int32_t Add(const WideString& text);
  void Insert(int32_t index, const WideString& text);
  void Delete(int32_t index);
  void Put(int32_t index, const WideString& text);
  void Clear();

 private:
  // Raises for the first of the first `lists` lists that the index is outside of; inserting
  // allows Count.
  void Check(int32_t index, bool inserting, size_t lists) const;

  std::array<TextListRef, 2> lists_{};
  size_t size_ = 0;
};

// The names and dispids of one list's members (0: the list has no such member).
struct ListMembers {
  const char16_t* item;
  const char16_t* textParam;  // the name of the text parameter of Add and Insert
  com::DISPID itemId;
  com::DISPID countId;
  com::DISPID addId;
  com::DISPID clearId;
  com::DISPID deleteId = 0;
  com::DISPID insertId = 0;
};

// A text list with the full set: count, add (returning the new index), insert, delete, clear and
// the item's get and put; the lists refuse a bad index themselves. With iptcList (the IPTC
// record's list among them), add, insert and put also set HasFileInfo (after the lists are
// checked, so a refused call leaves it alone).
void RegisterFullTextList(ManageTable& t, const ListMembers& names, TextLists (*lists)(TManage&),
                          TStringList TFileInfo::*iptcList);

// A text list with a count, an add without result, a clear and the item's get (and put with
// withPut); the index is checked before the list is touched (CheckListIndex).
void RegisterCheckedTextList(ManageTable& t, const ListMembers& names, TStringList& (*list)(TManage&),
                             bool withPut);

}  // namespace vl::server
