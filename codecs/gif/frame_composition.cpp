// Frame composition: the full picture of each frame of an animation, as a viewer shows it, from
// frames that may each draw only part of the screen (disposal methods building each picture from
// the one before). UnOptimise makes every frame its picture; TGIFPictureReader hands the pictures
// out one at a time and leaves the image as it is.
//
// Pictures are composed in 24 bits, so frames with tables of their own keep their colours; each
// picture then becomes an indexed frame again: in the global table when every frame draws from it
// and the picture's colours are all there, else with an exact table of its own (the octree
// quantiser only beyond 256 colours), at least as deep as the deepest frame.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "codecs/gif/frame_canvas.h"
#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_structures.h"
#include "codecs/messages.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/quantize.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/memory.h"

namespace vl {

using gif::DrawOnto;
using gif::DrawRow;
using gif::kUnknown;
using gif::PaletteColours;

namespace {

// The smallest indexed format with room for `count` colours.
constexpr TPixelFormat FormatHolding(int count) { return count <= 2 ? pf1bit : count <= 16 ? pf4bit : pf8bit; }

constexpr TPixelFormat Deeper(TPixelFormat a, TPixelFormat b) { return BitsPerPixel(a) >= BitsPerPixel(b) ? a : b; }

// The distinct colours of a picture, in order of first appearance, up to 256.
class ColourList {
 public:
  ColourList() { slots_.fill(kFree); }
  // The colour's index, added when new; -1 when 256 colours are already listed.
  int IndexOf(uint32_t colour) { return colour == lastColour_ ? lastIndex_ : Look(colour); }
  const std::vector<uint32_t>& colours() const { return colours_; }
  int find(uint32_t colour) const {
    for (size_t i = 0; i < colours_.size(); ++i)
      if (colours_[i] == colour) return int(i);
    return -1;
  }

 private:
  static constexpr uint64_t kFree = ~uint64_t(0);
  // A colour other than the last one asked for: neighbours repeat a colour, so most pixels of a
  // picture are answered above without a look at the table.
  int Look(uint32_t colour) {
    size_t h = (colour * 2654435761u) >> 22;  // 10 bits
    for (;;) {
      const uint64_t slot = slots_[h];
      if (slot == kFree) break;
      if (uint32_t(slot) == colour) return Remember(colour, int(slot >> 32));
      h = (h + 1) & (slots_.size() - 1);
    }
    if (colours_.size() == 256) return -1;
    const int index = int(colours_.size());
    colours_.push_back(colour);
    slots_[h] = (uint64_t(index) << 32) | colour;
    return Remember(colour, index);
  }
  int Remember(uint32_t colour, int index) {
    lastColour_ = colour;
    lastIndex_ = index;
    return index;
  }
  std::array<uint64_t, 1024> slots_;
  std::vector<uint32_t> colours_;
  uint32_t lastColour_ = kUnknown;
  int lastIndex_ = 0;
};

// The picture on a canvas of width x height values as a bitmap of the format with the palette,
// each pixel the index indexOf(value) gives: made row by row straight from the canvas.
template <class IndexOf>
TBitmap PaintedPicture(std::span<const uint32_t> canvas, int width, int height, TPixelFormat pf,
                       const std::vector<TRGBQuad>& palette, IndexOf indexOf) {
  CheckBitmapSize(width, height, pf);
  TBitmapBuilder builder(width, height, pf);
  builder.Clear();
  std::copy(palette.begin(), palette.begin() + std::min(palette.size(), builder.Palette().size()), builder.Palette().begin());
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = canvas.data() + size_t(y) * size_t(width);
    uint8_t* out = builder.Row(y);
    if (pf == pf8bit) {
      for (int x = 0; x < width; ++x) out[x] = indexOf(in[x]);
    } else {
      for (int x = 0; x < width; ++x) SetPixelIndex(out, x, pf, indexOf(in[x]));
    }
  }
  return builder.Take();
}

}  // namespace

