// F1: flood fills of small areas on a large or a small white image. Arguments: the width and the
// height of the image, the member ("floodfill": FloodFill inside the box; "filltoborder":
// FillToBorder up to its black outline) and how many calls (at most 12). Twelve black outlines of
// 42 x 42 are drawn first, whatever the count, so that each call fills the 40 x 40 inside of one
// of them. A call should cost what it fills, whatever the image's size.
(function (width, height, member, calls) {
  var m = Server.CreateObject("Velmora64.Manage");
  m.NewImage(width, height, "FFFFFF");
  m.PenColor = "000000";
  m.BrushStyle = 1;
  var i, x = [], y = [];
  for (i = 0; i < 12; i++) {
    x[i] = 10 + (i % 4) * 60;
    y[i] = 10 + Math.floor(i / 4) * 60;
    m.Rectangle(x[i], y[i], x[i] + 42, y[i] + 42);
  }
  m.BrushStyle = 0;
  m.BrushColor = "3366CC";
  for (i = 0; i < calls; i++) {
    if (member == "floodfill") m.FloodFill(x[i] + 20, y[i] + 20);
    else if (member == "filltoborder") m.FillToBorder(x[i] + 20, y[i] + 20, "000000");
    else throw new Error("f1.js: no member " + member);
  }
})(parseInt(WScript.Arguments[0], 10), parseInt(WScript.Arguments[1], 10), WScript.Arguments[2],
   parseInt(WScript.Arguments[3], 10));
