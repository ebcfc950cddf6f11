// What a road that reads a file hands the reader and takes back from it, each as one value: the
// Manage object's common reader and the general-purpose bitmap's roads fill one ReadSettings from
// their own fields, give it to whichever reader the data asks for, and take one ReadResult back
// (the resolution, the records, what the format carries), keeping of it what each of them keeps.
#pragma once

#include <cstdint>
#include <optional>

#include "codecs/jpeg/vl_jpeg.h"
#include "codecs/png/png_image.h"
#include "documents/psd/psd_image.h"
#include "documents/tiff/tif_image.h"
#include "formats/format_jpeg_class.h"

namespace vl {

struct ReadSettings {
  int32_t imageNumber = 1;       // the page (TIFF) or frame (GIF) to read, from 1
  bool useLZW = true;            // LZW-coded data is decoded
  bool keepICCProfile = false;   // the ICC profile is read
  bool xmpPriority = true;       // after a read, XMP values replace the IPTC values they mirror
  bool exifConvertUTF8 = true;   // given to the EXIF record read
  bool jpegHigherSpeed = false;  // a JPEG is decoded for speed rather than quality
};

// Each reader takes the settings it knows into its own settings value (and its EXIF record).
void Configure(TTIFImage& page, const ReadSettings& settings);
void Configure(TPSDImage& psd, const ReadSettings& settings);
void Configure(TvlPNGImage& png, const ReadSettings& settings);
void Configure(TvlJpeg& jpeg, const ReadSettings& settings);
#if __SIZEOF_POINTER__ == 4
void Configure(TBuildJpeg& jpeg, const ReadSettings& settings);
#endif

// What a JPEG read found of its coding.
struct JpegFindings {
  bool grayscale = false;
  bool progressive = false;
  int32_t approxQuality = 0;
  double approxQualityError = 0;
};

// What a read found beside the pixels. The records point into the reader, which outlives the
// value; one the format does not carry is null, as is a finding it does not make.
struct ReadResult {
  int32_t xdpi = 0, ydpi = 0;  // dots per inch, 0 when unknown
  std::optional<bool> wasCMYK{};  // the file was CMYK (formats that can be)
  const TFileInfo* fileInfo = nullptr;
  const TExif* exif = nullptr;
  const TXMP* xmp = nullptr;
  const TICCProfile* iccProfile = nullptr;
  const TRMETA* rmeta = nullptr;
  // The segments of a JPEG that no record holds, for the taker to move out of the reader.
  jpeg::CarriedSegments* carried = nullptr;
  std::optional<bool> keepXMP{};          // the reader's KeepXMP (TIFF, PSD, JPEG)
  std::optional<uint16_t> compression{};  // a TIFF page's compression code
  std::optional<JpegFindings> jpeg{};
};

ReadResult ResultOf(TTIFImage& page);
ReadResult ResultOf(TPSDImage& psd);
ReadResult ResultOf(TvlPNGImage& png);
ReadResult ResultOf(TvlJpeg& jpeg);
#if __SIZEOF_POINTER__ == 4
ReadResult ResultOf(TBuildJpeg& jpeg);
#endif

}  // namespace vl
