#include "codecs/png/png_chunks.h"

#include <algorithm>

#include "codecs/messages.h"
#include "platform/core/strings.h"

namespace vl::png {

namespace {

struct KnownChunk {
  char Type[5];
  TChunkType Kind;
};
constexpr KnownChunk kKnownChunks[] = {
    {"IHDR", ctIHDR}, {"PLTE", ctPLTE}, {"IDAT", ctIDAT}, {"IEND", ctIEND}, {"bKGD", ctbKGD}, {"tRNS", cttRNS},
    {"pHYs", ctpHYs}, {"tIME", cttIME}, {"zTXt", ctzTXt}, {"tEXt", cttEXt}, {"eXIf", cteXIf}, {"iTXt", ctiTXt},
};

constexpr TextField kTextFields[] = {
    {u"Title", &TvlPNGImage::TextTitle},
    {u"Author", &TvlPNGImage::TextAuthor},
    {u"Description", &TvlPNGImage::TextDescription},
    {u"Copyright", &TvlPNGImage::TextCopyright},
    {u"Creation Time", nullptr},
    {u"Software", &TvlPNGImage::TextSoftware},
    {u"Disclaimer", &TvlPNGImage::TextDisclaimer},
    {u"Warning", &TvlPNGImage::TextWarning},
    {u"Source", &TvlPNGImage::TextSource},
    {u"Comment", &TvlPNGImage::TextComment},
    {u"Collection", &TvlPNGImage::TextCollection},
};

uint32_t U32At(std::span<const uint8_t> d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// PNG's four-byte numbers stop at 2^31 - 1.
constexpr uint32_t kMaxPngNumber = 0x7FFFFFFF;

bool ValidGamma(std::span<const uint8_t> d) {
  if (d.size() != 4) return false;
  const uint32_t gamma = U32At(d, 0);
  return gamma != 0 && gamma <= kMaxPngNumber;
}

// White point, red, green and blue, each x and y times 100,000: a chromaticity has x + y <= 1.
bool ValidChromaticities(std::span<const uint8_t> d) {
  if (d.size() != 32) return false;
  for (size_t at = 0; at < 32; at += 8)
    if (uint64_t(U32At(d, at)) + U32At(d, at + 4) > 100000) return false;
  return true;
}

// Perceptual, relative colorimetric, saturation or absolute colorimetric.
bool ValidRenderingIntent(std::span<const uint8_t> d) { return d.size() == 1 && d[0] <= 3; }

// Colour primaries, transfer function, matrix coefficients (0: PNG samples are RGB or grey, never
// another matrix's) and the full-range flag.
bool ValidCodingPoints(std::span<const uint8_t> d) { return d.size() == 4 && d[2] == 0 && d[3] <= 1; }

// Year, month, day, hour, minute and second (60: a leap second).
bool ValidTime(std::span<const uint8_t> d) {
  return d.size() == 7 && d[2] >= 1 && d[2] <= 12 && d[3] >= 1 && d[3] <= 31 && d[4] <= 23 && d[5] <= 59 && d[6] <= 60;
}

// A chunk that opens with a valid keyword and its 0: the bytes after them into `rest`.
bool AfterKeyword(std::span<const uint8_t> d, std::span<const uint8_t>& rest) {
  const auto end = std::find(d.begin(), d.end(), 0);
  if (end == d.end() || !ValidKeyword(std::span<const uint8_t>(d.begin(), end))) return false;
  rest = std::span<const uint8_t>(end + 1, d.end());
  return true;
}

// Keyword, 0, Latin-1 text without a 0.
bool ValidText(std::span<const uint8_t> d) {
  std::span<const uint8_t> text;
  return AfterKeyword(d, text) && std::find(text.begin(), text.end(), 0) == text.end();
}

// Keyword, 0, compression method 0 (deflate), the compressed text.
bool ValidCompressedText(std::span<const uint8_t> d) {
  std::span<const uint8_t> rest;
  return AfterKeyword(d, rest) && !rest.empty() && rest[0] == 0;
}

// Keyword, 0, compression flag 0 or 1, compression method 0, language tag, 0, translated keyword,
// 0, the text.
bool ValidInternationalText(std::span<const uint8_t> d) {
  std::span<const uint8_t> rest;
  if (!AfterKeyword(d, rest) || rest.size() < 2 || rest[0] > 1 || rest[1] != 0) return false;
  const auto language = std::find(rest.begin() + 2, rest.end(), 0);
  return language != rest.end() && std::find(language + 1, rest.end(), 0) != rest.end();
}

// The types a read carries, and what each must hold.
struct CarriedType {
  char Type[5];
  bool Once;  // a file holds one at most
  bool (*Valid)(std::span<const uint8_t>);
};
constexpr CarriedType kCarriedTypes[] = {
    {"gAMA", true, ValidGamma},          {"cHRM", true, ValidChromaticities}, {"sRGB", true, ValidRenderingIntent},
    {"cICP", true, ValidCodingPoints},   {"tIME", true, ValidTime},           {"tEXt", false, ValidText},
    {"zTXt", false, ValidCompressedText}, {"iTXt", false, ValidInternationalText},
};

}  // namespace

bool ValidKeyword(std::span<const uint8_t> keyword) {
  if (keyword.empty() || keyword.size() > 79 || keyword.front() == ' ' || keyword.back() == ' ') return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    const uint8_t c = keyword[i];
    if (c < 32 || (c > 126 && c < 161)) return false;
    if (c == ' ' && keyword[i - 1] == ' ') return false;
  }
  return true;
}

bool CarriedChunkFilter::Take(const Chunk& chunk) {
  for (size_t i = 0; i < std::size(kCarriedTypes); ++i) {
    const CarriedType& t = kCarriedTypes[i];
    if (!IsChunkType(chunk.Type, t.Type)) continue;
    const uint32_t bit = uint32_t(1) << i;
    if ((t.Once && (taken_ & bit)) || !t.Valid(chunk.Data)) return false;
    taken_ |= bit;
    return true;
  }
  return false;
}

std::span<const TextField> TextFields() { return kTextFields; }

const TextField* FindTextField(const WideString& keyword) {
  const WideString upper = UpperCase(keyword);
  for (const TextField& f : kTextFields)
    if (UpperCase(f.Keyword) == upper) return &f;
  return nullptr;
}

bool IsColourChunk(const uint8_t type[4]) {
  return IsChunkType(type, "gAMA") || IsChunkType(type, "cHRM") || IsChunkType(type, "sRGB") || IsChunkType(type, "cICP");
}

TChunkType ClassifyChunk(const uint8_t type[4]) {
  for (const KnownChunk& k : kKnownChunks)
    if (std::memcmp(k.Type, type, 4) == 0) return k.Kind;
  return ctUnknown;
}

void CheckSignature(std::span<const uint8_t> data) {
  if (data.size() < sizeof kSignature || std::memcmp(data.data(), kSignature, sizeof kSignature) != 0)
    throw EInvalidGraphic(WideString(msg::kPngSignature));
}

ChunkWalker::ChunkWalker(std::span<const uint8_t> afterSignature) : reader_(afterSignature, msg::kPngInvalid) {}

bool ChunkWalker::Next(Chunk& chunk) {
  if (!reader_.has(12)) return false;
  const uint32_t length = reader_.u32be();
  enforce<EInvalidGraphic>(reader_.has(uint64_t(length) + 4), msg::kPngInvalid);
  reader_.read(chunk.Type, 4);
  chunk.Data = reader_.bytes(length);
  // A CRC cut short by the end of the data cannot match.
  const bool crcPresent = reader_.has(4);
  const uint32_t stored = crcPresent ? reader_.u32be() : 0;
  if (!crcPresent || stored != PNGChunkCRC(chunk.Type, chunk.Data.data(), chunk.Data.size()))
    throw EInvalidGraphic(WideString(msg::kPngCrc));
  chunk.Kind = ClassifyChunk(chunk.Type);
  enforce<EInvalidGraphic>(chunk.Kind != ctUnknown || !IsCritical(chunk.Type), msg::kPngInvalid);
  enforce<EInvalidGraphic>(chunk.Kind != ctIHDR || previous_ == ctEmpty, msg::kPngInvalid);
  previous_ = chunk.Kind;
  return true;
}

void WriteChunk(std::vector<uint8_t>& out, const char type[5], std::span<const uint8_t> data) {
  WriteChunk(out, reinterpret_cast<const uint8_t*>(type), data);
}

void WriteChunk(std::vector<uint8_t>& out, const uint8_t t[4], std::span<const uint8_t> data) {
  PutU32BE(out, uint32_t(data.size()));
  out.insert(out.end(), t, t + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32BE(out, PNGChunkCRC(t, data.data(), data.size()));
}

}  // namespace vl::png
