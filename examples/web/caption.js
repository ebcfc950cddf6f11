// The caption page: an image of the folder images/ beside this script with a line of text drawn
// along its foot, sent upright as PNG without the metadata of the photo
// (caption.js?image=NAME&text=TEXT).
// Served by velmora-host as a CGI program under a web server: `make serve`.
var maxLength = 100;
var margin = 8;
var folder = Server.MapPath("images");
var m = Server.CreateObject("Velmora64.Manage");

// Only a name the folder lists is read: the address cannot lead the script to another file.
var image = Request.QueryString("image");
m.DirName = folder;
var listed = false;
for (var i = 0; i < m.FileList.Count; i++) listed = listed || m.FileList.Item(i) === image;
// One line: line breaks in the text become blanks.
var text = Request.QueryString("text").replace(/[\r\n]+/g, " ");

// A tag of a run of bytes: their FNV-1a hash (32 bits) and their length, in hexadecimal.
function fingerprint(bytes) {
  var h = 0x811c9dc5;
  for (var i = 0; i < bytes.length; i++) {
    h ^= bytes[i];
    h = (h + (h << 1) + (h << 4) + (h << 7) + (h << 8) + (h << 24)) >>> 0;  // times 16777619
  }
  return ("0000000" + h.toString(16)).slice(-8) + "-" + bytes.length.toString(16);
}

// A camera stores a photo as its sensor saw it, and says in the EXIF tag Orientation how to show
// it (a phone held upright: Orientation 6). The PNG carries no such tag, so the pixels are turned
// upright instead (Rotate turns counter-clockwise, FlipX mirrors top to bottom, FlipY left to
// right), before the caption is drawn along the foot the viewer sees.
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

var refuse = function (status, message) {
  Response.Status = status;
  Response.ContentType = "text/plain";
  Response.Write(message + "\n");
};
if (image === "" || !listed) {
  refuse("404 Not Found", "No such image.");
} else if (text === "" || text.length > maxLength) {
  refuse("400 Bad Request", "The text of a caption has 1 to " + maxLength + " characters.");
} else {
  // What the photo's records say (where it was taken, with which camera) is not published; its
  // colour profile is kept.
  m.KeepICCProfile = true;
  m.ReadFile(folder + "/" + image);
  turnUpright(m);
  m.ClearMetadata();
  // White letters on a black band, left-aligned, a margin above the foot of the image.
  m.TextFont = "DejaVu Sans";
  m.TextSize = 20;
  m.TextColor = "FFFFFF";
  m.TextBG = "000000";
  m.TextOpaque = true;
  m.Antialias = true;
  m.Text(margin, m.Height - margin - m.TextHeight(text), text);
  var png = m.PNGData;
  // The same image and text give the same picture: a browser keeps it for a day, and the tag
  // names these very bytes.
  Response.ContentType = "image/png";
  Response.AddHeader("Cache-Control", "public, max-age=86400");
  Response.AddHeader("ETag", '"' + fingerprint(png) + '"');
  Response.BinaryWrite(png);
}