// Builds the pictures of an animation as a viewer would. A canvas pixel is a colour, marked when
// it shows a transparent frame's background (the area it clears, and its own transparent pixels)
// rather than a colour drawn.
//
// The canvas and the pictures taken from it are the whole cost: frames still held as their
// file's data are decoded a row at a time straight onto the canvas, and the frames before the
// one shown only make what the next frame draws on: a frame that restores the previous picture
// leaves nothing, one that restores the background only clears its rectangle. Only when the
// frame shown restores the previous picture is its rectangle kept as it was before, so that the
// next frame can go on from there, and only while that is small: otherwise the next frame is
// composed from the start again.
class GIFComposer {
 public:
  static constexpr uint32_t kCleared = 0x01000000;
  // The most the rectangle kept for a frame that restores the previous picture may take.
  static constexpr uint64_t kKeptRectangleBytes = uint64_t(16) << 20;

  // `alsoNeeded`: the bytes the caller holds beside the canvas while it composes (the pictures it
  // takes), which the canvas joins against the decoded-bytes cap. With `inOrder` the frames are
  // shown one after the other and each may change once it is shown (UnOptimise makes it its
  // picture), so the way on from a frame that restores the previous picture is always kept, and
  // counted against the cap from the start.
  GIFComposer(const TvlGIFImage& image, uint64_t alsoNeeded, bool inOrder = false)
      : image_(image), width_(image.ScreenWidth()), height_(image.ScreenHeight()), inOrder_(inOrder) {
    enforce<EInvalidGraphic>(ImageSizeAllowed(width_, height_), msg::kImageTooLarge);
    const uint64_t pixels = uint64_t(width_) * uint64_t(height_);
    committed_ = pixels * sizeof(uint32_t) + alsoNeeded;
    if (inOrder) {
      uint64_t largest = 0;
      for (int i = 0; i < image.Count(); ++i)
        if (image.Frame(i).DisposeMethod == dmRestorePrevious) largest = std::max(largest, RectBytes(Clipped(image.Frame(i))));
      committed_ += largest;
    }
    enforce<EInvalidGraphic>(committed_ <= MaxDecodedBytes(), msg::kImageTooLarge);
    // Filled whole by the first Show; a large block is faulted in by huge pages.
    block_.reset(AllocateLargeBlock(std::max<size_t>(size_t(pixels) * sizeof(uint32_t), 1)));
    if (!block_) throw std::bad_alloc();
    canvas_ = std::span<uint32_t>(reinterpret_cast<uint32_t*>(block_.get()), size_t(pixels));
  }
  int width() const { return width_; }
  int height() const { return height_; }
  std::span<const uint32_t> canvas() const { return canvas_; }
  uint64_t canvasBytes() const { return uint64_t(canvas_.size()) * sizeof(uint32_t); }

  // The colour a frame clears to: its transparent colour (marked), else the global
  // background, else black.
  uint32_t Background(int i) const {
    if (image_.Frame(i).IsTransparent) return (image_.GetTransTColour(i) & 0xFFFFFF) | kCleared;
    if (image_.HasGCT()) return image_.GetGCTEntry(image_.BackgroundColour) & 0xFFFFFF;
    return 0;
  }

  // The canvas shows frame t's picture: from the picture it shows, when that is an earlier
  // frame's and what it disposes to is known, else from the start. Frame 0 covers a canvas of its
  // own background, so its transparent pixels show its transparent colour. What a frame disposes
  // to is the picture before it, with its rectangle cleared to its background when it restores
  // the background: before frame 0 that is the empty screen, which is what a viewer shows where a
  // first frame restores the previous picture.
  void Show(int t) {
    if (shown_ == t) return;  // the same frame again: the canvas shows it already
    int from = 0;
    if (shown_ >= 0 && shown_ < t && Dispose()) {
      from = shown_ + 1;
    } else {
      std::fill(canvas_.begin(), canvas_.end(), Background(0));
    }
    shown_ = -1;  // until frame t is drawn
    for (int i = from; i < t; ++i) {
      const TGIFFrame& frame = image_.Frame(i);
      if (frame.DisposeMethod == dmRestoreBackground) {
        Fill(Clipped(frame), Background(i));
      } else if (frame.DisposeMethod != dmRestorePrevious) {
        Draw(frame);
      }
    }
    // What frame t disposes to, taken before anything may change it.
    const TGIFFrame& frame = image_.Frame(t);
    shownDisposal_ = frame.DisposeMethod;
    shownRect_ = Clipped(frame);
    shownBackground_ = Background(t);
    Keep();
    Draw(frame);
    shown_ = t;
  }

