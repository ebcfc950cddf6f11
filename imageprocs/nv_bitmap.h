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

#include "imageprocs/transparency/alpha.h"
#include "imageprocs/bmpimage.h"
#include "imageprocs/colour_adjust.h"
#include "imageprocs/convolution.h"
#include "imageprocs/merge.h"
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

  // Filters and adjustments (nv_bitmap_filters.cpp). Results: 0 done, 1 pixel format not
  // supported, 2 wrong argument, 3 amount out of range. A pixel is selected when UseSelection is
  // false or its mask byte is 1; only the filters of 24-bit pixels consult the selection.

  // Brightness or contrast of the chosen channels (all three on a grey image), as AdjustColours
  // works them out; nothing at all on a black-and-white image. Indexed images change their
  // palette. Ends with CheckAlpha, whatever the result.
  int Adjust(int adjustVal, bool doRed, bool doGreen, bool doBlue, TAdjustMethod method);
  // 3 x 3 sharpen and blur of 24-bit images; value 1 to 10, else 2.
  int Sharpen(int value);
  int Blur(int value);
  // Fills small specks (up to tol of 9 pixels, tol within 1..9) inside a one-coloured 5 x 5
  // frame with the frame's colour. Ends with CheckAlpha.
  void Despeckle(int tol);
  // Hue, lightness and saturation shift of the whole image (AdjustHLSAll).
  void HLSAdjust(double h, double l, double s);
  // 255 minus each channel: pixel bits of a 1-bit image, palette of a 4- or 8-bit one, bytes of
  // a 24-bit one. Ends with CheckAlpha.
  void Invert();
  // Blends the watermark into this image: each channel trunc(t this + (1 - t) mark + 0.5),
  // t = transVal / 100, kept within 0..255; with transparent set, watermark pixels of
  // transColour are passed over. A black-and-white image stays two colours; other indexed images
  // are blended in true colour and converted back to their colour format. 1 when this image is
  // unclassified, 2 when the watermark has no pixels. Ends with CheckAlpha.
  int WatermarkNewIC(const TnvBitmap& mark, bool transparent, TColor transColour, double transVal, TWMStyle style,
                     int xWm, int yWm);

  // Selection, red-eye, cropping and resizing (nv_bitmap_select.cpp).

  // A rectangle, or the ellipse inscribed in it, as the new selection (corners inclusive, clipped
  // to the image); nothing when x2 < x1 or y2 < y1. UseSelection stays false: the caller sets it.
  void SelectRectangle(int x1, int y1, int x2, int y2);
  void SelectEllipse(int x1, int y1, int x2, int y2);
  // Cuts the image to the corners of the last selection; outside an ellipse BGColor.
  void CropToSelection();
  // Cuts or extends the image to the inclusive corners (area beyond it BGColor), with its alpha
  // channel; only when x1 < x2, y1 < y2, x1 < Width and y1 < Height. Always ends the selection.
  // A size beyond the caps raises EInvalidGraphic and changes nothing.
  void Crop(int x1, int y1, int x2, int y2);
  // Scales the image (a side of 0 keeps the aspect) with its alpha channel; with resample in 24
  // bits through the filter of ResizeBitmap. The image keeps its other settings and records. A
  // size beyond the caps raises EInvalidGraphic and changes nothing. Always ends the selection.
  void ResizeImage(int newWidth, int newHeight, bool resample, uint8_t filterType);
  // Selected pixels of a 24-bit image whose red stands more than 30 above green and blue take
  // red (G + B) div 2, keeping green and blue. Other images are left alone.
  void ReduceRedEye();

  // Analyses of scanned pages (nv_bitmap_deskew.cpp), for 1, 4, 8 and 24 bits per pixel.

  // The turn in degrees counter-clockwise (as Rotate takes it) that levels the lower edges of
  // dark structures, searched within +-maxAngle (0..45) in steps of 0.2 degrees; 0 when the
  // image has no such edge.
  double GetDeskewAngle(int maxAngle) const;
  // Finds a light (or, with whiteBorder false, dark) margin and selects the content within it;
  // false, with the selection untouched, when no margin is found.
  bool DetectBorder(bool whiteBorder);
  // True when the page within a margin of blankBorder per cent (0..50) of its sides holds at
  // most blankTol parts per million of darkness.
  bool IsBlank(uint32_t blankTol, double blankBorder) const;

  TSelectionType SelectionType() const { return FSelectionType; }
  bool UseSelection() const { return FUseSelection; }
  // Takes the value only while a selection exists.
  void SetUseSelection(bool value) { FUseSelection = value && FSelectionType != seNone; }
  // Bytes that carry one row's pixels, without padding; 0 for formats other than 1, 4, 8 and 24
  // bits per pixel.
  int BytesPerRow() const;

  // Corners of the last selection.
  int FSelectionX1 = 0;
  int FSelectionX2 = 0;
  int FSelectionY1 = 0;
  int FSelectionY2 = 0;

 protected:
  // Called after ResizeImage with the new size: a class that carries the image's EXIF record puts
  // it into the record's pixel dimensions there.
  virtual void ExifSizeChanged(int /*width*/, int /*height*/) {}

 private:
  friend struct TnvBitmapProbe;  // the tests' view of the private helpers

  int FindUnusedColorFrom(int start) const;
  // The 24-bit filter of a 3 x 3 kernel over the selected pixels.
  int ApplyKernel(const TConvolutionKernel& kernel);
  // The number of pixels of exactly the colour.
  int GetColorCount(TColor color) const;
  // The colour of one pixel: 0, 1 for another pixel format than 1, 4, 8 or 24 bits, 2 outside.
  int GetPixelRGB(uint8_t& r, uint8_t& g, uint8_t& b, int x, int y) const;
  // A mask made for another size (the pixels were replaced since) selects nothing.
  bool MaskFits() const { return PPixelsSelected.size() == size_t(Width()) * size_t(Height()); }
  bool MaskByte(int x, int y) const {
    return MaskFits() && PPixelsSelected[size_t(y) * size_t(Width()) + size_t(x)] == 1;
  }
  bool PixelSelected(int x, int y) const { return !FUseSelection || MaskByte(x, y); }
  // The selected 24-bit pixels take their values from the filtered copy of the image.
  void TakeSelected(const TBitmap& filtered);
  // Clips the corners to the image; false (nothing changes) when x2 < x1 or y2 < y1.
  bool ClipSelection(int& x1, int& y1, int& x2, int& y2) const;
  // Ends the old selection and makes the mask the new one with its clipped corners.
  void SetSelection(TSelectionType type, std::vector<uint8_t> mask, int x1, int y1, int x2, int y2);
  // The settings a rotated copy carries back into this image.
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

 protected:
  // For the loaders of a derived class: state the public interface only reads.
  void SetWasCMYK(bool value) { FWasCMYK = value; }
  void SetTransparentIndex(uint8_t value) { FTransparentIndex = value; }
  // The field alone, without the palette work of SetBGColor.
  void SetBGColorField(TColor value) { FBGColor = value; }
};

}  // namespace vl
