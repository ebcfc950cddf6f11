// TnvPDF, the PDF writer: documents of one raster image per page, each page an image already
// encoded as JPEG or as CCITT Group 4 when it is added, written as a PDF 1.2 file with a
// catalogue, a flat page tree, an image, a content stream and its length per page, the document
// information and a classic cross-reference table. InsertInFile adds a page to an existing file
// as an incremental update (pdf_insert.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imageprocs/bmpimage.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

// The image encodings the unit writes (the first three) or finds in files (all five).
enum TPDFImageFormat : uint8_t { ifGroup4, ifJPEGCol, ifJPEGGrey, ifZIPCol, ifZIPBW };

// One page: its encoded image and its size.
struct TPDFImage {
  std::vector<uint8_t> Data;  // the image's bytes exactly as they stand in the stream
  uint32_t Width = 0;         // the page in points (1/72 inch), at least 1 each way
  uint32_t Height = 0;
  uint32_t Cols = 0;  // the image in pixels
  uint32_t Rows = 0;
  TPDFImageFormat Format = ifJPEGCol;
};

// Compresses a page's bitmap as JPEG (greyscale when asked) at the quality, with the densities in
// dots per inch, into the bytes of the image's stream.
using TPDFJpegCompressor = std::vector<uint8_t> (*)(const TBitmap& bitmap, bool grey, uint16_t xdpi, uint16_t ydpi,
                                                    int quality);
// The compressor over the JPEG class of the codecs library.
std::vector<uint8_t> CompressPDFJpeg(const TBitmap& bitmap, bool grey, uint16_t xdpi, uint16_t ydpi, int quality);

// Points per metre, 72 / 0.0254 to six decimals.
inline constexpr double kPointsPerMetre = 2834.645669;

class TnvPDF {
 public:
  // The document information, written when not empty (see PDFTextString).
  WideString Producer, Title, Subject, Author, Keywords;
  // What JPEG pages are compressed with; a library with a JPEG class of its own sets its own.
  TPDFJpegCompressor JpegCompressor = CompressPDFJpeg;

  int32_t Count() const { return int32_t(FImages.size()); }
  // The page at a 1-based position; nullptr outside 1 .. Count.
  const TPDFImage* ImageByIndex(uint32_t index) const;

  // A page of the bitmap encoded as JPEG at the quality (greyscale for a grey palette), sized by
  // its resolution; inserted at the 1-based position index (1 first, 0 or past the end appended).
  void AddJPEG(const TBMPImage& bmp, uint32_t index, int quality);
  // A page of a 1-bit bitmap encoded as CCITT Group 4 (white is the palette's lighter entry),
  // inserted as AddJPEG inserts. EInvalidGraphic for another pixel format.
  void AddTIFFGroup4(const TBMPImage& bmp, uint32_t index);
  // The same for a bitmap at the given resolution in pixels per metre, which is not copied.
  void AddJPEG(const TBitmap& bitmap, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter, uint32_t index, int quality);
  void AddTIFFGroup4(const TBitmap& bitmap, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter, uint32_t index);
  void Clear() { FImages.clear(); }

  // Writes the whole document at the stream's position, built in memory first; offsets count
  // from the document's first byte. Each save takes the current time as its creation date.
  void SaveToStream(TStream& stream) const;
  // Replaces the file through a temporary file and a rename.
  void SaveToFile(const WideString& fileName) const;

  // Adds the first page to an existing PDF file at the 1-based position page (0 or past the end:
  // last) as an incremental update, and writes the result to destFileName (which may be the
  // source) through a temporary file and a rename. Nothing happens when the source does not
  // exist. EPDFError with the insertion's messages; the destination is then left as it was.
  void InsertInFile(const WideString& srceFileName, const WideString& destFileName, int32_t page) const;

 private:
  void InsertNode(std::unique_ptr<TPDFImage> image, uint32_t index);
  std::vector<std::unique_ptr<TPDFImage>> FImages;
};

// The page size in points of an image of cols x rows pixels at the resolutions in pixels per
// metre (0: 72 dots per inch), rounded half up and at least 1.
void CalcPageSize(TPDFImage& page, uint32_t cols, uint32_t rows, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter);

// A PDF literal string's contents: backslash and parentheses escaped, and line ends and other
// control bytes written as escapes, so the text can never end the string or the line early.
std::string PDFLiteral(std::string_view text);
// A PDF text string, delimiters included: a literal string "(...)" for plain ASCII text, else
// UTF-16BE with its byte-order mark as a hexadecimal string "<FEFF...>", which every reader takes
// as Unicode (8-bit text would be read as PDFDocEncoding, where most of the code page's
// characters stand for others).
std::string PDFTextString(const WideString& text);

}  // namespace vl
