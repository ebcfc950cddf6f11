// The IPTC fields of the general-purpose bitmap (most mirrored into the XMP record's IPTC Core
// values), its IPTC Core contact and rights texts, and the keyword, category, scene and subject
// code lists.
#include <algorithm>

#include "bitmapfiles/nv_bitmap_file.h"
#include "metadata/iptc/xmp_mirror.h"

namespace vl {

// Each text accessor reads the IPTC record's field directly; the setter hands StoreIPTCText both
// records and the field's pointer-to-member, so the same macro serves every name in the list.
#define VL_NV_DEFINE_TEXT(name)                                            \
  WideString TnvBitmapFile::FFO_##name() const { return FFileInfo.name; } \
  void TnvBitmapFile::SetFFO_##name(const WideString& value) {            \
    StoreIPTCText(FFileInfo, FXMP, &TFileInfo::name, value);              \
  }
// One getter and setter pair for each name in VL_NV_IPTC_TEXTS, e.g. FFO_Caption and
// SetFFO_Caption.
VL_NV_IPTC_TEXTS(VL_NV_DEFINE_TEXT)
#undef VL_NV_DEFINE_TEXT

#define VL_NV_DEFINE_CUSTOM(n)                                                           \
  WideString TnvBitmapFile::FFO_CustomField##n() const { return FFileInfo.CustomField(n); } \
  void TnvBitmapFile::SetFFO_CustomField##n(const WideString& value) {                   \
    FFileInfo.CustomField(n) = value;                                                    \
    FFileInfo.HasFileInfo = true;                                                        \
  }
VL_NV_CUSTOM_FIELDS(VL_NV_DEFINE_CUSTOM)
#undef VL_NV_DEFINE_CUSTOM

#define VL_NV_DEFINE_DATE(name)                                            \
  TDateTime TnvBitmapFile::FFO_##name() const { return FFileInfo.name; }  \
  void TnvBitmapFile::SetFFO_##name(TDateTime value) {                   \
    StoreIPTCDate(FFileInfo, FXMP, &TFileInfo::name, value);             \
  }
VL_NV_IPTC_DATES(VL_NV_DEFINE_DATE)
#undef VL_NV_DEFINE_DATE

#define VL_NV_DEFINE_XMP(name, xmpField)                                   \
  WideString TnvBitmapFile::FFO_##name() const { return FXMP.xmpField; }   \
  void TnvBitmapFile::SetFFO_##name(const WideString& value) { FXMP.xmpField = value; }
VL_NV_XMP_TEXTS(VL_NV_DEFINE_XMP)
#undef VL_NV_DEFINE_XMP

void TnvBitmapFile::SetFFO_Urgency(int32_t value) {
  // A negative value resets the field without touching HasFileInfo, so clearing the urgency never
  // marks an empty record as having values: -3 stores 0 and HasFileInfo stays as it was.
  if (value < 0) {
    FFileInfo.Urgency = 0;
  } else {
    // Any value of 0 or more counts as a value, 0 included.
    FFileInfo.HasFileInfo = true;
    // Values above 7 clamp down: 9 stores 7, 5 stores 5.
    FFileInfo.Urgency = uint8_t(std::min(value, 7));
  }
  // The XMP record copies the stored byte after clamping, not the argument, so both records agree:
  // 9 leaves 7 in each, -3 leaves 0.
  FXMP.IPTCUrgency = FFileInfo.Urgency;
}

// Only the IPTC record holds this flag; nothing is passed to the XMP record.
void TnvBitmapFile::SetFFO_CopyrightFlag(bool value) {
  FFileInfo.CopyrightFlag = value;
  // Set for false as well as true, so clearing the flag still counts as a value.
  FFileInfo.HasFileInfo = true;
}

void TnvBitmapFile::SetFFO_Marked(bool value) {
  FFileInfo.SetMarked(value);
  FFileInfo.HasFileInfo = true;
  FXMP.SetMarked(value);
}

void TnvBitmapFile::SetFFO_MarkedDefined(bool value) {
  // The argument reaches only the XMP record; the IPTC record is marked defined whatever the value
  // is.
  FXMP.SetMarkedDefined(value);
  FFileInfo.SetMarkedDefined(true);
}

namespace {

// An item of an IPTC list: past the end an empty text, a negative index the list's error.
WideString ItemOrEmpty(const TStringList& list, int32_t index) {
  // With three items, index 3 or 10 gives an empty text, while index 2 gives the last item.
  return index >= list.Count() ? WideString() : list.Get(index);
}

// Deletes an item within the list; past the end nothing, a negative index the list's error.
void DeleteWithin(TStringList& list, int32_t index) {
  // With three items, Delete(3) leaves the list as it was.
  if (index < list.Count()) list.Delete(index);
}

}  // namespace

// Only the setter writes the XMP list that MirroredXMPList names for the field; Add and Insert
// change the IPTC list alone, and Delete changes it without setting HasFileInfo. Add returns
// whatever index the list's own Add gives.
#define VL_NV_DEFINE_IPTC_LIST(name, field)                                                             \
  WideString TnvBitmapFile::GetFFO_##name(int32_t index) const { return ItemOrEmpty(FFileInfo.field, index); } \
  void TnvBitmapFile::SetFFO_##name(int32_t index, const WideString& value) {                          \
    FFileInfo.field.Put(index, value);                                                                 \
    FFileInfo.HasFileInfo = true;                                                                      \
    (FXMP.*MirroredXMPList(&TFileInfo::field)).Put(index, value);                                      \
  }                                                                                                    \
  int32_t TnvBitmapFile::FFO_##name##Add(const WideString& item) {                                     \
    FFileInfo.HasFileInfo = true;                                                                      \
    return FFileInfo.field.Add(item);                                                                  \
  }                                                                                                    \
  void TnvBitmapFile::FFO_##name##Insert(int32_t index, const WideString& item) {                      \
    FFileInfo.field.Insert(index, item);                                                               \
    FFileInfo.HasFileInfo = true;                                                                      \
  }                                                                                                    \
  void TnvBitmapFile::FFO_##name##Delete(int32_t index) { DeleteWithin(FFileInfo.field, index); }
// Expands once for Keywords and once for SuppCat.
VL_NV_IPTC_LISTS(VL_NV_DEFINE_IPTC_LIST)
#undef VL_NV_DEFINE_IPTC_LIST

}  // namespace vl
