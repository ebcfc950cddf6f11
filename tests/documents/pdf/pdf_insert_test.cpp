// Page insertion: where the page goes in flat and nested page trees, what the update rewrites
// and carries over, files it refuses, and qpdf's and pdfimages' view of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "documents/pdf/pdf_messages.h"
#include "documents/pdf/pdf_read.h"
#include "documents/pdf/pdf_writer.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/documents/pdf/pdf_testing.h"

using namespace vl;

namespace {

// A document of pages whose images are 10, 20, 30 ... pixels wide.
std::string ThreePages(const vltest::TempDir& dir) {
  TnvPDF pdf;
  for (int i = 1; i <= 3; ++i) pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(10 * i, 4), 0);
  const std::string file = dir.file("three.pdf");
  pdf.SaveToFile(W(file));
  return file;
}

TnvPDF OnePage(int width) {
  TnvPDF pdf;
  pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(width, 4), 0);
  return pdf;
}

// The widths of the page images in page order, read through each page's /XObject (the image's
// number follows its page's in every file these tests make).
std::vector<int> PageWidths(const std::string& file) {
  std::vector<int> widths;
  const auto rows = vltest::PdfImagesList(file);
  for (const auto& r : rows) widths.push_back(r.width);
  return widths;
}

std::u16string InsertMessage(const TnvPDF& pdf, const std::string& source, const std::string& dest, int page) {
  try {
    pdf.InsertInFile(W(source), W(dest), page);
  } catch (const EPDFError& e) {
    return e.Message();
  }
  return u"";
}

}  // namespace

TEST(InteropPdfInsert, ThePageTakesItsPlaceAndTheOldBytesStay) {
  REQUIRE_TOOL("qpdf");
  REQUIRE_TOOL("pdfinfo");
  REQUIRE_TOOL("pdfimages");
  vltest::TempDir dir;
  const std::string source = ThreePages(dir);
  const std::vector<uint8_t> before = vltest::ReadBytes(source);
  struct Case {
    int page;
    std::vector<int> widths;
  } cases[] = {
      {2, {10, 99, 20, 30}}, {1, {99, 10, 20, 30}}, {0, {10, 20, 30, 99}}, {3, {10, 20, 99, 30}}, {4, {10, 20, 30, 99}},
      {9, {10, 20, 30, 99}}, {-1, {10, 20, 30, 99}},
  };
  for (const Case& c : cases) {
    const std::string dest = dir.file("out.pdf");
    OnePage(99).InsertInFile(W(source), W(dest), c.page);
    const std::vector<uint8_t> after = vltest::ReadBytes(dest);
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << c.page;
    const auto check = vltest::Run("qpdf --check " + vltest::Quote(dest));
    EXPECT_EQ(check.status, 0) << c.page << check.output;
    EXPECT_EQ(PageWidths(dest), c.widths) << c.page;
    EXPECT_NE(vltest::Run("pdfinfo " + vltest::Quote(dest), false).output.find("Pages:           4"), std::string::npos);
    // The root, the only node of a flat tree, is written again with /Count 4; the new objects
    // are numbered from the old /Size (16): the page 16, its image 17, "/Im10016".
    const std::string update = vltest::TextOf(std::vector<uint8_t>(after.begin() + long(before.size()), after.end()));
    EXPECT_EQ(update.rfind("2 0 obj\r", 0), 0u) << update;
    EXPECT_NE(update.find("/Count 4"), std::string::npos);
    EXPECT_NE(update.find("16 0 obj\r<<\r/Type /Page\r/Parent 2 0 R \r"), std::string::npos);
    EXPECT_NE(update.find("/Im10016 17 0 R "), std::string::npos);
    EXPECT_NE(update.find("xref\r0 1\r0000000000 65535 f \r2 1\r"), std::string::npos);
    EXPECT_NE(update.find("\r16 4\r"), std::string::npos);
    EXPECT_NE(update.find("trailer\r<< \r/Size 20\r/Root 1 0 R\r/Info 15 0 R\r/Prev "), std::string::npos);
  }
  // The source itself as the destination; and a missing source writes nothing.
  OnePage(77).InsertInFile(W(source), W(source), 0);
  EXPECT_EQ(PageWidths(source), (std::vector<int>{10, 20, 30, 77}));
  OnePage(77).InsertInFile(W(dir.file("none.pdf")), W(dir.file("made.pdf")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("made.pdf")));
}

