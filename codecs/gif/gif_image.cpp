// The GIF image model: frames, the frame list and the image with its tables and settings.
#include "codecs/gif/gif_image.h"

#include <algorithm>

#include "codecs/gif/gif_structures.h"
#include "codecs/messages.h"
#include "imageprocs/colour_depth.h"
#include "platform/core/exceptions.h"

namespace vl {

// ---- TGIFFrame ---------------------------------------------------------------------------------

TGIFFrame::TGIFFrame() = default;
TGIFFrame::~TGIFFrame() = default;

// Returns pixels the caller may change. Borrowed pixels are copied first so that edits never reach
// the lent bitmap. Pending data is then decoded into the frame and dropped, so later calls return
// the owned bitmap directly.
TBitmap& TGIFFrame::Bitmap() {
  if (FBorrowed) {
    // A frame that is to change gets pixels of its own.
    TBitmap copy;
    DuplicateBitmap(*FBorrowed, copy);
    FBitmap = std::move(copy);
    FBorrowed = nullptr;
  }
  if (FPending) {
    FBitmap = gif::DecodePending(*FPending);
    FPending.reset();
  }
  return FBitmap;
}

// Gives read-only pixels without changing the frame. Pending data is decoded into the caller's
// scratch bitmap, so the returned reference is valid only while scratch lives, and each call on a
// pending frame decodes again.
const TBitmap& TGIFFrame::PixelsFor(TBitmap& scratch) const {
  if (FBorrowed) return *FBorrowed;
  if (!FPending) return FBitmap;
  scratch = gif::DecodePending(*FPending);
  return scratch;
}

// Sizes and format are read from the borrowed bitmap, then the pending data, then the owned
// bitmap, so asking for them never forces a copy or a decode.
int TGIFFrame::FrameWidth() const { return FBorrowed ? FBorrowed->Width() : FPending ? FPending->width : FBitmap.Width(); }
int TGIFFrame::FrameHeight() const {
  return FBorrowed ? FBorrowed->Height() : FPending ? FPending->height : FBitmap.Height();
}
TPixelFormat TGIFFrame::PixelFormat() const {
  return FBorrowed ? FBorrowed->PixelFormat() : FPending ? FPending->format : FBitmap.PixelFormat();
}

// Transparency, a nonzero delay, user input or any set disposal method needs 89a; for example
// Delay 10 alone gives gv89a.
TGIFVersion TGIFFrame::GIFVersion() const {
  return IsTransparent || Delay != 0 || UserInput || DisposeMethod != dmUnspecified ? gv89a : gv87a;
}

// Only a frame drawn with its local table has its bitmap palette rewritten. Bitmap() takes a
// private copy of borrowed pixels or decodes pending ones before the write.
void TGIFFrame::SetLCTEntry(uint8_t index, TColor value) {
  LocalColourTable[index] = value;
  if (HasLCT) SetColourMap(Bitmap(), LocalColourTable, LCTSize);
}

void TGIFFrame::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* frame = dynamic_cast<const TGIFFrame*>(&source)) {
    TBitmap scratch;
    const TBitmap& pixels = frame->PixelsFor(scratch);
    // The address matches scratch only when the source had to decode pending data for this call.
    if (&pixels == &scratch) {
      // Pixels decoded for this copy alone are taken as they are: a second copy beside them
      // would cost the picture twice over.
      FBitmap = std::move(scratch);
    } else {
      TBitmap copy;
      DuplicateBitmap(pixels, copy);
      FBitmap = std::move(copy);
    }
    // Both other pixel sources are cleared so that the accessors read the owned copy just
    // installed.
    FBorrowed = nullptr;
    FPending.reset();
    CodeSize = frame->CodeSize;
    Delay = frame->Delay;
    HasLCT = frame->HasLCT;
    ImageLeft = frame->ImageLeft;
    ImageTop = frame->ImageTop;
    IsTransparent = frame->IsTransparent;
    LCTSize = frame->LCTSize;
    LocalColourTable = frame->LocalColourTable;
    TransColour = frame->TransColour;
    DisposeMethod = frame->DisposeMethod;
    UserInput = frame->UserInput;
    return;
  }
  // Copies the image's first frame; GetImage raises a list index error on an empty image. A frame
  // that relied on the global table gets that table as its local one, so its colours survive apart
  // from the image.
  if (const auto* image = dynamic_cast<const TvlGIFImage*>(&source)) {
    const TGIFFrame& first = image->GIFImageList().GetImage(0);
    Assign(first);
    if (!first.HasLCT) {
      HasLCT = true;
      LCTSize = image->GCTSize();
      LocalColourTable = image->GlobalColourTable();
    }
    return;
  }
  // Indexed bitmaps are copied as they are; any other format is reduced to 8-bit paletted. The
  // table size comes from the copy's depth.
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    TBitmap copy;
    if (IsIndexed(bitmap->PixelFormat())) {
      DuplicateBitmap(*bitmap, copy);
    } else {
      ReduceColours(*bitmap, copy, pf8bit);
    }
    LCTSize = SizeFieldOf(DepthOf(copy.PixelFormat()));
    HasLCT = true;
    GetColourMap(copy, LocalColourTable);
    FBitmap = std::move(copy);
    FBorrowed = nullptr;
    FPending.reset();
    return;
  }
  throw EInvalidGraphic(msg::kGifAssignmentNotSupported);
}

