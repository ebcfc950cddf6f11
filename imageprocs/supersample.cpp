#include "imageprocs/supersample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "imageprocs/resample.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/paint.h"

namespace vl {

bool ClipWorkBox(TWorkBox& box, int imageWidth, int imageHeight, int reach, int64_t& dx, int64_t& dy) {
  dx = dy = 0;
  if (box.width <= 0 || box.height <= 0) return false;
  const int64_t right = box.left + box.width, bottom = box.top + box.height;
  if (box.left >= imageWidth || box.top >= imageHeight || right <= 0 || bottom <= 0) return false;
  const int64_t left = std::max<int64_t>(box.left, -int64_t(reach));
  const int64_t top = std::max<int64_t>(box.top, -int64_t(reach));
  const int64_t newRight = std::min<int64_t>(right, int64_t(imageWidth) + reach);
  const int64_t newBottom = std::min<int64_t>(bottom, int64_t(imageHeight) + reach);
  dx = left - box.left;
  dy = top - box.top;
  box = {left, top, newRight - left, newBottom - top};
  return true;
}

namespace {

const TResampleKernel& KernelOf(uint8_t filterType) {
  return ResampleKernels[filterType == 0 || filterType >= ResampleKernels.size() ? 1 : filterType];
}

thread_local int gBandRows = 0;

// Bytes of one enlarged band when the rows are not set; two bands of the picture and two of the
// mask are held at once.
constexpr size_t kBandBytes = size_t(1) << 20;
// Bands hold a multiple of this many rows: a group of rows the resampler takes at once (at most
// 16) and a block of rows an area average takes (2 or 4) never straddle two bands.
constexpr int kBandRowStep = 16;
// Box columns shrunk together: the enlarged rows of a strip stay in the cache while the
// resampler works on them, and a strip whose mask is white is passed over.
constexpr int kStripColumns = 256;
// Enlarged pixels an entry of a band's colour map stands for.
constexpr int kBlock = 64;
// A block of the map whose pixels are not all of one colour.
constexpr uint32_t kMixed = 0xFFFFFFFF;
constexpr uint32_t kWhite = 0xFFFFFF;

// Rows of a band: at least the reach of the longest contributor list (`window` rows), so that
// the rows a box row reads lie within two neighbouring bands.
int BandRows(int width, int height, int window) {
  const auto roundUp = [](int rows) { return (rows + kBandRowStep - 1) / kBandRowStep * kBandRowStep; };
  int rows = gBandRows;
  if (rows <= 0) rows = int(std::min<size_t>(kBandBytes / std::max<size_t>(RowStride(width, pf24bit), 1), INT32_MAX));
  rows = std::max({kBandRowStep, rows / kBandRowStep * kBandRowStep, roundUp(window)});
  return std::min(rows, roundUp(height));
}

// An enlarged box drawn a band of rows at a time. The band holding a row asked for is drawn when
// it is not one of the two held, in place of the older: rows are asked for in increasing order
// but for those of the rows a box row reads, which lie within two neighbouring bands. Bands
// start at multiples of their height. Each band keeps a map of its blocks of one colour.
class EnlargedBands {
 public:
  using Render = std::function<void(TBitmap& band, int top)>;
  EnlargedBands(int width, int height, int bandRows, Render render)
      : width_(width), height_(height), bandRows_(bandRows), blocks_((size_t(width) + kBlock - 1) / kBlock),
        render_(std::move(render)) {}

  const uint8_t* Row(int y) {
    const Band& b = BandOf(y);
    return b.bitmap.ScanLine(y - b.top);
  }

  // The one colour (blue, green, red packed low to high) of the blocks of the rows [y0, y1] and
  // the columns [x0, x1]; kMixed when they hold more than one.
  uint32_t Colour(int y0, int y1, int x0, int x1) {
    uint32_t colour = kMixed;
    for (int y = y0; y <= y1; ++y) {
      const Band& b = BandOf(y);
      const uint32_t* map = b.colours.data() + size_t(y - b.top) * blocks_;
      for (int block = x0 / kBlock; block <= x1 / kBlock; ++block) {
        if (map[block] == kMixed || (colour != kMixed && map[block] != colour)) return kMixed;
        colour = map[block];
      }
    }
    return colour;
  }

