// K4: a bitmap brush on a 6000 x 4000 GIF as read (8 bits, its palette full), keyed or not.
// Arguments: the file, the brush's BMP, "none" (the read and the brush alone) or "round", and how
// many rounds (1 unless given). The round: 5 filled rectangles of 40 x 30, each round elsewhere
// (so that each paints pixels of the brush it has not painted before). A round should cost what
// it paints, not what the brush holds: on the keyed image within 1.3 times the CPU of the opaque
// one. The 10 x 10 brush shows what the rectangles cost with a pattern of few colours; the 1000 x
// 1000 one has a colour of its own in nearly every pixel.
var a = WScript.Arguments;
var m = Server.CreateObject("Velmora64.Manage");
m.ReadFile(a[0]);
m.SetBitmapBrush(a[1]);
var rounds = a[2] == "round" ? (a.length > 3 ? parseInt(a[3], 10) : 1) : 0;
m.PenStyle = 5;
for (var n = 0; n < rounds; n++) {
  var W = m.Width, H = m.Height, i;
  for (i = 0; i < 5; i++) {
    var x = (n * 5 + i) * 251 % W, y = (n * 5 + i) * 173 % H;
    m.Rectangle(x, y, x + 40, y + 30);
  }
}