 private:
  // A frame's rectangle on the screen: left, top, width, height (clipped to the screen).
  struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
  };
  Rect Clipped(const TGIFFrame& frame) const {
    Rect r{std::min<int>(frame.ImageLeft, width_), std::min<int>(frame.ImageTop, height_), 0, 0};
    r.width = std::max(0, std::min(frame.FrameWidth(), width_ - r.left));
    r.height = std::max(0, std::min(frame.FrameHeight(), height_ - r.top));
    return r;
  }
  static uint64_t RectBytes(const Rect& r) { return uint64_t(r.width) * uint64_t(r.height) * sizeof(uint32_t); }
  uint32_t* Row(const Rect& r, int y) { return canvas_.data() + size_t(r.top + y) * size_t(width_) + size_t(r.left); }

  void Fill(const Rect& r, uint32_t value) {
    for (int y = 0; y < r.height; ++y) std::fill_n(Row(r, y), r.width, value);
  }

  // The frame shown disposed of; false when what it disposes to is not known.
  bool Dispose() {
    if (shownDisposal_ == dmRestoreBackground) {
      Fill(shownRect_, shownBackground_);
    } else if (shownDisposal_ == dmRestorePrevious) {
      if (!kept_) return false;
      for (int y = 0; y < shownRect_.height; ++y)
        std::copy_n(kept_->begin() + ptrdiff_t(size_t(y) * size_t(shownRect_.width)), shownRect_.width, Row(shownRect_, y));
    }
    return true;
  }

  // Before the frame shown is drawn, when it restores the previous picture: its rectangle as it
  // is, when that is small and fits the cap beside the canvas and the pictures (always in order).
  void Keep() {
    kept_.reset();
    if (shownDisposal_ != dmRestorePrevious) return;
    const uint64_t bytes = RectBytes(shownRect_);
    if (!inOrder_ && (bytes > kKeptRectangleBytes || committed_ + bytes > MaxDecodedBytes())) return;
    kept_ = std::make_unique<std::vector<uint32_t>>(size_t(shownRect_.width) * size_t(shownRect_.height));
    for (int y = 0; y < shownRect_.height; ++y)
      std::copy_n(Row(shownRect_, y), shownRect_.width, kept_->begin() + ptrdiff_t(size_t(y) * size_t(shownRect_.width)));
  }

  // A frame onto the canvas; one still held as its file's data is decoded a row at a time into
  // its place.
  void Draw(const TGIFFrame& frame) {
    if (!frame.FPending) {
      TBitmap none;
      DrawOnto(canvas_, width_, height_, frame, frame.PixelsFor(none));
      return;
    }
    const gif::PendingPixels& pending = *frame.FPending;
    const Rect r = Clipped(frame);
    if (r.width == 0 || r.height == 0) return;
    const auto colours = PaletteColours(pending.palette);
    // Indices keep the bits the frame's pixel format holds, as in its bitmap.
    const int mask = PaletteSizeOf(pending.format) - 1;
    gif::DecodedRows rows(pending.data, pending.codeSize, pending.width);
    for (int s = 0; s < pending.height; ++s) {
      const int y = pending.interlaced ? gif::InterlacedRow(s, pending.height) : s;
      if (!pending.interlaced && y >= r.height) break;
      const uint8_t* indices = rows.Next();
      if (y < r.height) DrawRow(Row(r, y), r.width, frame, colours, [=](int x) { return indices[x] & mask; });
    }
  }

  const TvlGIFImage& image_;
  int width_;
  int height_;
  bool inOrder_;
  uint64_t committed_ = 0;  // the canvas and what the caller holds beside it
  LargeBlock block_;
  std::span<uint32_t> canvas_;
  int shown_ = -1;  // the frame whose picture the canvas shows
  // Its disposal, rectangle and background, as they were when it was drawn.
  TDisposeMethod shownDisposal_ = dmNoDispose;
  Rect shownRect_;
  uint32_t shownBackground_ = 0;
  // Its rectangle as it was before, when it restores the previous picture.
  std::unique_ptr<std::vector<uint32_t>> kept_;
};