  TRowResampler::SourceRows Rows() {
    return [this](int first, int count, const uint8_t** rows) {
      for (int i = 0; i < count; ++i) rows[i] = Row(first + i);
    };
  }

 private:
  struct Band {
    TBitmap bitmap;
    int top = -1;
    std::vector<uint32_t> colours;  // by row, then block
  };

  const Band& BandOf(int y) {
    const int top = y / bandRows_ * bandRows_;
    for (const Band& b : bands_)
      if (b.top == top) return b;
    Band& b = bands_[0].top <= bands_[1].top ? bands_[0] : bands_[1];
    enforce<Exception>(top > b.top, u"Enlarged band asked for again");
    const int rows = std::min(bandRows_, height_ - top);
    if (b.bitmap.Width() != width_ || b.bitmap.Height() != rows) {
      b.bitmap = TBitmap();  // the old band goes before the new one comes
      b.bitmap = TBitmap(width_, rows, pf24bit);
    }
    b.bitmap.Canvas().SetRowBand(top, height_);
    b.top = top;
    render_(b.bitmap, top);
    MapColours(b);
    return b;
  }

  void MapColours(Band& b) const {
    b.colours.resize(size_t(b.bitmap.Height()) * blocks_);
    const size_t bytes = size_t(width_) * 3;
    for (int y = 0; y < b.bitmap.Height(); ++y) {
      const uint8_t* row = b.bitmap.ScanLine(y);
      uint32_t* map = b.colours.data() + size_t(y) * blocks_;
      for (size_t at = 0, block = 0; at < bytes; at += kBlock * 3, ++block) {
        const size_t end = std::min(bytes, at + kBlock * 3);
        // Eight pixels of the block's first colour, compared 24 bytes (three words) at a time.
        uint8_t eight[24];
        for (int k = 0; k < 8; ++k) std::memcpy(eight + 3 * k, row + at, 3);
        uint64_t w[3], v[3];
        std::memcpy(w, eight, 24);
        bool one = true;
        size_t i = at;
        for (; one && i + 24 <= end; i += 24) {
          std::memcpy(v, row + i, 24);
          one = v[0] == w[0] && v[1] == w[1] && v[2] == w[2];
        }
        if (one && i < end) one = std::memcmp(row + i, eight, end - i) == 0;
        map[block] = one ? uint32_t(row[at]) | uint32_t(row[at + 1]) << 8 | uint32_t(row[at + 2]) << 16 : kMixed;
      }
    }
  }

