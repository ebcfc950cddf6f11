// The image an object holds: its pixels and palette, the transparency they carry (none, the
// transparent colour, marks, palette alpha or an alpha channel: see transparent_pixels.h, whose
// one answer every writer and member asks), the transparent colour and palette transparency
// settings, a count of its edits and its index count.
//
// Every change goes through this value, so the transparency moves with the pixels by one set of
// rules (see TImageTransparency and TPaintKeeping, which only this value reaches): geometry
// moves a channel or marks with the pixels, colour and depth edits keep the marked pixels,
// painting leaves an alpha channel as it is and paints the transparent colour like any other, a
// merge keeps the image's transparent colour or marks, and flattening composites alpha onto a
// background for good, settling as marks the pixels it leaves transparent.
//
// Reading never counts as an edit; a write access does, except a write that changes nothing (a
// row or palette entry written with the value it holds, a put of the value a setting has), so a
// count that stayed the same means the pixels and their transparency are the ones they were.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <span>

#include "imageprocs/transparency/alpha.h"
#include "imageprocs/transparency/kept_transparency.h"
#include "imageprocs/merge.h"
#include "imageprocs/palettes.h"
#include "imageprocs/transparency/transparent_pixels.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/index_count.h"

namespace vl {

// An image a merge takes in, with the transparency its file gave it.
struct TMergeImage {
  TBitmap bitmap;
  TAlpha alpha;
  bool transparent = false;  // its file named a transparent colour
  TColor transparentColour = 0;
  TColor background = 0;  // the background colour its file named
};

// Where and how a merge places the foreground, and the settings of the object it runs for.
struct TMergePlacing {
  int x = 0;
  int y = 0;
  double transPercent = 0;
  TWMStyle tile = wmSingle;
  bool keepAlpha = false;      // an alpha channel of the image stays and takes part
  TColor background = 0;       // the colour alpha is flattened onto
};

// Where the palette transparency (TransparentPalette) came from: it is off, the script turned it
// on, or the last file read brought it, and then it ends with its image.
enum class TPaletteOrigin : uint8_t { Off, Script, File };

class TImage {
 public:
  TImage() { paletteArray_.fill(255); }

  // ---- Reading ----------------------------------------------------------------------------
  const TBitmap& operator*() const { return pixels_; }
  const TBitmap* operator->() const { return &pixels_; }
  const TBitmap& Pixels() const { return pixels_; }
  const TAlpha& Alpha() const { return alpha_; }
  // Which pixels are transparent, and in which colour: the one answer (see transparent_pixels.h).
  TTransparentPixels TransparentPixels() const {
    return TransparentPixelsOf(pixels_, alpha_, transparent_, colour_, PaletteAlphaApplies() ? &paletteArray_ : nullptr);
  }
  // The transparent colour setting: whether one colour is transparent, and which. Edits never
  // change it; puts and reads of files that name a colour do.
  bool Transparent() const { return transparent_; }
  TColor TransparentColour() const { return colour_; }
  // The index of the indexed image that holds its marked pixels, or -1 (see MarkedIndex).
  int MarkedIndex() const { return vl::MarkedIndex(alpha_, pixels_); }
  // The entry that stands for the transparency (see TransparentEntryOf).
  TReservedEntry TransparentEntry() const { return TransparentEntryOf(alpha_, pixels_, transparent_, colour_); }
  // The palette transparency (TransparentPalette): whether it is on, and the alpha it gives each
  // index. It is one fact held here alone: a file's palette alpha is taken into the array, where
  // the script reads and changes it, and the transparency record never says ttPalette. It applies
  // to the pixels while the image is indexed; at 24 bits it waits, and applies again once the
  // image has a palette.
  bool PaletteTransparent() const { return palette_ != TPaletteOrigin::Off; }
  bool PaletteAlphaApplies() const;
  const TTransparentArray& PaletteArray() const { return paletteArray_; }
  // The pixels and transparent index of a GIF frame made of the image.
  TGifFrameTransparency GifFrame(TColor background) const {
    return GifFrameTransparency(pixels_, alpha_, TransparentPixels(), background);
  }
  // The transparency a format that stores it (PNG) writes: the record of the answer.
  void StoreTransparency(TAlpha& stored) const { StoredTransparency(TransparentPixels(), alpha_, stored); }
  // Runs `use` with the alpha channel that the image's alpha channel or palette alpha gives it,
  // built apart for palette alpha so that the image stays as it is; false, without running it,
  // when the image gives none.
  bool WithAlphaChannel(const std::function<void(const TBitmap&)>& use) const;
  // Palette alpha that applies, or an alpha channel: the alpha a script reads and writes pixel by
  // pixel, and that the outputs show.
  bool HasAlphaChannel() const;
  // Grows by at least one with every write access below.
  uint64_t Edits() const { return edits_; }
  // The palette indexes some pixel of an indexed image holds (none at 24 bits), from the index
  // count (see index_count.h), so that asking between edits costs no look at the pixels.
  std::bitset<256> IndexesInUse() const;

