// Registration of the colour and filter members (bodies in manage_colour.cpp).
#include "server/manage.h"

namespace vl::server {

// Each call binds a script name and a dispatch ID to a TManage member, and lists the parameter
// names a script may pass by name.
void RegisterColourMembers(ManageTable& t) {
  t.Method(u"OLEColorToStr", 0x91, &TManage::OLEColorToStr, {u"Color"});
  t.Method(u"StrToOLEColor", 0x92, &TManage::StrToOLEColor, {u"ColorStr"});
  // ColorDepth gets only its put here; members_core.cpp registers the get under the same ID 0x2F,
  // and the two together make one property.
  t.Property(u"Transparent", 0x2A, &TManage::GetTransparent, &TManage::SetTransparent);
  t.Put(u"ColorDepth", 0x2F, &TManage::SetColorDepth);
  // GrayScale and GreyScale reach the same body under two IDs, so either spelling does the same
  // work; a change to GrayScale changes both.
  t.Method(u"GrayScale", 0x59, &TManage::GrayScale);
  t.Method(u"GreyScale", 0x5A, &TManage::GrayScale);
  t.Method(u"ConvertToBW", 0x84, &TManage::ConvertToBW);
  t.Method(u"Brightness", 0x4D, &TManage::Brightness, {u"Factor"});
  t.Method(u"Contrast", 0x50, &TManage::Contrast, {u"Factor"});
  t.Method(u"ColorAdjust", 0x5B, &TManage::ColorAdjust, {u"Value", u"Red", u"Green", u"Blue"});
  t.Method(u"Sharpen", 0x51, &TManage::Sharpen);
  t.Method(u"Blur", 0x78, &TManage::Blur);
  t.Method(u"SharpenBy", 0x97, &TManage::SharpenBy, {u"Value"});
  t.Method(u"BlurBy", 0x96, &TManage::BlurBy, {u"Value"});
  t.Method(u"Invert", 0x12B, &TManage::Invert);
  t.Method(u"HLSAdjust", 0x126, &TManage::HLSAdjust, {u"Hue", u"Lightness", u"Saturation"});
  t.Method(u"HLSToRGB", 0x125, &TManage::HLSToRGB, {u"Hue", u"Lightness", u"Saturation"});
  t.Method(u"RGBToHue", 0x122, &TManage::RGBToHue, {u"RGB"});
  t.Method(u"RGBToLightness", 0x123, &TManage::RGBToLightness, {u"RGB"});
  t.Method(u"RGBToSaturation", 0x124, &TManage::RGBToSaturation, {u"RGB"});
  t.Method(u"CombineColors", 0x142, &TManage::CombineColors, {u"Color", u"DeltaRed", u"DeltaGreen", u"DeltaBlue"});
  t.Method(u"ColorReplace", 0x154, &TManage::ColorReplace, {u"OldColor", u"NewColor"});
  // SetSelection takes two corners; ClearSelection takes nothing.
  t.Method(u"SetSelection", 0x152, &TManage::SetSelection, {u"x1", u"y1", u"x2", u"y2"});
  t.Method(u"ClearSelection", 0x153, &TManage::ClearSelection);
}

}  // namespace vl::server
