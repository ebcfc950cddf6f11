// K2: pens, brushes and pixels in colours a full palette lacks, on a GIF whose 256 entries are all
// in use (6000 x 4000, or its 600 x 400 twin), as read (8 bits) or after ColorDepth = 4.
// Arguments: the file, "read" or "4", "none" (the read alone) or "round", and how many rounds (1
// unless given). The round: 200 Pixel puts and 20 filled rectangles (40 x 30), each in a colour
// the palette lacks. Each call should cost what it paints: a round on the large image within 1.3
// times the CPU of one on the small image.
var a = WScript.Arguments;
var m = Server.CreateObject("Velmora64.Manage");
m.ReadFile(a[0]);
if (a[1] == "4") m.ColorDepth = 4;
var rounds = a[2] == "round" ? (a.length > 3 ? parseInt(a[3], 10) : 1) : 0;
var lacking = ["123456", "FEDCBA", "0A0B0C", "C0B0A0"];
for (var n = 0; n < rounds; n++) {
  var W = m.Width, H = m.Height, i;
  for (i = 0; i < 200; i++) m.Pixel(i * 37 % W, i * 53 % H, lacking[i % 4]);
  m.BrushStyle = 0;
  for (i = 0; i < 20; i++) {
    m.PenColor = lacking[i % 4];
    m.BrushColor = lacking[(i + 1) % 4];
    m.Rectangle(i * 251 % W, i * 173 % H, i * 251 % W + 40, i * 173 % H + 30);
  }
}
