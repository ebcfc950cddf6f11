#include "metadata/iptc/xmp_mirror.h"

namespace vl {
namespace {

// A text or list is copied only when it is not empty; the country name goes from XMP to IPTC
// only.
struct MirroredText {
  WideString TFileInfo::*iptc;
  WideString TXMP::*xmp;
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

}  // namespace

WideString TXMP::*MirroredXMPText(WideString TFileInfo::*field) {
  for (const MirroredText& p : kMirroredTexts)
    if (p.iptc == field) return p.xmp;
  return nullptr;
}

void CopyXMPValuesToFileInfo(const TXMP& xmp, TFileInfo& fileInfo) {
  for (const MirroredText& p : kMirroredTexts)
    if (!(xmp.*p.xmp).empty()) fileInfo.*p.iptc = xmp.*p.xmp;
  for (const MirroredList& p : kMirroredLists)
    if (!(xmp.*p.xmp).Empty()) (fileInfo.*p.iptc).Assign(xmp.*p.xmp);
  if (xmp.IPTCDateCreated != 0) fileInfo.DateCreated = xmp.IPTCDateCreated;
  if (xmp.IPTCUrgency != 0) fileInfo.Urgency = xmp.IPTCUrgency;
}

void CopyFileInfoValuesToXMP(const TFileInfo& fileInfo, TXMP& xmp) {
  for (const MirroredText& p : kMirroredTexts)
    if (p.toXMP && !(fileInfo.*p.iptc).empty()) xmp.*p.xmp = fileInfo.*p.iptc;
  for (const MirroredList& p : kMirroredLists)
    if (!(fileInfo.*p.iptc).Empty()) (xmp.*p.xmp).Assign(fileInfo.*p.iptc);
  if (fileInfo.DateCreated != 0) xmp.IPTCDateCreated = fileInfo.DateCreated;
  if (fileInfo.Urgency != 0) xmp.IPTCUrgency = fileInfo.Urgency;
}

void CopyXMPToFileInfo(const TXMP& xmp, TFileInfo& fileInfo) {
  if (xmp.HasValues()) CopyXMPValuesToFileInfo(xmp, fileInfo);
}

void CopyFileInfoToXMP(const TFileInfo& fileInfo, TXMP& xmp) {
  if (!fileInfo.HasFileInfo) return;
  CopyFileInfoValuesToXMP(fileInfo, xmp);
  if (fileInfo.CopyrightFlag) xmp.SetMarked(true);
}

}  // namespace vl
