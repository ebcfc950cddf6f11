#include "documents/pdf/pdf_read.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "documents/pdf/pdf_messages.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

const PdfXRefMessages kReaderMessages{pdfmsg::kInvalid, pdfmsg::kXRef, pdfmsg::kLinearized, pdfmsg::kXRefStream};

// What the dictionary of one object says of an image.
struct ImageDictionary {
  bool type = false, subtype = false, stop = false;
  std::string_view filter, colourSpace;
  int64_t bits = 0, width = 0, height = 0, length = 0;
  uint64_t streamPos = 0;
  // Decoding parameters the decoders must honour.
  bool haveK = false, blackIs1 = false, byteAlign = false, parmsIndirect = false;
  int64_t k = 0, predictor = 1, columns = -1;
  enum { kNoDecode, kDecodeNormal, kDecodeInverted, kDecodeOther } decode = kNoDecode;
};

// Lengths that other objects hold, each read once.
class IndirectLengths {
 public:
  explicit IndirectLengths(const PdfObjectIndex& objects) : objects_(objects) {}

  // The integer an indirect length names ("n g obj" then the number), 0 when it names none.
  int64_t Of(int64_t number) {
    if (!objects_.InUse(number)) return 0;
    if (const auto it = lengths_.find(number); it != lengths_.end()) return it->second;
    PdfLines lines = objects_.At(uint64_t(objects_.Objects()[size_t(number)].Location));
    int64_t value = 0;
    int seen = 0;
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

// The values of an array that starts at the next token, its brackets taken off: "[1 0]",
// "[ 1 0 ]".
std::string ArrayText(PdfTokens& tokens) {
  std::string text;
  for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
    const bool last = token.back() == ']';
    std::string_view value = token;
    if (!value.empty() && value.front() == '[') value.remove_prefix(1);
    if (!value.empty() && value.back() == ']') value.remove_suffix(1);
    if (!value.empty()) text += (text.empty() ? "" : " ") + std::string(value);
    if (last) break;
  }
  return text;
}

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
    if (ok && PdfInteger(ahead.Next(), generation) && ahead.Next() == "R") {
      d.length = lengths.Of(d.length);
      tokens = ahead;
    }
  } else if (token == "/DecodeParms") {
    PdfTokens ahead = tokens;
    int64_t number = 0;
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
    const std::string values = ArrayText(tokens);
    d.decode = values == "0 1" ? ImageDictionary::kDecodeNormal
               : values == "1 0" ? ImageDictionary::kDecodeInverted
                                 : ImageDictionary::kDecodeOther;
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
  if (!d.type || !d.subtype || d.length <= 0 || d.streamPos == 0 || d.streamPos >= dataSize) return std::nullopt;
  if (d.width <= 0 || d.height <= 0 || d.width > UINT32_MAX || d.height > UINT32_MAX) return std::nullopt;
  TReadImageData image;
  image.StreamPos = int64_t(d.streamPos);
  image.Length = uint32_t(std::min<uint64_t>({uint64_t(d.length), dataSize - d.streamPos, UINT32_MAX}));
  image.Width = uint32_t(d.width);
  image.Height = uint32_t(d.height);
  const bool oneBitDecode = d.decode != ImageDictionary::kDecodeOther;
  const bool flateAsIs = d.predictor <= 1 && !d.parmsIndirect;
  if (d.filter == "/CCITTFaxDecode" && d.colourSpace == "/DeviceGray" && d.bits == 1) {
    // Group 4 (K below 0) only, not byte-aligned, as wide as the image.
    if (!d.haveK || d.k >= 0 || d.byteAlign || d.parmsIndirect || (d.columns >= 0 && d.columns != d.width) ||
        !oneBitDecode)
      return std::nullopt;
    image.Format = ifGroup4;
    image.Inverted = d.blackIs1 != (d.decode == ImageDictionary::kDecodeInverted);
  } else if (d.filter == "/DCTDecode" && d.bits == 8) {
    image.Format = ifJPEGCol;
  } else if (d.filter == "/FlateDecode" && d.colourSpace == "/DeviceRGB" && d.bits == 8) {
    if (!flateAsIs || d.decode != ImageDictionary::kNoDecode) return std::nullopt;
    image.Format = ifZIPCol;
  } else if (d.filter == "/FlateDecode" && d.colourSpace == "/DeviceGray" && d.bits == 1) {
    if (!flateAsIs || !oneBitDecode) return std::nullopt;
    image.Format = ifZIPBW;
    image.Inverted = d.decode == ImageDictionary::kDecodeInverted;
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
  if (!CheckPDF()) {
    Unload();
    return;
  }
  try {
    objData = ReadCrossReferences(FileData.Span(), kReaderMessages).Objects;
    FindImages();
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

bool TPDFRead::CheckPDF() const {
  PdfLines lines(FileData.Span());
  return lines.Read().starts_with("%PDF");
}

void TPDFRead::Unload() {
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
    auto [it, fresh] = found.try_emplace(object.Location);
    if (fresh) {
      ImageDictionary d;
      PdfLines lines = objects.At(uint64_t(object.Location));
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