// Only the pixel sources are dropped; tables, delay, position and flags keep their values.
void TGIFFrame::AssignNil() {
  FBitmap = TBitmap();
  FBorrowed = nullptr;
  FPending.reset();
}

// Non-indexed bitmaps fall back to the converting copy in Assign. Indexed ones are only pointed
// to: the lent bitmap must outlive the frame, or at least last until Bitmap() takes a copy. Its
// palette is read now.
void TGIFFrame::AssignBorrowed(const TBitmap& bitmap) {
  if (!IsIndexed(bitmap.PixelFormat())) return Assign(bitmap);
  LCTSize = SizeFieldOf(DepthOf(bitmap.PixelFormat()));
  HasLCT = true;
  GetColourMap(bitmap, LocalColourTable);
  FBitmap = TBitmap();
  FPending.reset();
  FBorrowed = &bitmap;
}

void TGIFFrame::AssignTo(TGraphic& dest) const {
  TBitmap scratch;
  // Only a bitmap target gets a pixel copy here; every other target goes to the base class.
  if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) return DuplicateBitmap(PixelsFor(scratch), *bitmap);
  TGraphic::AssignTo(dest);
}

void TGIFFrame::LoadFromStream(TStream&) { throw EInvalidGraphic(msg::kGifDirectLoadSave); }
void TGIFFrame::SaveToStream(TStream&) const { throw EInvalidGraphic(msg::kGifDirectLoadSave); }

// Each goes through Bitmap(), so resizing first gives the frame pixels of its own. The second call
// returns the same owned bitmap.
void TGIFFrame::AcceptWidth(int width) { Bitmap().SetSize(width, Bitmap().Height()); }
void TGIFFrame::AcceptHeight(int height) { Bitmap().SetSize(Bitmap().Width(), height); }

// ---- TGIFImageList -----------------------------------------------------------------------------

int TGIFImageList::Add(std::unique_ptr<TGIFFrame> image) {
  // Returns the new position; a list of 3 frames returns 3.
  FList.push_back(std::move(image));
  return Count() - 1;
}

void TGIFImageList::Insert(int index, std::unique_ptr<TGIFFrame> image) {
  // Unlike Get and Set, index == Count() is accepted and appends.
  if (index < 0 || index > Count()) RaiseListIndexError(index);
  FList.insert(FList.begin() + index, std::move(image));
}

// Matches by pointer identity. It returns -1 and leaves the list unchanged when the frame is
// absent; erasing destroys the owned frame.
int TGIFImageList::Remove(const TGIFFrame* image) {
  const int index = IndexOf(image);
  if (index >= 0) FList.erase(FList.begin() + index);
  return index;
}

