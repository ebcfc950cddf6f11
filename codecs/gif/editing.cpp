// Editing of single frames: assigning, copying, deleting and exchanging frames, clearing a frame,
// its pixels, merging one frame onto another, and loading from an address.
#include <algorithm>

#include "codecs/gif/gif_image.h"
#include "codecs/messages.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/merge.h"
#include "imageprocs/palettes.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/stretch.h"
#include "platform/net/webprocs.h"

namespace vl {

namespace {

// A copy of the bitmap at the pixel format: reduced by the octree quantiser when deeper, widened
// with its palette kept when shallower.
TBitmap AtDepth(const TBitmap& source, TPixelFormat pf) {
  // A format already equal to pf needs no conversion, so the bitmap is only duplicated.
  TBitmap out;
  if (source.PixelFormat() == pf) {
    DuplicateBitmap(source, out);
  } else if (BitsPerPixel(source.PixelFormat()) > BitsPerPixel(pf) || !IsIndexed(source.PixelFormat())) {
    // Reached when pf is shallower or the source is not indexed at all. Both cases need colours
    // chosen, because there is no palette that could simply be carried over.
    ReduceColours(source, out, pf);
  } else {
    // Only an indexed source no deeper than pf gets here, so each of its palette entries has a
    // place in the wider format.
    ConvertKeepPalette(source, out, pf);
  }
  return out;
}

// A bitmap of the format and palette with the source drawn onto it (nearest colours).
TBitmap InColoursOf(const TBitmap& source, const TBitmap& colours) {
  TBitmap out(source.Width(), source.Height(), colours.PixelFormat());
  // The table is set before the copy so that the copy matches source colours against this palette.
  out.SetColorTable(colours.Palette());
  BlockCopy(out, 0, 0, source);
  return out;
}

}  // namespace

void TvlGIFImage::EnsureColourInTable(int index, TColor colour) {
  // Does nothing when the colour is already in the frame's table, or when no index is free. Then
  // the colour is simply not added, and callers draw with it regardless.
  if (ColourIndex(colour, index) >= 0) return;
  const int unused = FindUnusedColour(index);
  if (unused < 0) return;
  TGIFFrame& frame = Frame(index);
  // A frame with a local table gets the colour there. Otherwise it goes into the global table,
  // which GIF frames without a local table read from.
  if (frame.HasLCT) {
    frame.SetLCTEntry(uint8_t(unused), colour);
  } else {
    SetGCTEntry(uint8_t(unused), colour);
  }
}

// Takes an already reduced bitmap as the frame's pixels and makes its palette the local table. The
// transparent index becomes transColour's entry, else the entry of the table colour nearest to it,
// else 0.
void TvlGIFImage::TakeReducedBitmap(int index, TBitmap&& bitmap, TColor transColour) {
  TGIFFrame& frame = Frame(index);
  TColourMap table{};
  GetColourMap(bitmap, table);
  frame.FBitmap = std::move(bitmap);
  // Clearing the borrowed pointer and the pending file data leaves FBitmap as what the frame
  // holds.
  frame.FBorrowed = nullptr;
  frame.FPending.reset();
  frame.LocalColourTable = table;
  frame.LCTSize = SizeFieldOf(DepthOf(frame.FBitmap.PixelFormat()));
  frame.HasLCT = true;
  // Looked up only after the new table is in place, so the index refers to the new palette.
  int found = ColourIndex(transColour, index);
  if (found < 0) {
    TColor nearest = 0;
    FindNearestColour(transColour, nearest, table, frame.LCTSize);
    found = ColourIndex(nearest, index);
  }
  // When even the nearest colour is not found, index 0 is used.
  frame.TransColour = uint8_t(std::max(found, 0));
}

void TvlGIFImage::AssignToFrame(const TGraphic* source, int index) {
  CheckFrameIndex(index);
  TGIFFrame& frame = Frame(index);
  // Assigning a frame to itself would overwrite the pixels it reads from.
  if (source == &frame) return;
  if (!source) {
    // A null source resets the slot to a new, empty frame.
    FGIFImageList->SetImage(index, std::make_unique<TGIFFrame>());
    return;
  }
  if (const auto* image = dynamic_cast<const TvlGIFImage*>(source)) {
    // Another GIF image contributes only its first frame; an image with no frames is refused.
    enforce<EInvalidGraphic>(image->Count() > 0, msg::kGifAssignmentNotSupported);
    return AssignToFrame(&image->Frame(0), index);
  }
  const auto* other = dynamic_cast<const TGIFFrame*>(source);
  TBitmap scratch;
  // scratch is declared in this scope because PixelsFor is given it, and the reference it returns
  // is still read by AtDepth below.
  const auto* bitmap = other ? &other->PixelsFor(scratch) : dynamic_cast<const TBitmap*>(source);
  enforce<EInvalidGraphic>(bitmap != nullptr, msg::kGifAssignmentNotSupported);
  TBitmap copy = AtDepth(*bitmap, PixelFormatOf(FGIFColourDepth));
  GetColourMap(copy, frame.LocalColourTable);
  frame.FBitmap = std::move(copy);
  frame.FBorrowed = nullptr;
  frame.FPending.reset();
  frame.HasLCT = true;
  // Both size fields take the image-wide MapSize(), not a value derived from the copy's own depth.
  frame.LCTSize = MapSize();
  frame.CodeSize = MapSize();
  // A bitmap source brings only pixels; the frame's timing, disposal, position and transparency
  // stay as they were.
  if (!other) return;
  frame.Delay = other->Delay;
  frame.DisposeMethod = other->DisposeMethod;
  frame.UserInput = other->UserInput;
  frame.ImageLeft = other->ImageLeft;
  frame.ImageTop = other->ImageTop;
  frame.IsTransparent = false;
  // Transparency survives only when the source has a local table and its transparent colour,
  // masked to RGB, is found in the new table. Otherwise the frame ends opaque with TransColour 0.
  if (other->IsTransparent && other->HasLCT) {
    const int found = ColourIndex(other->LocalColourTable[other->TransColour] & 0xFFFFFF, index);
    frame.IsTransparent = found >= 0;
    frame.TransColour = uint8_t(std::max(found, 0));
  }
}

void TvlGIFImage::CopyFrame(int toIndex, int fromIndex) {
  CheckFrameIndex(toIndex);
  CheckFrameIndex(fromIndex);
  // Because this goes through AssignToFrame, the copy is re-reduced to the image depth and gets a
  // local table of its own.
  AssignToFrame(&Frame(fromIndex), toIndex);
}

void TvlGIFImage::DeleteFrame(int index) {
  CheckFrameIndex(index);
  FGIFImageList->Remove(&Frame(index));
}

void TvlGIFImage::ExchangeFrames(int toIndex, int fromIndex) {
  CheckFrameIndex(toIndex);
  CheckFrameIndex(fromIndex);
  if (toIndex == fromIndex) return;
  // The target is saved first because the next assignment overwrites it; saved is then assigned
  // like any other frame source.
  TGIFFrame saved;
  saved.Assign(Frame(toIndex));
  AssignToFrame(&Frame(fromIndex), toIndex);
  AssignToFrame(&saved, fromIndex);
}

void TvlGIFImage::ClearImage(uint16_t width, uint16_t height, int index) {
  CheckFrameIndex(index);
  TGIFFrame& frame = Frame(index);
  TBitmap& bitmap = frame.Bitmap();
  bitmap.SetSize(width, height);
  // The brush colour enters the table before the table is written to the bitmap, so the fill can
  // find it exactly when an index was free.
  EnsureColourInTable(index, BrushColour);
  SetColourMap(bitmap, FrameTable(frame), MapSize());
  TCanvas(bitmap).FillRect(TRect{0, 0, width, height}, BrushColour);
}

TColor TvlGIFImage::GetPixel(int x, int y, int index) {
  CheckFrameIndex(index);
  const TBitmap& bitmap = Frame(index).Bitmap();
  // Coordinates outside the bitmap give TColor(-1) instead of a colour.
  if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return TColor(-1);
  return bitmap.PixelColor(x, y);
}

void TvlGIFImage::SetPixel(int x, int y, int index, TColor value) {
  CheckFrameIndex(index);
  EnsureColourInTable(index, value);
  TBitmap& bitmap = Frame(index).Bitmap();
  // Out-of-range writes are ignored, although the colour has already been offered to the table.
  if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return;
  TCanvas(bitmap).SetPixel(x, y, value);
}

void TvlGIFImage::MergeFrame(int x, int y, int index, const TGIFFrame& frame, bool transparency, TColor transColour,
                             TMergePaletteOptions paletteOption, bool reverse) {
  CheckFrameIndex(index);
  const TBitmap& own = Frame(index).Bitmap();
  TBitmap scratch;
  const TBitmap& other = frame.PixelsFor(scratch);
  // reverse swaps the layers: with it the given frame is drawn underneath and this frame on top.
  const TBitmap& under = reverse ? other : own;
  const TBitmap& over = reverse ? own : other;
  const TPixelFormat pf = own.PixelFormat();
  // Read before anything changes, so the rebuilt table can keep this frame's transparent colour.
  const TColor ownTrans = GetTransTColour(index);
  switch (paletteOption) {
    case mpCombine: {
      TBitmap result, top;
      // Both layers are widened to 24 bits so the merge can use every colour of both palettes; the
      // result is then reduced back to this frame's format.
      ConvertKeepPalette(under, result, pf24bit);
      ConvertKeepPalette(over, top, pf24bit);
      WatermarkPalette(result, top, transparency, transColour, 0, wmSingle, x, y);
      TBitmap reduced;
      ReduceColours(result, reduced, pf);
      // If the reducer produced a different format, the 24-bit result is converted to pf instead.
      if (reduced.PixelFormat() != pf) ConvertKeepPalette(result, reduced, pf);
      return TakeReducedBitmap(index, std::move(reduced), ownTrans);
    }
    case mpExisting: {
      // Both layers are drawn into this frame's own format and palette. Only the pixels change;
      // the table and the transparent index are left as they were.
      TBitmap result = InColoursOf(under, own);
      WatermarkPalette(result, over, transparency, transColour, 0, wmSingle, x, y);
      TGIFFrame& target = Frame(index);
      target.FBitmap = std::move(result);
      target.FBorrowed = nullptr;
      target.FPending.reset();
      return;
    }
    case mpNew: {
      // The lower layer is put into the given frame's palette, and TakeReducedBitmap then makes
      // that palette this frame's local table.
      TBitmap result = InColoursOf(under, other);
      WatermarkPalette(result, over, transparency, transColour, 0, wmSingle, x, y);
      return TakeReducedBitmap(index, std::move(result), ownTrans);
    }
  }
}

std::vector<uint8_t> TvlGIFImage::FetchForLoad(const WideString& url) const {
  net::TFetched fetched = net::FetchAddress(url, {URLUsername, URLPassword, HTTPUserAgent, HTTPTimeout, false});
  // Errors of the fetch itself (an address of no known scheme, a line break in the user agent)
  // pass through; an answer other than a whole 200 response is no image.
  fetched.Rethrow();
  enforce<EInvalidGraphic>(fetched.Ok, msg::kGifRemoteURLFailure);
  // The body is moved out, since fetched is not used again.
  return std::move(fetched.Body.Bytes());
}

// Copies the image-wide state that a stream load reads. LoadFromURL uses it both to seed the trial
// image and to take the result back.
void TvlGIFImage::CopyReadValues(const TvlGIFImage& from) {
  FHasGCT = from.FHasGCT;
  FGlobalColourTable = from.FGlobalColourTable;
  FGCTSize = from.FGCTSize;
  FGIFColourDepth = from.FGIFColourDepth;
  BackgroundColour = from.BackgroundColour;
  LoopCount = from.LoopCount;
  HideLoopCount = from.HideLoopCount;
}

void TvlGIFImage::LoadFromURL(const WideString& url) {
  // Fetch errors propagate before this image is touched.
  TMemoryStream data(FetchForLoad(url));
  // Read aside, from the values this image holds (a file without a global table or a loop
  // extension leaves them as they are), and taken only when the read succeeds: data that is no
  // GIF leaves this image as it was.
  TvlGIFImage trial;
  trial.CopyReadValues(*this);
  try {
    trial.LoadFromStream(data);
  } catch (const Exception&) {
    // Any read error is reported as the same remote-address failure.
    throw EInvalidGraphic(msg::kGifRemoteURLFailure);
  }
  CopyReadValues(trial);
  // The frames are taken last, so every change happens only after the read has returned.
  FGIFImageList = std::move(trial.FGIFImageList);
}

void TvlGIFImage::LoadFrameFromURL(const WideString& url, int index) {
  // The index is checked before the fetch, so a bad index costs no request.
  CheckFrameIndex(index);
  TMemoryStream data(FetchForLoad(url));
  try {
    LoadFrameFromStream(data, index);
  } catch (const Exception&) {
    throw EInvalidGraphic(msg::kGifRemoteURLFailure);
  }
}

}  // namespace vl
