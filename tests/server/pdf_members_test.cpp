// The PDF members and the PDF roads of Manage: one-page documents with the document texts, the
// collected document, the kind of page each image makes, and reading the images of a PDF.
#include <gtest/gtest.h>

#include "documents/pdf/nv_pdf.h"
#include "documents/pdf/pdf_read.h"
#include "platform/com/safearray.h"
#include "server/messages.h"
#include "tests/documents/pdf/pdf_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using PdfMembers = vltest::ManageFixture;

std::string PdfTextOf(const vltest::CallResult& r) {
  std::span<const uint8_t> bytes;
  EXPECT_TRUE(com::VariantBytes(r.value.get(), bytes));
  return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> PdfBytesOf(const vltest::CallResult& r) {
  const std::string text = PdfTextOf(r);
  return {text.begin(), text.end()};
}

// The images of a PDF's bytes as the reader finds them: width and coding.
std::vector<std::pair<uint32_t, TPDFImageFormat>> PdfImagesOf(const std::vector<uint8_t>& bytes) {
  TPDFRead reader;
  reader.LoadFromBytes(bytes);
  std::vector<std::pair<uint32_t, TPDFImageFormat>> out;
  for (int i = 1; i <= reader.ImageCount(); ++i) out.emplace_back(reader.GetImageData(i).Width, reader.GetImageData(i).Format);
  return out;
}

Variant BmpOf(int width, int height, TPixelFormat format) { return Variant::Bytes(vltest::SampleBmp(width, height, format)); }

}  // namespace

TEST_F(PdfMembers, OnePageDocumentsCarryTheTextsCollectedOnesDoNot) {
  ASSERT_EQ(call(u"ReadVariant", {BmpOf(30, 20, pf24bit)}).hr, com::S_OK);
  put(u"PDFTitle", Variant::String(u"The (title"));
  put(u"PDFAuthor", Variant::String(u"Zo\u00eb \u20ac"));
  put(u"PDFKeywords", Variant::String(u"k"));
  put(u"PDFSubject", Variant::String(u"s"));
  const std::string one = PdfTextOf(get(u"PDFData"));
  EXPECT_NE(one.find("/Title (The \\(title)"), std::string::npos);
  EXPECT_NE(one.find("/Author (Zo\xEB \x80)"), std::string::npos);  // the ANSI code page
  EXPECT_NE(one.find("/Subject (s)\r/Author"), std::string::npos);
  EXPECT_NE(one.find("/Keywords (k)"), std::string::npos);
  EXPECT_EQ(one.find("/Producer"), std::string::npos);
  EXPECT_EQ(PdfImagesOf({one.begin(), one.end()}).size(), 1u);

  ASSERT_EQ(call(u"AddToPDF", {Variant::Int32(0)}).hr, com::S_OK);
  ASSERT_EQ(call(u"ReadVariant", {BmpOf(40, 20, pf24bit)}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToPDF", {Variant::Int32(0)}).hr, com::S_OK);
  const std::string two = PdfTextOf(get(u"PDFData"));
  EXPECT_EQ(two.find("/Title"), std::string::npos);
  EXPECT_EQ(PdfImagesOf({two.begin(), two.end()}),
            (std::vector<std::pair<uint32_t, TPDFImageFormat>>{{30, ifJPEGCol}, {40, ifJPEGCol}}));
  // AddToPDF 1 puts the page first; the other outputs write the collected document too.
  ASSERT_EQ(call(u"ReadVariant", {BmpOf(50, 20, pf24bit)}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToPDF", {Variant::Int32(1)}).hr, com::S_OK);
  const std::vector<uint8_t> three = PdfBytesOf(get(u"PDFData"));
  EXPECT_EQ(PdfImagesOf(three).front().first, 50u);
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u"PDF")}).value), IntToStr(int64_t(three.size())));
  vltest::TempDir dir;
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("doc.pdf")))}).hr, com::S_OK);
  EXPECT_EQ(PdfImagesOf(vltest::ReadBytes(dir.file("doc.pdf"))).size(), 3u);
  // ClearPDF: the current image again.
  ASSERT_EQ(call(u"ClearPDF").hr, com::S_OK);
  EXPECT_EQ(PdfImagesOf(PdfBytesOf(get(u"PDFData"))).size(), 1u);
}

