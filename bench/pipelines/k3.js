// K3: paints that cover the whole of a 6000 x 4000 GIF after ColorDepth = 24, keyed (its file
// names a transparent index, which goes on as a key channel) or not. Arguments: the file, the
// paint ("none" for the read alone, "rectangle" a filled rectangle over the whole image,
// "smoothed" a smoothed ellipse as large as the image, "flood" a flood fill of the disc in its
// middle), and how many times (1 unless given), each in another colour. A keyed paint should cost
// within 1.3 times the CPU of the opaque one and hold no more than the key channel (24 MB) beyond
// it.
var a = WScript.Arguments;
var m = Server.CreateObject("Velmora64.Manage");
m.ReadFile(a[0]);
m.ColorDepth = 24;
var times = a[1] == "none" ? 0 : (a.length > 2 ? parseInt(a[2], 10) : 1);
var colours = ["3366CC", "CC6633"];
var W = m.Width, H = m.Height;
m.BrushStyle = 0;
m.Antialias = a[1] == "smoothed";
for (var n = 0; n < times; n++) {
  m.BrushColor = colours[n % 2];
  if (a[1] == "rectangle") m.Rectangle(0, 0, W, H);
  else if (a[1] == "smoothed") m.Ellipse(0, 0, W, H);
  else if (a[1] == "flood") m.FloodFill(W / 2, H / 2);
  else throw new Error("no paint " + a[1]);
}
