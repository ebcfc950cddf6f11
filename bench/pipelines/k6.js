// K6: small paints on a 3000 x 2000 GIF after ColorDepth = 24, keyed (its file names a transparent
// index, which goes on as a key channel) or not. Arguments: the file, "none" (the read and the
// depth alone) or "paint", and the rectangles' width and height (20 and 15 unless given). The
// paint: 300 Pixel puts and 150 filled rectangles with an outline, in two colours, over the whole
// image. The paints should cost what they touch: on the keyed image within 1.3 times what they
// cost on the opaque one. The loop runs in a function, whose locals the script engine reaches far
// more cheaply than its globals.
(function (file, what, w, h) {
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
    x = i * 97 % (W - w);
    y = i * 61 % (H - h);
    m.Rectangle(x, y, x + w, y + h);
  }
})(WScript.Arguments[0], WScript.Arguments[1], parseInt(WScript.Arguments[2] || "20", 10),
   parseInt(WScript.Arguments[3] || "15", 10));
