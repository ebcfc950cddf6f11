// What the smoothed drawings (text and shapes drawn enlarged and shrunk back) share: the box
// they work in, bounded by the image, the enlarged box worked on a band of rows at a time, and
// the copy of the result into the image through a mask.
//
// The enlarged box is never held whole: a band of its rows is drawn (the shape or text worked
// out on the whole enlarged box, only the band's rows written; see TRowBand), shrunk as the
// resampler needs its rows, and each finished row of the box is composited at once. The work
// needs memory for a band, not for the box, and gives the pixels of the whole box drawn at once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace vl {

// A box of the image, in image pixels, that may reach beyond the image.
struct TWorkBox {
  int64_t left = 0, top = 0, width = 0, height = 0;
};

// Keeps only the part of the box within `reach` pixels of the image: pixels farther out are
// never written back, and what lies beyond the reach of the filter that shrinks the enlarged
// drawing cannot change a pixel that is. Returns false when nothing of the box is on the image.
// dx and dy tell how far the box's corner moved.
bool ClipWorkBox(TWorkBox& box, int imageWidth, int imageHeight, int reach, int64_t& dx, int64_t& dy);

// How many pixels beyond a box pixel the shrinking filter reads (row filterType of the kernel
// table, as the resizing takes it), with a pixel to spare.
int FilterReach(uint8_t filterType);

// The enlarged drawing shrunk back to the box's size in one pass with row filterType of the
// resampling kernels, chosen as the resizing chooses it (0 and rows past the table take
// "Triangle"). Not in the resizing's 60 % steps: their weights, which are not normalised, would
// leave a grid of lighter and darker pixels over the whole box (flat grey 100 comes back between
// 86 and 140 with "Triangle"). The weights of each pixel are normalised to add up to 1, so that
// a flat area shrinks to exactly its own colour: the mask keeps its pure white away from the
// drawing (with "Lanczos3" it would come back 253) and a filled shape its own colour.
TBitmap ShrinkEnlarged(TBitmap& enlarged, int width, int height, uint8_t filterType);

// For every pixel of the working bitmaps whose image pixel (left + c, top + r) lies inside the
// image: where the mask is pure white the image takes the background's pixel, elsewhere the
// drawn one; with transPercent above 0, each channel of that becomes
// trunc(p / 100 x background + (1 - p / 100) x drawn + 0.5). The four bitmaps are 24-bit, the
// working three of one size. A paint record of the image is told what is painted, as a paint in
// its hole colour where `inHole` (see TPaintRecord): the drawing's colours include it.
void CompositeThroughMask(TBitmap& image, const TBitmap& background, const TBitmap& drawn, const TBitmap& mask,
                          int64_t left, int64_t top, uint8_t transPercent, bool inHole);

// The same for one row of the box: row r of the background, drawn and mask pixels (3 x width
// bytes each, blue, green, red) onto image row top + r, columns from left.
void CompositeRowThroughMask(TBitmap& image, int64_t left, int64_t row, int width, const uint8_t* background,
                             const uint8_t* drawn, const uint8_t* mask, uint8_t transPercent, bool inHole);

// A new 24-bit bitmap holding the box's pixels of the image (pixels beyond the image repeat its
// edge, as the canvas's copy reads them).
TBitmap CopyBox(const TBitmap& image, const TWorkBox& box);

// trunc(p / 100 x before + (1 - p / 100) x drawn + 0.5), in double precision: the fade of text
// and smoothed drawings by a transparency percentage.
inline uint8_t FadeChannel(uint8_t before, uint8_t drawn, uint8_t transPercent) {
  const double t = transPercent / 100.0;
  return uint8_t(t * before + (1 - t) * drawn + 0.5);
}

// Whether a 24-bit pixel is pure white.
inline bool IsWhitePixel(const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// The box's pixels of an image, a row at a time, as they were before any of them was written:
// the rows are read from the image in increasing order and kept until dropped, so a row of the
// box may be written back as soon as it has been read. Pixels beyond the image repeat its edge.
class TBoxBackground {
 public:
  TBoxBackground(const TBitmap& image, const TWorkBox& box);
  // Row r of the box, 3 x box width bytes; r must not lie before a row dropped.
  const uint8_t* Row(int r);
  // Rows before r will not be asked for again.
  void DropBefore(int r);

 private:
  void Load();

  const TBitmap& image_;
  TWorkBox box_;
  std::deque<std::vector<uint8_t>> rows_;
  std::vector<std::vector<uint8_t>> spare_;  // rows dropped, for the next rows read
  int first_ = 0;   // the row rows_.front() holds
  int loaded_ = 0;  // rows before it have been read
  // The image's last row as it was read: rows below the image repeat it after it may have been
  // written back.
  std::vector<uint8_t> lastImageRow_;
};

// A drawing made `Factor` times larger than a box and shrunk back onto it.
struct TSupersampling {
  int Factor = 2;
  uint8_t FilterType = 1;
  // The mask shrinks with the filter (true) or by averaging areas (false: hard-edged cells).
  bool MaskFiltered = true;
  // Draw the picture onto a band of the enlarged box whose rows hold the enlarged background,
  // and the mask onto a white one; the band's canvas has its row band set.
  std::function<void(TBitmap& band)> DrawPicture;
  std::function<void(TBitmap& band)> DrawMask;
  // Takes columns [c0, c1) of row r of the box: its background, the drawing shrunk and the mask
  // shrunk, 3 bytes a pixel from column c0. Parts whose mask shrinks to pure white throughout are
  // not handed over: the composite keeps the image's pixels there.
  std::function<void(int r, int c0, int c1, const uint8_t* background, const uint8_t* drawn, const uint8_t* mask)>
      Composite;
};

// Runs the drawing over the box, whose background comes from the image (which the composite may
// write, row by row, as it goes).
void Supersample(const TBitmap& image, const TWorkBox& box, const TSupersampling& drawing);

// The rows of an enlarged band, for tests that compare a drawing made in many bands with the
// same drawing made in one; 0 (the default) sizes bands to about 4 MB. Applies to the calling
// thread.
void SetSupersampleBandRows(int rows);

}  // namespace vl
