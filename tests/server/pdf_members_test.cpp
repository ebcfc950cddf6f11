// The PDF members and the PDF roads of Manage: one-page documents with the document texts, the
// collected document, the kind of page each image makes, and reading the images of a PDF.
#include <gtest/gtest.h>

#include <cstring>

#include "documents/pdf/pdf_messages.h"
#include "documents/pdf/pdf_read.h"
#include "documents/pdf/pdf_writer.h"
#include "formats/format_messages.h"
#include "platform/com/safearray.h"
#include "server/messages.h"
#include "tests/documents/pdf/pdf_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using PdfMembers = vltest::ManageFixture;

// The raw bytes of the result's byte-array value, as a string that the tests search with find.
std::string PdfTextOf(const vltest::CallResult& r) {
  std::span<const uint8_t> bytes;
  EXPECT_TRUE(com::VariantBytes(r.value.get(), bytes));
  return std::string(bytes.begin(), bytes.end());
}

// The same bytes again, as a vector for PdfImagesOf and the size checks.
std::vector<uint8_t> PdfBytesOf(const vltest::CallResult& r) {
  const std::string text = PdfTextOf(r);
  return {text.begin(), text.end()};
}

// The images of a PDF's bytes as the reader finds them: width and coding.
std::vector<std::pair<uint32_t, TPDFImageFormat>> PdfImagesOf(const std::vector<uint8_t>& bytes) {
  TPDFRead reader;
  reader.LoadFromBytes(bytes);
  std::vector<std::pair<uint32_t, TPDFImageFormat>> out;
  // The reader numbers images from 1 to ImageCount, both ends included.
  for (int i = 1; i <= reader.ImageCount(); ++i) out.emplace_back(reader.GetImageData(i).Width, reader.GetImageData(i).Format);
  return out;
}

// A sample BMP in the given size and pixel format, wrapped as a byte array to feed ReadVariant.
Variant BmpOf(int width, int height, TPixelFormat format) { return Variant::Bytes(vltest::SampleBmp(width, height, format)); }

}  // namespace

TEST_F(PdfMembers, OnePageDocumentsCarryTheTextsCollectedOnesDoNot) {
  ASSERT_EQ(call(u"ReadVariant", {BmpOf(30, 20, pf24bit)}).hr, com::S_OK);
  // The unbalanced "(" must be escaped as "\(" inside a literal PDF string.
  put(u"PDFTitle", Variant::String(u"The (title"));
  // Z, o, ë, space and € become 005A 006F 00EB 0020 20AC after the FEFF mark.
  put(u"PDFAuthor", Variant::String(u"Zo\u00eb \u20ac"));
  put(u"PDFKeywords", Variant::String(u"k"));
  put(u"PDFSubject", Variant::String(u"s"));
  const std::string one = PdfTextOf(get(u"PDFData"));
  EXPECT_NE(one.find("/Title (The \\(title)"), std::string::npos);
  EXPECT_NE(one.find("/Author <FEFF005A006F00EB002020AC>"), std::string::npos);  // UTF-16BE: not plain ASCII
  // Subject is written directly before Author, separated by a carriage return.
  EXPECT_NE(one.find("/Subject (s)\r/Author"), std::string::npos);
  EXPECT_NE(one.find("/Keywords (k)"), std::string::npos);
  EXPECT_EQ(one.find("/Producer"), std::string::npos);
  EXPECT_EQ(PdfImagesOf({one.begin(), one.end()}).size(), 1u);

  // Once AddToPDF has collected a page, PDFData returns the collected document, which has no
  // document texts. Pages appear in the order they were added: 30 wide, then 40.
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
  // NewFileSize for PDF gives, as decimal text, exactly the byte count that PDFData returns.
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u"PDF")}).value), IntToStr(int64_t(three.size())));
  vltest::TempDir dir;
  // The written file holds all three collected pages, not just the current image.
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("doc.pdf")))}).hr, com::S_OK);
  EXPECT_EQ(PdfImagesOf(vltest::ReadBytes(dir.file("doc.pdf"))).size(), 3u);
  // ClearPDF: the current image again.
  ASSERT_EQ(call(u"ClearPDF").hr, com::S_OK);
  EXPECT_EQ(PdfImagesOf(PdfBytesOf(get(u"PDFData"))).size(), 1u);
}

