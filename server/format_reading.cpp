// The object's side of every reader: the settings it hands each one, and what it takes back.
#include "formats/reading.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

// Copies the five reading settings the object holds into the struct each format's reader is
// configured with; imageNumber picks the frame or page to decode.
ReadSettings ReadingSettings(const TManage& m) {
  return {.imageNumber = m.FReadImageNumber,
          .keepICCProfile = m.FKeepICCProfile,
          .xmpPriority = m.FXMPPriority,
          .exifConvertUTF8 = m.FExifConvertUTF8,
          .jpegHigherSpeed = m.FJpegHigherSpeed};
}

// The same settings with keepICCProfile forced off, so a ReadMetaData branch never takes a profile
// and the object keeps its own.
ReadSettings MetadataReadingSettings(const TManage& m) {
  ReadSettings settings = ReadingSettings(m);
  settings.keepICCProfile = false;
  return settings;
}

// Resolution is always replaced; every other record or setting is taken only when the reader
// reported it, so one the reader left out keeps the object's previous value.
void TakeReadResult(TManage& m, const ReadResult& found) {
  m.FDPI = found.xdpi;
  m.FYDPI = found.ydpi;
  if (found.wasCMYK) m.FWasCMYK = *found.wasCMYK;
  if (found.fileInfo) m.FFileInfo->Assign(*found.fileInfo);
  if (found.exif) m.FExif->Assign(*found.exif);
  if (found.xmp) m.FXMP->Assign(*found.xmp);
  if (found.iccProfile) m.FICCProfile->Assign(*found.iccProfile);
  if (found.rmeta) m.FRMETA->Assign(*found.rmeta);
  if (found.compression) m.FCompressionType = CompressionTypeOfTiff(*found.compression);
  if (found.jpeg) {
    m.FJpegGrayScale = found.jpeg->grayscale;
    m.FProgressiveJpeg = found.jpeg->progressive;
    m.FJpegApproxQuality = found.jpeg->approxQuality;
    m.FJpegApproxQualityError = found.jpeg->approxQualityError;
  }
  if (found.carried) m.FCarriedSegments = std::move(*found.carried);
}

}  // namespace vl::server