int TGIFImageList::IndexOf(const TGIFFrame* image) const {
  for (int i = 0; i < Count(); ++i)
    if (FList[size_t(i)].get() == image) return i;
  return -1;
}

TGIFFrame& TGIFImageList::GetImage(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return *FList[size_t(index)];
}

void TGIFImageList::SetImage(int index, std::unique_ptr<TGIFFrame> image) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  // The frame previously held at this index is destroyed.
  FList[size_t(index)] = std::move(image);
}

// ---- TvlGIFImage -------------------------------------------------------------------------------

TvlGIFImage::TvlGIFImage() : FGIFImageList(std::make_unique<TGIFImageList>()) {}
TvlGIFImage::~TvlGIFImage() = default;

// Discards every frame; tables and image settings are kept.
void TvlGIFImage::ReplaceFrames() { FGIFImageList = std::make_unique<TGIFImageList>(); }

void TvlGIFImage::CheckFrameIndex(int index) const {
  enforce<EInvalidGraphic>(index >= 0 && index < Count(), msg::kGifIndexOutOfRange);
}

// Switching the table on resizes it to MapSize(); switching it off keeps the old size.
void TvlGIFImage::SetHasGCT(bool value) {
  FHasGCT = value;
  if (value) FGCTSize = MapSize();
}

// Out-of-range filters are pinned: 7 becomes 4, -1 becomes 0.
void TvlGIFImage::SetFilterType(int32_t value) { FFilterType = std::clamp(value, 0, 4); }

// Farthest right edge over all frames, capped at 65535 and never below the stored width. Frames at
// left 10 with width 100 and a stored 80 give 110. The 64-bit sum cannot overflow. An empty image
// gives 0 whatever is stored.
uint16_t TvlGIFImage::ScreenWidth() const {
  if (Count() == 0) return 0;
  int64_t right = 0;
  for (int i = 0; i < Count(); ++i) right = std::max<int64_t>(right, int64_t(Frame(i).ImageLeft) + Frame(i).FrameWidth());
  return uint16_t(std::max<int64_t>(std::min<int64_t>(right, 65535), FScreenWidth));
}

uint16_t TvlGIFImage::ScreenHeight() const {
  if (Count() == 0) return 0;
  int64_t bottom = 0;
  for (int i = 0; i < Count(); ++i) bottom = std::max<int64_t>(bottom, int64_t(Frame(i).ImageTop) + Frame(i).FrameHeight());
  return uint16_t(std::max<int64_t>(std::min<int64_t>(bottom, 65535), FScreenHeight));
}

TGIFVersion TvlGIFImage::GIFVersion() const {
  for (int i = 0; i < Count(); ++i)
    if (Frame(i).GIFVersion() == gv89a) return gv89a;
  return gv87a;
}

// Also true for an image with no frames.
bool TvlGIFImage::NoLCTs() const {
  for (int i = 0; i < Count(); ++i)
    if (Frame(i).HasLCT) return false;
  return true;
}

// Every frame drawn with the global table is remapped. Its Bitmap() call copies borrowed pixels or
// decodes pending ones.
void TvlGIFImage::SetGCTEntry(uint8_t index, TColor value) {
  FGlobalColourTable[index] = value;
  for (int i = 0; i < Count(); ++i)
    if (!Frame(i).HasLCT) SetColourMap(Frame(i).Bitmap(), FGlobalColourTable, MapSize());
}

bool TvlGIFImage::GetHasLCT(int index) const {
  CheckFrameIndex(index);
  return Frame(index).HasLCT;
}

void TvlGIFImage::SetHasLCT(int index, bool value) {
  CheckFrameIndex(index);
  TGIFFrame& frame = Frame(index);
  if (frame.HasLCT == value) return;
  // Turning a local table on keeps whatever entries LocalColourTable already held and writes them
  // into the bitmap.
  if (value) {
    frame.HasLCT = true;
    frame.LCTSize = MapSize();
    SetColourMap(frame.Bitmap(), frame.LocalColourTable, MapSize());
  } else if (FHasGCT) {
    frame.HasLCT = false;
    SetColourMap(frame.Bitmap(), FGlobalColourTable, MapSize());
  } else {
    CopyLCTToGCT(index);  // which clears HasLCT
  }
}

