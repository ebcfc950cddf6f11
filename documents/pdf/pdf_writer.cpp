/*
 * Builds a PDF document of one image per page. AddJPEG and AddTIFFGroup4 encode a bitmap at once,
 * size its page in points from the resolution, and place it in the page list by a 1-based index.
 * SaveToStream then numbers and writes the objects from that list. Helpers escape text for literal
 * and hexadecimal strings and stamp the creation date in universal time. JPEG pages go through the
 * replaceable JpegCompressor field, while Group 4 pages are given rows in which white is 1.
 */
#include <algorithm>
#include <cmath>
#include <ctime>

#include "codecs/jpeg/vl_jpeg.h"
#include "documents/pdf/pdf_messages.h"
#include "documents/pdf/pdf_objects.h"
#include "documents/pdf/pdf_writer.h"
#include "documents/tiff/group4_encoder.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/numbers.h"

namespace vl {

namespace {

// Pixels over resolution in points, rounded half up; 72 dots per inch without a resolution.
uint32_t PageSide(uint32_t pixels, uint32_t pelsPerMetre) {
  if (pelsPerMetre == 0) return std::max<uint32_t>(pixels, 1);
  // The product is taken in double, so large pixel counts cannot overflow. For example, 2480
  // pixels at 11811 pels per metre (300 dpi) gives (7029921.3 + 5905.5) / 11811 = 595.7, which
  // truncates to 595 points.
  const double points = std::trunc((pixels * kPointsPerMetre + pelsPerMetre * 0.5) / pelsPerMetre);
  return uint32_t(std::clamp(points, 1.0, 4294967295.0));
}

// The current time as universal time, "D:" and 14 digits.
std::string CreationDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// The packed rows of a 1-bit bitmap with 1 for white, the way Group 4 codes them: a bitmap whose
// palette has white first is inverted.
std::vector<uint8_t> WhiteIsOneRows(const TBitmap& b, bool& inverted) {
  const TRGBQuad &first = b.Palette()[0], &second = b.Palette()[1];
  const auto light = [](const TRGBQuad& q) { return int(q.Red) + q.Green + q.Blue; };
  // The two entries are compared by the sum of their components. A lighter first entry means the
  // index 0 is white, so the bits must be flipped.
  inverted = light(first) > light(second);
  if (!inverted) return {};
  std::vector<uint8_t> rows(b.Stride() * size_t(b.Height()));
  // Every byte of every stride is flipped, the padding bits past the width included.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(~b.Bits()[i]);
  return rows;
}

// A palette of greys only (as the bitmap class says of greyscale images).
bool IsGreyPalette(const TBitmap& b) {
  for (const TRGBQuad& q : b.Palette())
    if (q.Red != q.Green || q.Green != q.Blue) return false;
  return true;
}

uint16_t DotsPerInch(uint32_t pelsPerMetre) {
  // Capped at 65535 so the density fits the 16-bit field the compressor takes.
  return uint16_t(std::min<int64_t>(Round(pelsPerMetre / kInchesPerMetre), 65535));
}

}  // namespace

void CalcPageSize(TPDFImage& page, uint32_t cols, uint32_t rows, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter) {
  page.Cols = cols;
  page.Rows = rows;
  page.Width = PageSide(cols, xPelsPerMeter);
  page.Height = PageSide(rows, yPelsPerMeter);
}

std::string PDFLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const uint8_t b = uint8_t(c);
    if (c == '\\' || c == '(' || c == ')') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string PDFTextString(const WideString& text) {
  // Text whose units are all below 0x7F narrows to char without loss. The value 0x7F itself and
  // anything above it takes the hexadecimal form.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x7F; }))
    return "(" + PDFLiteral(std::string(text.begin(), text.end())) + ")";
  std::string out = "<FEFF";
  out.reserve(4 * text.size() + 6);
  for (const char16_t c : text) {
    char unit[5];
    // Each UTF-16 unit becomes four hex digits, and a surrogate pair passes through as its two
    // units.
    std::snprintf(unit, sizeof unit, "%04X", unsigned(c));
    out += unit;
  }
  return out + ">";
}

const TPDFImage* TnvPDF::ImageByIndex(uint32_t index) const {
  // Index 0 and any index past Count give nullptr.
  return index >= 1 && index <= FImages.size() ? FImages[index - 1].get() : nullptr;
}

std::vector<uint8_t> CompressPDFJpeg(const TBitmap& bitmap, bool grey, uint16_t xdpi, uint16_t ydpi, int quality) {
  TvlJpeg jpeg;
  jpeg.SetGrayscale(grey);
  jpeg.AssignBorrowed(bitmap);
  jpeg.XDPI = xdpi;
  jpeg.YDPI = ydpi;
  jpeg.SetCompressionQuality(quality);
  TMemoryStream data;
  jpeg.SaveToStream(data);
  return std::move(data.Bytes());
}

void TnvPDF::InsertNode(std::unique_ptr<TPDFImage> image, uint32_t index) {
  // With n pages, an index of n + 1 or more appends, the same as 0.
  if (index == 0 || index > FImages.size()) {
    FImages.push_back(std::move(image));
  } else {
    FImages.insert(FImages.begin() + (index - 1), std::move(image));
  }
}

void TnvPDF::AddJPEG(const TBMPImage& bmp, uint32_t index, int quality) {
  AddJPEG(bmp, bmp.XPelsPerMeter(), bmp.YPelsPerMeter(), index, quality);
}

void TnvPDF::AddTIFFGroup4(const TBMPImage& bmp, uint32_t index) {
  AddTIFFGroup4(bmp, bmp.XPelsPerMeter(), bmp.YPelsPerMeter(), index);
}

void TnvPDF::AddJPEG(const TBitmap& bitmap, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter, uint32_t index,
                     int quality) {
  auto page = std::make_unique<TPDFImage>();
  // Only an indexed format whose palette holds greys alone is written as greyscale; 24-bit bitmaps
  // are always colour.
  const bool grey = IsIndexed(bitmap.PixelFormat()) && IsGreyPalette(bitmap);
  page->Data = JpegCompressor(bitmap, grey, DotsPerInch(xPelsPerMeter), DotsPerInch(yPelsPerMeter), quality);
  page->Format = grey ? ifJPEGGrey : ifJPEGCol;
  CalcPageSize(*page, uint32_t(bitmap.Width()), uint32_t(bitmap.Height()), xPelsPerMeter, yPelsPerMeter);
  InsertNode(std::move(page), index);
}

void TnvPDF::AddTIFFGroup4(const TBitmap& bitmap, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter, uint32_t index) {
  enforce<EInvalidGraphic>(bitmap.PixelFormat() == pf1bit, pdfmsg::kGroup4NeedsOneBit);
  auto page = std::make_unique<TPDFImage>();
  bool inverted = false;
  const std::vector<uint8_t> rows = WhiteIsOneRows(bitmap, inverted);
  // The inverted copy is used only when it was made; otherwise the bitmap's own bits are read in
  // place.
  EncodeGroup4Rows(inverted ? rows.data() : bitmap.Bits(), bitmap.Stride(), uint32_t(bitmap.Width()),
                   uint32_t(bitmap.Height()), page->Data);
  page->Format = ifGroup4;
  CalcPageSize(*page, uint32_t(bitmap.Width()), uint32_t(bitmap.Height()), xPelsPerMeter, yPelsPerMeter);
  InsertNode(std::move(page), index);
}

void TnvPDF::SaveToStream(TStream& stream) const {
  const uint32_t n = uint32_t(FImages.size());
  PdfObjectWriter w;
  w.Line("%PDF-1.2");
  w.BeginObject(1);
  w.Lines({"<<", "/Type /Catalog", "/Pages 2 0 R >>", "endobj"});
  w.BeginObject(2);
  w.Lines({"<<", "/Type /Pages"});
  std::string kids = "/Kids [";
  // Objects 1 and 2 are the catalogue and the page tree, and page i's page object is 4i - 1, four
  // numbers on from the last. With 2 pages the kids are 3 and 7, and the information dictionary is
  // 11.
  for (uint32_t i = 1; i <= n; ++i) kids += std::to_string(4 * i - 1) + " 0 R ";
  w.Line(kids + "]");
  w.Lines({"/Count " + std::to_string(n), ">>", "endobj"});
  for (uint32_t i = 1; i <= n; ++i)
    w.Page(*FImages[i - 1], 4 * i - 1, 2, "/Im" + std::to_string(i));

  const uint32_t info = 4 * n + 3;
  w.BeginObject(info);
  w.Line("<< ");
  const std::pair<const char*, const WideString*> texts[] = {
      {"/Producer ", &Producer}, {"/Title ", &Title}, {"/Subject ", &Subject}, {"/Author ", &Author},
      {"/Keywords ", &Keywords}};
  for (const auto& [key, text] : texts)
    if (!text->empty()) w.Line(key + PDFTextString(*text));
  // The trailing Z marks the date as universal time, which CreationDate takes from gmtime_r.
  w.Line("/CreationDate (" + CreationDate() + "Z)");
  w.Lines({">> ", "endobj"});
  const uint64_t xref = w.CrossReference(true);
  // /Size is one past the highest object number, 12 for two pages, and startxref gives the table's
  // offset returned above.
  w.Lines({"trailer", "<< ", "/Size " + std::to_string(info + 1), "/Info " + std::to_string(info) + " 0 R",
           "/Root 1 0 R", ">> ", "startxref", std::to_string(xref), "%%EOF"});
  stream.WriteBytes(w.Bytes());
}

void TnvPDF::SaveToFile(const WideString& fileName) const {
  TMemoryStream out;
  SaveToStream(out);
  // The whole document is built in memory before the file is written.
  WriteFileBytes(fileName, out.Span());
}

}  // namespace vl
