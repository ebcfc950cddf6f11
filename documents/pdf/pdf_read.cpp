/*
 * Finds the raster images of a loaded PDF. The bytes must start with "%PDF". The cross references
 * are then read into the object table. Unless a trailer names /Encrypt, each object in use is
 * scanned token by token from its place to the next object's place. ScanToken fills an
 * ImageDictionary and stops at "stream", "endobj", "xref" or a value that rules the object out;
 * ImageOf keeps the image only when one of four codings can be decoded as the dictionary asks.
 * IndirectLengths resolves and caches lengths held in other objects during the same scan.
 */
#include "documents/pdf/pdf_read.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "documents/pdf/pdf_messages.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

const PdfXRefMessages kReaderMessages{pdfmsg::kInvalid, pdfmsg::kXRef, pdfmsg::kLinearized, pdfmsg::kXRefStream};

// What the dictionary of one object says of an image.
struct ImageDictionary {
  // stop ends the object's scan: it is set when /Type or /Subtype names something else, when a
  // size or bit depth is no usable integer, or at "stream", "endobj" or "xref".
  bool type = false, subtype = false, stop = false;
  std::string_view filter, colourSpace;
  int64_t bits = 0, width = 0, height = 0, length = 0;
  uint64_t streamPos = 0;
  // Decoding parameters the decoders must honour.
  bool haveK = false, blackIs1 = false, byteAlign = false, parmsIndirect = false;
  // These defaults stand for absent keys: predictor 1 is no predictor and columns -1 is not given,
  // so both pass ImageOf's checks.
  int64_t k = 0, predictor = 1, columns = -1;
  // The /Decode array: whether there is one, whether each of its pairs is [0 1] or [1 0] (the
  // only ones honoured), and which components it inverts.
  bool decode = false, decodePlain = true;
  int decodePairs = 0;
  // Bit i is set when pair i reads [1 0], and only while the array is still plain, so at most bits
  // 0 to 3 are used.
  uint8_t decodeInverted = 0;
};

// Lengths that other objects hold, each read once.
class IndirectLengths {
 public:
  explicit IndirectLengths(const PdfObjectIndex& objects) : objects_(objects) {}

  // The integer an indirect length names ("n g obj" then the number), 0 when it names none.
  int64_t Of(int64_t number) {
    // A number not in use reads as 0; every result, 0 included, is cached, so each object is
    // scanned once.
    if (!objects_.InUse(number)) return 0;
    if (const auto it = lengths_.find(number); it != lengths_.end()) return it->second;
    PdfLines lines = objects_.At(uint64_t(objects_.Objects()[size_t(number)].Location));
    int64_t value = 0;
    int seen = 0;
    // The value is the fourth token counted across lines, after "n g obj": "7 0 obj" then "1234"
    // gives 1234. A fourth token that is no non-negative integer, or too few tokens, gives 0.
    while (!lines.AtEnd() && seen < 4) {
      PdfTokens tokens(lines.Read());
      for (std::string_view token = tokens.Next(); !token.empty() && seen < 4; token = tokens.Next(), ++seen)
        if (seen == 3 && (!PdfInteger(token, value) || value < 0)) value = 0;
    }
    return lengths_[number] = value;
  }

 private:
  const PdfObjectIndex& objects_;
  std::unordered_map<int64_t, int64_t> lengths_;
};

int64_t NextInteger(PdfTokens& tokens, bool& ok) {
  int64_t v = 0;
  ok = PdfInteger(tokens.Next(), v);
  return v;
}

// 0 or 1 written as a PDF number ("1", "1.0", "0.", "+0"); -1 for any other value.
int ZeroOrOne(std::string_view token) {
  // from_chars refuses a leading '+', so it is dropped first; the whole rest must parse, so "" or
  // "1x" give -1 while "1.0" gives 1.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double v = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (error != std::errc() || end != token.data() + token.size()) return -1;
  return v == 0 ? 0 : v == 1 ? 1 : -1;
}

