// The gallery: a page of thumbnails of the images in the folder images/ beside this script. The
// page lists the folder with FileList; each thumbnail is made on request by this same script
// (gallery.js?image=NAME): the image is read, turned upright, fitted into 120 x 120 pixels and
// sent as JPEG, without the metadata of the photo. A thumbnail links to the caption page (caption.js), which
// shows the image with its name on it.
// Served by velmora-host as a CGI program under a web server: `make serve`.
var box = 120;
var folder = Server.MapPath("images");
var m = Server.CreateObject("Velmora64.Manage");

// The images of the folder, by the extensions the object reads.
var readable = ["bmp", "gif", "jpg", "jpeg", "jpe", "png", "pcx", "wbmp", "wbm", "tif", "tiff"];
m.DirName = folder;
var names = [];
for (var i = 0; i < m.FileList.Count; i++) {
  var name = m.FileList.Item(i);
  var dot = name.lastIndexOf(".");
  if (dot > 0 && readable.indexOf(name.substring(dot + 1).toLowerCase()) >= 0) names.push(name);
}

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
// it: a phone held upright stores its photo sideways with Orientation 6, which every browser
// turns. An image written without the tag carries the turn in its pixels instead (Rotate turns
// counter-clockwise, FlipX mirrors top to bottom, FlipY left to right).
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

var image = Request.QueryString("image");
if (image !== "") {
  // Only a name the folder lists is read: the address cannot lead the script to another file.
  if (names.indexOf(image) < 0) {
    Response.Status = "404 Not Found";
    Response.ContentType = "text/plain";
    Response.Write("No such image.\n");
  } else {
    // The records a photo carries travel into every image written from it, and a public page
    // would tell where each photo was taken (GPS) and with which camera (its serial number).
    // They are emptied once the picture stands upright; the colour profile, which says how the
    // colours are meant, is read and kept. The box is square, so the picture is turned once it
    // is small: the same thumbnail for a fraction of the memory.
    m.KeepICCProfile = true;
    m.ReadFile(folder + "/" + image);
    m.ResizeFit(box, box);
    turnUpright(m);
    m.ClearMetadata();
    m.JpegQuality = 85;
    var thumbnail = m.JPGData;
    // The same file gives the same thumbnail: a browser keeps it for a day instead of asking for
    // every thumbnail on every visit, and the tag names these very bytes.
    Response.ContentType = "image/jpeg";
    Response.AddHeader("Cache-Control", "public, max-age=86400");
    Response.AddHeader("ETag", '"' + fingerprint(thumbnail) + '"');
    Response.BinaryWrite(thumbnail);
  }
} else {
  var html = function (text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  };
  var figures = [];
  for (var n = 0; n < names.length; n++) {
    var name = encodeURIComponent(names[n]);
    // Each thumbnail leads to the image with its name as a caption.
    var source = "gallery.js?image=" + name, captioned = "caption.js?image=" + name + "&text=" + name;
    figures.push('<figure><a href="' + html(captioned) + '"><img src="' + html(source) + '" alt="' + html(names[n]) + '"></a>' +
                 '<figcaption>' + html(names[n]) + ' <span class="size"></span></figcaption></figure>');
  }
  Response.ContentType = "text/html; charset=utf-8";
  Response.Write([
    '<!DOCTYPE html>',
    '<html lang="en"><head><meta charset="utf-8"><title>Gallery</title>',
    '<style>',
    'body { font-family: sans-serif; margin: 2em; }',
    '.gallery { display: flex; flex-wrap: wrap; gap: 1em; }',
    'figure { margin: 0; width: ' + (box + 40) + 'px; text-align: center; }',
    'figure img { display: block; margin: 0 auto; }',
    'figcaption { font-size: small; margin-top: 0.5em; overflow-wrap: anywhere; }',
    '</style></head><body>',
    '<h1>Gallery</h1>',
    '<p>' + names.length + ' images in images/, each made into a thumbnail on request; a thumbnail leads to the image with a caption. <a href="./">Back</a></p>',
    '<div class="gallery">',
    figures.join("\n"),
    '</div>',
    // Each caption tells the size the browser decoded, or that the thumbnail did not arrive.
    '<script>',
    'window.addEventListener("load", function () {',
    '  document.querySelectorAll("figure").forEach(function (figure) {',
    '    var img = figure.querySelector("img");',
    '    figure.querySelector(".size").textContent =',
    '        img.naturalWidth > 0 ? img.naturalWidth + " x " + img.naturalHeight : "not available";',
    '  });',
    '});',
    '</script>',
    '</body></html>', ''].join("\n"));
}
