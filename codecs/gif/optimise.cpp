// Converting an animation between its optimised form (each frame the area that changed, unchanged
// pixels transparent, disposal methods building each picture from the one before) and full
// pictures, one per frame.
//
// Pictures are composed in 24 bits, so frames with tables of their own keep their colours; each
// picture then becomes an indexed frame again: in the global table when every frame draws from it
// and the picture's colours are all there, else with an exact table of its own (the octree
// quantiser only beyond 256 colours), at least as deep as the deepest frame.
//
// The optimiser compares each picture with what a viewer shows before drawing that frame: the
// previous frame's result after its disposal, as the optimised frames themselves build it. An
// area a frame restores to the background is unknown to the optimiser (viewers clear it to
// their own background), so the next frame always draws it.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_structures.h"
#include "codecs/messages.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/quantize.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"

namespace vl {

namespace {

// A canvas pixel whose colour a viewer decides: never equal to a colour (which has a zero top
// byte).
constexpr uint32_t kUnknown = 0xFF000000;

// The smallest indexed format with room for `count` colours.
constexpr TPixelFormat FormatHolding(int count) { return count <= 2 ? pf1bit : count <= 16 ? pf4bit : pf8bit; }

constexpr TPixelFormat Deeper(TPixelFormat a, TPixelFormat b) { return BitsPerPixel(a) >= BitsPerPixel(b) ? a : b; }

// The colours of a bitmap's palette as canvas values, 256 of them.
std::array<uint32_t, 256> PaletteColours(const TBitmap& bitmap) {
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < bitmap.Palette().size(); ++i) colours[i] = QuadToColor(bitmap.Palette()[i]);
  return colours;
}

// Draws a frame's pixels onto a canvas of width x height colours at the frame's place, passing
// over its transparent pixels; returns the width and height of the area it covers.
std::pair<int, int> DrawOnto(std::vector<uint32_t>& canvas, int width, int height, const TGIFFrame& frame,
                             const TBitmap& bitmap) {
  const auto colours = PaletteColours(bitmap);
  const TPixelFormat pf = bitmap.PixelFormat();
  const int w = std::max(0, std::min(bitmap.Width(), width - frame.ImageLeft));
  const int h = std::max(0, std::min(bitmap.Height(), height - frame.ImageTop));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    uint32_t* out = canvas.data() + size_t(frame.ImageTop + y) * size_t(width) + frame.ImageLeft;
    for (int x = 0; x < w; ++x) {
      const int index = pf == pf8bit ? row[x] : GetPixelIndex(row, x, pf);
      if (frame.IsTransparent && index == frame.TransColour) continue;
      out[x] = colours[size_t(index)];
    }
  }
  return {w, h};
}

// The distinct colours of a picture, in order of first appearance, up to 256.
class ColourList {
 public:
  ColourList() { slots_.fill(kFree); }
  // The colour's index, added when new; -1 when 256 colours are already listed.
  int IndexOf(uint32_t colour) {
    if (colour == lastColour_) return lastIndex_;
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
  const std::vector<uint32_t>& colours() const { return colours_; }
  int find(uint32_t colour) const {
    for (size_t i = 0; i < colours_.size(); ++i)
      if (colours_[i] == colour) return int(i);
    return -1;
  }

 private:
  static constexpr uint64_t kFree = ~uint64_t(0);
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

// Indices (one a pixel, width x height) packed into a bitmap of the format with the palette.
TBitmap PackedBitmap(const std::vector<uint8_t>& indices, int width, int height, TPixelFormat pf,
                     const std::vector<TRGBQuad>& palette) {
  CheckBitmapSize(width, height, pf);
  TBitmapBuilder builder(width, height, pf);
  builder.Clear();
  std::copy(palette.begin(), palette.begin() + std::min(palette.size(), builder.Palette().size()), builder.Palette().begin());
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = indices.data() + size_t(y) * size_t(width);
    uint8_t* out = builder.Row(y);
    if (pf == pf8bit) {
      std::memcpy(out, in, size_t(width));
    } else {
      for (int x = 0; x < width; ++x) SetPixelIndex(out, x, pf, in[x]);
    }
  }
  return builder.Take();
}

// A frame cut to the inclusive box (rows top..bottom, columns left..right) and moved with it.
void CutFrame(TGIFFrame& frame, int left, int top, int right, int bottom) {
  const TBitmap& source = frame.Bitmap();
  const TPixelFormat pf = source.PixelFormat();
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  TBitmapBuilder builder(width, height, pf);
  builder.Clear();
  builder.Palette() = source.Palette();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source.ScanLine(top + y);
    uint8_t* out = builder.Row(y);
    for (int x = 0; x < width; ++x) SetPixelIndex(out, x, pf, GetPixelIndex(in, left + x, pf));
  }
  frame.Bitmap() = builder.Take();
  frame.ImageLeft = uint16_t(frame.ImageLeft + left);
  frame.ImageTop = uint16_t(frame.ImageTop + top);
}

