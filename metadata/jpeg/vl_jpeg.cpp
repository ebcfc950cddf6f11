#include "metadata/jpeg/vl_jpeg.h"

#include <algorithm>

#include "imageprocs/bmpimage.h"
#include "imageprocs/vl_utils.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/numbers.h"
#include "platform/core/strings.h"

namespace vl {
namespace {

// ".XMP" for a name whose extension is ".xmp" in any case; the extension starts at the last dot
// of the name part.
bool IsXMPSideFile(const WideString& fileName) {
  const size_t slash = fileName.find_last_of(u"/\\");
  const size_t dot = fileName.find_last_of(u'.');
  if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) return false;
  return UpperCase(std::u16string_view(fileName).substr(dot)) == u".XMP";
}

// Pixels per metre as dots per inch, within the 16 bits a density has.
uint16_t DpmToDpi(uint32_t pelsPerMetre) {
  return uint16_t(std::min<int64_t>(Round(pelsPerMetre / kInchesPerMetre), 65535));
}

// The IPTC Core values both records hold, as pairs of fields. A text or list is copied only when
// it is not empty, so a value the source lacks never wipes the target's; the country name goes
// from XMP to IPTC only.
struct TextPair {
  WideString TFileInfo::*iptc;
  WideString TXMP::*xmp;
  bool toXMP;
};
constexpr TextPair kTexts[] = {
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
struct ListPair {
  TStringList TFileInfo::*iptc;
  TStringList TXMP::*xmp;
};
constexpr ListPair kLists[] = {
    {&TFileInfo::SupplementalCategories, &TXMP::IPTCSupplementalCategories},
    {&TFileInfo::Keywords, &TXMP::IPTCKeywords},
};

}  // namespace

TvlJpeg::TvlJpeg() = default;
TvlJpeg::~TvlJpeg() = default;

void TvlJpeg::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* jpeg = dynamic_cast<const TvlJpeg*>(&source)) {
    TJPEGImage::Assign(source);
    XDPI = jpeg->XDPI;
    YDPI = jpeg->YDPI;
    Exif.Assign(jpeg->Exif);
    FileInfo.Assign(jpeg->FileInfo);
    ICCProfile.Assign(jpeg->ICCProfile);
    XMP.Assign(jpeg->XMP);
    KeepThumbnail = jpeg->KeepThumbnail;
    return;
  }
  TJPEGImage::Assign(source);
  if (const auto* bmp = dynamic_cast<const TBMPImage*>(&source)) {
    XDPI = DpmToDpi(bmp->XPelsPerMeter());
    YDPI = DpmToDpi(bmp->YPelsPerMeter());
  } else {
    XDPI = 0;
    YDPI = 0;
  }
}

void TvlJpeg::AssignTo(TGraphic& dest) const {
  if (auto* jpeg = dynamic_cast<TvlJpeg*>(&dest)) {
    jpeg->Assign(*this);
    return;
  }
  TJPEGImage::AssignTo(dest);
  if (auto* bmp = dynamic_cast<TBMPImage*>(&dest)) {
    bmp->SetXPelsPerMeter(uint32_t(Round(XDPI * kInchesPerMetre)));
    bmp->SetYPelsPerMeter(uint32_t(Round(YDPI * kInchesPerMetre)));
  }
}

void TvlJpeg::CopyXMPToFileInfo() {
  if (!XMP.HasValues()) return;
  for (const TextPair& p : kTexts)
    if (!(XMP.*p.xmp).empty()) FileInfo.*p.iptc = XMP.*p.xmp;
  for (const ListPair& p : kLists)
    if (!(XMP.*p.xmp).Empty()) (FileInfo.*p.iptc).Assign(XMP.*p.xmp);
  if (XMP.IPTCDateCreated != 0) FileInfo.DateCreated = XMP.IPTCDateCreated;
  // Like every other field, the urgency is copied only when the source holds one: a packet
  // without it must not wipe the record's.
  if (XMP.IPTCUrgency != 0) FileInfo.Urgency = XMP.IPTCUrgency;
}

void TvlJpeg::CopyFileInfoToXMP() {
  if (!FileInfo.HasFileInfo) return;
  for (const TextPair& p : kTexts)
    if (p.toXMP && !(FileInfo.*p.iptc).empty()) XMP.*p.xmp = FileInfo.*p.iptc;
  for (const ListPair& p : kLists)
    if (!(FileInfo.*p.iptc).Empty()) (XMP.*p.xmp).Assign(FileInfo.*p.iptc);
  if (FileInfo.DateCreated != 0) XMP.IPTCDateCreated = FileInfo.DateCreated;
  if (FileInfo.Urgency != 0) XMP.IPTCUrgency = FileInfo.Urgency;
  if (FileInfo.CopyrightFlag) XMP.SetMarked(true);
}

void TvlJpeg::LoadMetaDataFromFile(const WideString& fileName) {
  enforce<EvlJPEGError>(IsExistingFile(fileName), jpegmsg::kFileNotFound + fileName);
  TMemoryStream stream(ReadFileBytes(fileName));
  if (IsXMPSideFile(fileName)) {
    XMP.ReadXMPStream(stream);
    CopyXMPToFileInfo();
  } else {
    FileInfo.LoadFromStream(stream);
    CopyFileInfoToXMP();
  }
}

void TvlJpeg::SaveMetaDataToFile(const WideString& fileName) const {
  TMemoryStream stream;
  if (IsXMPSideFile(fileName))
    XMP.WriteXMPStream(stream);
  else
    FileInfo.SaveToStream(stream);
  stream.SaveToFile(fileName);
}

}  // namespace vl
