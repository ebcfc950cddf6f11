// Helpers the PDF tests share: small bitmaps to make pages of, the streams and the
// cross-reference offsets of a PDF's text read the plain way, and the tools' views of a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "documents/pdf/pdf_writer.h"
#include "imageprocs/bmpimage.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

namespace vltest {

// A 1-bit black-and-white bitmap (black first) with a pattern of stripes and a block.
inline vl::TBMPImage PdfBlackAndWhite(int width, int height) {
  vl::TBMPImage b(width, height, vl::pf1bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      vl::SetPixelIndex(b.ScanLine(y), x, vl::pf1bit, ((x / 3 + y / 2) % 5 == 0 || (x > width / 2 && y < height / 3)) ? 0 : 1);
  return b;
}

// A 24-bit bitmap of smooth colours (JPEG keeps them close).
inline vl::TBMPImage PdfColour(int width, int height) {
  vl::TBMPImage b(width, height, vl::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixelColor(x, y, vl::RGBColor(uint8_t(x * 255 / std::max(width - 1, 1)), uint8_t(y * 255 / std::max(height - 1, 1)), 128));
  return b;
}

// Our document of two pages saved to a file: a JPEG page of 30 x 20 pixels, then a Group 4 page
// of width x height.
inline void SaveJpegAndGroup4Pdf(const std::string& path, int width, int height) {
  vl::TnvPDF pdf;
  pdf.AddJPEG(PdfColour(30, 20), 0, 90);
  pdf.AddTIFFGroup4(PdfBlackAndWhite(width, height), 0);
  pdf.SaveToFile(vl::W(path));
}

struct PdfStream {
  size_t at = 0;      // offset of its first byte
  std::string data;  // exactly /Length bytes
};

// Every stream of a PDF's text: after "stream" and one line feed, /Length bytes (a direct length,
// or the number the named object holds), followed by "endstream" (a CR may come first).
inline std::vector<PdfStream> PdfStreams(const std::string& text) {
  std::vector<PdfStream> out;
  for (size_t s = text.find("stream\n"); s != std::string::npos; s = text.find("stream\n", s + 1)) {
    if (s >= 3 && text.compare(s - 3, 3, "end") == 0) continue;
    const size_t key = text.rfind("/Length ", s);
    EXPECT_NE(key, std::string::npos);
    size_t after = 0;
    long long length = std::stoll(text.substr(key + 8), &after);
    const std::string rest = text.substr(key + 8 + after, 5);
    if (rest.rfind(" 0 R", 0) == 0) {
      const size_t obj = text.find("\r" + std::to_string(length) + " 0 obj\r");
      EXPECT_NE(obj, std::string::npos);
      length = std::stoll(text.substr(obj + 1 + std::to_string(length).size() + 7));
    }
    PdfStream stream{s + 7, text.substr(s + 7, size_t(length))};
    const size_t end = s + 7 + size_t(length);
    EXPECT_TRUE(text.compare(end, 9, "endstream") == 0 || text.compare(end, 10, "\rendstream") == 0) << "at " << end;
    out.push_back(stream);
  }
  return out;
}

// The offsets the last cross-reference section lists, for objects 1, 2 ... in order (its first
// subsection starts at object 0, the free head).
inline std::vector<size_t> PdfXRefOffsets(const std::string& text) {
  const size_t xref = text.rfind("\rxref\r") + 1;
  std::vector<size_t> out;
  size_t line = text.find('\r', xref + 5) + 1;  // after "0 n"
  line = text.find('\r', line) + 1;              // after the free head
  while (text.compare(line, 7, "trailer") != 0) {
    out.push_back(size_t(std::stoull(text.substr(line, 10))));
    line = text.find('\r', line) + 1;
  }
  return out;
}

// pdfimages -list: one row per image, the columns from "page" on.
struct PdfImageRow {
  int page = 0, width = 0, height = 0, bpc = 0, object = 0, index = 0;
  std::string type, color, enc;
};
inline std::vector<PdfImageRow> PdfImagesList(const std::string& file) {
  std::vector<PdfImageRow> rows;
  const auto r = Run("pdfimages -list " + Quote(file), false);
  std::istringstream in(r.output);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (++n <= 2) continue;  // the heading and its rule
    std::istringstream fields(line);
    PdfImageRow row;
    int num = 0, comp = 0;
    std::string interp;
    fields >> row.page >> num >> row.type >> row.width >> row.height >> row.color >> comp >> row.bpc >> row.enc >>
        interp >> row.object;
    row.index = int(rows.size());
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vltest

namespace vltest {

// Builds PDF files by hand for the reader's tests: objects appended with their offsets kept, and
// cross-reference sections with their trailers.
struct PdfText {
  std::string text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::map<int, size_t> offsets;  // of this revision's objects

  void Object(int number, const std::string& body) {
    offsets[number] = text.size();
    text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  // An image object: the dictionary's entries, then a stream of the data with a direct length.
  void Image(int number, const std::string& entries, const std::string& data) {
    Object(number, "<< /Type /XObject /Subtype /Image " + entries + " /Length " + std::to_string(data.size()) +
                       " >>\nstream\n" + data + "\nendstream");
  }
  // A section listing `entries` (object number: offset, or 0 for a free entry) in subsections of
  // consecutive numbers, and its trailer; returns the section's offset.
  size_t Section(const std::map<int, size_t>& entries, const std::string& trailer) {
    const size_t at = text.size();
    text += "xref\n";
    for (auto it = entries.begin(); it != entries.end();) {
      auto end = it;
      int next = it->first;
      while (end != entries.end() && end->first == next) ++end, ++next;
      text += std::to_string(it->first) + " " + std::to_string(next - it->first) + "\n";
      for (; it != end; ++it) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu %05d %c \n", it->second, it->first == 0 ? 65535 : 0,
                      it->second == 0 ? 'f' : 'n');
        text += line;
      }
    }
    text += "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return at;
  }
  // A section of every object of this revision and the free head, /Size one past the highest.
  size_t Close(const std::string& trailerExtra = "") {
    std::map<int, size_t> entries = offsets;
    entries[0] = 0;
    return Section(entries, "/Size " + std::to_string(entries.rbegin()->first + 1) + " /Root 1 0 R" + trailerExtra);
  }
  std::vector<uint8_t> Bytes() const { return {text.begin(), text.end()}; }
};

}  // namespace vltest