// Each format is read in turn, and the one-page document is checked for both its filter or
// colour-space text and the coding the reader finds.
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

// Without an image, PDFData succeeds with an empty value, AddToPDF succeeds but collects nothing,
// and writing a PDF file fails.
TEST_F(PdfMembers, WithoutAnImage) {
  const vltest::CallResult r = get(u"PDFData");
  EXPECT_EQ(r.hr, com::S_OK);
  EXPECT_EQ(r.value.get().vt, com::VT_EMPTY);
  EXPECT_EQ(call(u"AddToPDF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(get(u"PDFData").value.get().vt, com::VT_EMPTY);  // nothing was collected
  vltest::TempDir dir;
  EXPECT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("none.pdf")))}).description, msg::kNoImageInComponent);
}

// Pixel 0 keeps the default colour that a new TBitmap gives; the test's own comment calls it
// white.
TEST_F(PdfMembers, AddToPDFFlattensAlphaForGood) {
  // White and blue, the white pixel fully transparent, over a red background.
  TBitmap image(2, 1, pf24bit);
  image.SetPixelColor(1, 0, RGBColor(0, 0, 255));
  m().bmpMemory.Replace(TBitmap(image));
  m().bmpMemory.EditAlpha().SetTransparencyType(ttAlpha);
  m().bmpMemory.EditAlpha().AlphaChannel() = GreyChannel(2, 1, 255);
  m().bmpMemory.EditAlpha().SetAlphaPixel(0, 0, 0);
  put(u"BackgroundColor", Variant::String(u"FF0000"));
  // Collecting the page flattens the loaded image itself onto BackgroundColor and drops its alpha.
  // The transparent pixel becomes red and the opaque blue pixel stays blue.
  ASSERT_EQ(call(u"AddToPDF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"False");
  EXPECT_EQ(m().bmpMemory->PixelColor(0, 0), RGBColor(255, 0, 0));
  EXPECT_EQ(m().bmpMemory->PixelColor(1, 0), RGBColor(0, 0, 255));
}

// The document holds a 20 × 10 colour JPEG as image 1 and a 33 × 7 Group 4 image as image 2.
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
  // Reading the PDF leaves FDPI at 0.
  EXPECT_EQ(m().FDPI, 0);
  // ReadImageNumber counts from 1. ReadVariant is given no type, yet it still reads the PDF.
  put(u"ReadImageNumber", Variant::Int32(2));
  ASSERT_EQ(call(u"ReadVariant", {bytes}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"33");
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");
  EXPECT_TRUE(vltest::SamePixels(*m().bmpMemory, vltest::PdfBlackAndWhite(33, 7)));

  put(u"ReadImageNumber", Variant::Int32(3));
  // Image numbers 3 and 0 both fall outside the document's two images. A failed read leaves no
  // image, so the width is 0.
  EXPECT_EQ(call(u"ReadVariant", {bytes}).description, formatmsg::kImageIndexOutOfRange);
  EXPECT_EQ(m().bmpMemory->Width(), 0);
  put(u"ReadImageNumber", Variant::Int32(0));
  EXPECT_EQ(call(u"ReadVariant", {bytes}).description, formatmsg::kImageIndexOutOfRange);
  TnvPDF empty;
  TMemoryStream none;
  empty.SaveToStream(none);
  // An image-free PDF and bytes beginning "%PS" both fail with the same no-images message.
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(none.Bytes())}).description, formatmsg::kNoImagesFound);
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(std::vector<uint8_t>{'%', 'P', 'S'})}).description, formatmsg::kNoImagesFound);
  // The object stays usable.
  put(u"ReadImageNumber", Variant::Int32(1));
  // After the failures, setting image number 1 again reads normally.
  ASSERT_EQ(call(u"ReadVariant", {bytes}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"20");
}

}  // namespace vl::server

