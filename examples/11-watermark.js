// A photo watermarked with a PNG logo that has an alpha channel: once in the bottom-right corner,
// then tiled over the whole photo and fainter. Run it with `make demo`, or from any folder:
//   velmora-host examples/11-watermark.js               (writes watermark*.jpg, watermark-mask.bmp)
//   velmora-host examples/11-watermark.js once.bmp tiled.bmp mask.bmp
var m = Server.CreateObject("Velmora64.Manage");
var once = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "watermark.jpg";
var tiled = WScript.Arguments.length > 1 ? WScript.Arguments[1] : "watermark-tiled.jpg";
var mask = WScript.Arguments.length > 2 ? WScript.Arguments[2] : "watermark-mask.bmp";

// The samples beside this script.
var logo = Server.MapPath("sample-alpha.png"), photo = Server.MapPath("sample-photo.jpg");

// The logo's own alpha channel, as a grey picture: white where the logo is opaque.
m.ReadFile(logo);
var logoWidth = m.Width, logoHeight = m.Height;
WScript.Echo("logo: " + logoWidth + " x " + logoHeight + ", alpha " + m.HasAlpha);
m.SaveAlphaAsBMP(mask);

// Once, 16 pixels from the bottom-right corner, 30 % transparent on top of its own alpha.
m.ReadFile(photo);
m.Tile = false;
m.TransPercent = 30;
m.MergeBack(logo, m.Width - logoWidth - 16, m.Height - logoHeight - 16);
m.WriteFile(once);
WScript.Echo("wrote " + once + ": " + m.Width + " x " + m.Height + ", alpha " + m.HasAlpha);

// Tiled from the top-left corner over the whole photo (x and y play no part), 75 % transparent.
m.ReadFile(photo);
m.Tile = true;
m.TransPercent = 75;
m.MergeBack(logo, 0, 0);
m.WriteFile(tiled);
WScript.Echo("wrote " + tiled + ": " + m.Width + " x " + m.Height);
