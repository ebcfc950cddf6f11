// Creates the Manage object, shows the settings every new object starts with, and writes a copy
// of the sample picture into the working folder.
// Run it with `make demo`, or from any folder: velmora-host examples/01-defaults.js (after
// velmora-regsvr has registered the library).
var m = Server.CreateObject("Velmora64.Manage");
WScript.Echo(m.Version);

var settings = ["Width", "Height", "JpegQuality", "ColorDepth", "TextSize", "TextFont", "TextColor", "PenColor",
                "BrushColor", "TransparentColor", "BackgroundColor", "HTTPTimeout", "OverwriteMode",
                "OverwriteChr", "ReadImageNumber", "IgnoreInputFileType", "OriginalImageType",
                "KeepXMP", "XMPPriority", "KeepICCProfile", "FilterType", "CompressionType"];
for (var i = 0; i < settings.length; i++) {
  WScript.Echo("  " + settings[i] + " = " + m[settings[i]]);
}

// Members report their failures as the script's errors.
try {
  m.TransparentArray(256);
} catch (e) {
  WScript.Echo("TransparentArray(256) fails: " + e.message);
}

// The sample picture in (Server.MapPath finds it beside this script), a copy out (a relative
// name is in the working folder; the demo runs this script from out/).
m.ReadFile(Server.MapPath("sample.bmp"));
WScript.Echo("sample.bmp: " + m.Width + " x " + m.Height + " pixels, " + m.ColorDepth + " bits per pixel");
m.WriteFile("01-sample.bmp");
WScript.Echo("written: " + m.FileName);
