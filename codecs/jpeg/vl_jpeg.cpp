/*
 * Copies images between TvlJpeg, TBMPImage and other graphics, converting the density between dots
 * per inch and pixels per metre, and loads side-file metadata into the records.
 */
#include "codecs/jpeg/vl_jpeg.h"

#include <algorithm>

#include "imageprocs/bmpimage.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "metadata/jpeg/side_files.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/core/numbers.h"
#include "platform/core/strings.h"

namespace vl {
namespace {

// Pixels per metre as dots per inch, within the 16 bits a density has.
uint16_t DpmToDpi(uint32_t pelsPerMetre) {
  // Dividing by inches per metre gives dots per inch, so 3780 pixels per metre becomes 96; the cap
  // keeps huge values from wrapping in 16 bits.
  return uint16_t(std::min<int64_t>(Round(pelsPerMetre / kInchesPerMetre), 65535));
}

}  // namespace

TvlJpeg::TvlJpeg() = default;
TvlJpeg::~TvlJpeg() = default;

void TvlJpeg::Assign(const TGraphic& source) {
  // Self-assignment returns at once, so the records are never copied onto themselves.
  if (&source == this) return;
  if (const auto* jpeg = dynamic_cast<const TvlJpeg*>(&source)) {
    TJPEGImage::Assign(source);
    XDPI = jpeg->XDPI;
    YDPI = jpeg->YDPI;
    AssignRecords(*jpeg);
    return;
  }
  TJPEGImage::Assign(source);
  // Only a TBMPImage carries a resolution; other sources leave no density, so both become 0.
  if (const auto* bmp = dynamic_cast<const TBMPImage*>(&source)) {
    XDPI = DpmToDpi(bmp->XPelsPerMeter());
    YDPI = DpmToDpi(bmp->YPelsPerMeter());
  } else {
    XDPI = 0;
    YDPI = 0;
  }
}

void TvlJpeg::AssignTo(TGraphic& dest) const {
  // A TvlJpeg target goes through its own Assign, so it gets the records and densities too.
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

void TvlJpeg::LoadMetaDataFromFile(const WideString& fileName) {
  // A missing file raises before the side file is read, leaving the records unchanged.
  RequireExistingFile<EvlJPEGError>(fileName, fileName);
  jpeg::LoadSideFile(fileName, FileInfo, XMP);
}

}  // namespace vl
