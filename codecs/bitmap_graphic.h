// The graphic base of the codecs that hold their image as one bitmap: size and emptiness are the
// bitmap's, and a bitmap assigned from the codec takes a copy of it.
#pragma once

#include <utility>

#include "platform/graphics/bitmap.h"

namespace vl {

template <class B>
class TBitmapGraphic : public TGraphic {
 public:
  B& Bitmap() { return FBitmap; }
  const B& Bitmap() const { return FBitmap; }

  // A bitmap takes a copy of the pixels; any other class raises the conversion error.
  void AssignTo(TGraphic& dest) const override {
    if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
      bitmap->TBitmap::Assign(FBitmap);
      return;
    }
    TGraphic::AssignTo(dest);
  }

 protected:
  // The image's own copy of a bitmap source (a TBitmap or a descendant), pixels and palette;
  // false, with nothing changed, for a source of any other class.
  bool CopyFromBitmap(const TGraphic& source) {
    const auto* bitmap = dynamic_cast<const TBitmap*>(&source);
    if (!bitmap) return false;
    B copy;
    copy.TBitmap::Assign(*bitmap);
    FBitmap = std::move(copy);
    return true;
  }

  bool IsEmptyGraphic() const override { return FBitmap.Height() == 0; }
  int ReportWidth() const override { return FBitmap.Width(); }
  int ReportHeight() const override { return FBitmap.Height(); }
  void AcceptWidth(int width) override { FBitmap.SetWidth(width); }
  void AcceptHeight(int height) override { FBitmap.SetHeight(height); }

  B FBitmap;
};

}  // namespace vl