// Only the flags are cleared; each frame's TransColour index is left as it was.
void TvlGIFImage::RemoveTransparency() {
  for (int i = 0; i < Count(); ++i) Frame(i).IsTransparent = false;
}

// Depth and table size follow the frame's pixel format. PixelsFor reads the palette, so a borrowed
// frame stays borrowed.
void TvlGIFImage::TakeGlobalTableFrom(const TGIFFrame& frame) {
  FHasGCT = true;
  FGIFColourDepth = DepthOf(frame.PixelFormat());
  FGCTSize = SizeFieldOf(FGIFColourDepth);
  TBitmap scratch;
  GetColourMap(frame.PixelsFor(scratch), FGlobalColourTable);
}

// From another GIF image, the settings are copied and then each frame is deep-copied through
// TGIFFrame::Assign, so no pixels are shared with the source.
void TvlGIFImage::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* image = dynamic_cast<const TvlGIFImage*>(&source)) {
    FHasGCT = image->FHasGCT;
    FGlobalColourTable = image->FGlobalColourTable;
    FGCTSize = image->FGCTSize;
    BackgroundColour = image->BackgroundColour;
    UseLZW = image->UseLZW;
    FGIFColourDepth = image->FGIFColourDepth;
    LoopCount = image->LoopCount;
    ExtraColour = image->ExtraColour;
    URLPassword = image->URLPassword;
    URLUsername = image->URLUsername;
    ReplaceFrames();
    for (int i = 0; i < image->Count(); ++i) {
      auto frame = std::make_unique<TGIFFrame>();
      frame->Assign(image->Frame(i));
      FGIFImageList->Add(std::move(frame));
    }
    return;
  }
  const bool isFrame = dynamic_cast<const TGIFFrame*>(&source) != nullptr;
  // Sources other than frames and bitmaps are ignored here, whereas TGIFFrame::Assign throws for
  // them.
  if (!isFrame && !dynamic_cast<const TBitmap*>(&source)) return;
  ReplaceFrames();
  auto frame = std::make_unique<TGIFFrame>();
  frame->Assign(source);
  // A frame becomes the image's global table; a bitmap's frame keeps its local copy of it too.
  if (isFrame) frame->HasLCT = false;
  TakeGlobalTableFrom(*frame);
  FGIFImageList->Add(std::move(frame));
}

void TvlGIFImage::AssignNil() { ReplaceFrames(); }

// The lent bitmap becomes the single frame and also supplies the global table.
void TvlGIFImage::AssignBorrowed(const TBitmap& bitmap) {
  ReplaceFrames();
  auto frame = std::make_unique<TGIFFrame>();
  frame->AssignBorrowed(bitmap);
  TakeGlobalTableFrom(*frame);
  FGIFImageList->Add(std::move(frame));
}

void TvlGIFImage::AssignTo(TGraphic& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) return TGraphic::AssignTo(dest);
  TBitmap scratch;
  // Only the first frame is copied to a bitmap.
  DuplicateBitmap(Frame(0).PixelsFor(scratch), *bitmap);
}

