// Helpers the JPEG tests share: smooth test pictures (which JPEG keeps close) and a comparison
// with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "platform/graphics/bitmap.h"
#include "tests/support/round_trip_testing.h"
#include "tests/support/testing.h"

namespace vltest {

// A picture of soft gradients in red, green and blue with one hard edge, 24 bits per pixel.
inline vl::TBitmap SmoothBitmap(int width, int height) {
  vl::TBitmap b(width, height, vl::pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = uint8_t(255 * x / (width > 1 ? width - 1 : 1));
      row[x * 3 + 1] = uint8_t(255 * y / (height > 1 ? height - 1 : 1));
      row[x * 3 + 2] = x < width / 2 ? 40 : 220;
    }
  }
  return b;
}

// Same size, and every channel of every pixel within tolerance (colours through the palette for
// indexed bitmaps).
inline ::testing::AssertionResult NearBitmap(const vl::TBitmap& a, const vl::TBitmap& b, int tolerance) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return ::testing::AssertionFailure() << "size " << a.Width() << "x" << a.Height() << " vs " << b.Width() << "x"
                                         << b.Height();
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const vl::TColor p = a.PixelColor(x, y), q = b.PixelColor(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        if (d > worst) worst = d;
        if (d > tolerance)
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs by " << d;
      }
    }
  return ::testing::AssertionSuccess() << "largest difference " << worst;
}

// The mean absolute difference of all channels of two bitmaps of the same size (colours through
// the palette for indexed bitmaps): the measure for lossy coding, whose errors gather at edges.
inline double MeanDifference(const vl::TBitmap& a, const vl::TBitmap& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return 255;
  return MeanChannelDifference(a, b);
}

