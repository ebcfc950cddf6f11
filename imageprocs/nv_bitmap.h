// The general-purpose bitmap: a TBMPImage that knows its colour format (true colour, 256 or 16
// colours or greys, two colours, black and white), converts between those formats, flips and
// rotates itself together with its transparency companion, and offers palette operations.
//
// The scripting object uses it as a temporary: copy the current image in with Assign, run one
// operation, copy the pixels back out.
//
// ColorFormat is only as current as the last InitColorFormat, Convert or Assign from a TBMPImage:
// after Assign from a plain TBitmap it keeps its value (cfNone in a new object), and Convert then
// treats the image as unclassified.
#pragma once

#include <cstdint>
#include <vector>

#include "imageprocs/alpha.h"
#include "imageprocs/bmpimage.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

enum TColorFormat : uint8_t {
  cf24bit,         // 24 bits per pixel
  cf256Color,      // 8 bits, palette not all grey
  cf256Grayscale,  // 8 bits, every palette entry grey
  cf16Color,       // 4 bits, palette not all grey
  cf16Grayscale,   // 4 bits, every palette entry grey
  cfMono,          // 1 bit, two colours other than black then white
  cfMonoBW,        // 1 bit, black then white
  cfNone,          // not classified, or another pixel format
};

enum TConvertOption : uint8_t {
  coMonoSpec,  // the two-colour threshold is the one given
  coMonoAvg,   // the threshold is the image's mean brightness
  coNone,      // the threshold is 127
};

enum TFlipMode : uint8_t { fmHoriz, fmVert };

enum TSelectionType : uint8_t { seNone, seRectangle, seEllipse };

enum TCompression : uint8_t { cmNone, cmPackBits, cmGroup4 };

// A rotation angle brought into 0 to 360 degrees: 360 x (the integer part of angle / 360) off an
// angle of 360 or more; a negative angle gets 360 x (the integer part of |angle| / 360, plus 1).
// So -90 gives 270, 450 gives 90, 720 gives 0 and -360 gives 360 (0 and 360 both mean no turn).
// An angle that is no number stays no number.
double NormaliseRotationAngle(double angle);

class TnvBitmap : public TBMPImage {
 public:
  TnvBitmap() = default;
  TnvBitmap(const TnvBitmap&) = delete;
  TnvBitmap& operator=(const TnvBitmap&) = delete;
  ~TnvBitmap() override;

  const char* ClassName() const override { return "TnvBitmap"; }

  // Pixels, size, format and palette from any bitmap; from a TBMPImage also the resolution,
  // after which the colour format is classified; from a TnvBitmap also its state (colour format,
  // transparency, background, compression and JPEG settings). The selection, UseLZW,
  // HasBackground and ExtraAlphaValue are not copied.
  void Assign(const TGraphic& source) override;

  // Classifies the pixel format and palette into ColorFormat. A 1-bit image whose palette is
  // white then black gets black then white, its bits inverted, so it looks the same.
  void InitColorFormat();

  // Converts to another colour format; nothing at all when newFormat is the current one or
  // cfNone. monoAvg is the two-colour threshold of coMonoSpec (coMonoAvg computes its own, coNone
  // takes 127): a pixel is light when R + G + B > 3 x threshold. Afterwards an alpha channel is
  // flattened onto BackgroundColor (CheckAlpha) and Compression is cmNone. A failure leaves the
  // pixels as they were.
  void Convert(TColorFormat newFormat, TConvertOption option, uint8_t monoAvg);

  // Mirrors pixels and alpha channel (fmHoriz left-right, fmVert top-bottom) and ends any
  // selection. Always 0.
  int Flip(TFlipMode mode);

  // Turns the image by angle degrees counter-clockwise about its centre; 0 and 360 (after
  // bringing the angle into range) change nothing at all. 90, 180 and 270 are exact; other angles
  // enlarge the image to the rotated bounding box with bgColor in the corners, bilinear for 24-bit
  // images when resample is set. Ends any selection. An angle that is no number, or a bounding
  // box beyond the size caps, raises EInvalidGraphic and leaves the image as it was.
  void Rotate(double angle, bool resample, TColor bgColor);

