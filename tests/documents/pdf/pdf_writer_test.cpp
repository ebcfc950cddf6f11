// The PDF writer: page sizes, the order pages are inserted in, the document's bytes (the empty
// document in full, written out by hand), escaping of the document texts, the date, streams and
// their lengths.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "documents/pdf/pdf_messages.h"
#include "documents/pdf/pdf_writer.h"
#include "platform/core/exceptions.h"
#include "tests/documents/pdf/pdf_testing.h"

using namespace vl;

TEST(PdfWriter, PageSizeInPoints) {
  struct Case {
    uint32_t cols, rows, x, y, width, height;
  } cases[] = {
      {2480, 3508, 11811, 11811, 595, 842},  // A4 at 300 dpi
      {2480, 3508, 0, 0, 2480, 3508},        // no resolution: 72 dpi
      {612, 792, 2835, 2835, 612, 792},      // 72 dpi: 612 x 2834.645669 / 2835 = 611.92 -> 612
      {100, 100, 5906, 3937, 48, 72},        // 150 and 100 dpi: 47.996 -> 48, 72.0
      {1, 1, 11811, 11811, 1, 1},            // 0.24 points is still one point
  };
  for (const Case& c : cases) {
    TPDFImage page;
    CalcPageSize(page, c.cols, c.rows, c.x, c.y);
    EXPECT_EQ(page.Width, c.width) << c.cols << "x" << c.rows << " at " << c.x;
    EXPECT_EQ(page.Height, c.height) << c.cols << "x" << c.rows << " at " << c.y;
    EXPECT_EQ(page.Cols, c.cols);
    EXPECT_EQ(page.Rows, c.rows);
  }
}

TEST(PdfWriter, InsertionOrder) {
  TnvPDF pdf;
  pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(10, 2), 0);
  pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(20, 2), 1);  // first
  ASSERT_EQ(pdf.Count(), 2);
  EXPECT_EQ(pdf.ImageByIndex(1)->Cols, 20u);
  EXPECT_EQ(pdf.ImageByIndex(2)->Cols, 10u);
  pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(30, 2), 5);  // past the end: appended
  pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(40, 2), 2);  // second
  const uint32_t expected[] = {20, 40, 10, 30};
  for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(pdf.ImageByIndex(i)->Cols, expected[i - 1]) << i;
  EXPECT_EQ(pdf.ImageByIndex(0), nullptr);
  EXPECT_EQ(pdf.ImageByIndex(5), nullptr);
  pdf.Clear();
  EXPECT_EQ(pdf.Count(), 0);
}

