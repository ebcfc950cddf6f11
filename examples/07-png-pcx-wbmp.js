// A PNG with an alpha channel read, edited and written as PNG (the alpha channel kept), PCX and
// WBMP (flattened onto the background colour). Run it with `make demo`, or from any folder:
//   velmora-host examples/07-png-pcx-wbmp.js     (writes disc.png, disc.pcx and disc.wbmp)
var m = Server.CreateObject("Velmora64.Manage");

m.ReadFile(Server.MapPath("sample-alpha.png"));
WScript.Echo("read sample-alpha.png: " + m.Width + " x " + m.Height + ", alpha " + m.HasAlpha +
             ", " + m.ColorDepth + " bits per pixel");

// Geometry changes the alpha channel with the image.
m.Resize(192, 144);
m.Rotate(90);
m.DPI = 150;
m.PNGTitle = "Sunset disc";
m.PNGAuthor = "Velmora example";
m.WriteFile("disc.png");
WScript.Echo("wrote disc.png: " + m.Width + " x " + m.Height + ", alpha " + m.HasAlpha + ", " +
             m.NewFileSize("png") + " bytes");

// Every other format flattens the alpha channel onto the background colour, for good.
m.BackgroundColor = "FFFFFF";
m.WriteFile("disc.pcx");
WScript.Echo("wrote disc.pcx: alpha " + m.HasAlpha + ", " + m.PCXData.length + " bytes");
m.WriteFile("disc.wbmp");
WScript.Echo("wrote disc.wbmp: " + m.WbmpData.length + " bytes");

// What was written reads back.
m.ReadFile("disc.png");
WScript.Echo("disc.png again: " + m.Width + " x " + m.Height + ", alpha " + m.HasAlpha + ", " + m.DPI +
             " dpi, title " + m.PNGTitle);
m.ReadFile("disc.pcx");
WScript.Echo("disc.pcx again: " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bits, " + m.DPI + " dpi");
m.ReadFile("disc.wbmp");
WScript.Echo("disc.wbmp again: " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bit");