TEST_F(PdfMembers, BlackAndWhiteImagesMakeGroup4PagesOthersJpegPages) {
  const struct {
    TPixelFormat format;
    TPDFImageFormat page;
    const char* colourSpace;
  } cases[] = {
      {pf1bit, ifGroup4, "/Filter /CCITTFaxDecode"},
      {pf8bit, ifJPEGCol, "/ColorSpace /DeviceRGB"},  // the halftone palette is colour
      {pf24bit, ifJPEGCol, "/ColorSpace /DeviceRGB"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(call(u"ReadVariant", {BmpOf(16, 8, c.format)}).hr, com::S_OK);
    const std::string text = PdfTextOf(get(u"PDFData"));
    EXPECT_NE(text.find(c.colourSpace), std::string::npos) << int(c.format);
    EXPECT_EQ(PdfImagesOf({text.begin(), text.end()}).at(0).second, c.page);
  }
  // The same picture in grey: a greyscale JPEG page.
  ASSERT_EQ(call(u"GrayScale").hr, com::S_OK);
  EXPECT_NE(PdfTextOf(get(u"PDFData")).find("/ColorSpace /DeviceGray"), std::string::npos);
  // The page is sized by DPI.
  put(u"DPI", Variant::Int32(144));
  EXPECT_NE(PdfTextOf(get(u"PDFData")).find("/MediaBox [ 0 0 8 4]"), std::string::npos);
}

TEST_F(PdfMembers, WithoutAnImage) {
  const vltest::CallResult r = get(u"PDFData");
  EXPECT_EQ(r.hr, com::S_OK);
  EXPECT_EQ(r.value.get().vt, com::VT_EMPTY);
  EXPECT_EQ(call(u"AddToPDF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(get(u"PDFData").value.get().vt, com::VT_EMPTY);  // nothing was collected
  vltest::TempDir dir;
  EXPECT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("none.pdf")))}).description, msg::kNoImageInComponent);
}

TEST_F(PdfMembers, AddToPDFFlattensAlphaForGood) {
  // White and blue, the white pixel fully transparent, over a red background.
  TBitmap image(2, 1, pf24bit);
  image.SetPixelColor(1, 0, RGBColor(0, 0, 255));
  *m().bmpMemory = image;
  m().FAlpha->SetTransparencyType(ttAlpha);
  m().FAlpha->AlphaChannel() = GreyChannel(2, 1, 255);
  m().FAlpha->SetAlphaPixel(0, 0, 0);
  put(u"BackgroundColor", Variant::String(u"FF0000"));
  ASSERT_EQ(call(u"AddToPDF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"False");
  EXPECT_EQ(m().bmpMemory->PixelColor(0, 0), RGBColor(255, 0, 0));
  EXPECT_EQ(m().bmpMemory->PixelColor(1, 0), RGBColor(0, 0, 255));
}

TEST_F(PdfMembers, ReadingTheImagesOfAPdf) {
  TnvPDF pdf;
  pdf.AddJPEG(vltest::PdfColour(20, 10), 0, 95);
  pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(33, 7), 0);
  TMemoryStream doc;
  pdf.SaveToStream(doc);
  const Variant bytes = Variant::Bytes(doc.Bytes());
  put(u"IgnoreInputFileType", Variant::Bool(false));
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u"pdf"), bytes}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"20");
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
  EXPECT_EQ(vltest::Text(get(u"OriginalImageType").value), u"8");
  EXPECT_EQ(m().FDPI, 0);
  put(u"ReadImageNumber", Variant::Int32(2));
  ASSERT_EQ(call(u"ReadVariant", {bytes}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"33");
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");
  EXPECT_TRUE(vltest::SamePixels(*m().bmpMemory, vltest::PdfBlackAndWhite(33, 7)));

  put(u"ReadImageNumber", Variant::Int32(3));
  EXPECT_EQ(call(u"ReadVariant", {bytes}).description, msg::kImageIndexOutOfRange);
  EXPECT_EQ(m().bmpMemory->Width(), 0);
  put(u"ReadImageNumber", Variant::Int32(0));
  EXPECT_EQ(call(u"ReadVariant", {bytes}).description, msg::kImageIndexOutOfRange);
  TnvPDF empty;
  TMemoryStream none;
  empty.SaveToStream(none);
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(none.Bytes())}).description, msg::kNoImagesFound);
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(std::vector<uint8_t>{'%', 'P', 'S'})}).description, msg::kNoImagesFound);
  // The object stays usable.
  put(u"ReadImageNumber", Variant::Int32(1));
  ASSERT_EQ(call(u"ReadVariant", {bytes}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"20");
}

}  // namespace vl::server