// A JPEG of one flat colour written by libjpeg itself, for layouts our encoder never writes: the
// samples of one pixel in the input colour space, quality 100, with or without the Adobe marker,
// a scan script of its own when one is given, and the file's colour space when it is not the
// one libjpeg chooses (JCS_RGB for colours coded without YCbCr).
inline std::vector<uint8_t> LibjpegFlat(int width, int height, J_COLOR_SPACE space, const std::vector<uint8_t>& pixel,
                                        bool adobe, const std::vector<jpeg_scan_info>& scans = {},
                                        J_COLOR_SPACE fileSpace = JCS_UNKNOWN) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = int(pixel.size());
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  if (fileSpace != JCS_UNKNOWN) jpeg_set_colorspace(&c, fileSpace);
  c.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_set_quality(&c, 100, TRUE);
  if (!scans.empty()) {
    c.scan_info = scans.data();
    c.num_scans = int(scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// A 4-component JPEG of the given CMYK samples; with the Adobe marker they are stored as given
// (Photoshop's inverted form), without it as plain ink amounts.
inline std::vector<uint8_t> EncodeCMYK(int width, int height, const uint8_t cmyk[4], bool adobe) {
  return LibjpegFlat(width, height, JCS_CMYK, {cmyk[0], cmyk[1], cmyk[2], cmyk[3]}, adobe);
}

// A P5 (grey) or P6 (colour) image with 8-bit samples, as a 24-bit bitmap; empty on a bad header.
inline vl::TBitmap ParsePnm(const std::string& pnm) {
  std::istringstream in(pnm);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  if ((magic != "P5" && magic != "P6") || maxValue != 255 || width <= 0 || height <= 0) return vl::TBitmap();
  const int channels = magic == "P6" ? 3 : 1;
  const size_t at = size_t(in.tellg());
  if (pnm.size() < at + size_t(width) * height * channels) return vl::TBitmap();
  vl::TBitmap b(width, height, vl::pf24bit);
  const auto* p = reinterpret_cast<const uint8_t*>(pnm.data() + at);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += channels)
      b.SetPixelColor(x, y, channels == 3 ? vl::RGBColor(p[0], p[1], p[2]) : vl::RGBColor(p[0], p[0], p[0]));
  return b;
}

// The pixels a tool writes to its standard output as PNM.
inline vl::TBitmap ToolPixels(const std::string& command) {
  const auto r = Run(command, false);
  EXPECT_EQ(r.status, 0) << command;
  return ParsePnm(r.output);
}

// Whether a bitmap of 8 (with a palette) or 24 bits a pixel holds exactly the pixels djpeg writes
// for the file with these options; compared row by row with djpeg's output, for images of tens of
// millions of pixels.
inline ::testing::AssertionResult SameAsDjpeg(const vl::TBitmap& ours, const std::string& jpeg, const std::string& options,
                                              const TempDir& dir) {
  const std::string out = dir.file("djpeg.pnm");
  if (Run("djpeg " + options + " -pnm -outfile " + Quote(out) + " " + Quote(jpeg)).status != 0)
    return ::testing::AssertionFailure() << "djpeg failed";
  std::ifstream file(out, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> pnm(size_t(std::max<std::streamoff>(file.tellg(), 0)));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(pnm.data()), std::streamsize(pnm.size()));
  std::istringstream in(std::string(pnm.begin(), pnm.begin() + ptrdiff_t(std::min<size_t>(pnm.size(), 64))));
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  const int channels = magic == "P6" ? 3 : 1;
  const size_t at = size_t(in.tellg()) + 1;
  if ((magic != "P5" && magic != "P6") || maxValue != 255 || pnm.size() < at + size_t(width) * size_t(height) * channels)
    return ::testing::AssertionFailure() << "no PNM from djpeg";
  if (ours.Width() != width || ours.Height() != height)
    return ::testing::AssertionFailure() << "size " << ours.Width() << "x" << ours.Height() << " vs " << width << "x" << height;
  if (ours.PixelFormat() != vl::pf8bit && ours.PixelFormat() != vl::pf24bit)
    return ::testing::AssertionFailure() << "neither 8 nor 24 bits a pixel";
  const uint8_t* theirs = pnm.data() + at;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = ours.ScanLine(y);
    for (int x = 0; x < width; ++x, theirs += channels) {
      uint8_t rgb[3];
      if (ours.PixelFormat() == vl::pf24bit) {
        rgb[0] = row[x * 3 + 2], rgb[1] = row[x * 3 + 1], rgb[2] = row[x * 3];
      } else {
        const vl::TRGBQuad q = ours.Palette().at(row[x]);
        rgb[0] = q.Red, rgb[1] = q.Green, rgb[2] = q.Blue;
      }
      for (int k = 0; k < 3; ++k)
        if (rgb[k] != theirs[channels == 3 ? k : 0])
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// Progressive JPEG files as the tools write them: a picture with the detail of a photograph (a
// plasma fractal, 1536 x 1024, more than 2^20 pixels) made progressive by cjpeg (in colour, in
// grey, with a restart marker in every row of blocks), by ImageMagick, by jpegtran with a script
// of 92 scans and with arithmetic coding; and a flat white page of 2048 x 2048 by cjpeg, whose
// scans cover far more blocks for each bit of their data than a photograph's. Needs convert,
// cjpeg and jpegtran.
struct ToolJpeg {
  std::string name;
  std::string path;
  bool grey;
};
// A jpegtran scan script of 92 scans for a three-component image: the DC coefficients in two
// steps, and every AC coefficient up to 29 of each component in a scan of its own.
inline void WriteManyScansScript(const std::string& path) {
  std::string scans = "0 1 2: 0 0 0 1;\n";
  for (int c = 0; c < 3; ++c) {
    for (int k = 1; k < 30; ++k) scans += std::to_string(c) + ": " + std::to_string(k) + " " + std::to_string(k) + " 0 0;\n";
    scans += std::to_string(c) + ": 30 63 0 0;\n";
  }
  scans += "0 1 2: 0 0 1 0;\n";
  WriteBytes(path, std::vector<uint8_t>(scans.begin(), scans.end()));
}

inline std::vector<ToolJpeg> ProgressiveToolJpegs(const TempDir& dir) {
  const std::string photo = Quote(dir.file("photo.ppm")), page = Quote(dir.file("page.ppm"));
  const std::string baseline = Quote(dir.file("baseline.jpg")), script = dir.file("scans.txt");
  EXPECT_EQ(Run("convert -seed 7 -size 1536x1024 plasma:fractal " + photo).status, 0);
  EXPECT_EQ(Run("convert -size 2048x2048 xc:white " + page).status, 0);
  EXPECT_EQ(Run("cjpeg -quality 90 -outfile " + baseline + " " + photo).status, 0);
  WriteManyScansScript(script);
  const auto out = [&dir](const char* name) { return dir.file(name); };
  const std::vector<ToolJpeg> files = {
      {"cjpeg", out("cjpeg.jpg"), false},
      {"cjpeg grey", out("cjpeg-grey.jpg"), true},
      {"cjpeg with restarts", out("cjpeg-restarts.jpg"), false},
      {"cjpeg flat page", out("cjpeg-page.jpg"), false},
      {"ImageMagick", out("magick.jpg"), false},
      {"jpegtran 92 scans", out("jpegtran-scans.jpg"), false},
      {"jpegtran arithmetic", out("jpegtran-arithmetic.jpg"), false},
  };
  const std::string commands[] = {
      "cjpeg -quality 85 -progressive -outfile " + Quote(files[0].path) + " " + photo,
      "cjpeg -grayscale -progressive -outfile " + Quote(files[1].path) + " " + photo,
      "cjpeg -progressive -restart 1 -outfile " + Quote(files[2].path) + " " + photo,
      "cjpeg -progressive -outfile " + Quote(files[3].path) + " " + page,
      "convert " + photo + " -quality 85 -interlace JPEG " + Quote(files[4].path),
      "jpegtran -scans " + Quote(script) + " -outfile " + Quote(files[5].path) + " " + baseline,
      "jpegtran -arithmetic -progressive -outfile " + Quote(files[6].path) + " " + baseline,
  };
  for (const std::string& command : commands) EXPECT_EQ(Run(command).status, 0) << command;
  return files;
}

// The pairs of hostile files of tests/data/jpeg/malformed/ (make_malformed.py, which counts the
// work of their scans by the decoders' rule, written out on its own) named <name>-at-the-bound.jpg,
// the most scans that work admits, which decode, and <name>-past-the-bound.jpg, one scan more,
// refused with "JPEG data is too short for the image size".
struct BoundPair {
  const char* name;
  int width, height;
};
inline constexpr BoundPair kBoundPairs[] = {
    // 2048 x 1024 grey pixels (32,768 blocks) with a 3-bit DC code (98,304 bits) and AC scans of
    // end-of-band runs (3 or 4 bytes each): 48 scans are 1,572,864 passes over a block, within 16
    // for each of their 99,808 bits; 49 scans are 1,605,632, past 16 for each of their 99,840.
    {"scan-work", 2048, 1024},
    // Arithmetic-coded scans of 512 x 512 pixels (4,096 blocks a component), a few bytes each,
    // counted at a pass a block and 3/4 of a pass for each decision the block took at the most,
    // within 2^20 passes (1,048,576). First passes that send +1 at position 63 of the band 1-63
    // take 69 decisions a block (63 positions, 5 for the coefficient, the end of the band): a DC
    // scan and 4 of them are 871,424 passes, 5 are 1,087,488. With a point transform, whose
    // coefficients the decoder may not store whole (a sent one counts 33); refinements again and
    // again; sequential scans of a colour image's components in turn; DC scans sent again (33 a
    // block); colour at 4:2:0.
    {"arithmetic-first-passes", 512, 512},
    {"arithmetic-point-transform", 512, 512},
    {"arithmetic-corrections", 512, 512},
    {"arithmetic-sequential-scans", 512, 512},
    {"arithmetic-dc-again", 512, 512},
    {"arithmetic-colour", 512, 512},
};

// Pages coded as encoders that optimise their scans code them, close to one bit for each 8 x 8
// block of every component, the least Huffman coding takes: an A4 page at 300 dpi (2480 x 3508)
// by cjpeg -optimize with a script of one DC scan and no DC refinement, blank in colour (4:2:0)
// and in grey, and in colour with three black bars where lines of text would stand; and an A4
// page at 600 dpi (4960 x 7016) with the same bars by cjpeg -progressive -arithmetic. Needs
// convert and cjpeg.
struct PageJpeg {
  std::string name;
  std::string path;
  uint64_t blocks;  // of every component
  bool grey;
};

inline std::vector<PageJpeg> PageJpegs(const TempDir& dir) {
  const std::string colourScript = dir.file("colour-scans.txt"), greyScript = dir.file("grey-scans.txt");
  const std::string colourScans = "0,1,2: 0-0, 0, 0 ;\n0: 1-63, 0, 0 ;\n1: 1-63, 0, 0 ;\n2: 1-63, 0, 0 ;\n";
  const std::string greyScans = "0: 0-0, 0, 0 ;\n0: 1-63, 0, 0 ;\n";
  WriteBytes(colourScript, BytesOf(colourScans));
  WriteBytes(greyScript, BytesOf(greyScans));
  // Three bars of a text's lines, at 300 dpi, scaled for 600.
  const auto bars = [](int scale) {
    std::string draw;
    for (const auto& [x1, y1, x2] : {std::array{300, 400, 2180}, std::array{300, 500, 2180}, std::array{300, 600, 1600}})
      draw += " -draw 'rectangle " + std::to_string(x1 * scale) + "," + std::to_string(y1 * scale) + " " +
              std::to_string(x2 * scale) + "," + std::to_string((y1 + 30) * scale) + "'";
    return " -fill black" + draw;
  };
  const uint64_t a4Colour = 310 * 439 + 2 * 155 * 220, a4Grey = 310 * 439, a4At600 = 620 * 877 + 2 * 310 * 439;
  const struct {
    const char* name;
    std::string picture;  // convert's arguments
    std::string extension;
    std::string cjpeg;
    uint64_t blocks;
  } pages[] = {
      {"blank A4 page", "-size 2480x3508 xc:white", "ppm", "-optimize -scans " + Quote(colourScript), a4Colour},
      {"blank grey A4 page", "-size 2480x3508 xc:white -colorspace gray", "pgm", "-optimize -scans " + Quote(greyScript),
       a4Grey},
      {"A4 page with three bars", "-size 2480x3508 xc:white" + bars(1), "ppm", "-optimize -scans " + Quote(colourScript),
       a4Colour},
      {"arithmetic A4 page at 600 dpi with three bars", "-size 4960x7016 xc:white" + bars(2), "ppm",
       "-progressive -arithmetic", a4At600},
  };
  std::vector<PageJpeg> files;
  for (const auto& page : pages) {
    const std::string picture = dir.file("page." + page.extension);
    PageJpeg f{page.name, dir.file("page-" + std::to_string(files.size()) + ".jpg"), page.blocks, page.extension == "pgm"};
    EXPECT_EQ(Run("convert " + page.picture + " " + Quote(picture)).status, 0) << page.name;
    EXPECT_EQ(Run("cjpeg " + page.cjpeg + " -outfile " + Quote(f.path) + " " + Quote(picture)).status, 0) << page.name;
    files.push_back(std::move(f));
  }
  return files;
}

// The camera photographs of tests/data/cameras made progressive: losslessly by jpegtran (its
// simple script and the 92 scans above, metadata kept), and decoded and encoded again by cjpeg
// -progressive and by ImageMagick's -interlace JPEG. Needs djpeg, cjpeg, jpegtran and convert.
inline std::vector<ToolJpeg> ProgressiveCameraJpegs(const TempDir& dir) {
  const std::string script = dir.file("scans.txt");
  WriteManyScansScript(script);
  std::vector<ToolJpeg> files;
  for (const char* camera : {"Canon1DmkIII", "Casio", "GoPro", "Kodak", "Minolta", "NikonD2Hs", "Olympus", "Panasonic",
                             "Pentax", "Sanyo", "Sigma"}) {
    const std::string source = Quote(DataPath(std::string("cameras/") + camera + ".jpg"));
    const std::string pixels = Quote(dir.file(std::string(camera) + ".ppm"));
    EXPECT_EQ(Run("djpeg -pnm -outfile " + pixels + " " + source).status, 0) << camera;
    const std::pair<const char*, std::string> makers[] = {
        {"jpegtran", "jpegtran -copy all -progressive -outfile %s " + source},
        {"jpegtran 92 scans", "jpegtran -copy all -scans " + Quote(script) + " -outfile %s " + source},
        {"cjpeg", "cjpeg -progressive -outfile %s " + pixels},
        {"ImageMagick", "convert " + source + " -interlace JPEG %s"},
    };
    for (const auto& [maker, command] : makers) {
      ToolJpeg f{std::string(camera) + " by " + maker, dir.file(std::string(camera) + "-" + maker + ".jpg"), false};
      std::string line = command;
      line.replace(line.find("%s"), 2, Quote(f.path));
      EXPECT_EQ(Run(line).status, 0) << line;
      files.push_back(std::move(f));
    }
  }
  return files;
}

// What a test says when it has read a scan only the JPEG work meter refuses: the meter's hooks
// into the decoder (libjpeg-turbo's private interface) were not called, and which library the
// build uses beside the series they were written for.
#define VL_JPEG_TEXT_OF(x) #x
#define VL_JPEG_VERSION_TEXT(x) VL_JPEG_TEXT_OF(x)
inline std::string WorkMeterNotCalled() {
#ifdef LIBJPEG_TURBO_VERSION
  const char* library = "libjpeg-turbo " VL_JPEG_VERSION_TEXT(LIBJPEG_TURBO_VERSION);
#else
  const char* library = "a JPEG library that is not libjpeg-turbo";
#endif
  return std::string("the JPEG work meter's hooks were not called: a scan it must refuse was read. They were written "
                     "for libjpeg-turbo 2.1; this build uses ") +
         library + " (see the build's warning and jpeg_work_meter.cpp)";
}

}  // namespace vltest
