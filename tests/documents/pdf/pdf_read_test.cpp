// The PDF image reader on files built by hand: the line and token rules, cross-reference tables
// of updated and linearized files, which images are found and how, and files it refuses.
#include <gtest/gtest.h>

#include <string>

#include "documents/pdf/pdf_images.h"
#include "documents/pdf/pdf_messages.h"
#include "documents/pdf/pdf_read.h"
#include "documents/pdf/pdf_syntax.h"
#include "documents/pdf/pdf_writer.h"
#include "platform/core/exceptions.h"
#include "tests/documents/documents_testing.h"
#include "tests/documents/pdf/pdf_testing.h"

using namespace vl;
using vltest::PdfText;

namespace {

// The catalogue and an empty page tree, which every built file starts with.
PdfText Document() {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  return pdf;
}

TPDFRead Read(const std::vector<uint8_t>& bytes) {
  TPDFRead reader;
  reader.LoadFromBytes(bytes);
  return reader;
}

std::u16string ReadMessage(const std::vector<uint8_t>& bytes) {
  try {
    Read(bytes);
  } catch (const EPDFError& e) {
    return e.Message();
  }
  return u"";
}

const std::string kG4 = "/Width 8 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 8 >>";

}  // namespace

TEST(PdfSyntax, LinesAndTokens) {
  const std::string text = "\r\n\nfirst line\r\n\r\nsecond\rthird";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  PdfLines lines(bytes);
  EXPECT_EQ(lines.Read(), "first line");
  EXPECT_EQ(lines.Pos(), 17u);  // the run of line ends is passed over
  EXPECT_EQ(lines.Read(), "second");
  EXPECT_EQ(lines.AfterOneLineEnd(), 24u);
  EXPECT_EQ(lines.Read(), "third");
  EXPECT_TRUE(lines.AtEnd());
  EXPECT_EQ(lines.Read(), "");

  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"<</Size 3>>", {"<<", "/Size", "3"}},
      {"/Count 3>>", {"/Count", "3"}},
      {"/Type/XObject /Subtype /Image", {"/Type", "/XObject", "/Subtype", "/Image"}},
      {"/ProcSet [/PDF]", {"/ProcSet", "[", "/PDF]"}},
      {"/Kids [4 0 R 5 0 R]", {"/Kids", "[4", "0", "R", "5", "0", "R]"}},
      {"/Kids[ 4 0 R ]", {"/Kids", "4", "0", "R", "]"}},
      {"  / x", {"/", "x"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    PdfTokens tokens(c.line);
    std::vector<std::string> got;
    for (std::string_view t = tokens.Next(); !t.empty(); t = tokens.Next()) got.emplace_back(t);
    EXPECT_EQ(got, c.tokens) << c.line;
  }
  int64_t v = 0;
  EXPECT_TRUE(PdfInteger("-12", v));
  EXPECT_EQ(v, -12);
  EXPECT_FALSE(PdfInteger("12a", v));
  EXPECT_FALSE(PdfInteger("", v));
  EXPECT_FALSE(PdfInteger("99999999999999999999", v));
}

TEST(PdfReader, OurOwnDocumentsOneImagePerPageInOrder) {
  TnvPDF pdf;
  pdf.AddJPEG(vltest::PdfColour(10, 6), 0, 80);
  pdf.AddTIFFGroup4(vltest::PdfBlackAndWhite(33, 7), 0);
  TBMPImage grey = vltest::PdfColour(5, 5);
  grey.SetPixelFormat(pf8bit);
  std::vector<TRGBQuad> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  grey.ReplacePalette(ramp);
  pdf.AddJPEG(grey, 0, 80);
  TMemoryStream out;
  pdf.SaveToStream(out);
  const TPDFRead reader = Read(out.Bytes());
  ASSERT_EQ(reader.ImageCount(), 3);
  const TPDFImageFormat formats[] = {ifJPEGCol, ifGroup4, ifJPEGCol};  // grey JPEGs too
  for (int i = 1; i <= 3; ++i) {
    const TReadImageData image = reader.GetImageData(i);
    EXPECT_EQ(image.Format, formats[i - 1]) << i;
    EXPECT_EQ(image.Width, pdf.ImageByIndex(uint32_t(i))->Cols) << i;
    EXPECT_EQ(image.Height, pdf.ImageByIndex(uint32_t(i))->Rows) << i;
    // The exact bytes of the image.
    ASSERT_EQ(image.Length, pdf.ImageByIndex(uint32_t(i))->Data.size()) << i;
    EXPECT_TRUE(std::equal(pdf.ImageByIndex(uint32_t(i))->Data.begin(), pdf.ImageByIndex(uint32_t(i))->Data.end(),
                           out.Bytes().begin() + image.StreamPos))
        << i;
  }
  EXPECT_EQ(reader.GetImageData(0).Length, 0u);
  EXPECT_EQ(reader.GetImageData(4).Length, 0u);
  // The Group 4 page decodes to the bitmap it was made of.
  const TBitmap decoded = DecodePDFImage(reader, reader.GetImageData(2));
  const TBMPImage source = vltest::PdfBlackAndWhite(33, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 33; ++x) ASSERT_EQ(decoded.PixelColor(x, y), source.PixelColor(x, y)) << x << "," << y;
}

