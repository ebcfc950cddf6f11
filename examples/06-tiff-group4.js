// A three-page CCITT Group 4 TIFF built page by page, then page 2 deleted from it. Run it with
// `make demo`, or from any folder:
//   velmora-host examples/06-tiff-group4.js            (writes pages-g4.tif)
//   velmora-host examples/06-tiff-group4.js pages.tif
var m = Server.CreateObject("Velmora64.Manage");
var output = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "pages-g4.tif";

// Group 4 codes black and white: each page is converted first.
m.CompressionType = 2;
m.ReadFile(Server.MapPath("sample.bmp"));
for (var page = 1; page <= 3; page++) {
  m.Rotate(90);
  m.AddToTIF(0);
  WScript.Echo("page " + page + ": " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bit");
}
m.WriteFile(output);
m.ClearTIF();

// Pages 2 to 2 removed, in place: the other pages are copied as they are, still coded.
m.DeleteTIF(output, "", 2, 1);
for (var page = 1; page <= 3; page++) {
  m.ReadImageNumber = page;
  try {
    m.ReadFile(output);
    WScript.Echo("read page " + page + ": " + m.Width + " x " + m.Height);
  } catch (e) {
    WScript.Echo("page " + page + ": " + e.message);
  }
}
