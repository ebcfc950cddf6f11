// The XMP ratings, the switch that lets XMP values win over IPTC values when a file is read, and
// the person regions: named rectangles held as fractions of the image's width and height, which
// scripts may also set and read in pixels of the image.
#include <cmath>
#include <cstdint>

#include "platform/core/exceptions.h"
#include "server/messages.h"
#include "server/xmp_members.h"

namespace vl::server {

namespace {

// Region `index`, checked (EVelmoraError "Index out of range.").
TMPRegion& RegionAt(TManage& m, int32_t index) {
  CheckRegionIndex(index, m.FXMP->MPRegionCount());
  return m.FXMP->MPRegionList[size_t(index)];
}

// The size pixels are counted in, per axis: the current image's while it has one, else the size
// of the image whose metadata alone was read.
int32_t RegionWidth(const TManage& m) {
  return m.bmpMemory->Width() != 0 ? m.bmpMemory->Width() : m.FOriginalImageWidth;
}
int32_t RegionHeight(const TManage& m) {
  return m.bmpMemory->Height() != 0 ? m.bmpMemory->Height() : m.FOriginalImageHeight;
}

// pixels / size as a region stores it: the quotient of the two integers in double precision,
// rounded once to single precision. Spelled out so that both libraries store the same bits.
float Fraction(int32_t pixels, int32_t size) {
  const double quotient = double(pixels) / double(size);
  return static_cast<float>(quotient);
}

// fraction × size in pixels: the product in single precision (the size made single first), then
// rounded to the nearest whole number with halves to the even one (2.5 gives 2, 3.5 gives 4). A
// result beyond 32 bits saturates; a fraction that is no number gives 0, as it is written.
int32_t Pixels(float fraction, int32_t size) {
  const float product = fraction * static_cast<float>(size);
  if (std::isnan(product)) return 0;
  const double whole = std::nearbyint(double(product));
  if (whole >= double(INT32_MAX)) return INT32_MAX;
  if (whole <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(whole);
}

// The pixel rectangle as fractions of one size for both axes, chosen on the width alone.
void SetRectanglePixels(TManage& m, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height) {
  TMPRegion& region = RegionAt(m, index);
  const bool image = m.bmpMemory->Width() != 0;
  const int32_t w = image ? m.bmpMemory->Width() : m.FOriginalImageWidth;
  const int32_t h = image ? m.bmpMemory->Height() : m.FOriginalImageHeight;
  // With no size there is nothing to divide by.
  enforce<EVelmoraError>(w > 0 && h > 0, msg::kNoRegionImageSize);
  region.X = Fraction(x, w);
  region.Y = Fraction(y, h);
  region.Width = Fraction(width, w);
  region.Height = Fraction(height, h);
}

struct RectangleEdge {
  const char16_t* name;
  DISPID id;
  float TMPRegion::*fraction;
  int32_t (*size)(const TManage&);
};
constexpr RectangleEdge kRectangleEdges[] = {
    {u"XMPRectangleX", 0x14A, &TMPRegion::X, RegionWidth},
    {u"XMPRectangleY", 0x14B, &TMPRegion::Y, RegionHeight},
    {u"XMPRectangleHeight", 0x14C, &TMPRegion::Height, RegionHeight},
    {u"XMPRectangleWidth", 0x14D, &TMPRegion::Width, RegionWidth},
};

constexpr RecordField<TMPRegion, WideString> kRegionTexts[] = {
    {u"XMPPersonEmailDigest", 0x14E, &TMPRegion::EmailEnc},
    {u"XMPPersonLiveIdCID", 0x14F, &TMPRegion::LiveId},
    {u"XMPPersonTag", 0x151, &TMPRegion::Name},
};

// Any value is stored as given; only a positive Microsoft rating is written.
constexpr XmpValue<int32_t> kRatings[] = {
    {u"FFO_Rating", 0x120, &TXMP::XMPRating},
    {u"FFO_RatingPercent", 0x13B, &TXMP::MSRating},
};

}  // namespace

void RegisterXmpRegionMembers(ManageTable& t) {
  for (const auto& row : kRatings) RegisterXmpValue(t, row);
  t.Field<com::LongBool>(u"XMPPriority", 0x121, &TManage::FXMPPriority);

  t.Method(u"AddXMPPersonTag", 0x143,
           [](TManage& m, const WideString& name) { return int32_t(m.FXMP->AddMPRegion(name)); }, {u"Name"});
  t.Method(u"DeleteXMPPersonTag", 0x144,
           [](TManage& m, int32_t index) {
             RegionAt(m, index);
             m.FXMP->DeleteMPRegion(index);
           },
           {u"Index"});
  t.Method(u"ClearXMPPersonTags", 0x145, [](TManage& m) { m.FXMP->ClearMPRegions(); });
  t.Get(u"XMPPersonTagCount", 0x146, [](TManage& m) { return int32_t(m.FXMP->MPRegionCount()); });

  t.Method(u"SetXMPRectangle", 0x147,
           [](TManage& m, int32_t index, float x, float y, float width, float height) {
             TMPRegion& region = RegionAt(m, index);
             region.X = x;
             region.Y = y;
             region.Width = width;
             region.Height = height;
           },
           {u"Index", u"x", u"y", u"Width", u"Height"});
  t.Method(u"SetXMPRectanglePX", 0x148, SetRectanglePixels, {u"Index", u"x", u"y", u"Width", u"Height"});
  for (const RectangleEdge& e : kRectangleEdges) {
    const auto fraction = e.fraction;
    const auto size = e.size;
    t.Method(e.name, e.id,
             [fraction, size](TManage& m, int32_t index) { return Pixels(RegionAt(m, index).*fraction, size(m)); },
             {u"Index"});
  }
  for (const auto& row : kRegionTexts) {
    const auto field = row.field;
    t.Property(
        row.name, row.id, [field](TManage& m, int32_t index) { return RegionAt(m, index).*field; },
        [field](TManage& m, int32_t index, const WideString& text) { RegionAt(m, index).*field = text; }, {u"Index"});
  }
}

}  // namespace vl::server
