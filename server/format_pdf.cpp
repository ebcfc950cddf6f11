// PDF on the object's roads: the common reader's branch decodes the embedded image the image
// number names; the encoder writes the collected document, or a one-page document of the current
// image with the document texts; and the PDF members: AddToPDF, ClearPDF and PDFData.
#include "documents/pdf/pdf_writer.h"
#include "documents/tiff/group4_encoder.h"
#include "formats/format_messages.h"
#include "formats/format_pdf.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadPdf(TManage& m, TMemoryStream& stream) {
  TPDFRead reader;
  ParsePdf(reader, stream);
  enforce<EVelmoraError>(reader.ImageCount() > 0, formatmsg::kNoImagesFound);
  m.bmpMemory.Replace(LoadImageFromPDF(reader, m.FReadImageNumber));
  m.FDPI = 0;
  m.FYDPI = 0;
}

void WritePdf(TManage& m, TStream& out, EncodeRoad) {
  if (m.PDFList) return m.PDFList->SaveToStream(out);
  TnvPDF pdf;
  m.AddPDFPage(pdf, 0);
  pdf.Author = m.FPDFAuthor;
  pdf.Title = m.FPDFTitle;
  pdf.Keywords = m.FPDFKeywords;
  pdf.Subject = m.FPDFSubject;
  pdf.SaveToStream(out);
}

}  // namespace

const FormatCodec kPdfCodec{ReadPdf, WritePdf};

void TManage::AddPDFPage(TnvPDF& pdf, uint32_t index) const {
  const TBitmap& image = *bmpMemory;
  pdf.JpegCompressor = CompressJpegPage;
  // The page's size in points follows the resolution of each axis.
  const auto pelsPerMetre = [](int32_t dpi) { return uint32_t(std::max<int64_t>(Round(dpi * kInchesPerMetre), 0)); };
  const uint32_t x = pelsPerMetre(FDPI), y = pelsPerMetre(WrittenYDPI());
  if (IsBlackAndWhiteBitmap(image)) {
    pdf.AddTIFFGroup4(image, x, y, index);
  } else {
    pdf.AddJPEG(image, x, y, index, FJpegQuality);
  }
}

void TManage::AddToPDF(int32_t page) {
  FlattenAlpha();
  if (bmpMemory->Width() == 0) return;
  if (!PDFList) PDFList = std::make_unique<TnvPDF>();
  AddPDFPage(*PDFList, uint32_t(std::max(page, 0)));
}

void TManage::ClearPDF() { PDFList.reset(); }

Variant TManage::GetPDFData() {
  FlattenAlpha();
  if (!PDFList && bmpMemory->Width() == 0) return Variant();
  return FormatData(gfPDF);
}

void RegisterPdfMembers(ManageTable& t) {
  t.Method(u"AddToPDF", 0xF4, &TManage::AddToPDF, {u"Page"});
  t.Method(u"ClearPDF", 0xF5, &TManage::ClearPDF);
  t.Get(u"PDFData", 0xF6, &TManage::GetPDFData);
}

}  // namespace vl::server
