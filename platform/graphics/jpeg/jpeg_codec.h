// JPEG coding over libjpeg-turbo, from memory to memory. The library is driven with an error
// manager of our own: a codec error jumps back into this layer, which raises EJPEG with the
// library's text; nothing ever ends the process, and warnings are counted, not printed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace vl {

// What the frame header of a JPEG stream says.
struct TJPEGHeader {
  int Width = 0;
  int Height = 0;
  int Components = 0;        // 1 grey, 3 colour, 4 CMYK or YCCK
  bool Progressive = false;  // more than one scan
};

struct TJPEGDecodeOptions {
  bool Grayscale = false;  // 8-bit grey output whatever the file holds
  bool Fast = false;       // fast integer DCT and plain upsampling
  bool Quantize = false;   // 8-bit output with a palette of at most 256 colours
  // How the four samples of a CMYK image stand: bit 0 cyan, 1 magenta, 2 yellow, 3 black set for
  // a sample that holds 255 less the ink (Photoshop's way), clear for one that holds the ink.
  // None: all four inverted when the file has Adobe's marker, none otherwise. A container that
  // says how its samples stand (a PDF's /Decode) sets it.
  std::optional<uint8_t> InvertedInks;
};

struct TJPEGEncodeOptions {
  int Quality = 75;  // 1..100
  bool Grayscale = false;
  bool Progressive = false;
};

// Reads the headers up to the first scan. EJPEG when the data is no JPEG or is damaged there.
TJPEGHeader ReadJPEGHeader(std::span<const uint8_t> data);

// Decodes the image: a grey image (or any with Grayscale) gives 8 bits per pixel with a grey
// palette, a colour or CMYK image 24 bits. Damaged entropy-coded data decodes as far as it goes
// (the rest grey), as viewers show it; once the data of a single-scan image has ended, the rows
// after it are filled with that grey instead of being decoded. EJPEG for data that cannot be
// decoded at all, for a size beyond the caps, and for scans that claim more than their data can
// carry (checked before anything is allocated, see CheckScansAgainstData; the coefficients of
// arithmetic-coded scans as they decode, see jpeg_decode_hooks.h).
TBitmap DecodeJPEG(std::span<const uint8_t> data, const TJPEGDecodeOptions& options);

// A complete JPEG file: SOI, the 18-byte JFIF APP0 (density unit 0, 1 x 1), tables, frame,
// scans, EOI. Any pixel format is accepted; an empty bitmap gives no bytes.
std::vector<uint8_t> EncodeJPEG(const TBitmap& bitmap, const TJPEGEncodeOptions& options);

}  // namespace vl
