// The members over values of the XMP record, declared as rows: a plain value of the record, and
// the lists of records of the IPTC Extension and PLUS schemas with a property per field of a
// record and, for each text list inside a record, its count, clear, add and item. Every index is
// checked before anything is read or changed, the record's index first and then the index in the
// inner list, each with EIndexError "Index out of range"; an item put replaces, never appends.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "metadata/xmp/xmp_record.h"
#include "platform/com/interfaces.h"
#include "platform/core/types.h"
#include "server/manage.h"
#include "server/metadata_lists.h"

namespace vl::server {

using com::DISPID;

// A value of the XMP record as it stands (a text or a 32-bit integer), stored unchanged.
template <class V>
struct XmpValue {
  const char16_t* name;
  DISPID id;
  V TXMP::*field;
};

template <class V>
void RegisterXmpValue(ManageTable& t, const XmpValue<V>& row) {
  const auto field = row.field;
  t.Property(
      row.name, row.id, [field](TManage& m) { return (*m.FXMP).*field; },
      [field](TManage& m, const V& value) { (*m.FXMP).*field = value; });
}

// A text list of the XMP record with a count, an add, a clear and a checked item.
struct XmpTextList {
  ListMembers names;
  TStringList& (*list)(TManage&);
};

template <class T>
using RecordList = TStructureList<T> TXMP::*;

// Record `index` of one of the XMP record's lists, checked.
template <class T>
T& RecordAt(TManage& m, RecordList<T> list, int32_t index) {
  const TStructureList<T>& records = (*m.FXMP).*list;
  CheckListIndex(index, records.Count());
  return records[index];
}

// `<name>Count`, `<name>Add` and `<name>Clear` of a list of records. The add appends a copy of a
// fresh empty record, which goes with the call whether the append succeeds or not.
template <class T>
struct RecordListMembers {
  const char16_t* name;
  DISPID countId, addId, clearId;
  RecordList<T> list;
};

template <class T>
void RegisterRecordList(ManageTable& t, const RecordListMembers<T>& n) {
  const WideString name = n.name;
  const RecordList<T> list = n.list;
  t.Get(name + u"Count", n.countId, [list](TManage& m) { return int32_t(((*m.FXMP).*list).Count()); });
  t.Method(name + u"Add", n.addId, [list](TManage& m) {
    const T fresh;
    ((*m.FXMP).*list).AddCopy(fresh);
  });
  t.Method(name + u"Clear", n.clearId, [list](TManage& m) { ((*m.FXMP).*list).Clear(); });
}

// A field of a record: a text, or a date that crosses the interface as a DATE.
template <class T, class V>
struct RecordField {
  const char16_t* name;
  DISPID id;
  V T::*field;
};

template <class T, class V>
void RegisterRecordField(ManageTable& t, const RecordField<T, V>& row, RecordList<T> list) {
  const auto field = row.field;
  if constexpr (std::is_same_v<V, TDateTime>) {
    t.Property(
        row.name, row.id,
        [list, field](TManage& m, int32_t index) { return com::Date(RecordAt(m, list, index).*field); },
        [list, field](TManage& m, int32_t index, com::Date value) { RecordAt(m, list, index).*field = value.value; },
        {u"Index"});
  } else {
    t.Property(
        row.name, row.id, [list, field](TManage& m, int32_t index) { return RecordAt(m, list, index).*field; },
        [list, field](TManage& m, int32_t index, const V& value) { RecordAt(m, list, index).*field = value; },
        {u"Index"});
  }
}

// A list of records whose fields are all texts.
template <class T, size_t N>
void RegisterRecords(ManageTable& t, const RecordListMembers<T>& records,
                     const RecordField<T, WideString> (&texts)[N]) {
  RegisterRecordList(t, records);
  for (const auto& row : texts) RegisterRecordField(t, row, records.list);
}

// A text list inside each record: the item property `item` (record index, item index) and
// `<item>Count`, `<item>Clear` and `<item>Add`, which take the record index.
struct InnerListMembers {
  WideString item;
  DISPID itemId, countId, clearId, addId;
  const char16_t* recordParam;  // the record index of the item property
  const char16_t* itemParam;    // its index in the inner list
};

template <class T>
void RegisterInnerList(ManageTable& t, const InnerListMembers& n, RecordList<T> list, TStringList T::*field) {
  t.Get(n.item + u"Count", n.countId,
        [list, field](TManage& m, int32_t index) { return int32_t((RecordAt(m, list, index).*field).Count()); },
        {u"Index"});
  t.Method(n.item + u"Clear", n.clearId,
           [list, field](TManage& m, int32_t index) { (RecordAt(m, list, index).*field).Clear(); }, {u"Index"});
  t.Method(n.item + u"Add", n.addId,
           [list, field](TManage& m, int32_t index, const WideString& value) {
             (RecordAt(m, list, index).*field).Add(value);
           },
           {u"Index", u"Value"});
  const auto item = [list, field](TManage& m, int32_t index, int32_t itemIndex) -> TStringList& {
    TStringList& texts = RecordAt(m, list, index).*field;
    CheckListIndex(itemIndex, texts.Count());
    return texts;
  };
  t.Property(
      n.item, n.itemId,
      [item](TManage& m, int32_t index, int32_t itemIndex) { return item(m, index, itemIndex)[itemIndex]; },
      [item](TManage& m, int32_t index, int32_t itemIndex, const WideString& value) {
        item(m, index, itemIndex).Put(itemIndex, value);
      },
      {n.recordParam, n.itemParam});
}

}  // namespace vl::server