// Given a graphic, the new frame copies it. Without one, a blank frame is made at the image depth,
// drawn with the global table when there is one, or else with a fresh local default palette.
void TvlGIFImage::FillNewFrame(int index, const TGraphic* image) {
  auto frame = std::make_unique<TGIFFrame>();
  if (image) {
    frame->Assign(*image);
    FGIFImageList->Insert(index, std::move(frame));
    return;
  }
  frame->GIFColourDepth = FGIFColourDepth;
  TBitmap& bitmap = frame->Bitmap();
  bitmap.SetPixelFormat(PixelFormatOf(FGIFColourDepth));
  if (FHasGCT) {
    frame->HasLCT = false;
    // The global table is reset to the default palette only when the blank frame goes to position
    // 0; dpUnchanged keeps it.
    if (index == 0) FGlobalColourTable = MakeDefaultPalette(DefaultPalette, FGIFColourDepth, FGlobalColourTable);
    SetColourMap(bitmap, FGlobalColourTable, MapSize());
  } else {
    frame->HasLCT = true;
    frame->LCTSize = MapSize();
    frame->LocalColourTable = MakeDefaultPalette(DefaultPalette, FGIFColourDepth, frame->LocalColourTable);
    SetColourMap(bitmap, frame->LocalColourTable, MapSize());
  }
  FGIFImageList->Insert(index, std::move(frame));
}

int TvlGIFImage::AddFrame(const TGraphic* image) {
  FillNewFrame(Count(), image);
  return Count() - 1;
}

void TvlGIFImage::InsertFrame(int index, const TGraphic* image) {
  // An index equal to Count() is refused, so appending, or adding to an empty image, needs
  // AddFrame.
  enforce<EInvalidGraphic>(index >= 0 && index < Count(), msg::kGifInsertIndexOutOfRange);
  FillNewFrame(index, image);
}

TColor TvlGIFImage::GetTransTColour(int index) const {
  const TGIFFrame& frame = Frame(index);
  // Looks up the transparency index in whichever table the frame uses, whether or not
  // IsTransparent is set.
  return FrameTable(frame)[frame.TransColour];
}

TColourMap MakeDefaultPalette(TDefaultPalettes kind, TGIFColourDepth depth, const TColourMap& t) {
  // Starts all zero, so entries that no case fills stay black.
  TColourMap r{};
  switch (kind) {
    case dpUnchanged:
      return t;
    case dpWebSafe:
      // The 1-bit map is black at 0 and white at 1.
      if (depth == gcd1bit) {
        r[1] = 0xFFFFFF;
      } else if (depth == gcd4bit) {
        static constexpr TColor kSixteen[16] = {
            RGBColor(0, 0, 0),       RGBColor(128, 0, 0),   RGBColor(0, 128, 0),   RGBColor(128, 128, 0),
            RGBColor(0, 0, 128),     RGBColor(128, 0, 128), RGBColor(0, 128, 128), RGBColor(192, 192, 192),
            RGBColor(128, 128, 128), RGBColor(255, 0, 0),   RGBColor(0, 255, 0),   RGBColor(255, 255, 0),
            RGBColor(0, 0, 255),     RGBColor(255, 0, 255), RGBColor(0, 255, 255), RGBColor(255, 255, 255)};
        std::copy(std::begin(kSixteen), std::end(kSixteen), r.begin());
      } else {
        // A 6x6x6 colour cube of 216 entries with levels 0, 51, …, 255 at index 36r+6g+b. Red 5,
        // green 0, blue 2 lands at 182 as (255,0,102).
        for (int red = 0; red < 6; ++red)
          for (int green = 0; green < 6; ++green)
            for (int blue = 0; blue < 6; ++blue)
              r[size_t(36 * red + 6 * green + blue)] = RGBColor(uint8_t(51 * red), uint8_t(51 * green), uint8_t(51 * blue));
      }
      return r;
    case dpGreyScale:
      if (depth == gcd1bit) {
        r[1] = 0xFFFFFF;
      } else {
        // The 4-bit map has 16 greys in steps of 17, so index 15 is 255. Every other depth gets
        // 256 greys in steps of 1.
        const int count = depth == gcd4bit ? 16 : 256;
        const int step = depth == gcd4bit ? 17 : 1;
        for (int i = 0; i < count; ++i) r[size_t(i)] = RGBColor(uint8_t(i * step), uint8_t(i * step), uint8_t(i * step));
      }
      return r;
    // Empty and unknown kinds both give the all-zero map.
    case dpEmpty:
    default:
      return r;
  }
}

}  // namespace vl
