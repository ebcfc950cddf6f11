// The records of the general-purpose bitmap: copying them, the resolution in dots per inch, the
// metadata of a file read without its pixels, a JPEG's metadata rewritten in place, side files,
// and this image inserted as a page into a TIFF file.
#include <algorithm>
#include <limits>

#include "bitmapfiles/nv_bitmap_file.h"
#include "bitmapfiles/nv_file_messages.h"
#include "bitmapfiles/nv_file_roads.h"
#include "codecs/jpeg/vl_jpeg.h"
#include "documents/tiff/tif_image.h"
#include "formats/format_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// Dots per inch of a resolution in pixels per metre, rounded.
int32_t DotsPerInch(uint32_t pelsPerMeter) { return int32_t((uint64_t(pelsPerMeter) * 254 + 5000) / 10000); }

// Pixels per metre of dots per inch, rounded and kept within the field.
uint32_t PelsPerMeter(int32_t dpi) {
  const int64_t ppm = (int64_t(dpi) * 10000 + 127) / 254;
  return uint32_t(std::clamp<int64_t>(ppm, 0, std::numeric_limits<uint32_t>::max()));
}

WideString DecimalText(int32_t value) {
  const std::string text = std::to_string(value);
  return WideString(text.begin(), text.end());
}

// The EXIF resolution entries the record holds, in step with the resolution; none are added.
void UpdateExifResolution(TExif& exif, int32_t xdpi, int32_t ydpi) {
  if (exif.Count() == 0) return;
  if (!exif.ValueOf(u"XResolution").empty()) exif.SetValue(u"XResolution", DecimalText(xdpi) + u"/1");
  if (!exif.ValueOf(u"YResolution").empty()) exif.SetValue(u"YResolution", DecimalText(ydpi) + u"/1");
  if (!exif.ValueOf(u"ResolutionUnit").empty()) exif.SetValue(u"ResolutionUnit", u"2");
}

void RequireFile(const WideString& fileName) {
  RequireExistingFile<EFOpenError>(fileName, ExtractFileName(fileName));
}

}  // namespace

void TnvBitmapFile::Assign(const TGraphic& source) {
  if (&source == this) return;
  TnvBitmap::Assign(source);
  const auto* file = dynamic_cast<const TnvBitmapFile*>(&source);
  if (!file) return;
  FFileInfo.Assign(file->FFileInfo);
  FExif.Assign(file->FExif);
  FICCProfile.Assign(file->FICCProfile);
  FXMP.Assign(file->FXMP);
}

void TnvBitmapFile::ExifSizeChanged(int width, int height) {
  if (FExif.Count() == 0) return;
  if (!FExif.ValueOf(u"PixelXDimension").empty()) FExif.SetValue(u"PixelXDimension", DecimalText(width));
  if (!FExif.ValueOf(u"PixelYDimension").empty()) FExif.SetValue(u"PixelYDimension", DecimalText(height));
}

int32_t TnvBitmapFile::XDPI() const { return DotsPerInch(XPelsPerMeter()); }

int32_t TnvBitmapFile::YDPI() const { return DotsPerInch(YPelsPerMeter()); }

void TnvBitmapFile::SetXDPI(int32_t value) {
  SetXPelsPerMeter(PelsPerMeter(value));
  UpdateExifResolution(FExif, value, YDPI());
}

void TnvBitmapFile::SetYDPI(int32_t value) {
  SetYPelsPerMeter(PelsPerMeter(value));
  UpdateExifResolution(FExif, XDPI(), value);
}

void TnvBitmapFile::FFO_Load(const WideString& fileName) {
  TvlJpeg jpeg;
  jpeg.LoadMetaDataFromFile(fileName);
  FFileInfo.Assign(jpeg.FileInfo);
}

void TnvBitmapFile::FFO_Save(const WideString& fileName) const {
  TvlJpeg jpeg;
  jpeg.FileInfo.Assign(FFileInfo);
  jpeg.KeepXMP = KeepXMP();
  if (KeepXMP()) jpeg.XMP.Assign(FXMP);
  jpeg.SaveMetaDataToFile(fileName);
}

void TnvBitmapFile::ReadMetaData(const WideString& fileName, int32_t readImageNum, bool xmpPriority) {
  RequireFile(fileName);
  const std::vector<uint8_t> bytes = ReadFileBytes(fileName);
  const ImageFormat* format = bytes.empty() ? nullptr : DetectImageType(bytes[0]);
  const TGraphicsFormat type = format ? format->Code : gfNone;
  int32_t xdpi = 0, ydpi = 0;
  bool keepXMP = true;
  TFileInfo fileInfo;
  TExif exif;
  TXMP xmp;
  const ReadSettings settings{.imageNumber = readImageNum, .xmpPriority = xmpPriority, .exifConvertUTF8 = FExif.ConvertUTF8};
  // What this object takes of either decoder: resolution, records and KeepXMP, not the pixels.
  auto take = [&](auto& decoder) {
    Configure(decoder, settings);
    decoder.LoadFromBytes(bytes);
    const ReadResult found = ResultOf(decoder);
    xdpi = found.xdpi;
    ydpi = found.ydpi;
    fileInfo.Assign(*found.fileInfo);
    exif.Assign(*found.exif);
    xmp.Assign(*found.xmp);
    keepXMP = *found.keepXMP;
  };
  try {
    if (type == gfTIF) {
      TTIFImage page;
      take(page);
    } else if (type == gfJPG) {
      TvlJpeg jpeg;
      take(jpeg);
    } else {
      throw EInvalidFormat(msg::kNvNotJpegOrTiff);
    }
  } catch (const EInvalidFormat&) {
    throw;
  } catch (const Exception&) {
    throw EInvalidGraphic(formatmsg::kReadMetaDataFailed);
  }
  // The resolution first: the file's own EXIF entries then arrive as the file has them.
  SetXDPI(xdpi);
  SetYDPI(ydpi);
  FFileInfo.Assign(fileInfo);
  // The file's thumbnails show its pixels, not this image.
  FFileInfo.DropPreviews();
  FExif.Assign(exif);
  FXMP.Assign(xmp);
  FXMP.DropPreviews();
  SetKeepXMP(keepXMP);
}

void TnvBitmapFile::OverwriteMetaData(const WideString& fileName) {
  RequireFile(fileName);
  TvlJpeg jpeg;
  jpeg.KeepXMP = KeepXMP();
  try {
    jpeg.OverwriteMetaData(fileName, FFileInfo, FExif, FXMP);
  } catch (const Exception&) {
    throw EInvalidGraphic(formatmsg::kOverwriteMetaData);
  }
}

void TnvBitmapFile::InsertTIF(const WideString& source, const WideString& dest, int32_t page) {
  TTIFImage tif;
  tif.Compression = TnvFileRoads::TiffCompression(*this);
  tif.Assign(*this);
  tif.FileInfo.Assign(FFileInfo);
  tif.XDPI = XDPI();
  tif.YDPI = YDPI();
  InsertTIFPage(Trim(source), Trim(dest), page, tif);
}

}  // namespace vl
