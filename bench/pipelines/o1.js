// O1: the bytes of a 4000 x 3000 24-bit image handed on by each road, beside writing them to a
// file. The road is the script's first argument:
//   file            WriteFile("out.bmp")
//   data            m.BMPData held by the script
//   binarywrite     Response.BinaryWrite(m.BMPData)
//   stream          StreamToBrowser("bmp")
//   base64          Base64Out("bmp") held by the script
var road = WScript.Arguments[0];
var m = Server.CreateObject("Velmora64.Manage");
m.NewImage(4000, 3000, "3060A0");
m.BrushColor = "E0C040";
m.Ellipse(500, 400, 3500, 2600);
var held;
if (road == "file") m.WriteFile("out.bmp");
else if (road == "data") held = m.BMPData;
else if (road == "binarywrite") Response.BinaryWrite(m.BMPData);
else if (road == "stream") m.StreamToBrowser("bmp");
else if (road == "base64") held = m.Base64Out("bmp");
else if (road == "none") {}
else throw new Error("no road " + road);
