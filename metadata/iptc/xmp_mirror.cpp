/*
 * Three tables pair each IPTC field of TFileInfo with the TXMP member that mirrors it, by member
 * pointer: texts, lists and dates. The lookups scan a table for a field and return its partner.
 * The store functions write one IPTC value, mark the record for writing and give the partner the
 * same value. The copy functions walk every table in one direction, skipping empty or unset source
 * values, and the two outer copies run them only when the source record holds anything.
 */
#include "metadata/iptc/xmp_mirror.h"

namespace vl {
namespace {

// A text or list is copied only when it is not empty; the country name goes from XMP to IPTC
// only.
struct MirroredText {
  WideString TFileInfo::*iptc;
  WideString TXMP::*xmp;
  // False only for the country name. Only CopyFileInfoValuesToXMP reads it; the lookups and the
  // XMP-to-IPTC copy ignore it.
  bool toXMP;
};
constexpr MirroredText kMirroredTexts[] = {
    {&TFileInfo::ObjectName, &TXMP::IPTCTitle, true},
    {&TFileInfo::Category, &TXMP::IPTCCategory, true},
    {&TFileInfo::SpecialInstructions, &TXMP::IPTCInstructions, true},
    {&TFileInfo::Byline, &TXMP::IPTCCreator, true},
    {&TFileInfo::BylineTitle, &TXMP::IPTCCreatorJobTitle, true},
    {&TFileInfo::City, &TXMP::IPTCCity, true},
    {&TFileInfo::Sublocation, &TXMP::IPTCLocation, true},
    {&TFileInfo::ProvinceState, &TXMP::IPTCProvinceState, true},
    {&TFileInfo::CountryCode, &TXMP::IPTCCountryCode, true},
    {&TFileInfo::CountryName, &TXMP::IPTCCountry, false},
    {&TFileInfo::OTR, &TXMP::IPTCJobID, true},
    {&TFileInfo::Headline, &TXMP::IPTCHeadline, true},
    {&TFileInfo::Credit, &TXMP::IPTCProvider, true},
    {&TFileInfo::Source, &TXMP::IPTCSource, true},
    {&TFileInfo::CopyrightNotice, &TXMP::IPTCCopyrightNotice, true},
    {&TFileInfo::Caption, &TXMP::IPTCDescription, true},
    {&TFileInfo::CaptionWriter, &TXMP::IPTCDescriptionWriter, true},
    {&TFileInfo::MarkedString, &TXMP::MarkedString, true},
};
struct MirroredList {
  TStringList TFileInfo::*iptc;
  TStringList TXMP::*xmp;
};
constexpr MirroredList kMirroredLists[] = {
    {&TFileInfo::SupplementalCategories, &TXMP::IPTCSupplementalCategories},
    {&TFileInfo::Keywords, &TXMP::IPTCKeywords},
};
// The date created is copied only when it is set (not 0).
struct MirroredDate {
  TDateTime TFileInfo::*iptc;
  TDateTime TXMP::*xmp;
};
constexpr MirroredDate kMirroredDates[] = {
    {&TFileInfo::DateCreated, &TXMP::IPTCDateCreated},
};

}  // namespace

// A linear scan that compares member pointers and returns the first match. A field missing from
// the table gives nullptr, which the store functions take as "no mirror".
WideString TXMP::*MirroredXMPText(WideString TFileInfo::*field) {
  for (const MirroredText& p : kMirroredTexts)
    if (p.iptc == field) return p.xmp;
  return nullptr;
}

TStringList TXMP::*MirroredXMPList(TStringList TFileInfo::*list) {
  for (const MirroredList& p : kMirroredLists)
    if (p.iptc == list) return p.xmp;
  return nullptr;
}

TDateTime TXMP::*MirroredXMPDate(TDateTime TFileInfo::*field) {
  for (const MirroredDate& p : kMirroredDates)
    if (p.iptc == field) return p.xmp;
  return nullptr;
}

// Unlike the copies, an empty value is stored too, so storing an empty text clears both the field
// and its mirror. The country name is mirrored here despite its false toXMP.
void StoreIPTCText(TFileInfo& fileInfo, TXMP& xmp, WideString TFileInfo::*field, const WideString& value) {
  fileInfo.*field = value;
  fileInfo.HasFileInfo = true;
  if (const auto mirror = MirroredXMPText(field)) xmp.*mirror = value;
}

void StoreIPTCDate(TFileInfo& fileInfo, TXMP& xmp, TDateTime TFileInfo::*field, TDateTime value) {
  fileInfo.*field = value;
  fileInfo.HasFileInfo = true;
  if (const auto mirror = MirroredXMPDate(field)) xmp.*mirror = value;
}

// The urgency needs its own test: 0 means unset, and a value such as 12 would not fit IIM's one
// digit, so only 1 to 9 are taken.
void CopyXMPValuesToFileInfo(const TXMP& xmp, TFileInfo& fileInfo) {
  for (const MirroredText& p : kMirroredTexts)
    if (!(xmp.*p.xmp).empty()) fileInfo.*p.iptc = xmp.*p.xmp;
  for (const MirroredList& p : kMirroredLists)
    if (!(xmp.*p.xmp).Empty()) (fileInfo.*p.iptc).Assign(xmp.*p.xmp);
  for (const MirroredDate& p : kMirroredDates)
    if (xmp.*p.xmp != 0) fileInfo.*p.iptc = xmp.*p.xmp;
  // IIM's urgency is one digit.
  if (xmp.IPTCUrgency != 0 && xmp.IPTCUrgency <= 9) fileInfo.Urgency = xmp.IPTCUrgency;
}

void CopyFileInfoValuesToXMP(const TFileInfo& fileInfo, TXMP& xmp) {
  for (const MirroredText& p : kMirroredTexts)
    if (p.toXMP && !(fileInfo.*p.iptc).empty()) xmp.*p.xmp = fileInfo.*p.iptc;
  for (const MirroredList& p : kMirroredLists)
    if (!(fileInfo.*p.iptc).Empty()) (xmp.*p.xmp).Assign(fileInfo.*p.iptc);
  for (const MirroredDate& p : kMirroredDates)
    if (fileInfo.*p.iptc != 0) xmp.*p.xmp = fileInfo.*p.iptc;
  // No upper bound in this direction: any nonzero IPTC urgency is copied.
  if (fileInfo.Urgency != 0) xmp.IPTCUrgency = fileInfo.Urgency;
}

void CopyXMPToFileInfo(const TXMP& xmp, TFileInfo& fileInfo) {
  if (xmp.HasValues()) CopyXMPValuesToFileInfo(xmp, fileInfo);
}

void CopyFileInfoToXMP(const TFileInfo& fileInfo, TXMP& xmp) {
  if (!fileInfo.HasFileInfo) return;
  CopyFileInfoValuesToXMP(fileInfo, xmp);
  // A set flag marks the XMP record; a cleared flag never unmarks it.
  if (fileInfo.CopyrightFlag) xmp.SetMarked(true);
}

}  // namespace vl