TEST(InteropPdfInsert, NestedTreesRewriteTheBranchUpToTheRoot) {
  REQUIRE_TOOL("qpdf");
  REQUIRE_TOOL("pdfimages");
  vltest::TempDir dir;
  // Root 2 has kids 3 (a node of pages 5 and 6, its /Count written as "2>>") and 4 (a node of
  // page 7, its /Kids over two lines). Each page shows one image.
  vltest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>");
  pdf.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2>>");
  pdf.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [\n7 0 R\n] /Count 1 >>");
  const int widths[] = {11, 12, 13};
  for (int i = 0; i < 3; ++i) {
    const int page = 5 + i, image = 8 + i;
    pdf.Object(page, "<< /Type /Page /Parent " + std::string(i < 2 ? "3" : "4") +
                         " 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /I " + std::to_string(image) +
                         " 0 R >> >> /Contents 11 0 R >>");
    TBMPImage b = vltest::PdfBlackAndWhite(widths[i], 2);
    TnvPDF coded;
    coded.AddTIFFGroup4(b, 0);
    const std::vector<uint8_t>& g4 = coded.ImageByIndex(1)->Data;
    pdf.Image(image, "/Width " + std::to_string(widths[i]) + " /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray " +
                         "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + std::to_string(widths[i]) + " >>",
              std::string(g4.begin(), g4.end()));
  }
  pdf.Object(11, "<< /Length 9 >>\nstream\nq /I Do Q\nendstream");
  pdf.Object(12, "<< /Title (nested) >>");
  pdf.Close(" /Info 12 0 R /ID [<0123><4567>]");
  const std::string source = dir.file("nested.pdf");
  vltest::WriteBytes(source, pdf.Bytes());
  ASSERT_EQ(vltest::Run("qpdf --check " + vltest::Quote(source)).status, 0);

  struct Case {
    int page;
    std::vector<int> widths;
    std::vector<std::string> rewritten;  // the nodes written again, in order
  } cases[] = {
      {2, {11, 99, 12, 13}, {"3 0 obj", "2 0 obj"}},
      {3, {11, 12, 99, 13}, {"3 0 obj", "2 0 obj"}},  // after page 2, in its node
      {0, {11, 12, 13, 99}, {"4 0 obj", "2 0 obj"}},
      {1, {99, 11, 12, 13}, {"3 0 obj", "2 0 obj"}},
  };
  for (const Case& c : cases) {
    const std::string dest = dir.file("out.pdf");
    OnePage(99).InsertInFile(W(source), W(dest), c.page);
    const auto check = vltest::Run("qpdf --check " + vltest::Quote(dest));
    EXPECT_EQ(check.status, 0) << c.page << check.output;
    EXPECT_EQ(PageWidths(dest), c.widths) << c.page;
    const std::string text = vltest::TextOf(vltest::ReadBytes(dest)).substr(pdf.text.size());
    EXPECT_EQ(text.rfind(c.rewritten[0], 0), 0u) << c.page;
    EXPECT_LT(text.find(c.rewritten[1]), text.find("13 0 obj")) << c.page;
    EXPECT_NE(text.find("/Count 4"), std::string::npos);
    EXPECT_NE(text.find("/Info 12 0 R\r/ID [<0123><4567>]\r"), std::string::npos) << c.page;
  }
}

