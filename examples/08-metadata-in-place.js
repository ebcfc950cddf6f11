// Tagging a photo without re-encoding it: a caption, keywords, a copyright notice and the place it
// was taken go into a copy of sample-photo.jpg, whose compressed image stays byte for byte as it
// was. Run it with `make demo`, or from any folder:
//   velmora-host examples/08-metadata-in-place.js        (writes sample-photo-tagged.jpg)
//   velmora-host examples/08-metadata-in-place.js tagged.jpg
var m = Server.CreateObject("Velmora64.Manage");

var output = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "sample-photo-tagged.jpg";
m.Copy(Server.MapPath("sample-photo.jpg"), output);

// Reading fills the records with what the photo already carries, so it is kept.
m.ReadFile(output);
WScript.Echo("read " + output + ": caption \"" + m.FFO_Caption + "\", " + m.FFO_KeywordsCount + " keywords, " +
             m.ExifCount + " EXIF tags");

// IPTC fields and lists; each is kept in the XMP packet too.
m.FFO_Caption = "Bryggen at dusk";
m.FFO_KeywordsClear();
m.FFO_KeywordsAdd("Bergen");
m.FFO_KeywordsAdd("harbour");
m.FFO_CopyrightNotice = "(c) 2024 Ann Example";

// GPS position: 60 deg 23' 51" N, 5 deg 19' 28" E, 12 m above sea level.
var gps = [["GPSLatitudeRef", "N"], ["GPSLatitude", "60/1 23/1 51/1"], ["GPSLongitudeRef", "E"],
           ["GPSLongitude", "5/1 19/1 28/1"], ["GPSAltitudeRef", "0"], ["GPSAltitude", "12"]];
for (var i = 0; i < gps.length; i++) {
  if (!m.ExifSetAttribute(gps[i][0], gps[i][1])) throw new Error("refused: " + gps[i][0]);
}
// The tag holds degrees, minutes and seconds as rationals; RationalToReal reads each of them.
var parts = m.ExifValueByName("GPSLatitude").split(",");
var degrees = m.RationalToReal(parts[0]) + m.RationalToReal(parts[1]) / 60 + m.RationalToReal(parts[2]) / 3600;
WScript.Echo("latitude " + m.ExifValueByName("GPSLatitude") + " = " + degrees.toFixed(4) + " deg, GPS version " +
             m.ExifValueByName("GPSVersionID"));

// Only the metadata segments of the file change.
m.OverwriteMetaData(output);
WScript.Echo("tagged " + output);

m.ReadFile(output);
var keywords = [];
for (var k = 0; k < m.FFO_KeywordsCount; k++) keywords.push(m.FFO_Keywords(k));
WScript.Echo("read back: \"" + m.FFO_Caption + "\", keywords " + keywords.join(", ") + ", " + m.FFO_CopyrightNotice);
