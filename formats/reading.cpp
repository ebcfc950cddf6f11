/*
 * Maps one ReadSettings onto each reader class and gathers each reader's findings back into a
 * ReadResult. The Configure overloads copy only the settings a reader has fields for. The ResultOf
 * overloads store pointers to the reader's own records, so a result is valid only while its reader
 * lives. The two JPEG classes share ConfigureJpeg and JpegResultOf; they differ in that resolution
 * is a field on one and a call on the other. TBuildJpeg's pair is compiled only where pointers are
 * four bytes.
 */
#include "formats/reading.h"

namespace vl {

namespace {

// Both JPEG classes alike: the switches of their records, the EXIF record and the performance.
template <class Jpeg>
void ConfigureJpeg(Jpeg& jpeg, const ReadSettings& s) {
  jpeg.Exif.ConvertUTF8 = s.exifConvertUTF8;
  jpeg.KeepICCProfile = s.keepICCProfile;
  jpeg.XMPPriority = s.xmpPriority;
  jpeg.SetPerformance(s.jpegHigherSpeed ? jpBestSpeed : jpBestQuality);
}

// The four records, under the same names in every reader that holds them, and KeepXMP.
template <class Reader>
ReadResult RecordsOf(Reader& reader, int32_t xdpi, int32_t ydpi, bool wasCMYK) {
  // Only these fields are set. compression, rmeta, carried and jpeg stay empty for a caller such
  // as JpegResultOf to add.
  return {.xdpi = xdpi,
          .ydpi = ydpi,
          .wasCMYK = wasCMYK,
          .fileInfo = &reader.FileInfo,
          .exif = &reader.Exif,
          .xmp = &reader.XMP,
          .iccProfile = &reader.ICCProfile,
          .keepXMP = reader.KeepXMP};
}

template <class Jpeg>
ReadResult JpegResultOf(Jpeg& jpeg, int32_t xdpi, int32_t ydpi) {
  // WasCMYK is a call on the JPEG classes, whereas TIFF and PSD pass a field, so each caller reads
  // it and hands it to RecordsOf.
  ReadResult r = RecordsOf(jpeg, xdpi, ydpi, jpeg.WasCMYK());
  r.rmeta = &jpeg.RMETA();
  r.carried = &jpeg.CarriedSegments;
  r.jpeg = JpegFindings{jpeg.Grayscale(), jpeg.ProgressiveEncoding(), int32_t(jpeg.ApproxCompression()),
                        jpeg.ApproxCompressionError()};
  return r;
}

}  // namespace

void Configure(TTIFImage& page, const ReadSettings& s) {
  // imageNumber and useLZW reach only the TIFF reader; no other Configure takes a page or LZW
  // switch.
  page.ImageNumber = s.imageNumber;
  page.UseLZW = s.useLZW;
  page.KeepICCProfile = s.keepICCProfile;
  page.XMPPriority = s.xmpPriority;
  page.Exif.ConvertUTF8 = s.exifConvertUTF8;
}

void Configure(TPSDImage& psd, const ReadSettings& s) {
  psd.XMPPriority = s.xmpPriority;
  psd.KeepICCProfile = s.keepICCProfile;
  psd.Exif.ConvertUTF8 = s.exifConvertUTF8;
}

// PNG takes neither xmpPriority nor a page, only the profile switch and the EXIF conversion.
void Configure(TvlPNGImage& png, const ReadSettings& s) {
  png.KeepICCProfile = s.keepICCProfile;
  png.Exif.ConvertUTF8 = s.exifConvertUTF8;
}

void Configure(TvlJpeg& jpeg, const ReadSettings& s) { ConfigureJpeg(jpeg, s); }

ReadResult ResultOf(TTIFImage& page) {
  ReadResult r = RecordsOf(page, page.XDPI, page.YDPI, page.WasCMYK);
  r.compression = page.Compression;
  return r;
}

ReadResult ResultOf(TPSDImage& psd) { return RecordsOf(psd, psd.XDPI, psd.YDPI, psd.WasCMYK); }

// fileInfo, wasCMYK and keepXMP are left out, so they stay null or empty for a PNG.
ReadResult ResultOf(TvlPNGImage& png) {
  return {.xdpi = png.XDPI(),
          .ydpi = png.YDPI(),
          .exif = &png.Exif,
          .xmp = &png.XMP,
          .iccProfile = &png.ICCProfile};
}

ReadResult ResultOf(TvlJpeg& jpeg) { return JpegResultOf(jpeg, jpeg.XDPI, jpeg.YDPI); }

#if __SIZEOF_POINTER__ == 4
void Configure(TBuildJpeg& jpeg, const ReadSettings& s) { ConfigureJpeg(jpeg, s); }

ReadResult ResultOf(TBuildJpeg& jpeg) { return JpegResultOf(jpeg, jpeg.XDPI(), jpeg.YDPI()); }
#endif

}  // namespace vl
