// Registration of the text and font members (bodies in manage_text.cpp); the text settings are
// registered with the other settings.
#include "server/manage.h"

namespace vl::server {

void RegisterTextMembers(ManageTable& t) {
  t.Method(u"Text", 0x5, &TManage::Text, {u"x", u"y", u"TextOut"});
  t.Get(u"TextWidth", 0x2C, &TManage::GetTextWidth, {u"Text"});
  t.Get(u"TextHeight", 0x2D, &TManage::GetTextHeight, {u"Text"});
  t.Method(u"ArcText", 0xEF, &TManage::ArcText, {u"x", u"y", u"R", u"Angle", u"Text", u"Internal", u"Clockwise"});
  t.Get(u"FontNames", 0x35, &TManage::GetFontNames);
  t.Method(u"AddFont", 0x149, &TManage::AddFont, {u"FileName"});
  t.Method(u"FreeAddedFonts", 0x150, &TManage::FreeAddedFonts);
}

}  // namespace vl::server
