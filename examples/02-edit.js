// Reads the sample picture, scales, crops, rotates and adjusts it, and writes the result.
// Run it with `make demo` (the picture goes to out/02-edit.bmp), or from any folder:
//   velmora-host examples/02-edit.js [OUTPUT.bmp]      (02-edit.bmp in the working folder)
// after velmora-regsvr has registered the library.
var m = Server.CreateObject("Velmora64.Manage");
m.ReadFile(Server.MapPath("sample.bmp"));
WScript.Echo("read sample.bmp: " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bits per pixel");

// Half the size, then a frame of 8 pixels cut off all round.
m.Scale(50);
m.Crop(8, 8, m.Width - 8, m.Height - 8);
WScript.Echo("scaled and cropped: " + m.Width + " x " + m.Height);

// A quarter turn counter-clockwise, then a slight tilt on a light grey background.
m.Rotate(90);
m.BGColor = "E0E0E0";
m.Resample = true;
m.Rotate(-10);
WScript.Echo("rotated: " + m.Width + " x " + m.Height);

// Lighter and stronger colours, sharper; the left half inverted.
m.Brightness(60);
m.Contrast(60);
m.HLSAdjust(0, 0, 20);
m.Sharpen();
m.SetSelection(0, 0, Math.floor(m.Width / 2), m.Height);
m.Invert();
m.ClearSelection();

var output = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "02-edit.bmp";
m.WriteFile(output);
WScript.Echo("wrote " + output + ": " + m.Width + " x " + m.Height);
