// The EXIF members: the record's lines by position and by tag name, setting a tag with a value
// checked against the tag table, the table itself, the user comment and the Windows XP texts, and
// the conversions between EXIF value texts and script values.
#include "metadata/value_conversions.h"
#include "server/manage.h"

namespace vl::server {

namespace {

using com::Date;

// Windows XP texts: UTF-16 in BYTE tags of the main directory.
struct XPText {
  const char16_t* name;
  com::DISPID id;
  const char16_t* tag;
};
constexpr XPText kXPTexts[] = {
    {u"XP_Title", 0x12E, u"XPTitle"},     {u"XP_Comments", 0x12F, u"XPComments"},
    {u"XP_Author", 0x130, u"XPAuthor"},   {u"XP_Keywords", 0x131, u"XPKeywords"},
    {u"XP_Subject", 0x132, u"XPSubject"},
};

}  // namespace

void RegisterExifMembers(ManageTable& t) {
  // The lines.
  t.Method(u"ExifClear", 0x8B, &TManage::ExifClear);
  t.Get(u"ExifValueByIndex", 0x8C, [](TManage& m, int32_t index) { return m.FExif->ValueAt(index); }, {u"Index"});
  t.Get(u"ExifValueByName", 0x8D, [](TManage& m, const WideString& name) { return m.FExif->ValueOf(name); },
        {u"Name"});
  t.Get(u"ExifName", 0x8E, [](TManage& m, int32_t index) { return m.FExif->NameAt(index); }, {u"Index"});
  t.Get(u"ExifCount", 0x8F, [](TManage& m) { return int32_t(m.FExif->Count()); });
  t.Method(u"ExifDelete", 0xCE, [](TManage& m, const WideString& name) { return m.FExif->DeleteValue(name); },
           {u"Name"});
  t.Method(
      u"ExifSetAttribute", 0xD0,
      [](TManage& m, const WideString& name, const WideString& value) { return m.FExif->SetValue(name, value); },
      {u"Name", u"Value"});

  // The tag table.
  t.Get(u"ExifDataType", 0xD3, [](TManage&, const WideString& name) { return int32_t(TExif::GetDataType(name)); },
        {u"Name"});
  t.Get(u"ExifDataCount", 0xD4, [](TManage&, const WideString& name) { return int32_t(TExif::GetDataCount(name)); },
        {u"Name"});
  t.Get(u"ExifAttributeName", 0xD5, [](TManage&, int32_t code) { return TExif::GetTagName(uint16_t(code)); },
        {u"Code"});

  // Conversions.
  t.Method(u"RationalToReal", 0xD6, [](TManage&, const WideString& text) { return RationalTextToReal(text); },
           {u"RationalNumber"});
  t.Method(u"RealToRational", 0x164, [](TManage&, double value) { return RealToRationalText(value); },
           {u"RealNumber"});
  t.Method(
      u"ExifStringToDate", 0xE1, [](TManage&, const WideString& text) { return Date(ExifTextToDateTime(text)); },
      {u"DateString"});
  t.Method(u"ExifDateToString", 0xE2, [](TManage&, Date date) { return DateTimeToExifText(date.value); },
           {u"ExifDate"});

  // Texts kept in tags of their own coding.
  t.Property(
      u"ExifUserComment", 0xF0, [](TManage& m) { return m.FExif->ReadUserComment(); },
      [](TManage& m, const WideString& text) { m.FExif->WriteUserComment(text); });
  for (const XPText& x : kXPTexts) {
    const WideString tag = x.tag;
    t.Property(
        x.name, x.id, [tag](TManage& m) { return m.FExif->ReadXPInfo(tag); },
        [tag](TManage& m, const WideString& text) { m.FExif->WriteXPInfo(tag, text); });
  }

  // Switches.
  t.Property(
      u"ExifConvertUTF8", 0xCF, [](TManage& m) { return m.FExifConvertUTF8; }, &TManage::SetExifConvertUTF8);
  t.Field(u"KeepExifThumbnail", 0x155, &TManage::FKeepExifThumbnail);
}

}  // namespace vl::server
