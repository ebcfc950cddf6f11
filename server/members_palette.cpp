// Registration of the palette and pixel-row members (bodies in manage_palette.cpp).
#include "server/manage.h"

namespace vl::server {

void RegisterPaletteMembers(ManageTable& t) {
  t.Property(u"PaletteEntry", 0xE9, &TManage::GetPaletteEntry, &TManage::SetPaletteEntry, {u"Index"});
  t.Get(u"PaletteSize", 0xEA, &TManage::GetPaletteSize);
  t.Method(u"ColorIndex", 0xEB, &TManage::ColorIndex, {u"Colour"});
  t.Method(u"FindUnusedColor", 0xEC, &TManage::FindUnusedColor);
  t.Property(u"PixelArray", 0xED, &TManage::GetPixelArray, &TManage::SetPixelArray, {u"Row"});
  t.Get(u"BytesPerRow", 0xEE, &TManage::GetBytesPerRow);
}

}  // namespace vl::server
