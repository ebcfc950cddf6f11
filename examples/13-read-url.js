// Reading an image from a web address: ReadURL fetches it over HTTP or HTTPS and reads it as
// ReadFile reads a file. HTTPS certificates, their host names and dates are always checked.
// `make demo` serves the examples/ folder on a local address for it; by hand, from any folder:
//   python3 -m http.server --bind 127.0.0.1 --directory examples 8000 &
//   velmora-host examples/13-read-url.js http://127.0.0.1:8000/        (writes from-url.jpg)
//   velmora-host examples/13-read-url.js http://127.0.0.1:8000/ small.jpg
var base = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "http://127.0.0.1:8000/";
var m = Server.CreateObject("Velmora64.Manage");

m.HTTPTimeout = 10;                   // seconds to connect, and of silence while receiving
m.HTTPUserAgent = "Velmora example";  // sent as the User-Agent header (none when empty)
// m.URLUsername = "user"; m.URLPassword = "secret";  // sent only to this server, and only when it asks

// With the type check on, the address's extension names the type, or else the server's
// Content-Type does (image/jpeg, image/png ...).
m.IgnoreInputFileType = false;
m.ReadURL(base + "sample-photo.jpg");
WScript.Echo("read sample-photo.jpg from the address: " + m.Width + " x " + m.Height + ", type " +
             m.OriginalImageType + ", " + m.FileSize + " bytes");

// A request that fails keeps the answer's status and text, and the image stays as it was.
try {
  m.ReadURL(base + "no-such-picture.jpg");
} catch (e) {
  WScript.Echo("ReadURL of a missing picture: " + e.message);
}
WScript.Echo("HTTPReturnCode " + m.HTTPReturnCode + ", the image is still " + m.Width + " x " + m.Height);

m.ResizeFit(160, 160);
var output = WScript.Arguments.length > 1 ? WScript.Arguments[1] : "from-url.jpg";
m.WriteFile(output);
WScript.Echo("wrote " + output + ": " + m.Width + " x " + m.Height);
