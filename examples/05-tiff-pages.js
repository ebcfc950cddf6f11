// Reading one page of a multi-page TIFF: ReadImageNumber chooses the page. sample-pages.tif holds
// a colour page (LZW), a black-and-white page (CCITT Group 4) and a grey page (Deflate). Run it
// with `make demo`, or from any folder:
//   velmora-host examples/05-tiff-pages.js              (writes sample-page2.bmp)
//   velmora-host examples/05-tiff-pages.js page2.bmp
var m = Server.CreateObject("Velmora64.Manage");

var sample = Server.MapPath("sample-pages.tif");
var compressions = ["none", "PackBits", "Group 4", "Group 3", "LZW"];
for (var page = 1; page <= 3; page++) {
  m.ReadImageNumber = page;
  m.ReadFile(sample);
  WScript.Echo("page " + page + ": " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bits, " +
               compressions[m.CompressionType]);
}

// Page 2 again, written out as a BMP.
m.ReadImageNumber = 2;
m.ReadFile(sample);
var output = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "sample-page2.bmp";
m.WriteFile(output);
WScript.Echo("wrote " + output + ": " + m.Width + " x " + m.Height);
