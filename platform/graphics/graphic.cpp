/*
 * Implements the rectangle helpers and the defaults of the graphic base class. Assign hands the
 * copy to the source's AssignTo, whose base form raises a conversion error naming both classes.
 * The size and clipboard slots and painting raise EInvalidGraphic unless a derived class overrides
 * them. File loading and saving open a stream and pass it to the stream slots the derived class
 * supplies.
 */
#include "platform/graphics/graphic.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "platform/graphics/graphics_messages.h"

namespace vl {

TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Rectangles that do not meet give an inverted result, such as {5, 0, 3, 10}, which is returned
  // as the all-zero rectangle.
  if (r.IsEmpty()) return TRect{};
  return r;
}

TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? TRect{} : b;
  if (b.IsEmpty()) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

void TGraphic::Assign(const TGraphic& source) {
  // Assigning a graphic to itself does nothing, even for a class that could not copy from its own
  // kind.
  if (&source == this) return;
  source.AssignTo(*this);
}

// The error is raised through dest, so the message names this graphic as the source and dest's
// class as the target.
void TGraphic::AssignTo(TGraphic& dest) const { dest.AssignError(this); }

void TGraphic::AssignError(const TGraphic* source) const {
  const char* from = source ? source->ClassName() : "nil";
  throw EConvertError(Format("Cannot assign a %s to a %s.", from, ClassName()));
}

void TGraphic::PaintOnCanvas(TCanvas&, const TRect&) const {
  throw EInvalidGraphic(msg::kFunctionNotSupported);
}

void TGraphic::SetSize(int width, int height) {
  // Width is set before height: if AcceptHeight raises, the new width has already been taken.
  AcceptWidth(width);
  AcceptHeight(height);
}

// A graphic without a size of its own cannot take one.
void TGraphic::AcceptWidth(int) { throw EInvalidGraphic(msg::kFunctionNotSupported); }
void TGraphic::AcceptHeight(int) { throw EInvalidGraphic(msg::kFunctionNotSupported); }

void TGraphic::LoadFromFile(const WideString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const WideString& fileName) const {
  // Into the temporary file as the class writes it; the target is replaced once it is whole.
  TFileWriterStream stream(fileName);
  SaveToStream(stream);
  // Reached only when SaveToStream returns; an exception skips the commit.
  stream.Commit();
}

void TGraphic::LoadFromClipboardFormat(uint16_t, intptr_t, intptr_t) {
  throw EInvalidGraphic(msg::kClipboardNotSupported);
}

void TGraphic::SaveToClipboardFormat(uint16_t&, intptr_t&, intptr_t&) const {
  throw EInvalidGraphic(msg::kClipboardNotSupported);
}

}  // namespace vl
