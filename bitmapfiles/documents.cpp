// The document formats' branches of the general-purpose bitmap's roads: PSD read and written, a
// one-page PDF written, and this image inserted as a page into a PDF file.
#include "bitmapfiles/nv_file_roads.h"
#include "documents/pdf/nv_pdf.h"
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

bool TnvFileRoads::DecodeDocument(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile&, const Reading& how) {
  if (stream.Size() == 0 || stream.Memory()[0] != 0x38) return false;
  TPSDImage psd;
  psd.XMPPriority = how.xmpPriority;
  psd.LoadFromBytes(stream.Span());
  t.Assign(static_cast<const TBitmap&>(psd.Bitmap()));
  t.FFileInfo.Assign(psd.FileInfo);
  t.SetXDPI(psd.XDPI);
  t.SetYDPI(psd.YDPI);
  t.SetWasCMYK(psd.WasCMYK);
  return true;
}

bool TnvFileRoads::EncodeDocument(TnvBitmapFile& image, TGraphicsFormat format, TStream& out,
                                  TJPEGQualityRange jpegQuality, const PDFTexts& texts) {
  if (format == gfPSD) {
    TPSDImage psd;
    psd.Assign(image);
    psd.FileInfo.Assign(image.FFileInfo);
    psd.XDPI = image.XDPI();
    psd.YDPI = image.YDPI();
    psd.SaveToStream(out);
    return true;
  }
  if (format != gfPDF) return false;
  TnvPDF pdf;
  AddPage(pdf, image, jpegQuality);
  pdf.Title = texts.title;
  pdf.Subject = texts.subject;
  pdf.Author = texts.author;
  pdf.Keywords = texts.keywords;
  pdf.SaveToStream(out);
  return true;
}

void TnvBitmapFile::InsertPDF(const WideString& source, const WideString& dest, int32_t page,
                              TJPEGQualityRange jpegQuality) {
  TnvPDF pdf;
  AddPage(pdf, *this, jpegQuality);
  pdf.InsertInFile(Trim(source), Trim(dest), page);
}

}  // namespace vl