// The changed-area box of a frame; the frame is cut to it only when it leaves out part of the
// frame on some side (an empty box leaves the frame whole).
struct Box {
  int top, left, bottom = -1, right = -1;
  Box(int width, int height) : top(height), left(width) {}
  void Add(int x, int y) {
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    left = std::min(left, x);
    right = std::max(right, x);
  }
  void CutUnderRule(TGIFFrame& frame) const {
    const int width = frame.FrameWidth();
    const int height = frame.FrameHeight();
    const bool cut = (top > 0 && top < height) || (bottom > 0 && bottom < height) || (left > 0 && left < width) ||
                     (right > 0 && right < width && frame.DisposeMethod != dmRestorePrevious);
    if (cut) CutFrame(frame, left, top, right, bottom);
  }
};

}  // namespace

// Builds the pictures of an animation one frame after the other, as a viewer would. A canvas
// pixel is a colour, marked when it shows a transparent frame's background (the area it
// clears, and its own transparent pixels) rather than a colour drawn.
//
// A frame that restores the previous picture or the background changes the canvas only inside
// its own rectangle, so only that rectangle is kept for the next frame to restore: composing
// costs the screen once and then each frame's own area, however many frames there are.
class GIFComposer {
 public:
  static constexpr uint32_t kCleared = 0x01000000;

  explicit GIFComposer(const TvlGIFImage& image)
      : image_(image), width_(image.ScreenWidth()), height_(image.ScreenHeight()) {
    enforce<EInvalidGraphic>(ImageSizeAllowed(width_, height_), msg::kImageTooLarge);
    const uint64_t pixels = uint64_t(width_) * uint64_t(height_);
    enforce<EInvalidGraphic>(pixels * sizeof(uint32_t) <= MaxDecodedBytes(), msg::kImageTooLarge);
    canvas_.resize(size_t(pixels));
  }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint32_t>& canvas() const { return canvas_; }

  // The colour a frame clears to: its transparent colour (marked), else the global
  // background, else black.
  uint32_t Background(int i) const {
    if (image_.Frame(i).IsTransparent) return (image_.GetTransTColour(i) & 0xFFFFFF) | kCleared;
    if (image_.HasGCT()) return image_.GetGCTEntry(image_.BackgroundColour) & 0xFFFFFF;
    return 0;
  }

  // Frame i's picture into the canvas; frames go in order from 0. Frame 0 covers a canvas of
  // its own background, so its transparent pixels show its transparent colour. What a frame
  // disposes to is its rectangle as it was before the frame, cleared to the frame's background
  // when it restores the background: before frame 0 that is the empty screen, which is what a
  // viewer shows where a first frame restores the previous picture.
  void Compose(int i) {
    const TGIFFrame& frame = image_.Frame(i);
    if (i == 0) {
      std::fill(canvas_.begin(), canvas_.end(), Background(0));
    } else {
      const TDisposeMethod before = image_.Frame(i - 1).DisposeMethod;
      if (before == dmRestoreBackground || before == dmRestorePrevious) Restore();
    }
    if (frame.DisposeMethod == dmRestoreBackground || frame.DisposeMethod == dmRestorePrevious) Save(frame);
    Draw(frame);
    if (frame.DisposeMethod == dmRestoreBackground) std::fill(saved_.begin(), saved_.end(), Background(i));
  }