  // Copies the palette of a bitmap of the same pixel format; false (and no change) when this
  // image is cf24bit or cfNone or the formats differ. The pixels keep their look.
  bool AssignPalette(const TnvBitmap& source);
  // Palette entries as colours; outside the palette 0 (get) or no change (set). Setting keeps
  // every pixel's index and classifies the image again.
  TColor GetPaletteEntry(int index) const;
  void SetPaletteEntry(int index, TColor value);
  // The first palette entry of exactly this colour; -1 when none or no palette.
  int ColorIndex(TColor color) const;
  // The first palette index no pixel uses; -1 when every one is used or there is no palette.
  int FindUnusedColor() const { return FindUnusedColorFrom(0); }
  // Puts two colours into unused palette entries unless they stand in the palette already.
  void Add2Colors(TColor newColor1, TColor newColor2);

  // An alpha channel (ttAlpha) is flattened onto BackgroundColor and dropped; palette
  // transparency is dropped; other kinds stay.
  void CheckAlpha();
  void ClearAlpha() { FAlpha.Reset(); }
  void CancelSelection();

  TColorFormat ColorFormat() const { return FColorFormat; }
  // Any value but cfNone converts (Convert with coNone).
  void SetColorFormat(TColorFormat value);

  bool IsTransparent() const { return FIsTransparent; }
  void SetIsTransparent(bool value) { FIsTransparent = value; }
  // The background or transparent colour. Setting it on an indexed image also puts it into the
  // palette (in an unused entry when absent) and makes TransparentIndex its index.
  TColor BGColor() const { return FBGColor; }
  void SetBGColor(TColor value);
  // The colour an alpha channel is flattened onto; setting it sets HasBackground.
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor value) {
    FBackgroundColor = value;
    FHasBackground = true;
  }
  bool HasBackground() const { return FHasBackground; }
  void SetHasBackground(bool value) { FHasBackground = value; }
  uint8_t ExtraAlphaValue() const { return FExtraAlphaValue; }
  void SetExtraAlphaValue(uint8_t value) { FExtraAlphaValue = value; }
  TAlpha& Alpha() { return FAlpha; }
  const TAlpha& Alpha() const { return FAlpha; }
  bool HasAlpha() const;

  bool UseLZW() const { return FUseLZW; }
  void SetUseLZW(bool value) { FUseLZW = value; }
  TCompression Compression() const { return FCompression; }
  void SetCompression(TCompression value) { FCompression = value; }
  bool ProgressiveJPEG() const { return FProgressiveJPEG; }
  void SetProgressiveJPEG(bool value) { FProgressiveJPEG = value; }
  bool KeepXMP() const { return FKeepXMP; }
  void SetKeepXMP(bool value) { FKeepXMP = value; }
  bool KeepICCProfile() const { return FKeepICCProfile; }
  void SetKeepICCProfile(bool value) { FKeepICCProfile = value; }
  bool WasCMYK() const { return FWasCMYK; }
  int JPEGApproxQuality() const { return FJPEGApproxQuality; }
  double JPEGApproxQualityError() const { return FJPEGApproxQualityError; }
  uint8_t TransparentIndex() const { return FTransparentIndex; }

  TSelectionType SelectionType() const { return FSelectionType; }
  bool UseSelection() const { return FUseSelection; }
  // Bytes that carry one row's pixels, without padding; 0 for formats other than 1, 4, 8 and 24
  // bits per pixel.
  int BytesPerRow() const;

  // Corners of the last selection.
  int FSelectionX1 = 0;
  int FSelectionX2 = 0;
  int FSelectionY1 = 0;
  int FSelectionY2 = 0;

 private:
  int FindUnusedColorFrom(int start) const;
  // The settings a rotated copy carries back into this image.
  void CopyStateTo(TnvBitmap& dest, TColor bgColor) const;
  void QuarterTurn(double angle);
  void RotateAnyAngle(double angle, TColor bgColor, bool resample);
  TBitmap ToTwoColours(TColorFormat format, TConvertOption option, uint8_t monoAvg) const;
  TBitmap ToSixteenColours() const;

  TColorFormat FColorFormat = cfNone;
  bool FIsTransparent = false;
  TColor FBGColor = clWhite;
  // Selection mask: Width x Height bytes, 1 = selected.
  std::vector<uint8_t> PPixelsSelected;
  TSelectionType FSelectionType = seNone;
  bool FUseSelection = false;
  bool FUseLZW = false;
  TCompression FCompression = cmNone;
  bool FWasCMYK = false;
  bool FProgressiveJPEG = false;
  double FJPEGApproxQualityError = 0;
  int FJPEGApproxQuality = 0;
  bool FKeepICCProfile = false;
  TAlpha FAlpha;
  bool FHasBackground = false;
  TColor FBackgroundColor = clWhite;
  uint8_t FExtraAlphaValue = 0;
  uint8_t FTransparentIndex = 0;
  bool FKeepXMP = true;
};

}  // namespace vl