// The /Decode array that starts at the next token ("[1 0]", "[ 1 0 1 0 ]"), pair by pair.
void ReadDecodeArray(PdfTokens& tokens, ImageDictionary& d) {
  d.decode = true;
  std::vector<int> values;
  // Reads up to the token ending in "]" or to the line's end; brackets glued to numbers are
  // stripped and a lone "[" adds nothing, so "[ 1 0 1 0 ]" gives 1 0 1 0.
  for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
    const bool last = token.back() == ']';
    std::string_view value = token;
    if (!value.empty() && value.front() == '[') value.remove_prefix(1);
    if (!value.empty() && value.back() == ']') value.remove_suffix(1);
    if (!value.empty()) values.push_back(ZeroOrOne(value));
    if (last) break;
  }
  d.decodePairs = int(values.size() / 2);
  // Plain needs an even count of at most eight values, each pair 0 and 1 in either order: [1 0 0
  // 1] is two plain pairs with decodeInverted 1.
  d.decodePlain = values.size() % 2 == 0 && values.size() <= 8;
  for (size_t i = 0; d.decodePlain && i + 1 < values.size(); i += 2) {
    d.decodePlain = values[i] >= 0 && values[i + 1] >= 0 && values[i] != values[i + 1];
    if (values[i] == 1) d.decodeInverted = uint8_t(d.decodeInverted | 1u << (i / 2));
  }
}

// Keys are matched wherever they stand in the flat token stream, so those of an inline
// /DecodeParms dictionary are met too.
void ScanToken(std::string_view token, PdfTokens& tokens, PdfLines& lines, IndirectLengths& lengths, ImageDictionary& d) {
  bool ok = true;
  if (token == "/Type") {
    d.type = tokens.Next() == "/XObject";
    d.stop = !d.type;
  } else if (token == "/Subtype") {
    d.subtype = tokens.Next() == "/Image";
    d.stop = !d.subtype;
  } else if (token == "/Filter") {
    d.filter = tokens.Next();
  } else if (token == "/BitsPerComponent") {
    d.bits = NextInteger(tokens, ok);
    d.stop = !ok || (d.bits != 1 && d.bits != 2 && d.bits != 4 && d.bits != 8);
  } else if (token == "/ColorSpace") {
    d.colourSpace = tokens.Next();
    // Calibrated RGB and grey are RGB and grey.
    if (d.colourSpace == "[") {
      const std::string_view family = tokens.Next();
      // Any other array keeps "[", which only the JPEG branch of ImageOf accepts.
      d.colourSpace = family == "/CalRGB" ? "/DeviceRGB" : family == "/CalGray" ? "/DeviceGray" : "[";
    }
  } else if (token == "/Width" || token == "/Height") {
    (token == "/Width" ? d.width : d.height) = NextInteger(tokens, ok);
    d.stop = !ok;
  } else if (token == "/Length") {
    d.length = NextInteger(tokens, ok);
    d.stop = !ok;
    // "n g R": the length is the number that object holds.
    PdfTokens ahead = tokens;
    int64_t generation = 0;
    // A copy reads ahead so that a direct length stays as read. Only when "g R" follows is the
    // value an object number; it is then resolved through lengths and the scanner moves past "R".
    if (ok && PdfInteger(ahead.Next(), generation) && ahead.Next() == "R") {
      d.length = lengths.Of(d.length);
      tokens = ahead;
    }
  } else if (token == "/DecodeParms") {
    PdfTokens ahead = tokens;
    int64_t number = 0;
    // Only whether the value starts with an integer, an indirect reference, is noted; the tokens
    // are not consumed, so an inline dictionary's keys come next in the caller's loop.
    d.parmsIndirect = PdfInteger(ahead.Next(), number);
  } else if (token == "/K") {
    d.k = NextInteger(tokens, d.haveK);
  } else if (token == "/Predictor") {
    d.predictor = NextInteger(tokens, ok);
    if (!ok) d.predictor = 2;  // unknown: not honoured
  } else if (token == "/Columns") {
    d.columns = NextInteger(tokens, ok);
  } else if (token == "/BlackIs1") {
    d.blackIs1 = tokens.Next() == "true";
  } else if (token == "/EncodedByteAlign") {
    d.byteAlign = tokens.Next() == "true";
  } else if (token == "/Decode") {
    ReadDecodeArray(tokens, d);
  } else if (token == "stream") {
    // The data starts after exactly one end of line.
    d.streamPos = lines.AfterOneLineEnd();
    d.stop = true;
  } else if (token == "endobj" || token == "xref") {
    d.stop = true;
  }
}

