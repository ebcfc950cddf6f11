// PNG files for the tests, made and taken apart with zlib (not with the codec): a builder of
// chunks, and a parser that lists the chunks of a file; and an alpha channel to give an image.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/png/png_image.h"
#include "tests/support/testing.h"

namespace vltest {

struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
};

inline void PngPut32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

inline std::vector<uint8_t> PngChunkBytes(const std::string& type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PngPut32(out, uint32_t(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));  // a null buffer restarts the CRC
  PngPut32(out, uint32_t(crc));
  return out;
}

inline std::vector<uint8_t> PngFile(const std::vector<PngChunk>& chunks) {
  std::vector<uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
  for (const PngChunk& c : chunks) {
    const std::vector<uint8_t> bytes = PngChunkBytes(c.type, c.data);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

inline std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                      uint8_t interlace = 0) {
  std::vector<uint8_t> d;
  PngPut32(d, width);
  PngPut32(d, height);
  d.insert(d.end(), {depth, colourType, 0, 0, interlace});
  return d;
}

inline std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw, int level = 6) {
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, raw.data(), uLong(raw.size()), level);
  out.resize(size);
  return out;
}

// A whole file: IHDR, the extra chunks, one IDAT of the given raw scanlines (filter bytes
// included), IEND.
inline std::vector<uint8_t> SimplePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                      const std::vector<uint8_t>& scanlines, std::vector<PngChunk> extra = {}) {
  std::vector<PngChunk> chunks = {{"IHDR", PngHeader(width, height, depth, colourType)}};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back({"IDAT", Zlib(scanlines)});
  chunks.push_back({"IEND", {}});
  return PngFile(chunks);
}

// The chunks of a file (signature skipped); an empty list when the framing is broken.
inline std::vector<PngChunk> PngChunks(const std::vector<uint8_t>& file) {
  std::vector<PngChunk> chunks;
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t n = (uint32_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    if (at + 12 + n > file.size()) return {};
    chunks.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                      std::vector<uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + n)});
    at += 12 + n;
  }
  return chunks;
}

inline std::vector<PngChunk> ChunksOfType(const std::vector<PngChunk>& chunks, const std::string& type) {
  std::vector<PngChunk> found;
  for (const PngChunk& c : chunks)
    if (c.type == type) found.push_back(c);
  return found;
}

// The inflated image data of a file (all IDAT chunks joined).
inline std::vector<uint8_t> PngScanlines(const std::vector<uint8_t>& file, size_t expected) {
  std::vector<uint8_t> joined;
  for (const PngChunk& c : ChunksOfType(PngChunks(file), "IDAT")) joined.insert(joined.end(), c.data.begin(), c.data.end());
  std::vector<uint8_t> out(expected + 16);
  uLongf size = uLongf(out.size());
  uncompress(out.data(), &size, joined.data(), uLong(joined.size()));
  out.resize(size);
  return out;
}

// Sets the alpha channel of a PNG image to a pattern that reaches most levels.
inline void GiveAlpha(vl::TvlPNGImage& png) {
  const int w = png.Bitmap().Width(), h = png.Bitmap().Height();
  png.Alpha().AlphaChannel() = vl::GreyChannel(w, h, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) png.Alpha().AlphaChannel().ScanLine(y)[x] = uint8_t((x * 40 + y * 13) % 256);
  png.Alpha().SetTransparencyType(vl::ttAlpha);
}

// A PNG of 7 x 5 pixels written by Pillow (/usr/bin/python3 with PIL) with the chunks a rewrite
// must carry: gAMA, cHRM, tIME, a tEXt "Title" (a text field of ours), a tEXt "date:create", a
// zTXt, an iTXt with a language, and as `flags` name them "icc" (iCCP of Pillow's sRGB profile,
// named "ICC Profile"), "srgb" (sRGB) and "cicp" (cICP). Pillow writes no cICP, and no sRGB beside
// a profile: those two are spliced in after IHDR. "palette" makes it a palette image, else RGB.
// False when Pillow failed.
inline bool PillowPng(const std::string& path, const std::string& flags) {
  const std::string script = path + ".py";
  const std::string program = R"(
import struct, sys, zlib
from PIL import Image, PngImagePlugin, ImageCms
path, flags = sys.argv[1], sys.argv[2].split()
im = Image.new('RGB', (7, 5))
im.putdata([(x * 36, y * 60, 255 - x * 30) for y in range(5) for x in range(7)])
if 'palette' in flags:
    im = im.convert('P', palette=Image.ADAPTIVE, colors=16)
info = PngImagePlugin.PngInfo()
info.add(b'gAMA', struct.pack('>I', 45455))
info.add(b'cHRM', struct.pack('>8I', 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000))
info.add(b'tIME', struct.pack('>HBBBBB', 2024, 5, 17, 9, 30, 0))
info.add_text('Title', 'Harbour')
info.add_text('date:create', '2024-05-17T09:30:00')
info.add_text('Raw profile type generic', 'x' * 50, zip=True)
info.add_itxt('Keywords', 'fjord', lang='no', tkey='Stikkord')
icc = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes() if 'icc' in flags else None
im.save(path, icc_profile=icc, pnginfo=info)
spliced = b''
for name, data in ((b'cICP', bytes([1, 13, 0, 1])), (b'sRGB', bytes([0]))):
    if name.decode().lower() in flags:
        spliced += struct.pack('>I', len(data)) + name + data + struct.pack('>I', zlib.crc32(name + data) & 0xFFFFFFFF)
data = open(path, 'rb').read()
open(path, 'wb').write(data[:33] + spliced + data[33:])
)";
  WriteBytes(script, std::vector<uint8_t>(program.begin(), program.end()));
  return Run("/usr/bin/python3 " + Quote(script) + " " + Quote(path) + " " + Quote(flags)).status == 0;
}

// exiftool's listing of a file's metadata (every tag, by group, values as numbers, in sorted
// lines), without the file system's and exiftool's own lines: what a rewrite must keep.
inline std::string PngMetadataListing(const std::string& path) {
  return Run("exiftool -a -G1 -u -n -s " + Quote(path) +
                 " | grep -a -v -e '^\\[System\\]' -e '^\\[File\\]' -e '^\\[ExifTool\\]' -e '^\\[Composite\\]' | sort",
             false)
      .output;
}

}  // namespace vltest