  int width_, height_, bandRows_;
  size_t blocks_;
  Render render_;
  Band bands_[2];
};

// A row of pixels repeated `factor` times across.
void EnlargeRow(const uint8_t* from, int width, int factor, uint8_t* to) {
  for (int x = 0; x < width; ++x, from += 3)
    for (int k = 0; k < factor; ++k, to += 3) std::memcpy(to, from, 3);
}

// The rows of a band of the enlarged background: each row of the box repeated f times each way.
void EnlargeRows(TBoxBackground& background, int width, int f, TBitmap& band, int top) {
  const size_t bytes = size_t(width) * size_t(f) * 3;
  for (int y = 0; y < band.Height(); ++y) {
    uint8_t* row = band.ScanLine(y);
    if (y > 0 && (top + y) % f != 0)
      std::memcpy(row, band.ScanLine(y - 1), bytes);
    else
      EnlargeRow(background.Row((top + y) / f), width, f, row);
  }
}

// Columns [c0, c1) of the mask shrunk by averaging areas: each pixel the average of its f x f
// block, rounded to nearest, halves up. This is what the halftone stretch of the whole mask to
// the box's size gives: each box pixel covers exactly one block, and with f even the stretch's
// weighted sums divide out to (sum + f^2 / 2) div f^2.
void AverageBlocks(const uint8_t* const* rows, int f, int c0, int c1, uint8_t* out) {
  const int area = f * f;
  for (int c = c0; c < c1; ++c, out += 3)
    for (int k = 0; k < 3; ++k) {
      int sum = 0;
      for (int dy = 0; dy < f; ++dy)
        for (int dx = 0; dx < f; ++dx) sum += rows[dy][size_t(c * f + dx) * 3 + size_t(k)];
      out[k] = uint8_t((sum + area / 2) / area);
    }
}

// The columns [c0, c1) of the box shrunk together, with their own resamplers.
struct Strip {
  int c0 = 0, c1 = 0;
  std::unique_ptr<TRowResampler> drawn, mask;
  int maskX0 = 0, maskX1 = 0;  // the enlarged columns the mask's pixels read
};

// Row r of a strip's mask and drawing shrunk (3 bytes a pixel each); false, with nothing made,
// where the mask shrinks to pure white throughout. Where every pixel a shrink reads has one
// colour, the shrink is that colour (its weights add up to 1) and is not worked out.
bool ShrinkStripRow(Strip& s, int r, int f, EnlargedBands& picture, EnlargedBands& mask, uint8_t* drawnRow,
                    uint8_t* maskRow) {
  const int count = s.c1 - s.c0;
  int y0 = r * f, y1 = r * f + f - 1;
  if (s.mask) s.mask->NextRowSources(y0, y1);
  const uint32_t maskColour = mask.Colour(y0, y1, s.maskX0, s.maskX1);
  if (maskColour == kWhite) {
    s.drawn->SkipRow();
    if (s.mask) s.mask->SkipRow();
    return false;
  }
  if (maskColour != kMixed) {
    FillPixels24(maskRow, size_t(count), maskColour);
    if (s.mask) s.mask->SkipRow();
  } else if (s.mask) {
    s.mask->NextRow(maskRow);
  } else {
    const uint8_t* block[kBandRowStep];
    for (int k = 0; k < f; ++k) block[k] = mask.Row(r * f + k);
    AverageBlocks(block, f, s.c0, s.c1, maskRow);
  }
  int x0 = 0, x1 = 0;
  s.drawn->NextRowSources(y0, y1);
  s.drawn->SourceColumns(x0, x1);
  const uint32_t drawnColour = picture.Colour(y0, y1, x0, x1);
  if (drawnColour != kMixed) {
    FillPixels24(drawnRow, size_t(count), drawnColour);
    s.drawn->SkipRow();
  } else {
    s.drawn->NextRow(drawnRow);
  }
  return true;
}

}  // namespace

int FilterReach(uint8_t filterType) { return int(std::ceil(KernelOf(filterType).Width)) + 1; }

TBitmap ShrinkEnlarged(TBitmap& enlarged, int width, int height, uint8_t filterType) {
  if (enlarged.PixelFormat() != pf24bit) enlarged.SetPixelFormat(pf24bit);
  const TResampleKernel& kernel = KernelOf(filterType);
  CheckBitmapSize(width, height, pf24bit);
  TRowResampler shrink(enlarged.Width(), enlarged.Height(), width, height, kernel.Filter, kernel.Width, true,
                       [&enlarged](int first, int count, const uint8_t** rows) {
                         for (int i = 0; i < count; ++i) rows[i] = enlarged.ScanLine(first + i);
                       });
  TBitmapBuilder result(width, height, pf24bit);
  for (int r = 0; r < height; ++r) shrink.NextRow(result.Row(r));
  return result.Take();
}

void CompositeRowThroughMask(TBitmap& image, int64_t left, int64_t row, int width, const uint8_t* background,
                             const uint8_t* drawn, const uint8_t* mask, uint8_t transPercent, bool inHole) {
  if (row < 0 || row >= image.Height()) return;
  const int64_t c0 = std::max<int64_t>(0, -left), c1 = std::min<int64_t>(width, image.Width() - left);
  uint8_t* out = image.ScanLine(int(row));
  // The drawing covers a pixel as far as the mask is dark there. Only the columns from the first
  // to the last it covers are painted: elsewhere the pixels take back the background, which is
  // what they held.
  const TPaintRecord* record = image.Canvas().PaintRecord();
  uint8_t* marks = nullptr;
  if (record && record->Watches(image)) {
    int64_t first = c0, last = c1 - 1;
    while (first <= last && IsWhitePixel(mask + size_t(first) * 3)) ++first;
    while (last >= first && IsWhitePixel(mask + size_t(last) * 3)) --last;
    if (first <= last) record->Keep(image, int(row), int(left + first), int(left + last + 1));
    marks = record->MarksRow(image, int(row));
  }
  // One loop that marks what it paints and one that only paints.
  auto composite = [&](auto marking) {
    for (int64_t c = c0; c < c1; ++c) {
      const size_t i = size_t(c) * 3, o = size_t(left + c) * 3;
      if (IsWhitePixel(mask + i)) {
        std::memcpy(out + o, background + i, 3);
        continue;
      }
      if constexpr (decltype(marking)::value) {
        // Inside the drawing the mask is black: covered whole.
        const int dark = mask[i] + mask[i + 1] + mask[i + 2];
        if (dark == 0)
          marks[left + c] = record->Painted(marks[left + c], inHole);
        else
          record->Cover(marks[left + c], uint8_t(255 - dark / 3), inHole);
      }
      if (transPercent == 0) {
        std::memcpy(out + o, drawn + i, 3);
      } else {
        for (int k = 0; k < 3; ++k) out[o + k] = FadeChannel(background[i + k], drawn[i + k], transPercent);
      }
    }
  };
  if (marks)
    composite(std::true_type());
  else
    composite(std::false_type());
}

void CompositeThroughMask(TBitmap& image, const TBitmap& background, const TBitmap& drawn, const TBitmap& mask,
                          int64_t left, int64_t top, uint8_t transPercent, bool inHole) {
  const int64_t r0 = std::max<int64_t>(0, -top), r1 = std::min<int64_t>(mask.Height(), image.Height() - top);
  for (int64_t r = r0; r < r1; ++r)
    CompositeRowThroughMask(image, left, top + r, mask.Width(), background.ScanLine(int(r)), drawn.ScanLine(int(r)),
                            mask.ScanLine(int(r)), transPercent, inHole);
}

TBitmap CopyBox(const TBitmap& image, const TWorkBox& box) {
  TBitmap out(int(box.width), int(box.height), pf24bit);
  const TRect from = Rect(int(box.left), int(box.top), int(box.left + box.width), int(box.top + box.height));
  out.Canvas().CopyRect(Rect(0, 0, out.Width(), out.Height()), image, from);
  return out;
}

TBoxBackground::TBoxBackground(const TBitmap& image, const TWorkBox& box) : image_(image), box_(box) {}

const uint8_t* TBoxBackground::Row(int r) {
  enforce<Exception>(r >= first_, u"Background row dropped");
  while (loaded_ <= r) Load();
  return rows_[size_t(r - first_)].data();
}

void TBoxBackground::DropBefore(int r) {
  for (; first_ < std::min(r, loaded_); ++first_) {
    spare_.push_back(std::move(rows_.front()));
    rows_.pop_front();
  }
}

void TBoxBackground::Load() {
  const int width = int(box_.width), imageWidth = image_.Width(), imageHeight = image_.Height();
  const int64_t y = box_.top + loaded_;
  // A row dropped before takes the new one: rows come and go all the time, and fresh memory for
  // each would be a page fault a few kilobytes.
  std::vector<uint8_t> row;
  if (!spare_.empty()) {
    row = std::move(spare_.back());
    spare_.pop_back();
  }
  row.resize(size_t(width) * 3);
  if (y >= imageHeight && !lastImageRow_.empty()) {
    std::copy(lastImageRow_.begin(), lastImageRow_.end(), row.begin());
  } else {
    // A 24-bit image is read as it stands (the part on the image at once); others through
    // their colours.
    const int from = int(std::clamp<int64_t>(y, 0, imageHeight - 1));
    const bool direct = image_.PixelFormat() == pf24bit;
    const uint8_t* line = direct ? image_.ScanLine(from) : nullptr;
    const int64_t inFirst = std::clamp<int64_t>(-box_.left, 0, width);
    const int64_t inEnd = std::clamp<int64_t>(imageWidth - box_.left, inFirst, width);
    if (direct && inEnd > inFirst)
      std::memcpy(row.data() + inFirst * 3, line + (box_.left + inFirst) * 3, size_t(inEnd - inFirst) * 3);
    for (int c = 0; c < width; ++c) {
      if (direct && c >= inFirst && c < inEnd) {
        c = int(inEnd) - 1;
        continue;
      }
      const int x = int(std::clamp<int64_t>(box_.left + c, 0, imageWidth - 1));
      uint8_t* p = row.data() + size_t(c) * 3;
      if (direct) {
        std::memcpy(p, line + size_t(x) * 3, 3);
      } else {
        const TColor colour = image_.PixelColor(x, from);
        p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
      }
    }
    if (from == imageHeight - 1) lastImageRow_ = row;
  }
  rows_.push_back(std::move(row));
  ++loaded_;
}

void Supersample(const TBitmap& image, const TWorkBox& box, const TSupersampling& d) {
  const int f = d.Factor, width = int(box.width), height = int(box.height);
  enforce<Exception>(f > 0 && kBandRowStep % f == 0, u"Invalid supersampling factor");
  const int bigW = width * f, bigH = height * f;
  const TResampleKernel& kernel = KernelOf(d.FilterType);
  // The rows a box row reads reach at most this far, mirrored rows included: the kernel's reach
  // stretched by the scale the resampler takes (a little more than f for a small box).
  const float scale = height > 1 ? float(double(height - 1) / double(bigH - 1)) : 1.0f / float(bigH);
  const int window = 2 * int(std::ceil(double(kernel.Width) / double(scale))) + 4;
  const int bandRows = BandRows(bigW, bigH, window);
  TBoxBackground background(image, box);
  EnlargedBands picture(bigW, bigH, bandRows, [&](TBitmap& band, int top) {
    EnlargeRows(background, width, f, band, top);
    d.DrawPicture(band);
  });
  EnlargedBands mask(bigW, bigH, bandRows, [&](TBitmap& band, int) {
    for (int y = 0; y < band.Height(); ++y) std::memset(band.ScanLine(y), 255, size_t(bigW) * 3);
    d.DrawMask(band);
  });
  // The strips plan their rows once: the first strip's plan serves all (and the mask's).
  std::vector<Strip> strips;
  for (int c0 = 0; c0 < width; c0 += kStripColumns) {
    Strip& s = strips.emplace_back();
    s.c0 = c0;
    s.c1 = std::min(width, c0 + kStripColumns);
    if (c0 == 0)
      s.drawn = std::make_unique<TRowResampler>(bigW, bigH, width, height, kernel.Filter, kernel.Width, true,
                                                picture.Rows(), s.c0, s.c1);
    else
      s.drawn = std::make_unique<TRowResampler>(*strips.front().drawn, picture.Rows(), s.c0, s.c1);
    if (d.MaskFiltered) {
      s.mask = std::make_unique<TRowResampler>(*strips.front().drawn, mask.Rows(), s.c0, s.c1);
      s.mask->SourceColumns(s.maskX0, s.maskX1);
    } else {
      s.maskX0 = s.c0 * f;
      s.maskX1 = s.c1 * f - 1;
    }
  }
  std::vector<uint8_t> drawnRow(size_t(kStripColumns) * 3), maskRow(size_t(kStripColumns) * 3);
  for (int r = 0; r < height; ++r) {
    const uint8_t* back = background.Row(r);
    for (Strip& s : strips)
      if (ShrinkStripRow(s, r, f, picture, mask, drawnRow.data(), maskRow.data()))
        d.Composite(r, s.c0, s.c1, back + size_t(s.c0) * 3, drawnRow.data(), maskRow.data());
    // The later rows read enlarged rows from f x (r + 1) - window on; the picture's bands from
    // there on need the background from their first row's.
    const int firstBand = std::max(0, f * (r + 1) - window) / bandRows * bandRows;
    background.DropBefore(std::min(r + 1, firstBand / f));
  }
}

void SetSupersampleBandRows(int rows) { gBandRows = rows; }

}  // namespace vl