  // ---- Writing ----------------------------------------------------------------------------
  // The pixels and palette (and the canvas that paints them), and the transparency, to change
  // in place, for what has no operation below (setting the canvas's pen, say): drawing goes
  // through Paint and edits of colours through EditColours, so that the transparency follows.
  TBitmap& Edit();
  TAlpha& EditAlpha();
  // An edit of the colours, palette or depth (not the size) of the pixels it is given: the marked
  // pixels stay the marked ones (see KeepingTransparentPixels). `keepsIndexes`: on an indexed
  // image the edit changes the palette alone, every pixel keeping its index.
  void EditColours(const std::function<void(TBitmap&)>& edit, bool keepsIndexes = false);
  // A palette of the map's entries 0 .. sizeField (see SetColourMap), every pixel keeping its
  // index: the marked index stays the marked one, in its new colour.
  void SetColourMap(const TColourMap& map, int sizeField);
  // The bytes from the start of row `row` (at most its pixels' bytes): the pixels whose value
  // they change are painted, a pixel written with the value it had keeps its transparency. Bytes
  // the row holds already are no edit.
  void WriteRow(int row, std::span<const uint8_t> bytes);
  // Paints with `draw` on the pixels it is given (through their canvas or a routine of its own),
  // the transparency kept by the drawing rules (see TPaintKeeping), at a cost that follows what
  // it paints. `at24Bits`: a drawing that works at 24 bits per pixel (smoothed shapes and text),
  // before which the pixels of a marked index go on as a channel.
  void Paint(const std::function<void(TBitmap&)>& draw, bool at24Bits = false);
  // Geometry and depth, as TImageTransparency carries the transparency through them.
  void Crop(int x1, int y1, int x2, int y2, uint8_t extraAlpha) { Transparency().Crop(x1, y1, x2, y2, extraAlpha); }
  void Rotate(double turn, bool resample, uint8_t extraAlpha) { Transparency().Rotate(turn, resample, extraAlpha); }
  void FlipX() { Transparency().FlipX(); }
  void FlipY() { Transparency().FlipY(); }
  void ChangeDepth(TPixelFormat format) { Transparency().ChangeDepth(format); }
  // The palette alpha (while the palette transparency is on), else the transparent colour or the
  // marks that apply, becomes an alpha channel; the image leaves its palette.
  void ToAlphaChannel();
  // 24 bits per pixel for good (for filters that work on true colours, and for an image of a
  // format the object does not keep, such as 32 bits): the pixels of a marked index go on as a
  // channel.
  void ToTrueColour();
  // A change of size, resampled or not; a channel beside the pixels goes with them.
  void Resize(int width, int height, bool resample, uint8_t kernel);
  // Pixels an edit made replace the image's; the transparency stays (the caller's edit kept it
  // in step, see TImageTransparency::KeepingTransparentPixels).
  void Replace(TBitmap&& pixels);
  // Another image altogether (a read starts with one): its pixels and no transparency but what
  // the script set, its transparent colour and its palette transparency, which stay. Palette
  // transparency that the last file brought ends with its image.
  void ReplaceAll(TBitmap&& pixels);
  // The pixels and transparency a file read gave, and whether it named a transparent colour: an
  // alpha channel of the file, or its transparent colour, turns the palette transparency off.
  void TakeRead(TBitmap&& pixels, const TAlpha& alpha);
  void TakeReadColour(bool transparent, TColor colour);
  // Palette alpha a file read gave becomes the palette transparency, until the next image: on,
  // the entries up to the file's count taken from it (the others keep their values), the
  // transparent colour off.
  void TakeReadPaletteAlpha(const TAlpha& alpha);
  // The index a file named transparent (of the palette given, the file's) marks its pixels, as a
  // PNG's one transparent entry does: exactly the pixels of that index are transparent, also when
  // the palette holds its colour (the transparent colour setting) at another index for pixels
  // that show it.
  void TakeTransparentIndex(uint8_t index, std::span<const TRGBQuad> palette);

  // The transparent colour setting. A put of the flag, of either value, turns the palette
  // transparency off and ends an alpha channel; where neither is on, a put of the value it has
  // changes nothing. Turning the flag on makes one colour the transparency (the array's values
  // stay); a new colour decides from then on, not the marks the image had.
  void SetTransparent(bool value);
  void SetTransparentColour(TColor colour);
  // The script's palette transparency. On: each index takes its alpha from the array, the
  // transparent colour and marks are off, an alpha channel no longer counts. Off: the array's
  // values stay but no longer count, and an alpha channel ends too. A put of True while it is on
  // changes nothing; a put of False changes nothing where it is off and no alpha channel is held.
  void SetPaletteTransparency(bool value);
  // One entry of the array (a value that changes what the palette transparency gives counts as
  // an edit).
  void SetPaletteArrayEntry(int index, uint8_t value);
  // The marks end (the pixels' colours decide from now on).
  void EndMarks();

