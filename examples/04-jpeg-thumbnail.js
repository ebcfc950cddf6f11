// A JPEG thumbnail that keeps the picture's metadata: the EXIF, IPTC and XMP records that the
// read found travel with the image and are written into the thumbnail. Run it with `make demo`,
// or from any folder:
//   velmora-host examples/04-jpeg-thumbnail.js           (writes sample-thumbnail.jpg)
//   velmora-host examples/04-jpeg-thumbnail.js thumb.jpg
var m = Server.CreateObject("Velmora64.Manage");

m.ReadFile(Server.MapPath("sample-photo.jpg"));
WScript.Echo("read sample-photo.jpg: " + m.Width + " x " + m.Height + ", about quality " + m.JpegApproxQuality +
             ", " + m.DPI + " dpi, progressive " + m.ProgressiveJpeg + ", grey " + m.JpegGrayScale);

// Fit into 160 x 160 with the Lanczos3 filter; the records are not touched by editing.
m.Resample = true;
m.FilterType = 5;
m.ResizeFit(160, 160);

// Written at quality 85 with the records read (KeepXMP is on by default).
m.JpegQuality = 85;
var output = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "sample-thumbnail.jpg";
m.WriteFile(output);
WScript.Echo("wrote " + output + ": " + m.Width + " x " + m.Height + ", " + m.JPGData.length + " bytes");

// The thumbnail read back: its quality estimate is the one it was written with.
m.ReadFile(output);
WScript.Echo("read back: " + m.Width + " x " + m.Height + ", about quality " + m.JpegApproxQuality);
