// Writing: the bitmap encoded into a file chosen by its extension, into bytes, or only measured,
// and the encoders of the raster and TIFF rows (the PSD and PDF rows' are in documents.cpp); the
// packed device-independent bitmap and row access.
#include <algorithm>
#include <cstring>

#include "bitmapfiles/nv_bitmap_file.h"
#include "bitmapfiles/nv_file_messages.h"
#include "bitmapfiles/nv_file_roads.h"
#include "codecs/gif/gif_image.h"
#include "codecs/jpeg/vl_jpeg.h"
#include "codecs/pcx/pcx_image.h"
#include "codecs/png/png_image.h"
#include "codecs/wbmp/wbmp_image.h"
#include "imageprocs/transparency/transparent_pixels.h"
#include "documents/tiff/tif_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl {

void TnvFileRoads::EncodeBMP(TnvBitmapFile& image, TStream& out, const Writing&) {
  image.TBMPImage::SaveToStream(out);
}

void TnvFileRoads::EncodeGIF(TnvBitmapFile& image, TStream& out, const Writing&) {
  // The frame reads the pixels where they are (the image's, or its 8-bit copy).
  TvlGIFImage gif;
  if (image.IsTransparent()) {
    // As the object's GIF output makes its frame: a 24-bit image is reduced with the transparent
    // colour kept exact in an entry of its own (the quantiser would average it with its
    // neighbours, and the transparency would go, or give its entry to pixels that only came
    // near it); a colour the table lacks makes no pixel transparent. The alpha step has run.
    const TTransparentPixels pixels = TransparentPixelsOf(image, image.Alpha(), true, image.BGColor(), nullptr);
    const TGifFrameTransparency frame = GifFrameTransparency(image, image.Alpha(), pixels, image.BackgroundColor());
    gif.AssignBorrowed(frame.changed ? *frame.changed : image);
    if (gif.Count() > 0) {
      TGIFFrame& first = gif.GIFImageList().GetImage(0);
      first.IsTransparent = frame.transIndex >= 0;
      first.TransColour = uint8_t(std::max(frame.transIndex, 0));
    }
    return gif.SaveToStream(out);
  }
  TnvBitmap copy;
  if (image.ColorFormat() != cf24bit) {
    gif.AssignBorrowed(image);
  } else {
    copy.Assign(image);
    copy.Convert(cf256Color, coNone, 0);
    gif.AssignBorrowed(copy);
  }
  gif.SaveToStream(out);
}

void TnvFileRoads::EncodeJPEG(TnvBitmapFile& image, TStream& out, const Writing& how) {
  TvlJpeg jpeg;
  jpeg.AssignBorrowed(image);
  jpeg.SetCompressionQuality(how.jpegQuality);
  jpeg.XDPI = uint16_t(std::clamp(image.XDPI(), 0, 65535));
  jpeg.YDPI = uint16_t(std::clamp(image.YDPI(), 0, 65535));
  jpeg.FileInfo.Assign(image.FFileInfo);
  jpeg.Exif.Assign(image.FExif);
  jpeg.KeepXMP = image.KeepXMP();
  if (image.KeepXMP()) jpeg.XMP.Assign(image.FXMP);
  jpeg.SetProgressiveEncoding(image.ProgressiveJPEG());
  jpeg.SetGrayscale(image.IsGrayScale());
  jpeg.ICCProfile.Assign(image.FICCProfile);
  jpeg.KeepICCProfile = image.KeepICCProfile();
  jpeg.SaveToStream(out);
}

uint16_t TnvFileRoads::TiffCompression(TnvBitmapFile& image) {
  switch (image.Compression()) {
    case cmGroup4:
      image.SetColorFormat(cfMonoBW);
      return 4;
    case cmPackBits:
      return 32773;
    default:
      return 1;
  }
}

void TnvFileRoads::EncodeTIFF(TnvBitmapFile& image, TStream& out, const Writing&) {
  TTIFImage page;
  page.Compression = TiffCompression(image);
  // The strip is coded from the image as the page is written, not held beside it.
  page.AssignBorrowed(image);
  page.FileInfo.Assign(image.FFileInfo);
  page.Exif.Assign(image.FExif);
  page.KeepXMP = image.KeepXMP();
  if (image.KeepXMP()) page.XMP.Assign(image.FXMP);
  page.XDPI = image.XDPI();
  page.YDPI = image.YDPI();
  page.ICCProfile.Assign(image.FICCProfile);
  page.KeepICCProfile = image.KeepICCProfile();
  page.SaveToStream(out);
}

