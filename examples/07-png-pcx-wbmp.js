// A PNG with an alpha channel read, edited and written as PNG (the alpha channel kept), PCX and
// WBMP (flattened onto the background colour). Run it with `make demo`, or from this folder:
//   velmora-host 07-png-pcx-wbmp.js        (the files go to ../out)
var m = Server.CreateObject("Velmora64.Manage");

m.ReadFile("sample-alpha.png");
WScript.Echo("read sample-alpha.png: " + m.Width + " x " + m.Height + ", alpha " + m.HasAlpha +
             ", " + m.ColorDepth + " bits per pixel");

// Geometry changes the alpha channel with the image.
m.Resize(192, 144);
m.Rotate(90);
m.DPI = 150;
m.PNGTitle = "Sunset disc";
m.PNGAuthor = "Velmora example";
m.WriteFile("../out/disc.png");
WScript.Echo("wrote disc.png: " + m.Width + " x " + m.Height + ", alpha " + m.HasAlpha + ", " +
             m.NewFileSize("png") + " bytes");

// Every other format flattens the alpha channel onto the background colour, for good.
m.BackgroundColor = "FFFFFF";
m.WriteFile("../out/disc.pcx");
WScript.Echo("wrote disc.pcx: alpha " + m.HasAlpha + ", " + m.PCXData.length + " bytes");
m.WriteFile("../out/disc.wbmp");
WScript.Echo("wrote disc.wbmp: " + m.WbmpData.length + " bytes");

// What was written reads back.
m.ReadFile("../out/disc.png");
WScript.Echo("disc.png again: " + m.Width + " x " + m.Height + ", alpha " + m.HasAlpha + ", " + m.DPI +
             " dpi, title " + m.PNGTitle);
m.ReadFile("../out/disc.pcx");
WScript.Echo("disc.pcx again: " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bits, " + m.DPI + " dpi");
m.ReadFile("../out/disc.wbmp");
WScript.Echo("disc.wbmp again: " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bit");
