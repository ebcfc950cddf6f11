// The roads an image takes into and out of the Manage object: a file, a byte array, Base64 text
// and a data URI, and the response of a web page. Run it with `make demo`, or from any folder:
//   velmora-host examples/03-roads.js               (writes roads.bmp in the working folder)
//   velmora-host --out page.bmp examples/03-roads.js browser
// The second form also sends the image as the page's response, as a script run by a web server
// does (the body lands in page.bmp).
var m = Server.CreateObject("Velmora64.Manage");

m.ReadFile(Server.MapPath("sample.bmp"));  // beside this script
WScript.Echo("read sample.bmp: " + m.Width + " x " + m.Height + ", " + m.FileSize + " bytes, type " +
             m.OriginalImageType);

// A file: the extension chooses the format. An existing file is replaced (OverwriteMode 0);
// OverwriteMode 1 would keep it, 2 would pick a free name beside it (roads~1.bmp ...).
m.WriteFile("roads.bmp");
WScript.Echo("written to " + m.FileName);

// A byte array, and back.
var bytes = m.BMPData;
WScript.Echo("BMPData: " + bytes.length + " bytes, NewFileSize('bmp') = " + m.NewFileSize("bmp"));
m.ReadData("bmp", bytes);

// Base64 in lines of 76 characters, and a data URI made of it.
var text = m.Base64Out("bmp");
WScript.Echo("Base64Out: " + text.length + " characters, first line " + text.split("\r\n")[0].length);
m.Base64In("data:image/bmp;base64," + text);
WScript.Echo("Base64In of the data URI: " + m.Width + " x " + m.Height);

// Bad input is refused with a message, and the object stays usable.
try {
  m.Base64In("bm90IGFuIGltYWdl");  // "not an image"
} catch (e) {
  WScript.Echo("Base64In of text: " + e.message);
}
m.ReadData("bmp", bytes);

if (WScript.Arguments[0] == "browser") {
  m.StreamToBrowser("bmp");  // Content-Length, then the bytes in chunks of 102,400
}