TEST(PdfWriter, TheEmptyDocumentByteForByte) {
  TnvPDF pdf;
  TMemoryStream out;
  pdf.SaveToStream(out);
  std::string text = vltest::TextOf(out.Bytes());
  // The date is the one variable: 14 digits of today's universal time.
  const size_t date = text.find("(D:");
  ASSERT_NE(date, std::string::npos);
  const std::string digits = text.substr(date + 3, 14);
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
  text.replace(date + 3, 14, "YYYYMMDDHHMMSS");
  const std::string expected =
      "%PDF-1.2\r"
      "1 0 obj\r<<\r/Type /Catalog\r/Pages 2 0 R >>\rendobj\r"                 // at 9
      "2 0 obj\r<<\r/Type /Pages\r/Kids []\r/Count 0\r>>\rendobj\r"            // at 58
      "3 0 obj\r<< \r/CreationDate (D:YYYYMMDDHHMMSSZ)\r>> \rendobj\r"        // at 110
      "xref\r0 4\r0000000000 65535 f \r0000000009 00000 n \r0000000058 00000 n \r0000000110 00000 n \r"  // at 167
      "trailer\r<< \r/Size 4\r/Info 3 0 R\r/Root 1 0 R\r>> \rstartxref\r167\r%%EOF\r";
  EXPECT_EQ(text, expected);
  // The date is now in universal time.
  std::tm utc{};
  const std::time_t now = std::time(nullptr);
  gmtime_r(&now, &utc);
  char today[48];
  std::snprintf(today, sizeof today, "%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  EXPECT_TRUE(digits.starts_with(today) || utc.tm_hour == 0) << digits;
}

TEST(PdfWriter, DocumentTextsAreEscapedAndWrittenWhenSet) {
  TnvPDF pdf;
  pdf.Title = u"Open ( only";
  pdf.Author = u"back\\slash";
  pdf.Subject = u"two\rlines)";
  pdf.Keywords = u"";
  pdf.Producer = u"Caf\u00E9 \u20AC";
  TMemoryStream out;
  pdf.SaveToStream(out);
  const std::string text = vltest::TextOf(out.Bytes());
  EXPECT_NE(text.find("\r/Title (Open \\( only)\r"), std::string::npos);
  EXPECT_NE(text.find("\r/Author (back\\\\slash)\r"), std::string::npos);
  EXPECT_NE(text.find("\r/Subject (two\\015lines\\))\r"), std::string::npos);
  EXPECT_EQ(text.find("/Keywords"), std::string::npos);
  // Text that is not plain ASCII: UTF-16BE after its byte-order mark, in hexadecimal.
  EXPECT_NE(text.find("\r/Producer <FEFF00430061006600E9002020AC>\r"), std::string::npos);
  // In the order the document information lists them.
  EXPECT_LT(text.find("/Title"), text.find("/Subject"));
  EXPECT_LT(text.find("/Subject"), text.find("/Author"));
  EXPECT_LT(text.find("/Author"), text.find("/CreationDate"));
}

TEST(PdfWriter, PagesStreamsAndOffsets) {
  TnvPDF pdf;
  // 612 x 792 pixels at 72 dpi: a page of 612 x 792 points, whose content stream is 36 bytes.
  pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(612, 792), 0);
  pdf.AddJPEG(vltest::PdfColour(16, 8), 0, 75);
  TMemoryStream out;
  out.WriteBuffer("lead", 4);  // the document's offsets count from its own first byte
  pdf.SaveToStream(out);
  const std::string text = vltest::TextOf(out.Bytes()).substr(4);
  EXPECT_NE(text.find("\r/MediaBox [ 0 0 612 792]\r"), std::string::npos);
  EXPECT_NE(text.find("\r5 0 obj\r<< /Length 6 0 R >>\rstream\nq\rq\r612 0 0 792 0 0 cm\r/Im1 Do\r\rQ\rQ\rendstream\rendobj\r"
                      "6 0 obj\r36\rendobj\r"),
            std::string::npos);
  EXPECT_NE(text.find("\r/Filter /CCITTFaxDecode\r/DecodeParms \r<<\r/K -1 /Columns 612>>\r/Width 612\r/Height 792\r"
                      "/BitsPerComponent 1\r/ColorSpace /DeviceGray\r"),
            std::string::npos);
  EXPECT_NE(text.find("\r/Filter /DCTDecode\r/Width 16\r/Height 8\r/BitsPerComponent 8\r/ColorSpace /DeviceRGB\r"),
            std::string::npos);
  // Each stream: "stream" and a line feed, exactly /Length bytes, a CR, "endstream".
  const auto streams = vltest::PdfStreams(text);
  ASSERT_EQ(streams.size(), 4u);
  EXPECT_EQ(streams[0].data, std::string(pdf.ImageByIndex(1)->Data.begin(), pdf.ImageByIndex(1)->Data.end()));
  EXPECT_EQ(streams[2].data, std::string(pdf.ImageByIndex(2)->Data.begin(), pdf.ImageByIndex(2)->Data.end()));
  // Every cross-reference entry points at its object's first line.
  const auto xref = vltest::PdfXRefOffsets(text);
  ASSERT_EQ(xref.size(), 11u);  // objects 1 to 11
  for (size_t n = 1; n <= xref.size(); ++n)
    EXPECT_EQ(text.substr(xref[n - 1], std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
  EXPECT_NE(text.find("/Kids [3 0 R 7 0 R ]\r/Count 2\r"), std::string::npos);
  EXPECT_NE(text.find("\r/Size 12\r/Info 11 0 R\r"), std::string::npos);
}

TEST(PdfWriter, JpegPagesAreGreyForGreyImages) {
  TnvPDF pdf;
  TBMPImage grey = vltest::PdfColour(8, 8);
  grey.SetPixelFormat(pf8bit);
  std::vector<TRGBQuad> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  grey.ReplacePalette(ramp);
  pdf.AddJPEG(grey, 0, 90);
  EXPECT_EQ(pdf.ImageByIndex(1)->Format, ifJPEGGrey);
  pdf.AddJPEG(vltest::PdfColour(8, 8), 0, 90);
  EXPECT_EQ(pdf.ImageByIndex(2)->Format, ifJPEGCol);
  TMemoryStream out;
  pdf.SaveToStream(out);
  const std::string text = vltest::TextOf(out.Bytes());
  EXPECT_LT(text.find("/ColorSpace /DeviceGray"), text.find("/ColorSpace /DeviceRGB"));
  // A JPEG page of a bitmap at 300 dpi carries that density in its JFIF header.
  TBMPImage dense = vltest::PdfColour(8, 8);
  dense.SetXPelsPerMeter(11811);
  dense.SetYPelsPerMeter(11811);
  pdf.AddJPEG(dense, 0, 90);
  const std::vector<uint8_t>& jpeg = pdf.ImageByIndex(3)->Data;
  ASSERT_GT(jpeg.size(), 20u);
  EXPECT_EQ((jpeg[14] << 8) | jpeg[15], 300);

  EXPECT_THROW(pdf.AddTIFFGroup4(grey, 0), EInvalidGraphic);
  EXPECT_EQ(pdf.Count(), 3);
}
