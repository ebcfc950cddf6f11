// The caption page: an image of the folder images/ beside this script with a line of text drawn
// along its foot, sent as PNG (caption.js?image=NAME&text=TEXT). Served by velmora-host as a CGI
// program under a web server: `make serve`.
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
  m.ReadFile(folder + "/" + image);
  // White letters on a black band, left-aligned, a margin above the foot of the image.
  m.TextFont = "DejaVu Sans";
  m.TextSize = 20;
  m.TextColor = "FFFFFF";
  m.TextBG = "000000";
  m.TextOpaque = true;
  m.Antialias = true;
  m.Text(margin, m.Height - margin - m.TextHeight(text), text);
  Response.ContentType = "image/png";
  m.StreamToBrowser("png");
}
