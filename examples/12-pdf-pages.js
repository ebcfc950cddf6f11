// A PDF of two pages, and its second image read back. AddToPDF collects one page per call: the
// colour photograph becomes a JPEG page, its black-and-white version a CCITT Group 4 page, each
// sized by DPI. ImageCount counts the images of the file and ReadImageNumber chooses one. The
// collected document carries no document information: PDFTitle, PDFAuthor, PDFSubject and
// PDFKeywords go only into the one-page PDF written of the current image when nothing is
// collected. Run it with `make demo`, or from any folder:
//   velmora-host examples/12-pdf-pages.js            (writes two-pages.pdf, pdf-image2.png)
//   velmora-host examples/12-pdf-pages.js doc.pdf image2.png
var m = Server.CreateObject("Velmora64.Manage");
var pdf = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "two-pages.pdf";
var image = WScript.Arguments.length > 1 ? WScript.Arguments[1] : "pdf-image2.png";

// A camera stores a photo as its sensor saw it, and says in the EXIF tag Orientation how to show
// it (a phone held upright: Orientation 6). A PDF page carries no such tag, so the pixels are
// turned upright instead (Rotate turns counter-clockwise, FlipX mirrors top to bottom, FlipY
// left to right).
function turnUpright(m) {
  switch (m.ExifValueByName("Orientation")) {
    case "2": m.FlipY(); break;
    case "3": m.Rotate(180); break;
    case "4": m.FlipX(); break;
    case "5": m.Rotate(270); m.FlipY(); break;
    case "6": m.Rotate(270); break;
    case "7": m.Rotate(90); m.FlipY(); break;
    case "8": m.Rotate(90); break;
  }
}

m.ReadFile(Server.MapPath("sample-photo.jpg"));
turnUpright(m);
m.DPI = 150;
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
