// K1: a round of painting on a 6000 x 4000 GIF whose palette is full, as read (8 bits) or after
// ColorDepth = 24, keyed (its file names a transparent index) or not. Arguments: the file, "read"
// or "24", "none" (the read alone) or "round", and how many rounds (1 unless given). The round: 20 filled rectangles, a smoothed
// ellipse and line, two texts, a flood fill, 2,000 Pixel puts, 50 PixelArray rows. Its cost should
// follow what it paints: a keyed round within 1.3 times the CPU of the opaque one, holding no more
// than the image, its channel and the painted box.
var a = WScript.Arguments;
var m = Server.CreateObject("Velmora64.Manage");
m.ReadFile(a[0]);
if (a[1] == "24") m.ColorDepth = 24;
var rounds = a[2] == "round" ? (a.length > 3 ? parseInt(a[3], 10) : 1) : 0;
for (var n = 0; n < rounds; n++) {
  var W = m.Width, H = m.Height, i;
  m.BrushStyle = 0;
  m.BrushColor = "3366CC";
  for (i = 0; i < 20; i++) m.Rectangle(i * 251 % W, i * 173 % H, i * 251 % W + 40, i * 173 % H + 30);
  m.Antialias = true;
  m.PenColor = "CC3300";
  m.PenThickness = 3;
  m.Ellipse(100, 100, 400, 300);
  m.Line(500, 500, 900, 700);
  m.Antialias = false;
  m.TextSize = 24;
  m.TextColor = "0000FF";
  m.Text(50, 50, "A round of painting");
  m.Text(2000, 1500, "on a keyed image");
  m.BrushColor = "00AA00";
  m.FloodFill(10, 10);
  for (i = 0; i < 2000; i++) m.Pixel(i * 37 % W, i * 53 % H, "123456");
  for (i = 0; i < 50; i++) m.PixelArray(i * 7 + 1, m.PixelArray(i * 7));
}
