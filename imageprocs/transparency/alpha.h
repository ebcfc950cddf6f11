// The transparency record of an image: an 8-bit alpha channel of the image's size (255 = opaque,
// kind ttAlpha), marks (kind ttGIF: the pixels of one palette index, or those a key channel marks
// 0), or, as a file or a format gives it, palette alpha (ttPalette) or one transparent colour or
// grey sample. The kind says which is meaningful. The image's own palette transparency is a
// setting of the image (see TImage), never this record's kind.
#pragma once

#include <array>
#include <cstdint>

#include "imageprocs/palettes.h"
#include "platform/graphics/bitmap.h"

namespace vl {

enum TTransparencyType : uint8_t {
  ttGIF,         // marks: one palette index (TransparentIndex), or a key channel, is transparent
  ttPalette,     // each palette index has its own alpha in the transparent array
  ttSingleGrey,  // one grey sample value (Grey) is transparent
  ttSingleRGB,   // one colour (Red, Green, Blue samples) is transparent
  ttAlpha,       // the alpha channel holds one alpha byte per pixel
  ttNone,
};

// Alpha per palette index: 255 opaque, 0 fully transparent.
using TTransparentArray = std::array<uint8_t, 256>;

class TAlpha {
 public:
  // Kind ttNone, a 0 x 0 channel, ArraySize 0, every transparent-array entry 255, the rest 0.
  TAlpha();
  virtual ~TAlpha() = default;
  TAlpha(const TAlpha& other) = default;
  TAlpha& operator=(const TAlpha& other) = default;

  // Back to the state of a new object, with a new empty channel.
  void Reset();
  // Copies the channel and every field of the source.
  void Assign(const TAlpha& source);

  // The channel: 8 bits per pixel with the palette of 256 greys, so each byte is the alpha. The
  // object stays the same for the companion's whole life; callers may change it in place.
  TBitmap& AlphaChannel() { return FAlphaChannel; }
  const TBitmap& AlphaChannel() const { return FAlphaChannel; }
  // Writing a side resizes the channel; new pixels are opaque.
  int Width() const { return FAlphaChannel.Width(); }
  int Height() const { return FAlphaChannel.Height(); }
  void SetWidth(int width) { FAlphaChannel.SetSize(width, FAlphaChannel.Height()); }
  void SetHeight(int height) { FAlphaChannel.SetSize(FAlphaChannel.Width(), height); }

  TTransparencyType TransparencyType() const { return FTransparencyType; }
  void SetTransparencyType(TTransparencyType value) { FTransparencyType = value; }
  bool HasSingleTransparency() const { return FHasSingleTransparency; }
  void SetHasSingleTransparency(bool value) { FHasSingleTransparency = value; }
  TColor SingleTransColour() const { return FSingleTransColour; }
  void SetSingleTransColour(TColor value) { FSingleTransColour = value; }
  uint16_t ArraySize() const { return FArraySize; }
  void SetArraySize(uint16_t value) { FArraySize = value; }
  uint16_t Grey() const { return FGrey; }
  void SetGrey(uint16_t value) { FGrey = value; }
  uint16_t Red() const { return FRed; }
  void SetRed(uint16_t value) { FRed = value; }
  uint16_t Green() const { return FGreen; }
  void SetGreen(uint16_t value) { FGreen = value; }
  uint16_t Blue() const { return FBlue; }
  void SetBlue(uint16_t value) { FBlue = value; }
  uint8_t TransparentIndex() const { return FTransparentIndex; }
  void SetTransparentIndex(uint8_t value) { FTransparentIndex = value; }

  // The transparent pixels are marked one by one rather than told by a colour (kind ttGIF): the
  // pixels of TransparentIndex, or, while a key channel is held (KeyChannel), those it marks 0. A
  // file's transparent index marks its pixels so; colour and depth edits move the marks with the
  // pixels, and flattening settles so the pixels that alpha left transparent. Made by MarkIndex
  // and MarkByChannel, ended by EndMarks.
  bool Marked() const { return FMarked; }
  void SetMarked(bool value) { FMarked = value; }
  // Marks that the image's own alpha left (a 16-bit transparent colour, palette alpha's fully clear
  // entries, once flattened), which apply whatever the transparent colour setting says; other
  // marks apply while it is on.
  bool MarksOwn() const { return FMarksOwn; }
  void SetMarksOwn(bool value) { FMarksOwn = value; }
  // A key channel is held: the channel marks transparent pixels one by one, 0 where transparent
  // and 255 elsewhere, where neither a colour nor a palette index can tell them: the pixels of a
  // 16-bit colour of a PNG that no 8-bit colour stands for (kind ttAlpha), or the marked pixels
  // of an image without an index to spare for them (kind ttGIF, Marked), such as one that left
  // its palette. Set by HoldKeyChannel alone.
  bool KeyChannel() const { return FKeyChannel; }

  // The copy of the image's palette and the alpha per palette index.
  TColor GetPaletteEntry(uint8_t index) const { return FPalette[index]; }
  void SetPaletteEntry(uint8_t index, TColor colour) { FPalette[index] = colour; }
  uint8_t GetTransparentArrayEntry(uint8_t index) const { return FTransparentArray[index]; }
  void SetTransparentArrayEntry(uint8_t index, uint8_t alpha) { FTransparentArray[index] = alpha; }
  const TColourMap& Palette() const { return FPalette; }
  const TTransparentArray& TransparentArray() const { return FTransparentArray; }

