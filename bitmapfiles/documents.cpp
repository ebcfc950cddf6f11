// The document formats' rows of the general-purpose bitmap's roads: PSD read and written, a
// one-page PDF written, and this image inserted as a page into a PDF file.
#include "bitmapfiles/nv_file_roads.h"
#include "documents/pdf/pdf_writer.h"
#include "documents/psd/psd_image.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// Black and white as a Group 4 page, anything else as a JPEG page.
void AddPage(TnvPDF& pdf, const TnvBitmapFile& image, TJPEGQualityRange jpegQuality) {
  if (image.ColorFormat() == cfMonoBW) {
    pdf.AddTIFFGroup4(image, 1);
  } else {
    pdf.AddJPEG(image, 1, jpegQuality);
  }
}

}  // namespace

void TnvFileRoads::DecodePSD(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings,
                             const Reading& how) {
  TPSDImage psd;
  psd.XMPPriority = how.xmpPriority;
  psd.KeepICCProfile = settings.KeepICCProfile();
  psd.LoadFromBytes(stream.Span());
  t.Assign(static_cast<const TBitmap&>(psd.Bitmap()));
  t.FFileInfo.Assign(psd.FileInfo);
  // The file's EXIF block and profile resources are the records' (see record_resources.h).
  t.FExif.Assign(psd.Exif);
  t.FICCProfile.Assign(psd.ICCProfile);
  t.SetXDPI(psd.XDPI);
  t.SetYDPI(psd.YDPI);
  t.SetWasCMYK(psd.WasCMYK);
}

void TnvFileRoads::EncodePSD(TnvBitmapFile& image, TStream& out, const Writing&) {
  TPSDImage psd;
  psd.AssignBorrowed(image);
  psd.FileInfo.Assign(image.FFileInfo);
  psd.Exif.Assign(image.FExif);
  psd.ICCProfile.Assign(image.FICCProfile);
  psd.KeepICCProfile = image.KeepICCProfile();
  psd.XDPI = image.XDPI();
  psd.YDPI = image.YDPI();
  psd.SaveToStream(out);
}

void TnvFileRoads::EncodePDF(TnvBitmapFile& image, TStream& out, const Writing& how) {
  TnvPDF pdf;
  AddPage(pdf, image, how.jpegQuality);
  pdf.Title = how.texts.title;
  pdf.Subject = how.texts.subject;
  pdf.Author = how.texts.author;
  pdf.Keywords = how.texts.keywords;
  pdf.SaveToStream(out);
}

void TnvBitmapFile::InsertPDF(const WideString& source, const WideString& dest, int32_t page,
                              TJPEGQualityRange jpegQuality) {
  TnvPDF pdf;
  AddPage(pdf, *this, jpegQuality);
  pdf.InsertInFile(Trim(source), Trim(dest), page);
}

}  // namespace vl
