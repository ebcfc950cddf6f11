// PDF files checked with independent tools: qpdf and pdfinfo accept what we write, pdfimages
// lists our images and extracts a Group 4 page as the bitmap it was made of; and we find the
// images pdfimages lists in files made by tiff2pdf and rewritten by qpdf, decoded as pdfimages
// extracts them.
#include <gtest/gtest.h>

#include <algorithm>

#include "codecs/deflate.h"
#include "documents/pdf/pdf_images.h"
#include "documents/pdf/pdf_read.h"
#include "documents/pdf/pdf_writer.h"
#include "platform/core/strings.h"
#include "tests/documents/documents_testing.h"
#include "tests/documents/pdf/pdf_testing.h"

using namespace vl;

namespace {

// pdfimages' own decoding of image `n` (from 0) as RGB bytes.
std::vector<uint8_t> ExtractedRgb(const vltest::TempDir& dir, const std::string& pdf, int n) {
  const std::string root = dir.file("x");
  EXPECT_EQ(vltest::Run("pdfimages -png " + vltest::Quote(pdf) + " " + vltest::Quote(root)).status, 0);
  char name[32];
  std::snprintf(name, sizeof name, "x-%03d.png", n);
  return vltest::MagickRgb(dir.file(name));
}

// The bytes pdfimages extracts of JPEG image `n` as they stand in the file.
std::vector<uint8_t> ExtractedJpeg(const vltest::TempDir& dir, const std::string& pdf, int n) {
  EXPECT_EQ(vltest::Run("pdfimages -j " + vltest::Quote(pdf) + " " + vltest::Quote(dir.file("j"))).status, 0);
  char name[32];
  std::snprintf(name, sizeof name, "j-%03d.jpg", n);
  return vltest::ReadBytes(dir.file(name));
}

// The samples of a stream as qpdf inflates them: pdfimages -png turns calibrated RGB through its
// colour transform, which is no part of the samples.
std::vector<uint8_t> InflatedByQpdf(const std::string& pdf, int object) {
  const auto r = vltest::Run("qpdf --show-object=" + std::to_string(object) + " --filtered-stream-data " + vltest::Quote(pdf), false);
  return {r.output.begin(), r.output.end()};
}

// Our images of a file against what the tools find: the count, sizes and codings pdfimages lists
// (we number images by object, pdfimages by page), the very bytes of a JPEG, the samples qpdf
// inflates for an RGB image, and the pixels pdfimages decodes for a Group 4 or a 1-bit image.
void ExpectImagesAsPdfimages(const vltest::TempDir& dir, const std::string& file, size_t expectedCount) {
  const std::vector<uint8_t> bytes = vltest::ReadBytes(file);
  TPDFRead reader;
  reader.LoadFromBytes(bytes);
  auto rows = vltest::PdfImagesList(file);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.object < b.object; });
  ASSERT_EQ(rows.size(), expectedCount) << file;
  ASSERT_EQ(size_t(reader.ImageCount()), rows.size()) << file;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TReadImageData image = reader.GetImageData(int32_t(i + 1));
    EXPECT_EQ(int(image.Width), rows[i].width) << file << " " << i;
    EXPECT_EQ(int(image.Height), rows[i].height) << file << " " << i;
    const char* enc = image.Format == ifGroup4 ? "ccitt" : image.Format == ifJPEGCol ? "jpeg" : "image";
    EXPECT_EQ(rows[i].enc, enc) << file << " " << i;
    if (image.Format == ifJPEGCol) {
      const auto ours = bytes.begin() + image.StreamPos;
      EXPECT_EQ(std::vector<uint8_t>(ours, ours + image.Length), ExtractedJpeg(dir, file, rows[i].index)) << file;
      continue;
    }
    const TBitmap decoded = DecodePDFImage(reader, image);
    const std::vector<uint8_t> theirs = image.Format == ifZIPCol ? InflatedByQpdf(file, rows[i].object)
                                                                : ExtractedRgb(dir, file, rows[i].index);
    EXPECT_EQ(vltest::RgbOf(decoded), theirs) << file << " " << i;
  }
}

}  // namespace

TEST(InteropPdf, ToolsAcceptWhatWeWrite) {
  REQUIRE_TOOL("qpdf");
  REQUIRE_TOOL("pdfinfo");
  REQUIRE_TOOL("pdfimages");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  TnvPDF pdf;
  pdf.Title = u"A (title";
  pdf.Author = u"Caf\u00E9";
  TBMPImage page = vltest::PdfBlackAndWhite(2480, 3508);
  page.SetXPelsPerMeter(11811);
  page.SetYPelsPerMeter(11811);
  pdf.AddTIFFGroup4(page, 0);
  TBMPImage whiteFirst = vltest::PdfBlackAndWhite(40, 30);
  const TRGBQuad wb[2] = {RGBQuad(255, 255, 255), RGBQuad(0, 0, 0)};
  whiteFirst.ReplacePalette(wb);
  pdf.AddTIFFGroup4(whiteFirst, 0);
  pdf.AddJPEG(vltest::PdfColour(64, 48), 0, 90);
  const std::string file = dir.file("ours.pdf");
  pdf.SaveToFile(W(file));
  const auto check = vltest::Run("qpdf --check " + vltest::Quote(file));
  EXPECT_EQ(check.status, 0) << check.output;
  const std::string info = vltest::Run("pdfinfo " + vltest::Quote(file), false).output;
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           A (title"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Caf\xC3\xA9"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595 x 842 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("CreationDate:"), std::string::npos) << info;

  const auto rows = vltest::PdfImagesList(file);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].enc, "ccitt");
  EXPECT_EQ(rows[0].width, 2480);
  EXPECT_EQ(rows[0].color, "gray");
  EXPECT_EQ(rows[1].enc, "ccitt");
  EXPECT_EQ(rows[2].enc, "jpeg");
  EXPECT_EQ(rows[2].color, "rgb");
  // pdfimages decodes both Group 4 pages pixel for pixel as the bitmaps they were made of.
  EXPECT_EQ(ExtractedRgb(dir, file, 0), vltest::RgbOf(page));
  EXPECT_EQ(ExtractedRgb(dir, file, 1), vltest::RgbOf(whiteFirst));
}