  // An alpha channel of the image's size whose every pixel has the value, or a channel of 8-bit
  // greys of that size (a script's mask), replaces any transparency but the colour setting; the
  // image must be 24 bits per pixel.
  void NewAlphaChannel(uint8_t value);
  void UseAsAlphaChannel(TBitmap&& grey);
  // An alpha channel or palette alpha is dropped, the palette transparency with it; the pixels
  // stay as they are. Nothing when the image has neither.
  void ClearAlpha();
  // What text drawn through the alpha channel made of a part of the image: the part's pixels (the
  // image's format and palette) and channel values, their top-left pixel at (left, top). A
  // channel that marks one transparent colour pixel by pixel keeps doing so.
  void TakeDrawnThroughAlpha(int left, int top, TBitmap&& pixels, TBitmap&& channel);

  // Two levels of the pixels as they are, the transparent ones included (alpha is flattened
  // first, by the caller): the marks are gone with the colours, and only the transparent colour,
  // when it is black or white, still names pixels. At one bit (`throughStandardColours`) the
  // colours first go through the sixteen standard ones, as a change to 4 bits takes them.
  void ConvertToBlackAndWhite(bool throughStandardColours);
  // Alpha composited onto the background as Flatten composites it; then every kind of
  // transparency but the colour setting ends, marks included.
  void CombineAlphaWithBackground(TColor background);
  // Flattening: alpha composited onto the background for good (see TImageTransparency), palette
  // alpha by the alpha it gives each index, after which the palette transparency is off (no
  // output applies it a second time). The pixels the alpha left transparent, which a GIF written
  // before shows so, stay transparent from then on as marks: with the transparent colour on, those
  // an alpha channel did not show whole and that the flattening laid in that colour; the pixels
  // of a key of a 16-bit colour; those of palette alpha's fully clear entries. Every later output
  // shows what the first one did, and a pixel the channel showed whole stays shown, whatever its
  // colour. Nothing, and no edit, when the image has no alpha to flatten. The second form leaves
  // an alpha channel alone while it is kept (KeepAlpha).
  void Flatten(TColor background);
  void FlattenUnlessKept(bool keepAlpha, TColor background);

  // Merges. The foreground onto the image, which keeps its size, depth and transparent colour
  // or marks (no colour but its own takes that entry): the foreground's own transparent colour
  // wins over the image's setting, an alpha channel of the foreground blends it (with KeepAlpha
  // the image's own channel takes part and stays).
  void MergeForeground(TMergeImage fore, const TMergePlacing& placing);
  // The image onto a background, which becomes the image with the background's transparency
  // (an alpha channel only when both had one and KeepAlpha is set): the image's transparent
  // pixels, as its setting or marks tell them, leave the background showing. Palette alpha
  // blends by its array. A background with a transparent colour or an alpha channel of its own
  // ends the palette transparency, as a read of it would.
  void MergeOntoBackground(TMergeImage back, const TMergePlacing& placing);

 private:
  // The transparency to carry through a change, which counts as an edit.
  TImageTransparency Transparency();
  // An edit that changes no pixel's index (of the transparency, or of the palette alone): the
  // index count stays current.
  void EditKeepingIndexes();
  // The transparent colour and the palette transparency exclude each other: whichever the script
  // turns on, or a file's palette alpha, turns the other off.
  void TurnOnColour() {
    transparent_ = true;
    palette_ = TPaletteOrigin::Off;
  }
  // A file's palette alpha (the record `from`, of kind ttPalette) becomes the palette
  // transparency; the record the image keeps holds no array of its own, and no kind of it.
  void TakePaletteAlpha(const TAlpha& from);
  // The transparency record as the routines that blend by palette alpha take it: of kind
  // ttPalette with the palette array in it while the palette alpha applies, else the image's own.
  TAlpha AlphaWithPaletteArray() const;
  // The palette array while the palette alpha applies, else null.
  const TTransparentArray* AppliedPaletteArray() const { return PaletteAlphaApplies() ? &paletteArray_ : nullptr; }

  TBitmap pixels_;
  TAlpha alpha_;
  bool transparent_ = false;
  TColor colour_ = clWhite;
  TPaletteOrigin palette_ = TPaletteOrigin::Off;
  TTransparentArray paletteArray_{};
  uint64_t edits_ = 0;
  mutable TIndexCount indexCount_;
};

}  // namespace vl
