// The ten PNG text fields of the object: the member that reads and sets each, and the codec's
// field it is read from and written to. The creation time, the eleventh, is a date and is
// handled beside them.
#pragma once

#include "codecs/png/png_image.h"
#include "platform/com/interfaces.h"
#include "server/manage.h"

namespace vl::server {

struct PngTextField {
  const char16_t* Member;
  com::DISPID Id;
  WideString TManage::*Object;
  WideString TvlPNGImage::*Codec;
};

inline constexpr PngTextField kPngTextFields[] = {
    {u"PNGTitle", 0x1DC, &TManage::FPNGTitle, &TvlPNGImage::TextTitle},
    {u"PNGAuthor", 0x1DD, &TManage::FPNGAuthor, &TvlPNGImage::TextAuthor},
    {u"PNGDescription", 0x1DE, &TManage::FPNGDescription, &TvlPNGImage::TextDescription},
    {u"PNGCopyright", 0x1DF, &TManage::FPNGCopyright, &TvlPNGImage::TextCopyright},
    {u"PNGSoftware", 0x1E1, &TManage::FPNGSoftware, &TvlPNGImage::TextSoftware},
    {u"PNGDisclaimer", 0x1E2, &TManage::FPNGDisclaimer, &TvlPNGImage::TextDisclaimer},
    {u"PNGWarning", 0x1E3, &TManage::FPNGWarning, &TvlPNGImage::TextWarning},
    {u"PNGSource", 0x1E4, &TManage::FPNGSource, &TvlPNGImage::TextSource},
    {u"PNGComment", 0x1E5, &TManage::FPNGComment, &TvlPNGImage::TextComment},
    {u"PNGCollection", 0x1E6, &TManage::FPNGCollection, &TvlPNGImage::TextCollection},
};

// The object's eleven texts become the codec's (after a PNG was read).
inline void TakePngTexts(TManage& m, const TvlPNGImage& png) {
  for (const PngTextField& f : kPngTextFields) m.*f.Object = png.*f.Codec;
  m.FPNGCreationTime = png.TextCreationTime;
}

}  // namespace vl::server
