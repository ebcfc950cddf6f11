// PDF on the roads of the object: the common reader's branch and the loader of images for
// merging decode the embedded image the image number names; the encoder writes the collected
// document, or a one-page document of the current image with the document texts; the image
// count; and the PDF members: AddToPDF, ClearPDF and PDFData.
#include "documents/pdf/nv_pdf.h"
#include "documents/pdf/pdf_messages.h"
#include "documents/pdf/pdf_images.h"
#include "documents/pdf/pdf_read.h"
#include "documents/tiff/group4_encoder.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "platform/core/strings.h"
#include "server/format_codecs.h"
#include "server/jpeg_class.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// Embedded JPEG images and JPEG pages go through the JPEG class of this library.
TBitmap DecodeJpegImage(std::span<const uint8_t> bytes) {
  TBuildJpeg jpeg;
  jpeg.SetPixelFormat(jf24Bit);
  jpeg.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return TakeJpegBitmap(jpeg);
}

std::vector<uint8_t> CompressJpegPage(const TBitmap& bitmap, bool grey, uint16_t xdpi, uint16_t ydpi, int quality) {
  TBuildJpeg jpeg;
  jpeg.SetGrayscale(grey);
  SetJpegImage(jpeg, bitmap);
  SetJpegDensity(jpeg, xdpi, ydpi);
  jpeg.SetCompressionQuality(quality);
  TMemoryStream data;
  jpeg.SaveToStream(data);
  return std::move(data.Bytes());
}

// The reader over the road's own copy of the input, whose bytes it takes. An encrypted file is
// refused as such: none of its images can be read.
void ParsePdf(TPDFRead& reader, TMemoryStream& stream) {
  reader.LoadFromBytes(std::move(stream.Bytes()));
  stream.Clear();
  enforce<EPDFError>(!reader.Encrypted(), pdfmsg::kEncryptedFile);
}

// Embedded image `index` (from 1) of a parsed file.
TBitmap LoadImageFromPDF(const TPDFRead& reader, int32_t index) {
  enforce<EIndexError>(index >= 1 && index <= reader.ImageCount(), msg::kImageIndexOutOfRange);
  return DecodePDFImage(reader, reader.GetImageData(index), DecodeJpegImage);
}

void ReadPdf(TManage& m, TMemoryStream& stream) {
  TPDFRead reader;
  ParsePdf(reader, stream);
  enforce<EVelmoraError>(reader.ImageCount() > 0, msg::kNoImagesFound);
  *m.bmpMemory = LoadImageFromPDF(reader, m.FReadImageNumber);
  m.FDPI = 0;
  m.FYDPI = 0;
}

void LoadPdf(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha&, TLoadedImage&) {
  TPDFRead reader;
  ParsePdf(reader, stream);
  bitmap = LoadImageFromPDF(reader, imageNumber);
}

int32_t CountPdf(TMemoryStream& stream) {
  TPDFRead reader;
  reader.LoadFromBytes(stream.Bytes());
  return reader.ImageCount();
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

const FormatCodec kPdfCodec{ReadPdf, LoadPdf, nullptr, WritePdf, nullptr, nullptr, CountPdf};

void TManage::AddPDFPage(TnvPDF& pdf, uint32_t index) const {
  const TBitmap& image = *bmpMemory;
  pdf.JpegCompressor = CompressJpegPage;
  const uint32_t pelsPerMetre = uint32_t(std::max<int64_t>(Round(FDPI * kInchesPerMetre), 0));
  if (IsBlackAndWhiteBitmap(image)) {
    pdf.AddTIFFGroup4(image, pelsPerMetre, pelsPerMetre, index);
  } else {
    pdf.AddJPEG(image, pelsPerMetre, pelsPerMetre, index, FJpegQuality);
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
