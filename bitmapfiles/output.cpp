// Writing: the bitmap encoded into a file chosen by its extension, into bytes, or only measured;
// the packed device-independent bitmap and row access.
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
#include "documents/tiff/tif_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

struct ExtensionFormat {
  const char16_t* extension;
  TGraphicsFormat format;
};

constexpr ExtensionFormat kExtensions[] = {
    {u".bmp", gfBMP},  {u".gif", gfGIF},  {u".pcx", gfPCX},  {u".png", gfPNG},  {u".jpg", gfJPG},
    {u".jpeg", gfJPG}, {u".jpe", gfJPG},  {u".wbmp", gfWBMP}, {u".wbm", gfWBMP}, {u".psd", gfPSD},
    {u".tif", gfTIF},  {u".tiff", gfTIF}, {u".pdf", gfPDF},
};

}  // namespace

void TnvFileRoads::EncodeGIF(const TnvBitmapFile& image, TStream& out) {
  TvlGIFImage gif;
  if (image.ColorFormat() != cf24bit) {
    gif.Assign(image);
  } else {
    TnvBitmap copy;
    copy.Assign(image);
    copy.Convert(cf256Color, coNone, 0);
    gif.Assign(copy);
  }
  if (image.IsTransparent() && gif.Count() > 0) {
    // Transparent only where the colour stands in the table; otherwise no pixel is.
    const int index = gif.ColourIndex(image.BGColor(), 0);
    TGIFFrame& frame = gif.GIFImageList().GetImage(0);
    frame.IsTransparent = index >= 0;
    frame.TransColour = uint8_t(std::max(index, 0));
  }
  gif.SaveToStream(out);
}

void TnvFileRoads::EncodeJPEG(const TnvBitmapFile& image, TStream& out, TJPEGQualityRange jpegQuality) {
  TvlJpeg jpeg;
  jpeg.AssignBorrowed(image);
  jpeg.SetCompressionQuality(jpegQuality);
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

void TnvFileRoads::EncodeTIFF(TnvBitmapFile& image, TStream& out) {
  TTIFImage page;
  page.Compression = TiffCompression(image);
  page.Assign(image);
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

void TnvFileRoads::Encode(TnvBitmapFile& image, TGraphicsFormat format, TStream& out, TJPEGQualityRange jpegQuality,
                          const PDFTexts& texts) {
  if (format != gfPNG && image.HasAlpha()) image.CheckAlpha();
  switch (format) {
    case gfBMP:
      return image.TBMPImage::SaveToStream(out);
    case gfGIF:
      return EncodeGIF(image, out);
    case gfJPG:
      return EncodeJPEG(image, out, jpegQuality);
    case gfPCX: {
      TPCXImage pcx;
      pcx.Assign(image);
      pcx.SetXDPI(image.XDPI());
      pcx.SetYDPI(image.YDPI());
      return pcx.SaveToStream(out);
    }
    case gfPNG: {
      TvlPNGImage png;
      png.Assign(image);
      png.Alpha().Assign(image.Alpha());
      png.SetTransparency(image.BGColor(), image.IsTransparent());
      png.SetXDPI(image.XDPI());
      png.SetYDPI(image.YDPI());
      return png.SaveToStream(out);
    }
    case gfWBMP: {
      TWBMPImage wbmp;
      wbmp.Assign(image);
      return wbmp.SaveToStream(out);
    }
    case gfTIF:
      return EncodeTIFF(image, out);
    default:
      if (EncodeDocument(image, format, out, jpegQuality, texts)) return;
      throw EInvalidFormat(msg::kNvExtensionNotSupported);
  }
}

void TnvBitmapFile::SaveAnyFile(const WideString& fileName, bool, TJPEGQualityRange jpegQuality,
                                const WideString& pdfTitle, const WideString& pdfSubject, const WideString& pdfAuthor,
                                const WideString& pdfKeywords) {
  const WideString extension = LowerCase(ExtractFileExt(fileName));
  const auto* found = std::find_if(std::begin(kExtensions), std::end(kExtensions),
                                   [&](const ExtensionFormat& e) { return extension == e.extension; });
  // An extension of no format is refused before anything changes.
  enforce<EInvalidFormat>(found != std::end(kExtensions), msg::kNvExtensionNotSupported);
  TMemoryStream out;
  TnvFileRoads::Encode(*this, found->format, out, jpegQuality, {pdfTitle, pdfSubject, pdfAuthor, pdfKeywords});
  WriteFileAtomic(fileName, out.Span());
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