// The image an object's dictionary describes, when the decoders can decode it as it says.
std::optional<TReadImageData> ImageOf(const ImageDictionary& d, uint64_t dataSize) {
  // A stream position of 0 means no "stream" was met.
  if (!d.type || !d.subtype || d.length <= 0 || d.streamPos == 0 || d.streamPos >= dataSize) return std::nullopt;
  if (d.width <= 0 || d.height <= 0 || d.width > UINT32_MAX || d.height > UINT32_MAX) return std::nullopt;
  TReadImageData image;
  image.StreamPos = int64_t(d.streamPos);
  // For example, /Length 5000 with data starting at 1000 of a 4000-byte file gives 3000.
  image.Length = uint32_t(std::min<uint64_t>({uint64_t(d.length), dataSize - d.streamPos, UINT32_MAX}));
  image.Width = uint32_t(d.width);
  image.Height = uint32_t(d.height);
  // A 1-bit image takes no /Decode or a plain one of exactly one pair; Flate data is taken as is
  // only without a predictor above 1 and with inline parameters.
  const bool oneBitDecode = !d.decode || (d.decodePlain && d.decodePairs == 1);
  const bool flateAsIs = d.predictor <= 1 && !d.parmsIndirect;
  if (d.filter == "/CCITTFaxDecode" && d.colourSpace == "/DeviceGray" && d.bits == 1) {
    // Group 4 (K below 0) only, not byte-aligned, as wide as the image.
    if (!d.haveK || d.k >= 0 || d.byteAlign || d.parmsIndirect || (d.columns >= 0 && d.columns != d.width) ||
        !oneBitDecode)
      return std::nullopt;
    image.Format = ifGroup4;
    // /BlackIs1 true and a [1 0] pair each swap the colours, so together they give 0.
    image.Inverted = uint8_t(d.blackIs1 != bool(d.decodeInverted & 1));
  } else if (d.filter == "/DCTDecode" && d.bits == 8) {
    // The samples as the JPEG holds them, each component inverted where /Decode says [1 0].
    if (d.decode && !d.decodePlain) return std::nullopt;
    image.Format = ifJPEGCol;
    image.Inverted = d.decodeInverted;
  } else if (d.filter == "/FlateDecode" && d.colourSpace == "/DeviceRGB" && d.bits == 8) {
    if (!flateAsIs || d.decode) return std::nullopt;
    image.Format = ifZIPCol;
  } else if (d.filter == "/FlateDecode" && d.colourSpace == "/DeviceGray" && d.bits == 1) {
    if (!flateAsIs || !oneBitDecode) return std::nullopt;
    image.Format = ifZIPBW;
    image.Inverted = d.decodeInverted & 1;
  } else {
    return std::nullopt;
  }
  return image;
}

}  // namespace

void TPDFRead::LoadFromBytes(std::vector<uint8_t> bytes) {
  FileData = TMemoryStream(std::move(bytes));
  objData.clear();
  FImages.clear();
  FEncrypted = false;
  if (!CheckPDF()) {
    Unload();
    return;
  }
  try {
    PdfCrossReference x = ReadCrossReferences(FileData.Span(), kReaderMessages);
    objData = std::move(x.Objects);
    FEncrypted = x.Trailer.Encrypted;
    if (!FEncrypted) FindImages();
  } catch (...) {
    Unload();
    throw;
  }
}

void TPDFRead::LoadFromStream(TStream& stream) {
  TMemoryStream copy;
  copy.LoadFromStream(stream);
  LoadFromBytes(std::move(copy.Bytes()));
}

void TPDFRead::LoadFromFile(const WideString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

bool TPDFRead::CheckPDF() const { return StartsAsPdf(FileData.Span()); }

void TPDFRead::Unload() {
  FEncrypted = false;
  FileData.Clear();
  objData.clear();
  FImages.clear();
}

TReadImageData TPDFRead::GetImageData(int32_t index) const {
  if (index < 1 || index > ImageCount()) return {};
  return FImages[size_t(index - 1)];
}

void TPDFRead::FindImages() {
  const std::span<const uint8_t> data = FileData.Span();
  const PdfObjectIndex objects(data, objData);
  IndirectLengths lengths(objects);
  // Objects at one place are one object: each place is scanned once.
  std::unordered_map<int64_t, std::optional<TReadImageData>> found;
  for (size_t n = 1; n < objData.size(); ++n) {
    const TObjData& object = objData[n];
    if (!objects.InUse(object)) continue;
    // Each place is scanned at its first object number; later numbers naming the same place reuse
    // the stored result.
    auto [it, fresh] = found.try_emplace(object.Location);
    if (fresh) {
      ImageDictionary d;
      PdfLines lines = objects.At(uint64_t(object.Location));
      // The line reader stops at the next object's place. A lone "/" token ends the current line's
      // tokens, and the scan goes on at the next line.
      while (!d.stop && !lines.AtEnd()) {
        PdfTokens tokens(lines.Read());
        for (std::string_view token = tokens.Next(); !d.stop && !token.empty() && token != "/"; token = tokens.Next())
          ScanToken(token, tokens, lines, lengths, d);
      }
      it->second = ImageOf(d, data.size());
    }
    if (it->second) FImages.push_back(*it->second);
  }
}

}  // namespace vl