TEST(PdfInsert, SourcesItRefuses) {
  vltest::TempDir dir;
  const auto write = [&](const std::string& name, const std::string& text) {
    vltest::WriteBytes(dir.file(name), std::vector<uint8_t>(text.begin(), text.end()));
    return dir.file(name);
  };
  const auto document = [](const std::string& pages, const std::string& trailerExtra = "") {
    vltest::PdfText pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, pages);
    pdf.Close(trailerExtra);
    return pdf.text;
  };
  vltest::PdfText missing;
  missing.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  missing.Object(3, "<< /Type /Pages /Kids [] /Count 0 >>");
  missing.Section({{0, 0}, {1, missing.offsets[1]}, {3, missing.offsets[3]}}, "/Size 4 /Root 1 0 R");
  vltest::PdfText pastTheEnd;
  pastTheEnd.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pastTheEnd.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pastTheEnd.Section({{0, 0}, {1, pastTheEnd.offsets[1]}, {2, pastTheEnd.offsets[2]}, {3, 9000}}, "/Size 4 /Root 1 0 R");
  vltest::PdfText noPages;
  noPages.Object(1, "<< /Type /Catalog >>");
  noPages.Close();
  struct Case {
    const char* name;
    std::string source;
    const char16_t* message;
  } cases[] = {
      {"no end marker", write("a.pdf", "%PDF-1.2\r1 0 obj\r<<>>\rendobj\r"), pdfmsg::kSourceInvalid},
      {"no table at startxref", write("b.pdf", "%PDF-1.2\rtrailer\r<< /Size 1 >>\rstartxref\r3\r%%EOF\r"), pdfmsg::kSourceXRef},
      {"an object without an entry", write("c.pdf", missing.text), pdfmsg::kMissingEntries},
      // The update would put other objects where the entry points.
      {"an object past the end", write("c2.pdf", pastTheEnd.text), pdfmsg::kSourceXRef},
      {"no page tree", write("d.pdf", noPages.text), pdfmsg::kNoPages},
      {"a tree that loops", write("e.pdf", document("<< /Type /Pages /Kids [2 0 R] /Count 1 >>")), pdfmsg::kPagesTable},
      {"kids that are no references", write("f.pdf", document("<< /Type /Pages /Kids [2 0] /Count 1 >>")), pdfmsg::kPagesTable},
      {"a count the tree does not hold", write("g.pdf", document("<< /Type /Pages /Kids [] /Count 3 >>")), pdfmsg::kPagesTable},
      {"no count", write("h.pdf", document("<< /Type /Pages /Kids [] >>")), pdfmsg::kPagesTable},
      {"an encrypted file", write("i.pdf", document("<< /Type /Pages /Kids [] /Count 0 >>", " /Encrypt 5 0 R")), pdfmsg::kEncrypted},
      // A good document after a first line that is not "%PDF": the reader finds no images there.
      {"no PDF header", write("j.pdf", "%!PS-1.4" + document("<< /Type /Pages /Kids [] /Count 0 >>").substr(8)),
       pdfmsg::kSourceInvalid},
  };
  const std::string dest = dir.file("dest.pdf");
  vltest::WriteBytes(dest, {'o', 'l', 'd'});
  for (const Case& c : cases) {
    EXPECT_EQ(InsertMessage(OnePage(8), c.source, dest, 0), c.message) << c.name;
    EXPECT_EQ(vltest::ReadBytes(dest), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.name;
  }
  // An empty tree takes the page as its first; a document with no page to insert is refused.
  const std::string empty = write("empty.pdf", document("<< /Type /Pages /Kids [] /Count 0 >>"));
  EXPECT_EQ(InsertMessage(OnePage(8), empty, dest, 5), u"");
  TPDFRead reader;
  reader.LoadFromBytes(vltest::ReadBytes(dest));
  EXPECT_EQ(reader.ImageCount(), 1);
  EXPECT_EQ(InsertMessage(TnvPDF(), empty, dest, 0), pdfmsg::kNoPageToInsert);
}
