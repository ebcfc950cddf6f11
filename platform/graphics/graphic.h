// The graphic base class every image class derives from (the bitmap and each codec), and the
// rectangle the canvas works with.
#pragma once

#include <cstdint>

#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

class TCanvas;

// A rectangle covering the pixels [Left, Right) x [Top, Bottom): the right column and the bottom
// row are not part of it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  // 64-bit, so that no pair of corners overflows.
  constexpr int64_t Width() const { return int64_t(Right) - Left; }
  constexpr int64_t Height() const { return int64_t(Bottom) - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
// The common part of two rectangles (empty when they do not meet).
TRect IntersectRect(const TRect& a, const TRect& b);
// The smallest rectangle that holds both; an empty one adds nothing (two give an empty one).
TRect UnionRect(const TRect& a, const TRect& b);

// Base of every graphic. A derived class overrides the slots it supports; the others raise the
// platform's error for them. Width, height and emptiness go through the Report/Accept slots.
class TGraphic {
 public:
  TGraphic() = default;
  virtual ~TGraphic() = default;

  // The class name used in the conversion error ("Cannot assign a TFoo to a TBar.").
  virtual const char* ClassName() const { return "TGraphic"; }

  // Makes this graphic a copy of source. The base asks the source to do it (AssignTo); a
  // source that cannot raises EConvertError.
  virtual void Assign(const TGraphic& source);
  // Makes dest a copy of this graphic; the base raises EConvertError.
  virtual void AssignTo(TGraphic& dest) const;

  // Draws the graphic into rect of a canvas; the base raises "Function not supported".
  virtual void PaintOnCanvas(TCanvas& canvas, const TRect& rect) const;

  int Width() const { return ReportWidth(); }
  int Height() const { return ReportHeight(); }
  bool Empty() const { return IsEmptyGraphic(); }
  void SetWidth(int width) { AcceptWidth(width); }
  void SetHeight(int height) { AcceptHeight(height); }
  virtual void SetSize(int width, int height);

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  // Reads the whole file; a failure leaves the graphic as it was when the decoder keeps that
  // promise (the bitmap's does).
  virtual void LoadFromFile(const WideString& fileName);
  // Encodes into a temporary file as SaveToStream writes, which replaces the file through a
  // rename once whole, so a failure leaves an existing file whole.
  virtual void SaveToFile(const WideString& fileName) const;

  // There is no clipboard on a server: both raise "Clipboard functions not supported".
  virtual void LoadFromClipboardFormat(uint16_t format, intptr_t data, intptr_t palette);
  virtual void SaveToClipboardFormat(uint16_t& format, intptr_t& data, intptr_t& palette) const;

 protected:
  TGraphic(const TGraphic&) = default;
  TGraphic& operator=(const TGraphic&) = default;

  virtual bool IsEmptyGraphic() const { return ReportWidth() == 0 || ReportHeight() == 0; }
  virtual int ReportWidth() const { return 0; }
  virtual int ReportHeight() const { return 0; }
  virtual void AcceptWidth(int width);
  virtual void AcceptHeight(int height);

  // Raises EConvertError "Cannot assign a <source> to a <this>."
  [[noreturn]] void AssignError(const TGraphic* source) const;
};

}  // namespace vl