 private:
  // A frame's rectangle on the screen: left, top, width, height (clipped to the screen).
  struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
  };
  Rect Clipped(const TGIFFrame& frame) const {
    Rect r{std::min<int>(frame.ImageLeft, width_), std::min<int>(frame.ImageTop, height_), 0, 0};
    r.width = std::min(frame.FrameWidth(), width_ - r.left);
    r.height = std::min(frame.FrameHeight(), height_ - r.top);
    return r;
  }
  uint32_t* Row(const Rect& r, int y) { return canvas_.data() + size_t(r.top + y) * size_t(width_) + size_t(r.left); }

  void Save(const TGIFFrame& frame) {
    savedRect_ = Clipped(frame);
    saved_.resize(size_t(savedRect_.width) * size_t(savedRect_.height));
    for (int y = 0; y < savedRect_.height; ++y)
      std::copy_n(Row(savedRect_, y), savedRect_.width, saved_.begin() + ptrdiff_t(size_t(y) * size_t(savedRect_.width)));
  }
  void Restore() {
    for (int y = 0; y < savedRect_.height; ++y)
      std::copy_n(saved_.begin() + ptrdiff_t(size_t(y) * size_t(savedRect_.width)), savedRect_.width, Row(savedRect_, y));
  }
  void Draw(const TGIFFrame& frame) {
    TBitmap scratch;
    DrawOnto(canvas_, width_, height_, frame, frame.PixelsFor(scratch));
  }

  const TvlGIFImage& image_;
  int width_;
  int height_;
  std::vector<uint32_t> canvas_;
  // The rectangle the last frame that disposes of itself leaves to the next one.
  Rect savedRect_;
  std::vector<uint32_t> saved_;
};

