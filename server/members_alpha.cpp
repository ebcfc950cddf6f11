// Registration of the alpha and palette-transparency members (bodies in manage_alpha.cpp);
// KeepAlpha, HasBackground, BackgroundColor, ExtraAlphaValue and TransparentArray are with the
// settings.
#include "server/manage.h"

namespace vl::server {

void RegisterAlphaMembers(ManageTable& t) {
  t.Get(u"HasAlpha", 0xFC, &TManage::HasAlphaChannel);
  t.Property(u"TransparentPalette", 0x158, &TManage::GetTransparentPalette, &TManage::SetTransparentPalette);
  t.Property(u"AlphaPixel", 0x13F, &TManage::GetAlphaPixel, &TManage::SetAlphaPixel, {u"x", u"y"});
  t.Property(u"AlphaHDC", 0x141, &TManage::GetAlphaHDC, &TManage::SetAlphaHDC);
  t.Method(u"ClearAlpha", 0xFE, &TManage::ClearAlpha);
  t.Method(u"CombineAlphaWithBG", 0xFF, &TManage::CombineAlphaWithBG);
  t.Method(u"NewAlpha", 0x13C, &TManage::NewAlpha, {u"Value"});
  t.Method(u"SaveAlphaAsBMP", 0x13D, &TManage::SaveAlphaAsBMP, {u"FileName"});
  t.Method(u"LoadAlphaAsBMP", 0x13E, &TManage::LoadAlphaAsBMP, {u"FileName"});
  t.Method(u"AlphaText", 0x140, &TManage::AlphaText, {u"x", u"y", u"TextOut"});
  t.Method(u"PaletteToAlpha", 0x15A, &TManage::PaletteToAlpha);
}

}  // namespace vl::server
