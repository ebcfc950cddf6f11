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

}  // namespace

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
