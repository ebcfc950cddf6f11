// The IPTC members: the single-valued fields of the IPTC record and its lists, with the XMP
// properties that mirror them. A put stores the value, marks the IPTC record for writing and then
// stores the same value in the mirroring XMP property; a get reads the IPTC field.
#include "metadata/iptc/xmp_mirror.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/metadata_lists.h"

namespace vl::server {

namespace {

using com::Date;
using com::DISPID;

// A member over one field of the IPTC record.
template <class V>
struct Field {
  const char16_t* name;
  DISPID id;
  V TFileInfo::*field;
};
using TextField = Field<WideString>;
using DateField = Field<TDateTime>;

// The text fields. FFO_Title, FFO_Author and FFO_AuthorsPosition are second names of the
// fields of FFO_ObjectName, FFO_Byline and FFO_BylineTitle.
constexpr TextField kTextFields[] = {
    {u"FFO_CaptionWriter", 0x5C, &TFileInfo::CaptionWriter},
    {u"FFO_Caption", 0x5D, &TFileInfo::Caption},
    {u"FFO_Headline", 0x5F, &TFileInfo::Headline},
    {u"FFO_SpecialInstructions", 0x60, &TFileInfo::SpecialInstructions},
    {u"FFO_Category", 0x61, &TFileInfo::Category},
    {u"FFO_Byline", 0x62, &TFileInfo::Byline},
    {u"FFO_Credit", 0x63, &TFileInfo::Credit},
    {u"FFO_Source", 0x64, &TFileInfo::Source},
    {u"FFO_ObjectName", 0x65, &TFileInfo::ObjectName},
    {u"FFO_City", 0x66, &TFileInfo::City},
    {u"FFO_ProvinceState", 0x67, &TFileInfo::ProvinceState},
    {u"FFO_CountryName", 0x68, &TFileInfo::CountryName},
    {u"FFO_OTR", 0x69, &TFileInfo::OTR},
    {u"FFO_CopyrightNotice", 0x6A, &TFileInfo::CopyrightNotice},
    {u"FFO_ImageURL", 0x6B, &TFileInfo::ImageURL},
    {u"FFO_BylineTitle", 0x6F, &TFileInfo::BylineTitle},
    {u"FFO_Title", 0x86, &TFileInfo::ObjectName},
    {u"FFO_Author", 0x87, &TFileInfo::Byline},
    {u"FFO_AuthorsPosition", 0x88, &TFileInfo::BylineTitle},
    {u"FFO_EditStatus", 0xA6, &TFileInfo::EditStatus},
    {u"FFO_FixtureIdentifier", 0xA7, &TFileInfo::FixtureIdentifier},
    {u"FFO_ReferenceService", 0xA8, &TFileInfo::ReferenceService},
    {u"FFO_ReferenceNumber", 0xAA, &TFileInfo::ReferenceNumber},
    {u"FFO_OriginatingProgram", 0xAB, &TFileInfo::OriginatingProgram},
    {u"FFO_ProgramVersion", 0xAC, &TFileInfo::ProgramVersion},
    {u"FFO_ObjectCycle", 0xAD, &TFileInfo::ObjectCycle},
    {u"FFO_CountryCode", 0xAE, &TFileInfo::CountryCode},
    {u"FFO_LocalCaption", 0xAF, &TFileInfo::LocalCaption},
    {u"FFO_Sublocation", 0xC4, &TFileInfo::Sublocation},
    {u"FFO_ImageNotes", 0xC5, &TFileInfo::ImageNotes},
};
constexpr DISPID kCustomField1 = 0xB0;  // FFO_CustomField1 .. FFO_CustomField20 follow in order

// Fields read from the last file and never written.
constexpr TextField kReadOnlyTexts[] = {
    {u"FFO_E7", 0xF7, &TFileInfo::E7},
    {u"FFO_E8", 0xF8, &TFileInfo::E8},
};

// Dates and times, stored as given; only FFO_DateCreated has an XMP twin.
constexpr DateField kDateFields[] = {
    {u"FFO_DateCreated", 0x6D, &TFileInfo::DateCreated},
    {u"FFO_TimeCreated", 0xA1, &TFileInfo::TimeCreated},
    {u"FFO_DateReleased", 0xA2, &TFileInfo::DateReleased},
    {u"FFO_TimeReleased", 0xA3, &TFileInfo::TimeReleased},
    {u"FFO_ReferenceDate", 0xA9, &TFileInfo::ReferenceDate},
};

// An IPTC list and the XMP list that mirrors it.
TextLists MirroredLists(TManage& m, TStringList TFileInfo::*list) {
  return {{&(m.FFileInfo.get()->*list), ListRecord::IPTC}, {&(m.FXMP.get()->*MirroredXMPList(list)), ListRecord::XMP}};
}
TextLists Keywords(TManage& m) { return MirroredLists(m, &TFileInfo::Keywords); }
TextLists SupplementalCategories(TManage& m) { return MirroredLists(m, &TFileInfo::SupplementalCategories); }
TextLists Scenes(TManage& m) { return {{&m.FXMP->IPTCScene, ListRecord::XMP}}; }
TextLists SubjectCodes(TManage& m) { return {{&m.FXMP->IPTCSubjectCode, ListRecord::XMP}}; }

void RegisterFields(ManageTable& t) {
  for (const TextField& f : kTextFields) {
    const auto field = f.field;
    t.Property(
        f.name, f.id, [field](TManage& m) { return m.FFileInfo.get()->*field; },
        [field](TManage& m, const WideString& text) { StoreIPTCText(*m.FFileInfo, *m.FXMP, field, text); });
  }
  for (int n = 1; n <= 20; ++n) {
    t.Property(
        u"FFO_CustomField" + IntToStr(n), kCustomField1 + n - 1,
        [n](TManage& m) { return m.FFileInfo->CustomField(n); },
        [n](TManage& m, const WideString& text) {
          m.FFileInfo->CustomField(n) = text;
          m.FFileInfo->HasFileInfo = true;
        });
  }
  for (const TextField& f : kReadOnlyTexts) {
    const auto field = f.field;
    t.Get(f.name, f.id, [field](TManage& m) { return m.FFileInfo.get()->*field; });
  }
  for (const DateField& f : kDateFields) {
    const auto field = f.field;
    t.Property(
        f.name, f.id, [field](TManage& m) { return Date(m.FFileInfo.get()->*field); },
        [field](TManage& m, Date value) { StoreIPTCDate(*m.FFileInfo, *m.FXMP, field, value.value); });
  }
  t.Property(
      u"FFO_Urgency", 0x6C, [](TManage& m) { return int32_t(m.FFileInfo->Urgency); }, &TManage::SetFFOUrgency);
  t.Property(
      u"FFO_CopyrightFlag", 0x6E, [](TManage& m) { return m.FFileInfo->CopyrightFlag; },
      [](TManage& m, bool value) {
        m.FFileInfo->CopyrightFlag = value;
        m.FFileInfo->HasFileInfo = true;
      });
}

void RegisterLists(ManageTable& t) {
  // Keywords and supplemental categories change in both records; the IPTC copy marks its record.
  RegisterFullTextList(t, {u"FFO_Keywords", u"Keyword", 0x7A, 0x73, 0x74, 0x76, 0x75, 0x77}, Keywords,
                       &TFileInfo::Keywords);
  RegisterFullTextList(t, {u"FFO_SuppCat", u"Category", 0x80, 0x7B, 0x7C, 0x7E, 0x7D, 0x7F}, SupplementalCategories,
                       &TFileInfo::SupplementalCategories);
  // Scene and subject codes live in the XMP record only.
  RegisterFullTextList(t, {u"FFO_Scene", u"Scene", 0x10E, 0x10F, 0x110, 0x113, 0x111, 0x112}, Scenes, nullptr);
  RegisterFullTextList(t, {u"FFO_SubjectCode", u"SubjectCode", 0x114, 0x116, 0x117, 0x11A, 0x118, 0x119},
                       SubjectCodes, nullptr);
}

// The record as a whole.
void RegisterRecord(ManageTable& t) {
  t.Property(
      u"HasFileInfo", 0x5E, [](TManage& m) { return m.FFileInfo->HasFileInfo; },
      [](TManage& m, bool value) { m.FFileInfo->HasFileInfo = value; });
  t.Method(u"FFO_Clear", 0x70, &TManage::FFO_Clear);
  t.Method(u"FFO_Save", 0x71, &TManage::FFO_Save, {u"FileName"});
  t.Method(u"FFO_Load", 0x72, &TManage::FFO_Load, {u"FileName"});
  t.Property(
      u"FFO_Marked", 0x89, [](TManage& m) { return m.FFileInfo->Marked(); }, &TManage::SetFFOMarked);
  t.Method(u"OverwriteMetaData", 0xA0, &TManage::OverwriteMetaData, {u"FileName"});
  t.Method(u"ClearMetadata", 0x11D, &TManage::ClearMetadata);
  t.Property(
      u"FFO_MarkedDefined", 0x11E, [](TManage& m) { return m.FXMP->MarkedDefined(); },
      &TManage::SetFFOMarkedDefined);
}

}  // namespace

void RegisterIptcMembers(ManageTable& t) {
  RegisterFields(t);
  RegisterLists(t);
  RegisterRecord(t);
}

}  // namespace vl::server