namespace {

// The colours of a composed picture: the drawn colours in order of first appearance (up to 256),
// and the first pixel that shows a transparent frame's cleared background. The walk stops at the
// first colour past 256 (`listed` false), where a picture is quantised instead.
struct PictureColours {
  ColourList list;
  bool listed = true;
  bool anyCleared = false;
  uint32_t firstCleared = 0;  // the colour of the first cleared pixel
};

PictureColours ListColours(std::span<const uint32_t> canvas) {
  PictureColours c;
  for (const uint32_t value : canvas) {
    if (value & GIFComposer::kCleared) {
      if (!c.anyCleared) c.firstCleared = value & 0xFFFFFF;
      c.anyCleared = true;
      continue;
    }
    if (c.list.IndexOf(value & 0xFFFFFF) < 0) {
      c.listed = false;
      break;
    }
  }
  return c;
}

// Feeds the canvas to the quantiser in the order it takes pixels (bottom row first), through a
// band of 24-bit rows: no 24-bit copy of the whole picture is needed.
void Quantise(TColorQuantizer& quantizer, std::span<const uint32_t> canvas, int width, int height) {
  const int bandRows = std::max(1, std::min(height, int((uint64_t(1) << 16) / uint64_t(std::max(width, 1)))));
  TBitmap band(width, bandRows, pf24bit);
  for (int bottom = height; bottom > 0; bottom -= bandRows) {
    const int rows = std::min(bandRows, bottom);
    if (rows != band.Height()) band = TBitmap(width, rows, pf24bit);
    for (int r = 0; r < rows; ++r) {
      const uint32_t* in = canvas.data() + size_t(bottom - rows + r) * size_t(width);
      uint8_t* out = band.ScanLine(r);
      for (int x = 0; x < width; ++x) {
        out[3 * x] = GetBValue(in[x]);
        out[3 * x + 1] = GetGValue(in[x]);
        out[3 * x + 2] = GetRValue(in[x]);
      }
    }
    quantizer.ProcessImage(band);
  }
}

// A picture of more than 256 colours: the octree quantiser's 256 (255 and the transparent place
// when the frame is transparent), each drawn pixel its nearest; what an 8-bit reduction of the
// picture makes of it.
void TakeQuantisedPicture(TGIFFrame& frame, std::span<const uint32_t> canvas, int width, int height,
                          bool transparent, uint32_t transColour) {
  TColorQuantizer quantizer(transparent ? 255 : 256, 8);
  Quantise(quantizer, canvas, width, height);
  TRGBQuadArray table{};
  quantizer.GetColorTable(table);
  const int drawn = transparent ? quantizer.ColorCount() : 256;
  TColourMatcher matcher(std::span<const TRGBQuad>(table.data(), size_t(drawn)));
  if (transparent) table[size_t(drawn)] = ColorToQuad(transColour);
  const std::vector<TRGBQuad> palette(table.begin(), table.end());
  frame.HasLCT = true;
  frame.LCTSize = 7;
  frame.IsTransparent = transparent;
  if (transparent) frame.TransColour = uint8_t(drawn);
  frame.AssignNil();
  frame.Bitmap() = PaintedPicture(canvas, width, height, pf8bit, palette, [&](uint32_t value) {
    return transparent && (value & GIFComposer::kCleared) ? uint8_t(drawn) : matcher.Nearest(value & 0xFFFFFF);
  });
  GetColourMap(frame.Bitmap(), frame.LocalColourTable);
}

// The picture in the global table at `deepest`, when the table holds every drawn colour at
// another place than the transparent index (a frame that was not transparent but shows cleared
// background takes an index no drawn colour needs, one of the cleared colour first). False when
// it cannot.
bool TakeGlobalPicture(const TvlGIFImage& image, PictureColours& colours, std::span<const uint32_t> canvas,
                       int width, int height, TPixelFormat deepest, bool transparent, int transIndex,
                       uint32_t transColour, TGIFFrame& frame) {
  const int entries = PaletteSizeOf(deepest);
  if (transparent && transIndex >= entries) return false;
  const TColourMap& global = image.GlobalColourTable();
  const std::vector<uint32_t>& drawn = colours.list.colours();
  std::array<uint8_t, 256> toGlobal{};
  std::array<bool, 256> used{};
  for (size_t k = 0; k < drawn.size(); ++k) {
    int g = -1;
    for (int e = 0; e < entries && g < 0; ++e)
      if ((global[size_t(e)] & 0xFFFFFF) == drawn[k] && e != transIndex) g = e;
    if (g < 0) return false;
    toGlobal[k] = uint8_t(g);
    used[size_t(g)] = true;
  }
  if (transparent && transIndex < 0) {
    for (int e = 0; e < entries && transIndex < 0; ++e)
      if (!used[size_t(e)] && (global[size_t(e)] & 0xFFFFFF) == transColour) transIndex = e;
    for (int e = 0; e < entries && transIndex < 0; ++e)
      if (!used[size_t(e)]) transIndex = e;
    if (transIndex < 0) return false;
  }
  std::vector<TRGBQuad> palette(static_cast<size_t>(entries));
  for (int e = 0; e < entries; ++e) palette[size_t(e)] = ColorToQuad(global[size_t(e)]);
  frame.HasLCT = false;
  frame.IsTransparent = transparent;
  if (transparent) frame.TransColour = uint8_t(transIndex);
  frame.AssignNil();
  const uint8_t cleared = uint8_t(std::max(transIndex, 0));
  frame.Bitmap() = PaintedPicture(canvas, width, height, deepest, palette, [&](uint32_t value) {
    return value & GIFComposer::kCleared ? cleared : toGlobal[size_t(colours.list.IndexOf(value & 0xFFFFFF))];
  });
  return true;
}

// The picture with a table of its own: the drawn colours, then the transparent colour.
void TakeOwnTablePicture(PictureColours& colours, std::span<const uint32_t> canvas, int width, int height,
                         TPixelFormat deepest, bool transparent, uint32_t transColour, TGIFFrame& frame) {
  const std::vector<uint32_t>& drawn = colours.list.colours();
  const int count = int(drawn.size());
  const TPixelFormat pf = Deeper(deepest, FormatHolding(count + (transparent ? 1 : 0)));
  std::vector<TRGBQuad> palette(size_t(PaletteSizeOf(pf)));
  frame.LocalColourTable.fill(0);
  for (int k = 0; k < count; ++k) {
    palette[size_t(k)] = ColorToQuad(drawn[size_t(k)]);
    frame.LocalColourTable[size_t(k)] = drawn[size_t(k)];
  }
  if (transparent) {
    palette[size_t(count)] = ColorToQuad(transColour);
    frame.LocalColourTable[size_t(count)] = transColour;
    frame.TransColour = uint8_t(count);
  }
  frame.IsTransparent = transparent;
  frame.HasLCT = true;
  frame.LCTSize = SizeFieldOf(DepthOf(pf));
  frame.AssignNil();
  // A cleared pixel makes the picture transparent, so it always has the transparent place.
  frame.Bitmap() = PaintedPicture(canvas, width, height, pf, palette, [&](uint32_t value) {
    return value & GIFComposer::kCleared ? uint8_t(count) : uint8_t(colours.list.IndexOf(value & 0xFFFFFF));
  });
}

// Frame i's composed picture into `target` (frame i itself, or a frame of its settings) at (0, 0),
// at least `deepest` deep. The pixels that show a transparent frame's cleared background are
// transparent, as a viewer shows them, whether or not frame i is: they take the transparent
// index, which no drawn pixel shares (a frame that was not transparent becomes so, in the colour
// of the first such pixel). With shareGlobal (every frame drew from the global table when
// composing began) a picture whose colours the table holds uses it. Beside the canvas, only the
// picture itself is made: the canvas is read once for its colours and once for the pixels.
void TakePicture(const TvlGIFImage& image, int i, const GIFComposer& composer, TPixelFormat deepest, bool shareGlobal,
                 TGIFFrame& target) {
  const TGIFFrame& source = image.GIFImageList().GetImage(i);
  const int width = composer.width();
  const int height = composer.height();
  std::span<const uint32_t> canvas = composer.canvas();
  target.ImageLeft = 0;
  target.ImageTop = 0;
  PictureColours colours = ListColours(canvas);
  // A transparent frame whose picture shows no cleared pixel has no transparent pixel left: when
  // its colours take all 256 places, the picture goes without the transparent place rather than
  // lose a colour to it (an optimised 256-colour animation is made of such frames).
  const bool fullWithoutCleared = !colours.anyCleared && colours.listed && colours.list.colours().size() == 256;
  const bool transparent = (source.IsTransparent && !fullWithoutCleared) || colours.anyCleared;
  const int transIndex = transparent && source.IsTransparent ? source.TransColour : -1;
  const uint32_t transColour = source.IsTransparent ? image.GetTransTColour(i) & 0xFFFFFF : colours.firstCleared;
  if (!colours.listed || (transparent && colours.list.colours().size() == 256))
    return TakeQuantisedPicture(target, canvas, width, height, transparent, transColour);
  if (shareGlobal &&
      TakeGlobalPicture(image, colours, canvas, width, height, deepest, transparent, transIndex, transColour, target))
    return;
  TakeOwnTablePicture(colours, canvas, width, height, deepest, transparent, transColour, target);
}

// The deepest pixel format of the frames (of those not decoded yet, the one they will have).
TPixelFormat DeepestFormat(const TvlGIFImage& image, int count) {
  TPixelFormat deepest = pf1bit;
  for (int i = 0; i < count; ++i) {
    const TPixelFormat pf = image.GIFImageList().GetImage(i).PixelFormat();
    if (IsIndexed(pf)) deepest = Deeper(deepest, pf);
  }
  return deepest;
}

// The most a picture of the screen takes (8 bits a pixel).
uint64_t PictureBytes(const TvlGIFImage& image) {
  return uint64_t(RowStride(image.ScreenWidth(), pf8bit)) * uint64_t(image.ScreenHeight());
}

// A canvas larger than this is let go once the last frame's picture is taken from it; while later
// frames remain it is kept, so that reading them one after the other composes each frame once.
constexpr uint64_t kKeptCanvasBytes = uint64_t(32) << 20;

}  // namespace

