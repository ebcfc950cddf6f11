// K6: small paints on a 3000 x 2000 GIF after ColorDepth = 24, keyed (its file names a transparent
// index, which goes on as a key channel) or not. Arguments: the file, and "none" (the read and
// the depth alone) or "paint": 300 Pixel puts and 150 filled rectangles of 20 x 15, in two colours,
// over the whole image. The paints should cost what they touch: on the keyed image within 1.3
// times what they cost on the opaque one. The loop runs in a function, whose locals the script
// engine reaches far more cheaply than its globals.
(function (file, what) {
  var m = Server.CreateObject("Velmora64.Manage");
  m.ReadFile(file);
  m.ColorDepth = 24;
  if (what == "none") return;
  if (what != "paint") throw new Error("k6.js: no paint " + what);
  var W = m.Width, H = m.Height, i, x, y;
  var colours = ["3366CC", "CC6633"];
  m.BrushStyle = 0;
  m.BrushColor = "3366CC";
  m.PenColor = "CC6633";
  for (i = 0; i < 300; i++) m.Pixel(i * 37 % W, i * 53 % H, colours[i % 2]);
  for (i = 0; i < 150; i++) {
    x = i * 97 % (W - 20);
    y = i * 61 % (H - 15);
    m.Rectangle(x, y, x + 20, y + 15);
  }
})(WScript.Arguments[0], WScript.Arguments[1]);
