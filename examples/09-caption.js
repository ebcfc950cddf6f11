// A framed caption and a line of text turned up the side, drawn on the sample photo. Run it
// with `make demo`, or from any folder:
//   velmora-host examples/09-caption.js           (writes sample-caption.jpg)
//   velmora-host examples/09-caption.js caption.jpg
var m = Server.CreateObject("Velmora64.Manage");
m.ReadFile(Server.MapPath("sample-photo.jpg"));
var w = m.Width, h = m.Height;
WScript.Echo("read sample-photo.jpg: " + w + " x " + h);

// The frame: a white box with rounded corners and a dark border, its edges smoothed.
m.Antialias = true;
m.PenColor = "203040";
m.PenThickness = 3;
m.BrushStyle = 0;            // solid
m.BrushColor = "FFFFFF";
m.RoundRect(24, h - 104, w - 24, h - 24, 28, 28);

// The caption, wrapped and centred in the frame, in smoothed glyphs on a clear background.
var caption = "Colours of a plasma field \u2014 Bergen, spring 2024";
m.TextFont = "DejaVu Serif";
m.TextSize = 26;
m.TextBold = true;
m.TextColor = "203060";
m.TextOpaque = false;
m.TextWrap = true;
m.TextJustify = 1;           // centred
m.TextRectX = w - 96;
m.TextRectY = 64;
var lines = m.TextWidth(caption) > w - 96 ? 2 : 1;
m.Text(48, h - 64 - lines * m.TextHeight("A") / 2, caption);
WScript.Echo("caption: " + m.TextWidth(caption) + " pixels wide, in " + lines + " line(s)");

// A credit up the right edge: a quarter turn counter-clockwise, supersampled.
m.TextWrap = false;
m.TextBold = false;
m.TextFont = "DejaVu Sans";
m.TextSize = 16;
m.TextColor = "FFFFFF";
m.TextAngle = 90;
m.BlurText = true;
m.Text(w - 22 - m.TextHeight("A"), h - 116, "\u00A9 2024 Ann Example");

m.JpegQuality = 90;
var output = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "sample-caption.jpg";
m.WriteFile(output);
WScript.Echo("wrote " + output + ": " + m.Width + " x " + m.Height);