void TvlGIFImage::UnOptimise() {
  if (Count() < 2) return;
  const TPixelFormat deepest = DeepestFormat(*this, Count());
  const bool shareGlobal = FHasGCT && NoLCTs();
  GIFComposer composer(*this, PictureBytes(*this) * uint64_t(Count()), true);
  for (int i = 0; i < Count(); ++i) {
    composer.Show(i);
    TakePicture(*this, i, composer, deepest, shareGlobal, Frame(i));
  }
}

TGIFPictureReader::TGIFPictureReader(const TvlGIFImage& image) : image_(image) {}

TGIFPictureReader::~TGIFPictureReader() = default;

// The screen is the box around the frames, so two tiny frames far apart claim a large one: like
// any other claim, it is held to what the frames hold before a canvas of its size is made.
void TGIFPictureReader::Begin() {
  uint64_t held = 0;
  for (int i = 0; i < image_.Count(); ++i) {
    const TGIFFrame& frame = image_.GIFImageList().GetImage(i);
    held += uint64_t(frame.FrameWidth()) * uint64_t(frame.FrameHeight());
  }
  const uint64_t screen = uint64_t(image_.ScreenWidth()) * uint64_t(image_.ScreenHeight());
  enforce<EInvalidGraphic>(ClaimFitsData(screen, held), msg::kGifInvalidFile);
  // Taken from the image as it stands now, not as it stood when the reader was made.
  deepest_ = DeepestFormat(image_, image_.Count());
  shareGlobal_ = image_.HasGCT() && image_.NoLCTs();
  composer_.reset();  // the old canvas goes before the new one is made
  composer_ = std::make_unique<GIFComposer>(image_, PictureBytes(image_));
}

std::unique_ptr<TGIFFrame> TGIFPictureReader::Picture(int index) {
  const TGIFFrame& source = image_.GIFImageList().GetImage(index);
  if (!composer_) Begin();
  try {
    composer_->Show(index);
  } catch (...) {
    composer_.reset();  // a canvas composed part of the way shows nothing a viewer would
    throw;
  }
  auto picture = std::make_unique<TGIFFrame>();
  picture->Delay = source.Delay;
  picture->DisposeMethod = source.DisposeMethod;
  picture->UserInput = source.UserInput;
  picture->LCTSize = source.LCTSize;
  picture->LocalColourTable = source.LocalColourTable;
  picture->HasLCT = source.HasLCT;
  picture->CodeSize = source.CodeSize;
  picture->GIFColourDepth = source.GIFColourDepth;
  TakePicture(image_, index, *composer_, deepest_, shareGlobal_, *picture);
  if (composer_->canvasBytes() > kKeptCanvasBytes && index == image_.Count() - 1) composer_.reset();
  return picture;
}

}  // namespace vl
