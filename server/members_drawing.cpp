// Registration of the drawing members (bodies in manage_drawing.cpp); the pen, brush and
// antialias settings are registered with the other settings.
#include "server/manage.h"

namespace vl::server {

// Registration of the drawing members; most are Methods whose parameter names give the coordinates
// in call order.
void RegisterDrawingMembers(ManageTable& t) {
  // Pixel is a property with indexes: both the read and the write take x and y.
  t.Property(u"Pixel", 0x3B, &TManage::GetPixel, &TManage::SetPixel, {u"x", u"y"});
  t.Property(u"BmpHandle", 0x49, &TManage::GetBmpHandle, &TManage::SetBmpHandle);
  t.Property(u"PalHandle", 0x4A, &TManage::GetPalHandle, &TManage::SetPalHandle);
  t.Method(u"NewImage", 0x2B, &TManage::NewImage, {u"Width", u"Height", u"Colour"});
  // Line and DrawLine share a parameter list but are bound to two different bodies, unlike the
  // colour file's GrayScale and GreyScale.
  t.Method(u"Line", 0x3C, &TManage::Line, {u"x1", u"y1", u"x2", u"y2"});
  t.Method(u"DrawLine", 0x45, &TManage::DrawLine, {u"x1", u"y1", u"x2", u"y2"});
  // Arc, Chord and Pie take eight coordinates with the same names, so a script can switch between
  // them without changing its arguments.
  t.Method(u"Arc", 0x3D, &TManage::Arc, {u"x1", u"y1", u"x2", u"y2", u"X3", u"Y3", u"X4", u"Y4"});
  t.Method(u"Chord", 0x3E, &TManage::Chord, {u"x1", u"y1", u"x2", u"y2", u"X3", u"Y3", u"X4", u"Y4"});
  t.Method(u"Pie", 0x40, &TManage::Pie, {u"x1", u"y1", u"x2", u"y2", u"X3", u"Y3", u"X4", u"Y4"});
  t.Method(u"Ellipse", 0x3F, &TManage::Ellipse, {u"x1", u"y1", u"x2", u"y2"});
  t.Method(u"Rectangle", 0x41, &TManage::Rectangle, {u"x1", u"y1", u"x2", u"y2"});
  t.Method(u"RoundRect", 0x42, &TManage::RoundRect, {u"x1", u"y1", u"x2", u"y2", u"X3", u"Y3"});
  // Arc3XY and Circle3XY take three points; CircleCR takes a centre and R.
  t.Method(u"Arc3XY", 0xDB, &TManage::Arc3XY, {u"x1", u"y1", u"x2", u"y2", u"X3", u"Y3"});
  t.Method(u"Circle3XY", 0xDC, &TManage::Circle3XY, {u"x1", u"y1", u"x2", u"y2", u"X3", u"Y3"});
  t.Method(u"CircleCR", 0xDD, &TManage::CircleCR, {u"x", u"y", u"R"});
  t.Method(u"FloodFill", 0x47, &TManage::FloodFill, {u"x", u"y"});
  t.Method(u"FillToBorder", 0x48, &TManage::FillToBorder, {u"x", u"y", u"Colour"});
  // PointAdd and BezierPointAdd take one point per call, while Polygon and PolyBezier take no
  // arguments at all.
  t.Method(u"PointAdd", 0x94, &TManage::PointAdd, {u"x", u"y"});
  t.Method(u"BezierPointAdd", 0xC6, &TManage::BezierPointAdd, {u"x", u"y"});
  t.Method(u"Polygon", 0x95, &TManage::Polygon);
  t.Method(u"PolyBezier", 0xC8, &TManage::PolyBezier);
  // The bitmap brush is set from a path or from a handle, and ClearBitmapBrush needs neither.
  t.Method(u"SetBitmapBrush", 0x98, &TManage::SetBitmapBrush, {u"Path"});
  t.Method(u"SetBitmapBrushHandle", 0x9A, &TManage::SetBitmapBrushHandle, {u"Handle"});
  t.Method(u"ClearBitmapBrush", 0x99, &TManage::ClearBitmapBrush);
}

}  // namespace vl::server