void TnvFileRoads::EncodePCX(TnvBitmapFile& image, TStream& out, const Writing&) {
  TPCXImage pcx;
  pcx.AssignBorrowed(image);
  pcx.SetXDPI(image.XDPI());
  pcx.SetYDPI(image.YDPI());
  pcx.SaveToStream(out);
}

void TnvFileRoads::EncodePNG(TnvBitmapFile& image, TStream& out, const Writing&) {
  TvlPNGImage png;
  png.AssignBorrowed(image);
  // The transparency is the one answer, as the GIF road makes its frame of it: the bitmap's own
  // palette alpha, alpha channel or transparent colour.
  const TAlpha& alpha = image.Alpha();
  const TTransparentPixels pixels = TransparentPixelsOf(image, alpha, image.IsTransparent(), image.BGColor(),
                                                        alpha.TransparencyType() == ttPalette ? &alpha.TransparentArray() : nullptr);
  StoredTransparency(pixels, alpha, png.Alpha());
  png.SetXDPI(image.XDPI());
  png.SetYDPI(image.YDPI());
  png.SaveToStream(out);
}

void TnvFileRoads::EncodeWBMP(TnvBitmapFile& image, TStream& out, const Writing&) {
  TWBMPImage wbmp;
  wbmp.AssignBorrowed(image);
  wbmp.SaveToStream(out);
}

void TnvBitmapFile::SaveAnyFile(const WideString& fileName, bool, TJPEGQualityRange jpegQuality,
                                const WideString& pdfTitle, const WideString& pdfSubject, const WideString& pdfAuthor,
                                const WideString& pdfKeywords) {
  const ImageFormat* format = FormatOfExtension(LowerCase(ExtractFileExt(fileName)));
  // An extension of no format is refused before anything changes.
  enforce<EInvalidFormat>(format != nullptr, msg::kNvExtensionNotSupported);
  // Encoded into the temporary file as it goes, which replaces the file only once complete.
  TFileWriterStream out(fileName);
  TnvFileRoads::Encode(*this, format->Code, out, jpegQuality, {pdfTitle, pdfSubject, pdfAuthor, pdfKeywords});
  out.Commit();
}

std::vector<uint8_t> TnvBitmapFile::WriteBinary(TGraphicsFormat format, bool, TJPEGQualityRange jpegQuality) {
  TMemoryStream out;
  TnvFileRoads::Encode(*this, format, out, jpegQuality, {});
  return std::move(out.Bytes());
}

int64_t TnvBitmapFile::NewFileSize(TGraphicsFormat format, bool, TJPEGQualityRange jpegQuality,
                                   const WideString& pdfTitle, const WideString& pdfSubject,
                                   const WideString& pdfAuthor, const WideString& pdfKeywords) {
  TMemoryStream out;
  TnvFileRoads::Encode(*this, format, out, jpegQuality, {pdfTitle, pdfSubject, pdfAuthor, pdfKeywords});
  return out.Size();
}

std::vector<uint8_t> TnvBitmapFile::PictureData() const {
  TnvBitmap copy;
  copy.Assign(*this);
  TMemoryStream out;
  copy.SaveToStream(out);
  const std::vector<uint8_t>& bmp = out.Bytes();
  if (bmp.size() <= 14) return {};
  return std::vector<uint8_t>(bmp.begin() + 14, bmp.end());
}

std::optional<std::vector<uint8_t>> TnvBitmapFile::GetPixelArray(int32_t row) const {
  if (row < 0 || row >= Height()) return std::nullopt;
  const uint8_t* line = ScanLine(row);
  return std::vector<uint8_t>(line, line + BytesPerRow());
}

void TnvBitmapFile::SetPixelArray(int32_t row, std::span<const uint8_t> value) {
  if (row < 0 || row >= Height()) return;
  const size_t count = std::min(value.size(), size_t(BytesPerRow()));
  if (count > 0) std::memcpy(ScanLine(row), value.data(), count);
}

}  // namespace vl
