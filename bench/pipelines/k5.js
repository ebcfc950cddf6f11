// K5: small merges and faded text on a 6000 x 4000 GIF whose palette is full, as read (8 bits) or
// after ColorDepth = 24, keyed (its file names a transparent index) or not; and AlphaText on the
// image with an alpha channel (NewAlpha), large or cut to 600 x 400. Arguments: the file, "read",
// "24" or "small" (24 bits, cut to 600 x 400), the member ("merge": MergeBack of a 20 x 20 patch,
// "mergekeep": MergeBack of a 20 x 20 patch with an alpha channel onto the image with an alpha
// channel (NewAlpha) and KeepAlpha, "text": Text with TextTransPercent 50, "arctext": ArcText
// of three characters with TextTransPercent 50, "alphatext": AlphaText after NewAlpha), and how
// many calls (0: the read and the setting up alone). The patches (patch-20.png, patch-20a.png)
// lie beside the image. A call should cost what it touches, its box, whatever the image's size
// and transparency: within 1.3 times its twin's CPU, holding no more than the box beyond it.
var a = WScript.Arguments;
var m = Server.CreateObject("Velmora64.Manage");
m.ReadFile(a[0]);
if (a[1] != "read") m.ColorDepth = 24;
if (a[1] == "small") m.Crop(0, 0, 600, 400);
var member = a[2], calls = parseInt(a[3], 10);
var patch = a[0].replace(/[^\/]*$/, "") + (member == "mergekeep" ? "patch-20a.png" : "patch-20.png");
m.TextSize = 24;
m.TextColor = "0000FF";
m.TextTransPercent = 50;
if (member == "mergekeep") m.KeepAlpha = true;
if (member == "mergekeep") m.NewAlpha(128);
if (member == "alphatext") m.NewAlpha(0);
var W = Math.min(m.Width, 600) - 200, H = Math.min(m.Height, 400) - 60, i;
for (i = 0; i < calls; i++) {
  var x = i * 37 % W + 20, y = i * 53 % H + 20;
  if (member == "merge" || member == "mergekeep") m.MergeBack(patch, x, y);
  else if (member == "text") m.Text(x, y, "Faded text");
  else if (member == "arctext") m.ArcText(x + 60, y + 60, 40, 90, "abc", false, true);
  else if (member == "alphatext") m.AlphaText(x, y, "Alpha text");
}