  // Copies all 256 entries; when any is not 255, ArraySize becomes the index of the last such
  // entry plus 1 (otherwise ArraySize stays).
  void SetTransparentArray(const TTransparentArray& transparentArray);
  // Derives the kind from the first ArraySize entries of the transparent array: exactly one 0
  // and the rest 255 gives ttGIF at that index (its colour from the palette copy); another value
  // than 0 and 255, or a second 0, gives ttPalette; all 255 (or ArraySize 0) changes nothing.
  void FindPaletteTransparency();

  // The channel byte at column x of row y, whatever the kind. Outside the channel they raise
  // EInvalidGraphic(msg::kPixelCoordinateOutOfRange) and change nothing.
  uint8_t GetAlphaPixel(int x, int y) const;
  void SetAlphaPixel(int x, int y, uint8_t value);

  // Cuts or extends the channel to columns min(x1, x2) .. max(x1, x2) - 1 and rows
  // min(y1, y2) .. max(y1, y2) - 1; what lies outside the old channel gets extraAlphaValue.
  void Crop(int x1, int y1, int x2, int y2, uint8_t extraAlphaValue);
  // Scales the channel by dropping or repeating pixels; it keeps 8 bits per pixel.
  void Resize(int width, int height);
  // Scales the channel as a 24-bit image (with the resampling filter when asked) and brings it
  // back to 8-bit greys.
  void Resize(int width, int height, bool resample, uint8_t filterType);
  // Turns the channel counter-clockwise by the angle in degrees, without resampling; corners
  // that open up get extraAlphaValue.
  void Rotate(float angle, uint8_t extraAlphaValue);
  // Mirrors the channel top to bottom (FlipX) or left to right (FlipY).
  void FlipX();
  void FlipY();

  // Only for kind ttAlpha: make rows 0 .. rows - 1, or columns x1 .. x2 - 1 of rows y1 .. y2 - 1,
  // fully opaque; the part inside the channel, whatever is asked.
  void OpaqueTop(int rows);
  void OpaqueRect(int x1, int y1, int x2, int y2);

 private:
  void InitDefaults();

  TTransparencyType FTransparencyType = ttNone;
  TBitmap FAlphaChannel;
  bool FHasSingleTransparency = false;
  TColor FSingleTransColour = 0;
  TColourMap FPalette{};
  TTransparentArray FTransparentArray{};
  uint16_t FArraySize = 0;
  uint16_t FGrey = 0;
  uint16_t FRed = 0;
  uint16_t FGreen = 0;
  uint16_t FBlue = 0;
  uint8_t FTransparentIndex = 0;
  bool FMarked = false;
  bool FMarksOwn = false;
  bool FKeyChannel = false;

  friend void HoldKeyChannel(TAlpha& alpha, TBitmap&& channel);
  friend void DropKeyChannel(TAlpha& alpha);
};

// The one way a key channel is held beside an image (see TAlpha::KeyChannel): the channel (8 bits,
// the image's size) takes the place of any other, and KeyChannel reads true.
void HoldKeyChannel(TAlpha& alpha, TBitmap&& channel);
// The key channel is let go (an empty channel in its place); nothing when none is held.
void DropKeyChannel(TAlpha& alpha);

// The one way marks are made (see TAlpha::Marked). The pixels of index `index` of an indexed
// image are the transparent ones, `colour` the colour their file or the setting names for them
// (kept as SingleTransColour); a key channel held goes. `own`: see TAlpha::MarksOwn.
void MarkIndex(TAlpha& alpha, uint8_t index, TColor colour, bool own = false);
// The pixels the key channel marks 0 are the transparent ones; every other field of the
// companion is reset first.
void MarkByChannel(TAlpha& alpha, TBitmap&& channel, TColor colour, bool own = false);
// Marks end (the transparent colour decides from now on): a key channel of marks goes. The kind
// stays.
void EndMarks(TAlpha& alpha);
// The index of an indexed image that holds its marked pixels, whether or not the marks apply now:
// Marked, no key channel held, and the index within the image's palette; -1 otherwise.
int MarkedIndex(const TAlpha& alpha, const TBitmap& image);
// True when the marks are held in a key channel of the image's size: geometry moves it with the
// image, as an alpha channel.
bool HoldsMarksChannel(const TAlpha& alpha, const TBitmap& image);

// A new 8-bit bitmap of the size with the palette of 256 greys (entry i = i, i, i), every pixel
// the value.
TBitmap GreyChannel(int width, int height, uint8_t value);

// The palette index of an indexed bitmap whose pixels are transparent as one colour: the marked
// index while the companion marks by index (a palette may hold the colour twice, once for pixels
// that show it, and only the marked index is transparent), else the first entry holding the
// colour; -1 when none does or the bitmap has no palette.
int TransparentIndexOf(const TAlpha& alpha, const TBitmap& bitmap, TColor colour);

// The key channel held beside an image (see TAlpha::KeyChannel), when it has the image's size;
// null otherwise.
const TBitmap* KeyChannelOf(const TAlpha& alpha, const TBitmap& image);

// An alpha channel that can be read beside its image: kind ttAlpha, 8 bits per pixel and the
// image's size (a channel of another size would be read outside itself).
bool ChannelFits(const TAlpha& alpha, const TBitmap& image);

// True when an 8-bit channel makes any pixel fully clear (a 0).
bool MarksAnyPixel(const TBitmap& channel);

// The pixels of the index as a channel of the bitmap's size: 0 there, 255 elsewhere.
TBitmap IndexChannel(const TBitmap& indexed, uint8_t index);

// Before an indexed image marked by index leaves its palette (for 24 bits): the pixels of that
// index become the companion's key channel, so they stay the transparent ones whatever colours
// the palette gives them. Nothing for any other image or companion, nor when a key channel is
// held already.
void KeepIndexAsChannel(TAlpha& alpha, const TBitmap& indexed);

}  // namespace vl