TEST(PdfReader, DataThatIsNoPdfHoldsNoImages) {
  for (const std::string text : {"", "%!PS-Adobe", "\n%PDx", "GIF89a"}) {
    const TPDFRead reader = Read({text.begin(), text.end()});
    EXPECT_EQ(reader.ImageCount(), 0) << text;
    EXPECT_EQ(reader.DataStream(), nullptr) << text;
  }
}

TEST(PdfReader, WhichImagesAreFound) {
  struct Case {
    const char* name;
    std::string entries;
    bool found;
    TPDFImageFormat format;
    int inverted;  // the components /Decode (or /BlackIs1) inverts
  } cases[] = {
      {"Group 4", kG4, true, ifGroup4, 0},
      {"Group 4, black is 1", kG4 + " /DecodeParms << /K -1 /BlackIs1 true >>", true, ifGroup4, 1},
      {"Group 4, decode 1 0", kG4 + " /Decode [1 0]", true, ifGroup4, 1},
      {"Group 3 two-dimensional", "/Width 8 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K 4 >>", false, ifGroup4, 0},
      {"CCITT without K: Group 3", "/Width 8 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode", false, ifGroup4, 0},
      {"Group 4 byte-aligned", kG4 + " /EncodedByteAlign true", false, ifGroup4, 0},
      {"Group 4, other columns", "/Width 8 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 >>", false, ifGroup4, 0},
      {"JPEG, any colour space", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode", true, ifJPEGCol, 0},
      {"JPEG, inks inverted", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode /Decode [1 0 1 0 1 0 1 0]", true, ifJPEGCol, 0x0F},
      {"JPEG, black inverted", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode /Decode [ 0 1 0.0 1.0 0 1 1 0 ]", true, ifJPEGCol, 0x08},
      {"JPEG, a scaling decode array", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode /Decode [0 0.5 0 1 0 1]", false, ifJPEGCol, 0},
      {"JPEG, an odd decode array", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /DCTDecode /Decode [1]", false, ifJPEGCol, 0},
      {"Flate RGB", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode", true, ifZIPCol, 0},
      {"Flate calibrated RGB", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace [/CalRGB << /WhitePoint [0.95 1 1.09] >>] /Filter /FlateDecode", true, ifZIPCol, 0},
      {"Flate RGB with a predictor", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns 8 >>", false, ifZIPCol, 0},
      {"Flate RGB with parameters elsewhere", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode /DecodeParms 9 0 R", false, ifZIPCol, 0},
      {"Flate grey 1 bit", "/Width 8 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /FlateDecode", true, ifZIPBW, 0},
      {"Flate grey 8 bits", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode", false, ifZIPBW, 0},
      {"Flate grey 4 bits", "/Width 8 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceGray /Filter /FlateDecode", false, ifZIPBW, 0},
      {"16 bits stop the scan", "/Width 8 /Height 2 /BitsPerComponent 16 /ColorSpace /DeviceRGB /Filter /FlateDecode", false, ifZIPCol, 0},
      {"a filter array", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/FlateDecode /DCTDecode]", false, ifZIPCol, 0},
      {"an indexed colour space", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /Filter /FlateDecode", false, ifZIPCol, 0},
  };
  for (const Case& c : cases) {
    PdfText pdf = Document();
    pdf.Image(3, c.entries, "0123456789");
    pdf.Close();
    const TPDFRead reader = Read(pdf.Bytes());
    ASSERT_EQ(reader.ImageCount(), c.found ? 1 : 0) << c.name;
    if (!c.found) continue;
    const TReadImageData image = reader.GetImageData(1);
    EXPECT_EQ(image.Format, c.format) << c.name;
    EXPECT_EQ(int(image.Inverted), c.inverted) << c.name;
    EXPECT_EQ(image.Length, 10u) << c.name;
    EXPECT_EQ(pdf.text.substr(size_t(image.StreamPos), 10), "0123456789") << c.name;
    EXPECT_EQ(image.Width, 8u);
    EXPECT_EQ(image.Height, 2u);
  }
  // Without "/Type /XObject" an image is not found.
  PdfText untyped = Document();
  untyped.Object(3, "<< /Subtype /Image " + kG4 + " /Length 4 >>\nstream\nabcd\nendstream");
  untyped.Close();
  EXPECT_EQ(Read(untyped.Bytes()).ImageCount(), 0);
}

TEST(PdfReader, LengthsAndStreamStarts) {
  // An indirect length is the number its object holds; the data starts after exactly one end of
  // line, here CR LF before data that itself begins with a line feed.
  PdfText pdf = Document();
  pdf.Object(3, "<< /Type /XObject /Subtype /Image " + kG4 + " /Length 4 0 R >>\r\nstream\r\n\nabc\nendstream");
  pdf.Object(4, "4");
  pdf.Object(5, "<< /Type /XObject /Subtype /Image " + kG4 + " /Length 6 0 R >>\nstream\nxyz\nendstream");
  pdf.Object(6, "<< /NoLength >>");
  // A length past the end of the data: the bytes there are.
  pdf.Object(7, "<< /Type /XObject /Subtype /Image " + kG4 + " /Length 99999 >>\nstream\nshort");
  pdf.Close();
  const TPDFRead reader = Read(pdf.Bytes());
  ASSERT_EQ(reader.ImageCount(), 2);
  EXPECT_EQ(reader.GetImageData(1).Length, 4u);
  EXPECT_EQ(pdf.text.substr(size_t(reader.GetImageData(1).StreamPos), 4), "\nabc");
  const TReadImageData tail = reader.GetImageData(2);
  EXPECT_EQ(size_t(tail.StreamPos) + tail.Length, pdf.text.size());
  EXPECT_EQ(pdf.text.substr(size_t(tail.StreamPos), 5), "short");
}

TEST(PdfReader, NewerSectionsWin) {
  // Revision 1: images 3 and 4. Revision 2 replaces object 3 with a non-image and frees object 4;
  // an older in-use entry fills a free one of a newer section, so 4 is still found, and 3 is not.
  PdfText pdf = Document();
  pdf.Image(3, kG4, "old3");
  pdf.Image(4, "/Width 8 /Height 2 /BitsPerComponent 8 /Filter /DCTDecode", "old4");
  const size_t first = pdf.Close();
  pdf.offsets.clear();
  pdf.Object(3, "<< /Type /XObject /Subtype /Form >>");
  pdf.Image(5, kG4, "new5");
  pdf.Section({{0, 0}, {3, pdf.offsets[3]}, {4, 0}, {5, pdf.offsets[5]}},
              "/Size 6 /Root 1 0 R /Prev " + std::to_string(first));
  const TPDFRead reader = Read(pdf.Bytes());
  ASSERT_EQ(reader.ImageCount(), 2);
  EXPECT_EQ(pdf.text.substr(size_t(reader.GetImageData(1).StreamPos), 4), "old4");
  EXPECT_EQ(pdf.text.substr(size_t(reader.GetImageData(2).StreamPos), 4), "new5");
  EXPECT_FALSE(reader.Objects()[4].IsFree);
}

TEST(PdfReader, LinearizedFiles) {
  // A linearized file: the first-page section (objects 3 and 4) is at the front and names the
  // main section by /Prev; the last trailer's /Size covers only the main section.
  const auto build = [](bool keepSize) {
    std::string text = "%PDF-1.4\n";
    const size_t lin = text.size();
    text += "3 0 obj\n<< /Linearized 1 /L LLLLLLLLLL /N 1 >>\nendobj\n";
    const size_t firstXref = text.size();
    text += "xref\n3 2\nAAAAAAAAAA 00000 n \nBBBBBBBBBB 00000 n \n";
    text += "trailer << /Size 5 /Root 1 0 R /Prev PPPPPPPPPP >>\nstartxref\n0\n%%EOF\n";
    const size_t image = text.size();
    text += "4 0 obj\n<< /Type /XObject /Subtype /Image " + kG4 + " /Length 4 >>\nstream\nlin4\nendstream\nendobj\n";
    const size_t o1 = text.size();
    text += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const size_t o2 = text.size();
    text += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const size_t mainXref = text.size();
    char entries[128];
    std::snprintf(entries, sizeof entries, "xref\n0 3\n0000000000 65535 f \n%010zu 00000 n \n%010zu 00000 n \n", o1, o2);
    text += entries;
    text += "trailer\n<< /Size 3 >>\nstartxref\n" + std::to_string(firstXref) + "\n%%EOF\n";
    const auto put = [&](const std::string& mark, size_t value) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%010zu", value);
      text.replace(text.find(mark), 10, digits);
    };
    put("AAAAAAAAAA", lin);
    put("BBBBBBBBBB", image);
    put("PPPPPPPPPP", mainXref);
    put("LLLLLLLLLL", keepSize ? text.size() : text.size() + 1);
    return text;
  };
  for (const bool linearized : {true, false}) {
    // Not linearized any more (its /L is not the size): read through the /Prev chain, with the
    // table the last trailer sizes, which leaves the first-page objects out.
    const std::string text = build(linearized);
    const TPDFRead reader = Read({text.begin(), text.end()});
    EXPECT_EQ(reader.ImageCount(), linearized ? 1 : 0) << linearized;
    EXPECT_EQ(reader.Objects().size(), linearized ? 5u : 3u);
  }
  // A linearized first-page section that does not end at its trailer's /Size.
  std::string bad = build(true);
  bad.replace(bad.find("/Size 5"), 7, "/Size 6");
  EXPECT_EQ(ReadMessage({bad.begin(), bad.end()}), pdfmsg::kLinearized);
}

TEST(PdfReader, FilesItRefuses) {
  PdfText good = Document();
  good.Image(3, kG4, "data");
  good.Close();
  const std::string text = good.text;
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.rfind(from), from.size(), to);
    return std::vector<uint8_t>(t.begin(), t.end());
  };
  const size_t xref = text.rfind("\nxref\n") + 1;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char16_t* message;
  } cases[] = {
      {"no end marker", replaced("%%EOF", "%%EOX"), pdfmsg::kInvalid},
      {"no trailer", replaced("trailer", "trailor"), pdfmsg::kInvalid},
      {"a size that is no number", replaced("/Size 4", "/Size x"), pdfmsg::kInvalid},
      {"a size past the data", replaced("/Size 4", "/Size 2147483648"), pdfmsg::kInvalid},
      {"startxref that is no number", replaced("startxref\n" + std::to_string(xref), "startxref\nabc"), pdfmsg::kInvalid},
      {"startxref to no table", replaced("startxref\n" + std::to_string(xref), "startxref\n20"), pdfmsg::kXRef},
      {"startxref past the data", replaced("startxref\n" + std::to_string(xref), "startxref\n999999"), pdfmsg::kXRef},
      {"an entry of another type", replaced("00000 n", "00000 x"), pdfmsg::kXRef},
      {"an entry that is no number", replaced("00000 n", "0000z n"), pdfmsg::kXRef},
      {"more entries than the data", replaced("0 4\n", "0 40000\n"), pdfmsg::kXRef},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadMessage(c.bytes), c.message) << c.name;

  // Cross references in a stream are refused by name.
  PdfText stream = Document();
  const size_t at = stream.text.size();
  stream.text += "3 0 obj\n<< /Type /XRef /Size 4 /W [1 2 1] /Length 0 >>\nstream\n\nendstream\nendobj\n";
  stream.text += "trailer\n<< /Size 4 >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
  EXPECT_EQ(ReadMessage(stream.Bytes()), pdfmsg::kXRefStream);
  // So are they in a file with no trailer at all (only the stream's dictionary).
  PdfText only = Document();
  const size_t streamAt = only.text.size();
  only.text += "3 0 obj\n<< /Type /XRef /Size 4 /Root 1 0 R /W [1 2 1] /Length 0 >>\nstream\n\nendstream\nendobj\n";
  only.text += "startxref\n" + std::to_string(streamAt) + "\n%%EOF\n";
  EXPECT_EQ(ReadMessage(only.Bytes()), pdfmsg::kXRefStream);
  // Without a trailer, and with a startxref that leads to no object, the file is invalid.
  only.text.replace(only.text.rfind("startxref\n") + 10, std::to_string(streamAt).size(), "9");
  EXPECT_EQ(ReadMessage(only.Bytes()), pdfmsg::kInvalid);
  // After a refusal the reader holds nothing.
  TPDFRead reader;
  EXPECT_THROW(reader.LoadFromBytes(stream.Bytes()), EPDFError);
  EXPECT_EQ(reader.ImageCount(), 0);
  EXPECT_EQ(reader.DataStream(), nullptr);
}

TEST(PdfReader, EncryptedFilesHaveNoImagesFound) {
  PdfText pdf = Document();
  pdf.Image(3, kG4, "data");
  pdf.Object(4, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>");
  pdf.Close(" /Encrypt 4 0 R /ID [<01><01>]");
  const TPDFRead reader = Read(pdf.Bytes());
  EXPECT_TRUE(reader.Encrypted());
  EXPECT_EQ(reader.ImageCount(), 0);
  PdfText open = Document();
  open.Image(3, kG4, "data");
  open.Close();
  EXPECT_FALSE(Read(open.Bytes()).Encrypted());
  EXPECT_EQ(Read(open.Bytes()).ImageCount(), 1);
}

TEST(PdfReader, HostileChainsAndClaimsEndQuickly) {
  // A /Prev that names its own section: each section is read once.
  PdfText loop = Document();
  loop.Image(3, kG4, "loop");
  const size_t at = loop.text.size();
  loop.Close(" /Prev " + std::to_string(at));
  EXPECT_EQ(Read(loop.Bytes()).ImageCount(), 1);

  // A chain of 300 sections, one object each, with no end marker between them: every trailer is
  // read up to the next section, and every object is found.
  PdfText chain = Document();
  size_t previous = chain.Close();
  for (int n = 3; n < 303; ++n) {
    chain.offsets.clear();
    chain.Image(n, kG4, "link");
    const size_t at = chain.text.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", chain.offsets[n]);
    chain.text += "xref\n" + std::to_string(n) + " 1\n" + entry + "trailer\n<< /Size 303 /Prev " + std::to_string(previous) + " >>\n";
    previous = at;
  }
  chain.text += "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
  EXPECT_EQ(Read(chain.Bytes()).ImageCount(), 300);

  // Objects that all claim one place: it is scanned once, and each finds the image there.
  PdfText same = Document();
  same.Image(3, kG4, "same");
  std::map<int, size_t> entries = {{0, 0}, {1, same.offsets[1]}, {2, same.offsets[2]}};
  for (int n = 3; n < 2000; ++n) entries[n] = same.offsets[3];
  same.Section(entries, "/Size 2000 /Root 1 0 R");
  EXPECT_EQ(Read(same.Bytes()).ImageCount(), 1997);

  // A Flate image that claims far more than its bytes can inflate to is refused before it is
  // decoded; so is a Group 4 image of more rows than its bits.
  for (const std::string& entries : {std::string("/Width 60000 /Height 4000 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode"),
                                     std::string("/Width 65000 /Height 4000 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                                                 "/DecodeParms << /K -1 >>")}) {
    PdfText huge = Document();
    huge.Image(3, entries, "tiny");
    huge.Close();
    const TPDFRead reader = Read(huge.Bytes());
    ASSERT_EQ(reader.ImageCount(), 1) << entries;
    try {
      DecodePDFImage(reader, reader.GetImageData(1));
      FAIL() << entries;
    } catch (const EPDFError& e) {
      EXPECT_EQ(e.Message(), pdfmsg::kImageData);
    }
  }

  // A small Flate image that legitimately makes a large picture (4096 x 4096 RGB from about
  // 50 KB) is inflated a piece of rows at a time straight into its bitmap. (Measured at
  // 12000 x 12000: peak resident set about the picture plus 10 MB.)
  const uint32_t side = 4096;
  std::vector<uint8_t> row;
  for (uint32_t x = 0; x < side; ++x) row.insert(row.end(), {10, 200, 30});
  const std::vector<uint8_t> flat = vltest::ZlibOfRows(row, side - 1, std::vector<uint8_t>(side * 3, 255));
  PdfText large = Document();
  large.Image(3, "/Width 4096 /Height 4096 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode",
              std::string(flat.begin(), flat.end()));
  large.Close();
  const TPDFRead reader = Read(large.Bytes());
  ASSERT_EQ(reader.ImageCount(), 1);
  const TBitmap picture = DecodePDFImage(reader, reader.GetImageData(1));
  ASSERT_EQ(picture.Width(), int(side));
  ASSERT_EQ(picture.Height(), int(side));
  EXPECT_EQ(picture.PixelColor(0, 0), RGBColor(10, 200, 30));
  EXPECT_EQ(picture.PixelColor(int(side) - 1, int(side) - 2), RGBColor(10, 200, 30));
  EXPECT_EQ(picture.PixelColor(int(side) - 1, int(side) - 1), RGBColor(255, 255, 255));
}
