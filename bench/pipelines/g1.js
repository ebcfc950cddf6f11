// G1: every frame of a 100-frame animation read as the full picture a viewer shows, added to a
// new animation with its delay, disposal and transparency (each read sets them), written again.
var img = Server.CreateObject("Velmora64.Manage");
var frames = 0;
for (;;) {
  img.ReadImageNumber = frames + 1;
  try {
    img.ReadFile("anim-300-100f.gif");
  } catch (e) {
    break;  // "Not enough frames in the GIF image."
  }
  img.AddToGIF(0);
  frames++;
}
// WriteFile needs an image even though the animation is what it writes.
img.ReadImageNumber = 1;
img.ReadFile("anim-300-100f.gif");
img.WriteFile("out.gif");
