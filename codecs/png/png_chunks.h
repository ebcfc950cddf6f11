// The chunk structure of PNG files, shared by the reader, the writer and the size probe: the
// signature, chunk types, and the walk over a file's chunks with its framing and CRC checks.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codecs/png/png_image.h"
#include "platform/core/byte_reader.h"
#include "platform/core/streams.h"

namespace vl::png {

inline constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Image data is cut into IDAT chunks of at most this many bytes.
inline constexpr size_t kMaxIDATChunk = 512000;
// Keyword of the iTXt chunk that carries the XMP packet.
inline constexpr char kXMPKeyword[] = "XML:com.adobe.xmp";

// The text fields by keyword as written in a chunk, in the order the writer writes them. The
// creation time ("Creation Time") has no string field (Field nullptr).
struct TextField {
  const char16_t* Keyword;
  WideString TvlPNGImage::*Field;
};
std::span<const TextField> TextFields();
// The text field of a keyword in any case; nullptr for a keyword no field takes.
const TextField* FindTextField(const WideString& keyword);

struct Chunk {
  uint8_t Type[4];
  TChunkType Kind;
  std::span<const uint8_t> Data;
};

// The kind of a chunk type; ctUnknown for any type the reader does not know.
TChunkType ClassifyChunk(const uint8_t type[4]);
// gAMA, cHRM, sRGB and cICP: the chunks that say how the samples are to be shown (the ICC
// profile of iCCP aside).
bool IsColourChunk(const uint8_t type[4]);
inline bool IsChunkType(const uint8_t type[4], const char name[5]) { return std::memcmp(type, name, 4) == 0; }
// A chunk type whose first letter is upper case must be understood.
inline bool IsCritical(const uint8_t type[4]) { return (type[0] & 32) == 0; }

// Whether a keyword (of tEXt, zTXt, iTXt or iCCP) is one PNG allows: 1 to 79 printable Latin-1
// characters (codes 32-126 and 161-255), with no space at either end and no two spaces together.
bool ValidKeyword(std::span<const uint8_t> keyword);

// Which chunks of a read are carried to a rewrite (see TPNGCarriedChunks). A file other software
// made may hold chunks that readers refuse (an empty cHRM makes libpng and Pillow give up on the
// whole file), and a rewrite must not pass them on: a chunk is taken only when it holds what its
// type requires, and of the types a file may hold once (gAMA, cHRM, sRGB, cICP, tIME) only the
// first such chunk. None of the types it takes depends on the colour type or the palette, so what
// it took holds for any file written.
class CarriedChunkFilter {
 public:
  // False for a chunk of a type that is not carried.
  bool Take(const Chunk& chunk);

 private:
  uint32_t taken_ = 0;  // a bit for each type taken once
};

// Walks the chunks after the signature. Next raises "Image is not a valid PNG." for a chunk cut
// short, a critical type it does not know, or an IHDR that is not the first chunk, and "Invalid
// CRC in PNG image." for a CRC that differs (or is cut short). It gives false when fewer than 12
// bytes are left (where a chunk should start).
class ChunkWalker {
 public:
  explicit ChunkWalker(std::span<const uint8_t> afterSignature);
  bool Next(Chunk& chunk);

 private:
  ByteReader reader_;
  TChunkType previous_ = ctEmpty;
};

// Raises "Image does not have a valid PNG signature." unless data begins with the signature.
void CheckSignature(std::span<const uint8_t> data);

// Appends one chunk: length, type, data and the CRC of type and data.
void WriteChunk(std::vector<uint8_t>& out, const char type[5], std::span<const uint8_t> data);
void WriteChunk(std::vector<uint8_t>& out, const uint8_t type[4], std::span<const uint8_t> data);

inline void PutU32BE(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}
inline void PutU16BE(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

}  // namespace vl::png
