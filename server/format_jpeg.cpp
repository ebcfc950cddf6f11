// JPEG on the input and output roads of the object: the common reader's branch with the JPEG
// settings and records it carries, the loader of images for merging, the size probe, the encoder
// with the object's output settings and copies of its records, and ReadMetaData's branch.
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/graphics/graphics_messages.h"
#include "server/format_codecs.h"
#include "server/jpeg_class.h"
#include "server/jpeg_metadata.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// Reads the data (header and metadata); a JPEG the class cannot read is reported as the graphics
// error of an unreadable file, whatever the codec said. The stream is the road's own copy of the
// input, read once: with `take` its bytes move into the JPEG object instead of being copied.
void LoadJpeg(TBuildJpeg& jpeg, TMemoryStream& stream, bool take = false) {
  jpeg.SetPixelFormat(jf24Bit);
  try {
    if (take) {
      jpeg.LoadFromBytes(std::move(stream.Bytes()));
      stream.Clear();
    } else {
      jpeg.LoadFromStream(stream);
    }
  } catch (const Exception&) {
    throw EInvalidGraphic(msg::kJpegUnreadable);
  }
}

void ReadJpeg(TManage& m, TMemoryStream& stream) {
  TBuildJpeg jpeg;
  jpeg.Exif.ConvertUTF8 = m.FExifConvertUTF8;
  jpeg.KeepICCProfile = m.FKeepICCProfile;
  jpeg.XMPPriority = m.FXMPPriority;
  jpeg.SetPerformance(m.FJpegHigherSpeed ? jpBestSpeed : jpBestQuality);
  LoadJpeg(jpeg, stream, true);
  // Decoding happens here; its errors pass through as the codec gives them.
  *m.bmpMemory = TakeJpegBitmap(jpeg);
  m.FJpegGrayScale = jpeg.Grayscale();
  m.FDPI = JpegXDPI(jpeg);
  m.FYDPI = JpegYDPI(jpeg);
  m.FFileInfo->Assign(jpeg.FileInfo);
  m.FExif->Assign(jpeg.Exif);
  m.FXMP->Assign(jpeg.XMP);
  m.FProgressiveJpeg = jpeg.ProgressiveEncoding();
  m.FJpegApproxQuality = jpeg.ApproxCompression();
  m.FJpegApproxQualityError = jpeg.ApproxCompressionError();
  m.FWasCMYK = jpeg.WasCMYK();
  m.FICCProfile->Assign(jpeg.ICCProfile);
  m.FRMETA->Assign(jpeg.RMETA());
  m.FCarriedSegments = std::move(jpeg.CarriedSegments);
}

void LoadJpegForMerge(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) {
  TBuildJpeg jpeg;
  LoadJpeg(jpeg, stream);
  bitmap = TakeJpegBitmap(jpeg);
}

// The size from the frame header and the densities from the segments before it; the scans are
// not decoded. A frame a read would refuse gives no size either: one beyond the caps, and a large
// one that its data cannot fill, at one bit at least for each 8 x 8 block of one component (the
// decoder's own bound, here over every byte of the file).
void ProbeJpeg(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  const uint64_t bits = stream.Size() * 8;
  TBuildJpeg jpeg;
  LoadJpeg(jpeg, stream);
  const int32_t width = jpeg.Width(), height = jpeg.Height();
  enforce<EInvalidGraphic>(ImageSizeAllowed(width, height), vl::msg::kJpegTooLarge);
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  const uint64_t blocks = (uint64_t(width) + 7) / 8 * ((uint64_t(height) + 7) / 8);
  const uint64_t reachable = blocks == 0 || bits >= blocks ? pixels : pixels / blocks * bits + pixels % blocks * bits / blocks;
  enforce<EInvalidGraphic>(ClaimFitsData(pixels, reachable), vl::msg::kJpegDataTooShort);
  dims = {width, height, JpegXDPI(jpeg), JpegYDPI(jpeg)};
}

void WriteJpeg(TManage& m, TStream& out, EncodeRoad) {
  TBuildJpeg jpeg;
  jpeg.SetGrayscale(m.FJpegGrayScale);
  // The current image outlives the encoder and does not change meanwhile.
  SetJpegImage(jpeg, *m.bmpMemory);
  jpeg.SetCompressionQuality(m.FJpegQuality);
  SetJpegDensity(jpeg, m.FDPI, m.FDPI);
  jpeg.FileInfo.Assign(*m.FFileInfo);
  jpeg.Exif.Assign(*m.FExif);
  if (m.FKeepXMP) {
    jpeg.KeepXMP = true;
    jpeg.XMP.Assign(*m.FXMP);
  }
  jpeg.SetProgressiveEncoding(m.FProgressiveJpeg);
  jpeg.ICCProfile.Assign(*m.FICCProfile);
  jpeg.KeepICCProfile = m.FKeepICCProfile;
  jpeg.KeepThumbnail = m.FKeepExifThumbnail;
  jpeg.CarriedSegments = m.FCarriedSegments;
  jpeg.SaveToStream(out);
}

// ReadMetaData: the records, the density and the size from the header and the metadata segments;
// the image is not decoded.
void ReadJpegFileMetadata(TManage& m, TMemoryStream& stream) {
  JpegFileMetadata found;
  ReadingMetadata([&] { ReadJpegMetadata(stream, m.FExifConvertUTF8, m.FXMPPriority, found); });
  TakeFileMetadata(m, {&found.fileInfo, &found.exif, &found.xmp, std::pair{found.xdpi, found.ydpi}, found.width,
                       found.height});
}

}  // namespace

const FormatCodec kJpegCodec{ReadJpeg, LoadJpegForMerge, ProbeJpeg, WriteJpeg, nullptr, ReadJpegFileMetadata};

}  // namespace vl::server