namespace vl::server {
namespace {
using InteropPdfMembers = vltest::ManageFixture;
}  // namespace

// The texts use curly quotes, a dash, Cyrillic, Japanese and Greek, so none of them are plain
// ASCII.
TEST_F(InteropPdfMembers, DocumentTextsReadBackInPdfinfoAndExiftool) {
  REQUIRE_TOOL("pdfinfo");
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  ASSERT_EQ(call(u"ReadVariant", {BmpOf(30, 20, pf24bit)}).hr, com::S_OK);
  const struct {
    const char16_t* member;
    const char* info;  // pdfinfo's and exiftool's name of the entry
    std::u16string text;
  } texts[] = {
      {u"PDFTitle", "Title", u"\u201CQuoted\u201D \u2013 it\u2019s 5\u20AC"},
      {u"PDFAuthor", "Author", u"\u0410\u043D\u043D\u0430 (\u041F\u0435\u0442\u0440\u043E\u0432\u0430)"},
      {u"PDFSubject", "Subject", u"\u65E5\u672C\u8A9E\u306E\u984C\u540D"},
      {u"PDFKeywords", "Keywords", u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"},
  };
  for (const auto& t : texts) put(t.member, Variant::String(t.text));
  const std::string file = dir.file("texts.pdf");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(file))}).hr, com::S_OK);
  const std::string info = vltest::Run("pdfinfo -enc UTF-8 " + vltest::Quote(file), false).output;
  for (const auto& t : texts) {
    SCOPED_TRACE(t.info);
    const std::string utf8 = WideToUtf8(t.text);
    // pdfinfo pads the field name and its colon to 16 columns. "Title:" takes 6, so 16 − 5 = 11
    // spaces follow the colon.
    EXPECT_NE(info.find(std::string(t.info) + ":" + std::string(16 - std::strlen(t.info), ' ') + utf8 + "\n"), std::string::npos)
        << info;
    // With -s3, exiftool prints only the value, one per line.
    const auto exif = vltest::Run("exiftool -s3 -charset UTF8 -PDF:" + std::string(t.info) + " " + vltest::Quote(file), false);
    EXPECT_EQ(exif.output, utf8 + "\n");
  }
}

TEST_F(InteropPdfMembers, EncryptedFilesAndCrossReferenceStreams) {
  REQUIRE_TOOL("qpdf");
  vltest::TempDir dir;
  TnvPDF pdf;
  pdf.AddJPEG(vltest::PdfColour(20, 10), 0, 95);
  const std::string plain = dir.file("plain.pdf"), encrypted = dir.file("encrypted.pdf"), streams = dir.file("streams.pdf");
  pdf.SaveToFile(W(plain));
  // qpdf sets an empty user password, the owner password "owner" and a 256-bit key. The second
  // file is rewritten with object streams, which brings in cross-reference streams.
  ASSERT_EQ(vltest::Run("qpdf --encrypt '' owner 256 -- " + vltest::Quote(plain) + " " + vltest::Quote(encrypted)).status, 0);
  ASSERT_EQ(vltest::Run("qpdf --object-streams=generate " + vltest::Quote(plain) + " " + vltest::Quote(streams)).status, 0);
  // An encrypted file counts no images and is refused as encrypted; the object stays usable.
  EXPECT_EQ(vltest::Text(call(u"ImageCount", {Variant::String(W(encrypted))}).value), u"0");
  EXPECT_EQ(call(u"ReadFile", {Variant::String(W(encrypted))}).description, pdfmsg::kEncryptedFile);
  EXPECT_EQ(m().bmpMemory->Width(), 0);
  // A file whose cross references are streams is refused by name, by the count too.
  EXPECT_EQ(call(u"ImageCount", {Variant::String(W(streams))}).description, pdfmsg::kXRefStream);
  EXPECT_EQ(call(u"ReadFile", {Variant::String(W(streams))}).description, pdfmsg::kXRefStream);
  // The plain file still reads after the refusals, so they left the object usable.
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(plain))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"20");
}

}  // namespace vl::server