namespace {

// A picture of more than 256 colours: the octree quantiser's 256 (255 and the transparent place
// when the frame is transparent), each drawn pixel its nearest.
void TakeQuantisedPicture(TGIFFrame& frame, const std::vector<uint32_t>& canvas, int width, int height,
                          bool transparent, uint32_t transColour) {
  TBitmap rgb(width, height, pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = rgb.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t c = canvas[size_t(y) * size_t(width) + size_t(x)];
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
  frame.HasLCT = true;
  frame.LCTSize = 7;
  frame.IsTransparent = transparent;
  if (!transparent) {
    TBitmap reduced;
    ReduceColours(rgb, reduced, pf8bit);
    frame.AssignNil();
    frame.Bitmap() = std::move(reduced);
    GetColourMap(frame.Bitmap(), frame.LocalColourTable);
    return;
  }
  TColorQuantizer quantizer(255, 8);
  quantizer.ProcessImage(rgb);
  TRGBQuadArray table{};
  quantizer.GetColorTable(table);
  const int drawn = quantizer.ColorCount();
  TColourMatcher matcher(std::span<const TRGBQuad>(table.data(), size_t(drawn)));
  std::vector<uint8_t> indices(canvas.size());
  for (size_t p = 0; p < canvas.size(); ++p)
    indices[p] = canvas[p] & GIFComposer::kCleared ? uint8_t(drawn) : matcher.Nearest(canvas[p] & 0xFFFFFF);
  table[size_t(drawn)] = ColorToQuad(transColour);
  std::vector<TRGBQuad> palette(table.begin(), table.end());
  frame.TransColour = uint8_t(drawn);
  frame.AssignNil();
  frame.Bitmap() = PackedBitmap(indices, width, height, pf8bit, palette);
  GetColourMap(frame.Bitmap(), frame.LocalColourTable);
}

// The pixels of a composed picture as places in a list of the drawn colours (in order of first
// appearance, at most 256), with the pixels that show a transparent frame's cleared background
// marked apart.
struct PicturePlaces {
  std::vector<uint8_t> indices;
  std::vector<bool> cleared;
  bool anyCleared = false;
  uint32_t firstCleared = 0;  // the colour of the first cleared pixel
  ColourList list;
};

// False when the picture has more than 256 drawn colours.
bool ListPlaces(const std::vector<uint32_t>& canvas, PicturePlaces& places) {
  places.indices.resize(canvas.size());
  places.cleared.resize(canvas.size());
  for (size_t p = 0; p < canvas.size(); ++p) {
    if (canvas[p] & GIFComposer::kCleared) {
      if (!places.anyCleared) places.firstCleared = canvas[p] & 0xFFFFFF;
      places.anyCleared = true;
      places.cleared[p] = true;
      continue;
    }
    const int index = places.list.IndexOf(canvas[p] & 0xFFFFFF);
    if (index < 0) return false;
    places.indices[p] = uint8_t(index);
  }
  return true;
}

// The picture in the global table at `deepest`, when the table holds every drawn colour at
// another place than the transparent index (a frame that was not transparent but shows cleared
// background takes an index no drawn colour needs, one of the cleared colour first). False when
// it cannot.
bool TakeGlobalPicture(const TvlGIFImage& image, PicturePlaces& places, int width, int height, TPixelFormat deepest,
                       bool transparent, int transIndex, uint32_t transColour, TGIFFrame& frame) {
  const int entries = PaletteSizeOf(deepest);
  if (transparent && transIndex >= entries) return false;
  const TColourMap& global = image.GlobalColourTable();
  const std::vector<uint32_t>& colours = places.list.colours();
  std::array<uint8_t, 256> toGlobal{};
  std::array<bool, 256> used{};
  for (size_t k = 0; k < colours.size(); ++k) {
    int g = -1;
    for (int e = 0; e < entries && g < 0; ++e)
      if ((global[size_t(e)] & 0xFFFFFF) == colours[k] && e != transIndex) g = e;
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
  for (size_t p = 0; p < places.indices.size(); ++p)
    places.indices[p] = places.cleared[p] ? uint8_t(std::max(transIndex, 0)) : toGlobal[places.indices[p]];
  std::vector<TRGBQuad> palette(static_cast<size_t>(entries));
  for (int e = 0; e < entries; ++e) palette[size_t(e)] = ColorToQuad(global[size_t(e)]);
  frame.HasLCT = false;
  frame.IsTransparent = transparent;
  if (transparent) frame.TransColour = uint8_t(transIndex);
  frame.AssignNil();
  frame.Bitmap() = PackedBitmap(places.indices, width, height, deepest, palette);
  return true;
}

// The picture with a table of its own: the drawn colours, then the transparent colour.
void TakeOwnTablePicture(PicturePlaces& places, int width, int height, TPixelFormat deepest, bool transparent,
                         uint32_t transColour, TGIFFrame& frame) {
  const std::vector<uint32_t>& colours = places.list.colours();
  const int count = int(colours.size());
  const TPixelFormat pf = Deeper(deepest, FormatHolding(count + (transparent ? 1 : 0)));
  std::vector<TRGBQuad> palette(size_t(PaletteSizeOf(pf)));
  frame.LocalColourTable.fill(0);
  for (int k = 0; k < count; ++k) {
    palette[size_t(k)] = ColorToQuad(colours[size_t(k)]);
    frame.LocalColourTable[size_t(k)] = colours[size_t(k)];
  }
  if (transparent) {
    palette[size_t(count)] = ColorToQuad(transColour);
    frame.LocalColourTable[size_t(count)] = transColour;
    frame.TransColour = uint8_t(count);
    for (size_t p = 0; p < places.indices.size(); ++p)
      if (places.cleared[p]) places.indices[p] = uint8_t(count);
  }
  frame.IsTransparent = transparent;
  frame.HasLCT = true;
  frame.LCTSize = SizeFieldOf(DepthOf(pf));
  frame.AssignNil();
  frame.Bitmap() = PackedBitmap(places.indices, width, height, pf, palette);
}

// Frame i's composed picture into `target` (frame i itself, or a frame of its settings) at (0, 0),
// at least `deepest` deep. The pixels that show a transparent frame's cleared background are
// transparent, as a viewer shows them, whether or not frame i is: they take the transparent
// index, which no drawn pixel shares (a frame that was not transparent becomes so, in the colour
// of the first such pixel). With shareGlobal (every frame drew from the global table when
// composing began) a picture whose colours the table holds uses it.
void TakePicture(const TvlGIFImage& image, int i, const GIFComposer& composer, TPixelFormat deepest, bool shareGlobal,
                 TGIFFrame& target) {
  const TGIFFrame& source = image.GIFImageList().GetImage(i);
  const int width = composer.width();
  const int height = composer.height();
  const std::vector<uint32_t>& canvas = composer.canvas();
  target.ImageLeft = 0;
  target.ImageTop = 0;
  PicturePlaces places;
  const bool listed = ListPlaces(canvas, places);
  const bool transparent = source.IsTransparent || places.anyCleared;
  const int transIndex = source.IsTransparent ? source.TransColour : -1;
  const uint32_t transColour = source.IsTransparent ? image.GetTransTColour(i) & 0xFFFFFF : places.firstCleared;
  if (!listed || (transparent && places.list.colours().size() == 256))
    return TakeQuantisedPicture(target, canvas, width, height, transparent, transColour);
  if (shareGlobal &&
      TakeGlobalPicture(image, places, width, height, deepest, transparent, transIndex, transColour, target))
    return;
  TakeOwnTablePicture(places, width, height, deepest, transparent, transColour, target);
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

}  // namespace

void TvlGIFImage::UnOptimise() {
  if (Count() < 2) return;
  const TPixelFormat deepest = DeepestFormat(*this, Count());
  const bool shareGlobal = FHasGCT && NoLCTs();
  GIFComposer composer(*this);
  const uint64_t pictureBytes = uint64_t(RowStride(composer.width(), pf8bit)) * uint64_t(composer.height());
  enforce<EInvalidGraphic>(pictureBytes * uint64_t(Count()) <= MaxDecodedBytes(), msg::kImageTooLarge);
  for (int i = 0; i < Count(); ++i) {
    composer.Compose(i);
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
  composer_ = std::make_unique<GIFComposer>(image_);
  composed_ = -1;
}

std::unique_ptr<TGIFFrame> TGIFPictureReader::Picture(int index) {
  const TGIFFrame& source = image_.GIFImageList().GetImage(index);
  if (!composer_ || index <= composed_) Begin();
  try {
    while (composed_ < index) {
      composer_->Compose(composed_ + 1);
      ++composed_;
    }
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
  return picture;
}

// ---- OptimiseFrames ------------------------------------------------------------------------------

namespace {

// What a viewer shows while it plays the optimised frames: the picture after each frame, the
// picture before it (for a frame that restores the previous picture) and unknown areas.
class ViewerCanvas {
 public:
  ViewerCanvas(int width, int height)
      : width_(width), height_(height), before_(size_t(width) * size_t(height), kUnknown), shown_(before_) {}
  uint32_t at(int x, int y) const { return shown_[size_t(y) * size_t(width_) + size_t(x)]; }

  // Plays a frame in its final form: draws it, then applies its disposal.
  void Play(const TGIFFrame& frame) {
    before_ = shown_;
    TBitmap scratch;
    const auto [w, h] = DrawOnto(shown_, width_, height_, frame, frame.PixelsFor(scratch));
    if (frame.DisposeMethod == dmRestorePrevious) {
      shown_ = before_;
    } else if (frame.DisposeMethod == dmRestoreBackground) {
      for (int y = 0; y < h; ++y)
        std::fill_n(shown_.begin() + ptrdiff_t(size_t(frame.ImageTop + y) * size_t(width_) + frame.ImageLeft), w, kUnknown);
    }
  }

 private:
  int width_;
  int height_;
  std::vector<uint32_t> before_;
  std::vector<uint32_t> shown_;
};

// Cuts frame 0 to its visible pixels when it is transparent, and sets its disposal.
void PrepareFirstFrame(TGIFFrame& frame) {
  if (frame.IsTransparent) {
    const TBitmap& bitmap = frame.Bitmap();
    Box box(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x)
        if (GetPixelIndex(row, x, bitmap.PixelFormat()) != frame.TransColour) box.Add(x, y);
    }
    box.CutUnderRule(frame);
  }
  if (frame.DisposeMethod != dmRestoreBackground) frame.DisposeMethod = dmNoDispose;
}

// Frame a of an opaque animation: where it shows what the viewer shows already, its pixels take
// an index it does not use, made transparent (unless that adds a colour to the frame); it is cut
// to what changed, and its disposal becomes "no dispose" unless it restores the background.
void OptimiseOpaqueFrame(TvlGIFImage& image, int a, const ViewerCanvas& viewer) {
  TGIFFrame& frame = image.GIFImageList().GetImage(a);
  int v = frame.TransColour;
  if (!frame.IsTransparent) {
    v = image.FindUnusedColour(a);
    if (v >= 0) {
      frame.IsTransparent = true;
      frame.TransColour = uint8_t(v);
    }
  }
  TBitmap& bitmap = frame.Bitmap();
  const TBitmap copy(bitmap);
  const TPixelFormat pf = bitmap.PixelFormat();
  const auto colours = PaletteColours(bitmap);
  const bool mark = v >= 0 && pf != pf1bit && frame.DisposeMethod != dmRestoreBackground;
  Box box(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int index = GetPixelIndex(row, x, pf);
      if (colours[size_t(index)] != viewer.at(x, y)) {
        box.Add(x, y);
      } else if (mark) {
        SetPixelIndex(row, x, pf, v);
      }
    }
  }
  if (CountColours(copy) < CountColours(bitmap)) bitmap = copy;
  box.CutUnderRule(frame);
  if (frame.DisposeMethod != dmRestoreBackground) frame.DisposeMethod = dmNoDispose;
}

// Frame a of an animation with transparency: when it is transparent, it is cut to its visible
// pixels, and those that show what the viewer shows already become transparent when it does not
// dispose of itself. Disposal methods stay.
void OptimiseTransparentFrame(TvlGIFImage& image, int a, const ViewerCanvas& viewer) {
  TGIFFrame& frame = image.GIFImageList().GetImage(a);
  if (!frame.IsTransparent) return;
  const int f = frame.TransColour;
  TBitmap& bitmap = frame.Bitmap();
  const TPixelFormat pf = bitmap.PixelFormat();
  const auto colours = PaletteColours(bitmap);
  const bool mark = frame.DisposeMethod == dmNoDispose;
  Box box(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int index = GetPixelIndex(row, x, pf);
      if (index == f) continue;
      box.Add(x, y);
      if (mark && colours[size_t(index)] == viewer.at(x, y)) SetPixelIndex(row, x, pf, f);
    }
  }
  box.CutUnderRule(frame);
}

}  // namespace

// Frames are optimised from the first on, each against the picture the optimised frames before it
// leave on the viewer's screen.
void TvlGIFImage::OptimiseFrames() {
  if (Count() < 2) return;
  bool anyTransparent = false;
  for (int i = 0; i < Count(); ++i) anyTransparent |= Frame(i).IsTransparent;
  if (!NoLCTs()) OptimiseColourTables();
  UnOptimise();
  FScreenWidth = ScreenWidth();
  FScreenHeight = ScreenHeight();
  PrepareFirstFrame(Frame(0));
  ViewerCanvas viewer(FScreenWidth, FScreenHeight);
  viewer.Play(Frame(0));
  for (int a = 1; a < Count(); ++a) {
    if (anyTransparent) {
      OptimiseTransparentFrame(*this, a, viewer);
    } else {
      OptimiseOpaqueFrame(*this, a, viewer);
    }
    viewer.Play(Frame(a));
  }
}

}  // namespace vl
