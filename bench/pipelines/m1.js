// M1: one member call made over and over, as a script's loop over pixels or shapes makes it.
// Arguments: the call ("none" for the loop alone, "width", "haspngtext", "longname",
// "clearselection", "clearbitmapbrush", "pixel") and how many times. The image is 8 x 8, so that the member's own
// work is small beside what finding and calling it costs. The loop runs in a function: the
// script's global variables cost the engine far more to reach than its locals, and would drown
// the call.
(function (what, n) {
  var m = Server.CreateObject("Velmora64.Manage");
  m.NewImage(8, 8, "FFFFFF");
  var v, i;
  if (what == "none") for (i = 0; i < n; i++) v = i;
  else if (what == "width") for (i = 0; i < n; i++) v = m.Width;
  else if (what == "haspngtext") for (i = 0; i < n; i++) v = m.HasPNGText;
  else if (what == "longname") for (i = 0; i < n; i++) v = m.PLUSPropertyReleaseIDCount;
  else if (what == "clearselection") for (i = 0; i < n; i++) m.ClearSelection();
  else if (what == "clearbitmapbrush") for (i = 0; i < n; i++) m.ClearBitmapBrush();
  else if (what == "pixel") for (i = 0; i < n; i++) v = m.Pixel(1, 1);
  else throw new Error("m1.js: no call " + what);
})(WScript.Arguments[0], parseInt(WScript.Arguments[1], 10));
