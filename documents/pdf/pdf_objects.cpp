/*
 * Builds the bytes of PDF objects, each line ended by CR, for an incremental update. BeginObject
 * or MarkObject records an object's number, generation and the writer's current Offset() just
 * before its text is written, so each object must be marked before its lines go out. Page writes a
 * whole page as four objects numbered from `first`. CrossReference comes last and turns the
 * recorded offsets into an xref section.
 */
#include "documents/pdf/pdf_objects.h"

#include <algorithm>
#include <cstdio>

namespace vl {

namespace {

// The content stream of a page: the image scaled to the page.
std::string PageContent(const TPDFImage& page, const std::string& imageName) {
  // Two nested save states around a matrix that scales the unit image to the page: a 612 by 792
  // page gives "612 0 0 792 0 0 cm".
  return "q\rq\r" + std::to_string(page.Width) + " 0 0 " + std::to_string(page.Height) + " 0 0 cm\r" + imageName +
         " Do\r\rQ\rQ\r";
}

}  // namespace

void PdfObjectWriter::Line(std::string_view text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back('\r');
}

void PdfObjectWriter::Lines(std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) Line(line);
}

void PdfObjectWriter::Raw(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

// A second mark of the same number replaces the first entry.
void PdfObjectWriter::MarkObject(uint32_t number, uint32_t generation) { offsets_[number] = {Offset(), generation}; }

void PdfObjectWriter::BeginObject(uint32_t number) {
  MarkObject(number, 0);
  Line(std::to_string(number) + " 0 obj");
}

void PdfObjectWriter::Stream(std::span<const uint8_t> data) {
  static constexpr std::string_view kStream = "stream\n";
  bytes_.insert(bytes_.end(), kStream.begin(), kStream.end());
  Raw(data);
  // The CR after the data is not counted in the stream's /Length.
  bytes_.push_back('\r');
  Line("endstream");
}

// For first = 20: the page is 20, the image 21, the content 22 and its length 23, which is why the
// insertion trailer's /Size is first + 4.
void PdfObjectWriter::Page(const TPDFImage& page, uint32_t first, uint32_t parent, const std::string& imageName) {
  const std::string image = std::to_string(first + 1), content = std::to_string(first + 2);
  BeginObject(first);
  Lines({"<<", "/Type /Page", "/Parent " + std::to_string(parent) + " 0 R ",
         "/MediaBox [ 0 0 " + std::to_string(page.Width) + " " + std::to_string(page.Height) + "]", "/Resources ", "<<",
         "/XObject <<", imageName + " " + image + " 0 R ", ">>", "/ProcSet [ /PDF /ImageC ]", ">>",
         "/Contents " + content + " 0 R", ">>", "endobj"});

  BeginObject(first + 1);
  Lines({"<<", "/Type /XObject", "/Subtype /Image"});
  if (page.Format == ifGroup4) {
    Lines({"/Filter /CCITTFaxDecode", "/DecodeParms ", "<<", "/K -1 /Columns " + std::to_string(page.Cols) + ">>"});
  } else {
    Line("/Filter /DCTDecode");
  }
  Lines({"/Width " + std::to_string(page.Cols), "/Height " + std::to_string(page.Rows)});
  if (page.Format == ifGroup4) {
    Lines({"/BitsPerComponent 1", "/ColorSpace /DeviceGray"});
  } else {
    Lines({"/BitsPerComponent 8", page.Format == ifJPEGCol ? "/ColorSpace /DeviceRGB" : "/ColorSpace /DeviceGray"});
  }
  // The exact size of the data: the line end written after it is no part of the stream.
  Line("/Length " + std::to_string(page.Data.size()) + " >>");
  Stream(page.Data);
  Line("endobj");

  const std::string text = PageContent(page, imageName);
  BeginObject(first + 2);
  // The length is an indirect object written after the stream, holding text.size().
  Line("<< /Length " + std::to_string(first + 3) + " 0 R >>");
  static constexpr std::string_view kStream = "stream\n";
  bytes_.insert(bytes_.end(), kStream.begin(), kStream.end());
  // The content already ends in CR, so endstream follows it directly.
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  Lines({"endstream", "endobj"});

  BeginObject(first + 3);
  Lines({std::to_string(text.size()), "endobj"});
}

uint64_t PdfObjectWriter::CrossReference(bool joinFreeHead) {
  // The offset of "xref", which the caller writes after startxref.
  const uint64_t at = Offset();
  Line("xref");
  auto it = offsets_.begin();
  // Writes the entries of the run of consecutive numbers from `it`, after its subsection line
  // (which counts `extra` entries more).
  const auto run = [&](uint32_t start, uint32_t extra) {
    auto end = it;
    uint32_t next = it->first;
    while (end != offsets_.end() && end->first == next) ++end, ++next;
    // With joinFreeHead and numbers 1, 2 and 3 the line reads "0 4": the free entry for object 0
    // plus three.
    Line(std::to_string(start) + " " + std::to_string(next - it->first + extra));
    if (extra) Line("0000000000 65535 f ");
    for (; it != end; ++it) {
      char entry[32];
      // Ten offset digits, five generation digits capped at 65535, "n" and a space, then Line's
      // CR.
      std::snprintf(entry, sizeof entry, "%010llu %05u n ", static_cast<unsigned long long>(it->second.offset),
                    unsigned(std::min<uint32_t>(it->second.generation, 65535)));
      Line(entry);
    }
  };
  // Object 0's free entry shares a subsection only when the first marked number is 1.
  if (joinFreeHead && it != offsets_.end() && it->first == 1) {
    run(0, 1);
  } else {
    Lines({"0 1", "0000000000 65535 f "});
  }
  while (it != offsets_.end()) run(it->first, 0);
  return at;
}

}  // namespace vl
