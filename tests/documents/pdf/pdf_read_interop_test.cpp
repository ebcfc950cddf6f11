// Files other software made, read as poppler and ImageMagick read them or refused by name: CMYK
// JPEG images in img2pdf's file and in one made by hand, encrypted files and files whose cross
// references are streams (qpdf's), and which of img2pdf's images are found.
#include <gtest/gtest.h>

#include "documents/pdf/pdf_images.h"
#include "documents/pdf/pdf_messages.h"
#include "documents/pdf/pdf_read.h"
#include "platform/core/exceptions.h"
#include "tests/documents/documents_testing.h"
#include "tests/documents/pdf/pdf_testing.h"

using namespace vl;

namespace {

void Make(const std::string& command) {
  const auto r = vltest::Run(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// A one-page file around a JPEG of width x height pixels, drawn to fill a page of that many
// points, with the image dictionary's extra entries.
std::vector<uint8_t> PdfAroundJpeg(const std::vector<uint8_t>& jpeg, int width, int height, const std::string& entries) {
  vltest::PdfText pdf;
  const std::string w = std::to_string(width), h = std::to_string(height);
  const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im Do Q";
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Resources << /XObject << /Im 4 0 R >> >> /Contents 5 0 R >>");
  pdf.Image(4, "/Width " + w + " /Height " + h + " /BitsPerComponent 8 /Filter /DCTDecode " + entries,
            std::string(jpeg.begin(), jpeg.end()));
  pdf.Object(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  pdf.Close();
  return pdf.Bytes();
}

// Our decoding of the first image of a file, as RGB bytes.
std::vector<uint8_t> FirstImageRgb(const std::vector<uint8_t>& file) {
  TPDFRead reader;
  reader.LoadFromBytes(file);
  EXPECT_EQ(reader.ImageCount(), 1);
  if (reader.ImageCount() < 1) return {};
  return vltest::RgbOf(DecodePDFImage(reader, reader.GetImageData(1)));
}

// poppler's decoding of the first image of a file (pdfimages -png applies the decode array and
// turns CMYK into RGB as poppler's pages show it).
std::vector<uint8_t> PopplerRgb(const vltest::TempDir& dir, const std::string& pdf) {
  const std::string root = dir.file("poppler");
  Make("pdfimages -png -f 1 -l 1 " + vltest::Quote(pdf) + " " + vltest::Quote(root));
  return vltest::MagickRgb(root + "-000.png");
}

}  // namespace

TEST(InteropPdfRead, CmykJpegImagesReadAsTheirDecodeArraySays) {
  // A JPEG stores CMYK as ImageMagick and Photoshop write it (255 less the ink, with Adobe's
  // marker). A PDF takes the samples as inks unless its /Decode inverts them, as img2pdf's does:
  // so ImageMagick's own reading of the JPEG is the picture of img2pdf's file, and its negated
  // inks that of a file without /Decode. poppler turns the same inks into colours through its
  // own model of CMYK printing, some levels away from the plain product of the inks that we (and
  // ImageMagick) use; the colour negative we used to read was about a hundred levels away.
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("img2pdf");
  REQUIRE_TOOL("pdfimages");
  vltest::TempDir dir;
  const std::string jpeg = dir.file("k.jpg");
  Make("convert rose: -resize 64x48! -colorspace CMYK -quality 95 " + vltest::Quote(jpeg));
  const std::string withDecode = dir.file("img2pdf.pdf"), plain = dir.file("plain.pdf");
  Make("img2pdf -o " + vltest::Quote(withDecode) + " " + vltest::Quote(jpeg));
  ASSERT_NE(vltest::TextOf(vltest::ReadBytes(withDecode)).find("/Decode [ 1 0 1 0 1 0 1 0 ]"), std::string::npos);
  vltest::WriteBytes(plain, PdfAroundJpeg(vltest::ReadBytes(jpeg), 64, 48, "/ColorSpace /DeviceCMYK"));
  struct Case {
    std::string file, magick;
  } cases[] = {{withDecode, ""}, {plain, " -negate"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> ours = FirstImageRgb(vltest::ReadBytes(c.file));
    const auto magick = vltest::Run("convert " + vltest::Quote(jpeg) + c.magick + " -colorspace sRGB -depth 8 rgb:-", false);
    EXPECT_EQ(vltest::Differences(ours, {magick.output.begin(), magick.output.end()}, 1), 0u);
    EXPECT_LT(vltest::MeanLevels(ours, PopplerRgb(dir, c.file)), 20);
  }
  // A decode array that inverts some inks only (black here), and one that scales them, which is
  // not honoured: that image is not counted.
  const std::vector<uint8_t> bytes = vltest::ReadBytes(jpeg);
  const std::string some = dir.file("some.pdf");
  vltest::WriteBytes(some, PdfAroundJpeg(bytes, 64, 48, "/ColorSpace /DeviceCMYK /Decode [0 1 0 1 0 1 1 0]"));
  const auto partly = vltest::Run("convert " + vltest::Quote(jpeg) + " -channel CMY -negate +channel -colorspace sRGB -depth 8 rgb:-", false);
  EXPECT_EQ(vltest::Differences(FirstImageRgb(vltest::ReadBytes(some)), {partly.output.begin(), partly.output.end()}, 1), 0u);
  EXPECT_LT(vltest::MeanLevels(FirstImageRgb(vltest::ReadBytes(some)), PopplerRgb(dir, some)), 20);
  TPDFRead scaled;
  scaled.LoadFromBytes(PdfAroundJpeg(bytes, 64, 48, "/ColorSpace /DeviceCMYK /Decode [0 0.5 0 1 0 1 0 1]"));
  EXPECT_EQ(scaled.ImageCount(), 0);
}

TEST(InteropPdfRead, RgbAndGreyJpegImagesWithAnInvertingDecodeArray) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("pdfimages");
  vltest::TempDir dir;
  const std::string rgb = dir.file("c.jpg"), grey = dir.file("g.jpg");
  Make("convert rose: -resize 64x48! -quality 95 " + vltest::Quote(rgb));
  Make("convert rose: -resize 64x48! -colorspace Gray -quality 95 " + vltest::Quote(grey));
  struct Case {
    std::string jpeg, entries;
  } cases[] = {{rgb, "/ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]"}, {grey, "/ColorSpace /DeviceGray /Decode [1.0 0.0]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string pdf = dir.file("inverted.pdf");
    vltest::WriteBytes(pdf, PdfAroundJpeg(vltest::ReadBytes(c.jpeg), 64, 48, c.entries));
    const auto magick = vltest::Run("convert " + vltest::Quote(c.jpeg) + " -negate -colorspace sRGB -depth 8 rgb:-", false);
    const std::vector<uint8_t> ours = FirstImageRgb(vltest::ReadBytes(pdf));
    EXPECT_EQ(vltest::Differences(ours, {magick.output.begin(), magick.output.end()}, 1), 0u);
    EXPECT_EQ(vltest::Differences(ours, PopplerRgb(dir, pdf), 1), 0u);
  }
}

TEST(InteropPdfRead, EncryptedFilesAndCrossReferenceStreamsAreNamed) {
  REQUIRE_TOOL("qpdf");
  vltest::TempDir dir;
  const std::string plain = dir.file("plain.pdf");
  vltest::SaveJpegAndGroup4Pdf(plain, 40, 10);
  // Encrypted with each of qpdf's key lengths: the trailer names the /Encrypt dictionary, and
  // no image is counted, since none can be read.
  for (const char* bits : {"40", "128", "256"}) {
    SCOPED_TRACE(bits);
    const std::string encrypted = dir.file(std::string("encrypted-") + bits + ".pdf");
    Make(std::string("qpdf --allow-weak-crypto --encrypt user owner ") + bits + " -- " + vltest::Quote(plain) + " " +
         vltest::Quote(encrypted));
    TPDFRead reader;
    reader.LoadFromBytes(vltest::ReadBytes(encrypted));
    EXPECT_TRUE(reader.Encrypted());
    EXPECT_EQ(reader.ImageCount(), 0);
  }
  // Cross references only in streams (object streams too): refused by name. The same file with
  // classic tables again reads both images.
  const std::string streams = dir.file("streams.pdf"), classic = dir.file("classic.pdf");
  Make("qpdf --object-streams=generate " + vltest::Quote(plain) + " " + vltest::Quote(streams));
  TPDFRead reader;
  try {
    reader.LoadFromBytes(vltest::ReadBytes(streams));
    ADD_FAILURE() << "read";
  } catch (const EPDFError& e) {
    EXPECT_EQ(e.Message(), pdfmsg::kXRefStream);
  }
  EXPECT_EQ(reader.ImageCount(), 0);
  Make("qpdf --object-streams=disable " + vltest::Quote(streams) + " " + vltest::Quote(classic));
  reader.LoadFromBytes(vltest::ReadBytes(classic));
  EXPECT_EQ(reader.ImageCount(), 2);
  EXPECT_FALSE(reader.Encrypted());
}

TEST(InteropPdfRead, Img2pdfsJpegImagesAreFoundItsPngImagesAreNot) {
  // What the README says of the images found: img2pdf puts a JPEG in as it is, with plain names,
  // and keeps a PNG's predictor and palette, or its 8-bit grey, which are not read. poppler finds
  // one image in each file.
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("img2pdf");
  REQUIRE_TOOL("pdfimages");
  vltest::TempDir dir;
  const struct {
    const char* source;
    const char* make;
    int found;
  } cases[] = {
      {"c.jpg", "-size 20x10 gradient:red-blue -quality 90", 1},
      {"c.png", "-size 20x10 gradient:red-blue -depth 8", 0},
      {"g.png", "-size 20x10 gradient:white-black -colorspace Gray -depth 8", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = dir.file(c.source), pdf = dir.file(std::string(c.source) + ".pdf");
    Make(std::string("convert ") + c.make + " " + vltest::Quote(source));
    Make("img2pdf -o " + vltest::Quote(pdf) + " " + vltest::Quote(source));
    const auto list = vltest::Run("pdfimages -list " + vltest::Quote(pdf));
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("\n   1     0 image"), std::string::npos) << list.output;
    TPDFRead reader;
    reader.LoadFromBytes(vltest::ReadBytes(pdf));
    EXPECT_EQ(reader.ImageCount(), c.found);
  }
}
