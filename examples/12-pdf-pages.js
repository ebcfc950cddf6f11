// A PDF of two pages, and its second image read back. AddToPDF collects one page per call: the
// colour photograph becomes a JPEG page, its black-and-white version a CCITT Group 4 page, each
// sized by DPI. ImageCount counts the images of the file and ReadImageNumber chooses one. Run it
// with `make demo`, or from any folder:
//   velmora-host examples/12-pdf-pages.js            (writes two-pages.pdf, pdf-image2.png)
//   velmora-host examples/12-pdf-pages.js doc.pdf image2.png
var m = Server.CreateObject("Velmora64.Manage");
var pdf = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "two-pages.pdf";
var image = WScript.Arguments.length > 1 ? WScript.Arguments[1] : "pdf-image2.png";

m.ReadFile(Server.MapPath("sample-photo.jpg"));
m.DPI = 150;
m.PDFTitle = "Two pages";
m.AddToPDF(0);     // page 1: JPEG
m.ConvertToBW();
m.AddToPDF(0);     // page 2: Group 4
m.WriteFile(pdf);  // the collected pages, not the current image
WScript.Echo("wrote " + pdf + ": " + m.ImageCount(pdf) + " images");

m.ClearPDF();
m.ReadImageNumber = 2;
m.ReadFile(pdf);
WScript.Echo("image 2: " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bits");
m.WriteFile(image);
