// velmora-demo: loads a BMP, edits copies of it with the bitmap layer and writes each result to
// an output folder.
//   velmora-demo examples/sample.bmp out
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"

namespace {

// Saves first and prints afterwards, so a save that throws prints no row. The row shows the name
// padded to 22 columns, the size, the bits per pixel of the pixel format, and the description.
void Save(const vl::TBitmap& b, const std::string& folder, const char* name, const char* what) {
  const std::string path = folder + "/" + name;
  b.SaveToFile(vl::W(path));
  std::printf("%-22s %4d x %-4d %2d bits  %s\n", name, b.Width(), b.Height(), vl::BitsPerPixel(b.PixelFormat()), what);
}

// Rows in reverse order: the picture upside down.
vl::TBitmap FlipTopToBottom(const vl::TBitmap& source) {
  // Works on a copy, so the source is left unchanged. Rows y and z are swapped through a buffer
  // one stride wide until they meet. With height 5 this swaps 0↔4 and 1↔3 and leaves row 2; with
  // height 0, z is -1 and nothing runs.
  vl::TBitmap b(source);
  std::vector<uint8_t> row(b.Stride());
  for (int y = 0, z = b.Height() - 1; y < z; ++y, --z) {
    std::memcpy(row.data(), b.ScanLine(y), row.size());
    std::memcpy(b.ScanLine(y), b.ScanLine(z), row.size());
    std::memcpy(b.ScanLine(z), row.data(), row.size());
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, while a library failure exits with 1 from the catch below.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <image.bmp> <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[2];
  try {
    vl::TBitmap picture;
    picture.LoadFromFile(vl::W(argv[1]));
    std::printf("read %s: %d x %d, %d bits per pixel\n", argv[1], picture.Width(), picture.Height(),
                vl::BitsPerPixel(picture.PixelFormat()));

    // Each conversion starts from its own copy of the original, so none of them sees an earlier
    // result.
    vl::TBitmap halftone(picture);
    halftone.SetPixelFormat(vl::pf8bit);
    Save(halftone, folder, "halftone-8bit.bmp", "the fixed halftone palette, nearest colours");

    vl::TBitmap sixteen(picture);
    sixteen.SetPixelFormat(vl::pf4bit);
    Save(sixteen, folder, "standard-4bit.bmp", "the 16 standard colours");

    vl::TBitmap mono(picture);
    mono.SetPixelFormat(vl::pf1bit);
    Save(mono, folder, "black-white-1bit.bmp", "black and white");

    Save(FlipTopToBottom(picture), folder, "flipped.bmp", "upside down");

    // The size uses integer division, so 640 x 480 gives 160 x 120, and a picture under 4 pixels
    // wide gives a width of 0.
    vl::TBitmap thumbnail(picture.Width() / 4, picture.Height() / 4, vl::pf24bit);
    thumbnail.Canvas().SetStretchMode(vl::smHalftone);
    thumbnail.Canvas().StretchDraw(vl::Rect(0, 0, thumbnail.Width(), thumbnail.Height()), picture);
    Save(thumbnail, folder, "thumbnail.bmp", "a quarter of the size, area averaged");

    // A framed copy: the picture drawn at half size onto a white card with a black border.
    vl::TBitmap card(picture.Width() / 2 + 20, picture.Height() / 2 + 20, vl::pf24bit);
    // For 640 x 480 the card is 340 x 260. The black fill remains as a 4-pixel border and the
    // white as a further 6 pixels, leaving a 320 x 240 area for the picture.
    card.Canvas().FillRect(vl::Rect(0, 0, card.Width(), card.Height()), vl::clBlack);
    card.Canvas().FillRect(vl::Rect(4, 4, card.Width() - 4, card.Height() - 4), vl::clWhite);
    card.Canvas().SetStretchMode(vl::smHalftone);
    card.Canvas().StretchDraw(vl::Rect(10, 10, card.Width() - 10, card.Height() - 10), picture);
    Save(card, folder, "framed.bmp", "half size on a card with a border");
  } catch (const vl::Exception& e) {
    // Only vl::Exception is caught, so any other exception leaves main unhandled.
    std::fprintf(stderr, "velmora-demo: %s\n", e.what());
    return 1;
  }
  return 0;
}
