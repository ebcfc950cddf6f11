// A GIF animation built frame by frame from the sample picture, optimised and written; then its
// second frame is read back as a viewer shows it. Run it with `make demo`, or from any folder:
//   velmora-host examples/10-gif-animation.js          (writes animation.gif, animation-frame2.bmp)
//   velmora-host examples/10-gif-animation.js anim.gif frame2.bmp
var m = Server.CreateObject("Velmora64.Manage");
var output = WScript.Arguments.length > 0 ? WScript.Arguments[0] : "animation.gif";
var frame2 = WScript.Arguments.length > 1 ? WScript.Arguments[1] : "animation-frame2.bmp";

m.ReadFile(Server.MapPath("sample.bmp"));
m.Resize(160, 0);

// Three frames: the picture, the picture with a brighter band, and the picture in grey. Each
// AddToGIF(0) appends a copy of the image with the frame settings that stand at that moment.
m.GIFDelay = 50;                  // hundredths of a second
m.AddToGIF(0);
m.SetSelection(0, 40, m.Width - 1, 79);
m.Brightness(60);                 // only the selected band
m.ClearSelection();
m.AddToGIF(0);
m.GrayScale();
m.GIFDelay = 100;
m.AddToGIF(0);
WScript.Echo("collected 3 frames of " + m.Width + " x " + m.Height);

// Frames become the areas that change; the animation loops for ever.
m.GIFOptimize();
m.GIFLoopCount = 0;
m.WriteFile(output);              // the animation, not the current image, is written
WScript.Echo("wrote " + output + ": " + m.GifData.length + " bytes");
m.ClearGIF();

// Frame 2 read back: the full picture, with its delay.
m.ReadImageNumber = 2;
m.ReadFile(output);
WScript.Echo("frame 2: " + m.Width + " x " + m.Height + ", " + m.ColorDepth + " bits, delay " + m.GIFDelay);
m.WriteFile(frame2);