TEST(InteropPdf, WeFindTheImagesOfTiff2pdfAndQpdfFiles) {
  REQUIRE_TOOL("tiff2pdf");
  REQUIRE_TOOL("qpdf");
  REQUIRE_TOOL("pdfimages");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const auto make = [&](const std::string& name, const std::string& command) {
    ASSERT_EQ(vltest::Run(command).status, 0) << command;
    (void)name;
  };
  const std::string bilevel = dir.file("bilevel.tif"), g4 = dir.file("g4.tif"), rgb = dir.file("rgb.tif"),
                    minIsBlack = dir.file("g4-min-is-black.tif");
  make("bilevel", "convert -size 120x50 xc:white -fill black -draw 'circle 40,25 20,10' -draw 'rectangle 70,5 110,45' "
                  "-type bilevel -depth 1 -compress none " + vltest::Quote(bilevel));
  make("g4", "tiffcp -c g4 " + vltest::Quote(bilevel) + " " + vltest::Quote(g4));
  make("min-is-black", "cp " + vltest::Quote(g4) + " " + vltest::Quote(minIsBlack) + " && tiffset -s 262 1 " +
                           vltest::Quote(minIsBlack));
  make("rgb", "convert -size 40x30 gradient:red-blue -depth 8 -compress none " + vltest::Quote(rgb));
  struct Case {
    std::string options, tiff;
  } cases[] = {
      // tiff2pdf codes every bilevel page as Group 4, whatever it is asked.
      {"", g4}, {"", minIsBlack}, {"-z", bilevel}, {"-z", rgb}, {"-j", rgb},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = dir.file("t2p-" + std::to_string(n++) + ".pdf");
    make(file, "tiff2pdf " + c.options + " -o " + vltest::Quote(file) + " " + vltest::Quote(c.tiff));
    ExpectImagesAsPdfimages(dir, file, 1);
    // The same file linearized, in QDF form (Group 4 and JPEG stay coded; QDF inflates Flate
    // images, which are then no longer Flate), and with an incremental update appended.
    const std::string linearized = file + ".lin.pdf", qdf = file + ".qdf.pdf";
    make(linearized, "qpdf --linearize " + vltest::Quote(file) + " " + vltest::Quote(linearized));
    ExpectImagesAsPdfimages(dir, linearized, 1);
    if (c.options != "-z") {
      make(qdf, "qpdf --qdf " + vltest::Quote(file) + " " + vltest::Quote(qdf));
      ExpectImagesAsPdfimages(dir, qdf, 1);
    }
  }
  // Two files joined by qpdf: two images, in page order.
  const std::string joined = dir.file("joined.pdf");
  make(joined, "qpdf --empty --pages " + vltest::Quote(dir.file("t2p-0.pdf")) + " " + vltest::Quote(dir.file("t2p-4.pdf")) +
                   " -- " + vltest::Quote(joined));
  ExpectImagesAsPdfimages(dir, joined, 2);

  // Flate images of 1 bit, plain and with a decode array that swaps the colours, made by hand.
  vltest::PdfText flate;
  flate.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  flate.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  flate.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 10] /Resources << /XObject << /A 5 0 R >> >> "
                  "/Contents 7 0 R >>");
  flate.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 10] /Resources << /XObject << /A 6 0 R >> >> "
                  "/Contents 7 0 R >>");
  const TBMPImage bits = vltest::PdfBlackAndWhite(20, 10);
  std::vector<uint8_t> rows;
  for (int y = 0; y < 10; ++y) rows.insert(rows.end(), bits.ScanLine(y), bits.ScanLine(y) + 3);
  const std::vector<uint8_t> packed = DeflateZlib(rows);
  const std::string data(packed.begin(), packed.end());
  const std::string entries = "/Width 20 /Height 10 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /FlateDecode";
  flate.Image(5, entries, data);
  flate.Image(6, entries + " /Decode [1 0]", data);
  flate.Object(7, "<< /Length 26 >>\nstream\nq 20 0 0 10 0 0 cm /A Do Q\nendstream");
  flate.Close();
  const std::string flateFile = dir.file("flate.pdf");
  vltest::WriteBytes(flateFile, flate.Bytes());
  ExpectImagesAsPdfimages(dir, flateFile, 2);
}

TEST(InteropPdf, UpdatedFilesReadAsTheToolsReadThem) {
  REQUIRE_TOOL("qpdf");
  REQUIRE_TOOL("pdfimages");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // Our document with a page inserted as an incremental update, then that file linearized.
  const std::string file = dir.file("two.pdf");
  vltest::SaveJpegAndGroup4Pdf(file, 50, 40);
  TnvPDF more;
  more.AddTIFFGroup4(vltest::PdfBlackAndWhite(70, 10), 0);
  more.InsertInFile(W(file), W(file), 2);
  ASSERT_EQ(vltest::Run("qpdf --check " + vltest::Quote(file)).status, 0);
  ExpectImagesAsPdfimages(dir, file, 3);
  const std::string linearized = dir.file("lin.pdf");
  ASSERT_EQ(vltest::Run("qpdf --linearize " + vltest::Quote(file) + " " + vltest::Quote(linearized)).status, 0);
  ExpectImagesAsPdfimages(dir, linearized, 3);
}
