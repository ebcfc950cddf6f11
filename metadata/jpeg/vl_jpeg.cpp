#include "metadata/jpeg/vl_jpeg.h"

#include <algorithm>

#include "imageprocs/bmpimage.h"
#include "imageprocs/vl_utils.h"
#include "metadata/iptc/xmp_mirror.h"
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
  CopyXMPValuesToFileInfo(XMP, FileInfo);
}

void TvlJpeg::CopyFileInfoToXMP() {
  if (!FileInfo.HasFileInfo) return;
  CopyFileInfoValuesToXMP(FileInfo, XMP);
  if (FileInfo.CopyrightFlag) XMP.SetMarked(true);
}

void TvlJpeg::LoadMetaDataFromFile(const WideString& fileName) {
  enforce<EvlJPEGError>(IsExistingFile(fileName), jpegmsg::kFileNotFound + fileName);
  TMemoryStream stream(ReadFileBytes(fileName));
  if (IsXMPSideFile(fileName)) {
    // A file that holds no packet is refused rather than read as an empty record: loading it
    // would wipe both records of whoever takes them over.
    TXMP loaded;
    enforce<EvlJPEGError>(loaded.ReadXMPStream(stream), jpegmsg::kInvalidXMPFile);
    XMP = std::move(loaded);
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
