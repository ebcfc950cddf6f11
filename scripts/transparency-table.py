#!/usr/bin/python3
"""The old-versus-new table of the edit members: which outputs change between two builds.

Run by hand (not part of any check), from the top of a clone:

    scripts/transparency-table.py --new build/x64
    scripts/transparency-table.py --old /path/to/old/build/x64 --new build/x64 [--keep out/table]

Each build is a CMake build folder of the 64-bit configuration; the script builds in it the
targets velmora-host, velmora-regsvr and Velmora64 (a finished build costs nothing) and
registers its library in a registry of its own. Without --old the old build is made from
commit 9f05964 (the code before transparency was gathered into one place) in a detached git
worktree under the system's temporary folder, kept there for the next run (--old-commit names
another commit).

Pillow makes six small pictures: an opaque 24-bit PNG, an 8-bit palette PNG without
transparency, an RGBA PNG whose left half is clear, a GIF whose left half is its transparent
colour, a GIF whose 256 entries all show (the left half its transparent white, the others none
lighter than 200 in any channel), and an 8-bit PNG whose tRNS is [255, 128, 255, 255]. Each
build runs every edit member of the list below on each picture (drawing, text, fills, pixels,
colour edits, geometry, merges; some with KeepAlpha). An object lives through many files and
writes: for each edit one object first reads the tRNS PNG (--first names another of the
pictures), then the picture (a second read on the same object), runs the edit and writes the result as PNG, as GIF and as BMP (in that order: the
last two flatten an alpha channel for good), then as GIF and PNG again (a second write of each).
Pillow then compares the two builds' files pixel by pixel and the table gives, per picture and
edit, the number of pixels whose colour (RGB) and whose alpha differ in the PNG and the GIF (and
in the second GIF and PNG), and whose colour differs in the BMP: "=" where the files agree,
"size" where the sizes differ, "err" with the message where a build failed the edit. The last
lines count the rows that changed per picture. Exit status 0 whatever the table says; 2 when a
build fails.
Needs python3-pil, cmake and ninja.
"""

import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image

OLD_COMMIT = "9f05964"
W, H = 60, 40

# Each edit: a name and the JavaScript that runs on the object `m` after the read. The files
# the merges place are made beside the pictures.
EDITS = [
    ("Line", "m.PenColor='0000FF'; m.PenThickness=3; m.Line(2,3,55,35);"),
    ("Line smoothed", "m.Antialias=true; m.PenColor='0000FF'; m.PenThickness=3; m.Line(2,3,55,35);"),
    ("Rectangle", "m.BrushStyle=0; m.BrushColor='0000FF'; m.Rectangle(5,10,25,30);"),
    ("Rectangle smoothed", "m.Antialias=true; m.BrushStyle=0; m.BrushColor='0000FF'; m.Rectangle(5,10,45,30);"),
    ("Rectangle KeepAlpha", "m.KeepAlpha=true; m.BrushStyle=0; m.BrushColor='0000FF'; m.Rectangle(5,10,45,30);"),
    ("Rectangle in 00FF00", "m.BrushStyle=0; m.PenColor='00FF00'; m.BrushColor='00FF00'; m.Rectangle(30,0,60,20);"),
    ("Ellipse", "m.BrushStyle=0; m.BrushColor='FFFF00'; m.Ellipse(4,4,56,36);"),
    ("Ellipse hatched", "m.BrushStyle=5; m.BrushColor='FFFF00'; m.Ellipse(4,4,56,36);"),
    ("Polygon", "m.BrushStyle=0; m.BrushColor='FF00FF'; m.PointAdd(2,2); m.PointAdd(50,10); m.PointAdd(20,38); m.Polygon();"),
    ("FloodFill", "m.BrushStyle=0; m.BrushColor='123456'; m.FloodFill(40,5);"),
    ("FloodFill in 00FF00", "m.BrushStyle=0; m.BrushColor='00FF00'; m.FloodFill(40,5);"),
    ("FillToBorder", "m.BrushStyle=0; m.BrushColor='123456'; m.FillToBorder(40,5,'000000');"),
    # An indexed property is written with one argument more than it is read with.
    ("Pixel put", "m.Pixel(3,3,'FF00FF'); m.Pixel(40,30,'FF00FF');"),
    ("Pixel read", "var c=m.Pixel(1,1);"),
    ("Pixel written back", "for (var y=0;y<m.Height;y++) for (var x=0;x<m.Width;x++) m.Pixel(x,y,m.Pixel(x,y));"),
    ("PixelArray written back", "for (var y=0;y<m.Height;y++) m.PixelArray(y,m.PixelArray(y));"),
    ("PixelArray KeepAlpha", "m.KeepAlpha=true; for (var y=0;y<m.Height;y++) m.PixelArray(y,m.PixelArray(y));"),
    ("Text", "m.TextSize=14; m.TextColor='0000FF'; m.Text(2,8,'Ab');"),
    ("Text KeepAlpha", "m.KeepAlpha=true; m.TextSize=14; m.TextColor='0000FF'; m.Text(2,8,'Ab');"),
    ("Text opaque", "m.TextSize=14; m.TextOpaque=true; m.TextBG='FFFFFF'; m.Text(2,8,'Ab');"),
    ("Text smoothed", "m.Antialias=true; m.BlurText=true; m.TextSize=14; m.TextColor='0000FF'; m.Text(2,8,'Ab');"),
    ("Text 50 %", "m.TextTransPercent=50; m.TextSize=14; m.TextColor='0000FF'; m.Text(2,8,'Ab');"),
    ("ArcText", "m.TextSize=10; m.ArcText(30,20,15,90,'abc',false,true);"),
    ("AlphaText", "if (m.HasAlpha) { m.TextSize=14; m.TextColor='0000FF'; m.AlphaText(2,8,'Ab'); }"),
    ("Brightness", "m.Brightness(70);"),
    ("Brightness KeepAlpha", "m.KeepAlpha=true; m.Brightness(70);"),
    ("Contrast", "m.Contrast(70);"),
    ("Invert", "m.Invert();"),
    ("HLSAdjust", "m.HLSAdjust(30,10,-20);"),
    ("ColorReplace", "m.ColorReplace('FF0000','00FFFF');"),
    ("CombineColors", "m.CombineColors('FF0000',40,40,40);"),
    ("Sharpen", "m.Sharpen();"),
    ("Blur", "m.Blur();"),
    ("GrayScale", "m.GrayScale();"),
    ("ConvertToBW", "m.ConvertToBW();"),
    ("ColorDepth 24", "m.ColorDepth=24;"),
    ("ColorDepth 8", "m.ColorDepth=8;"),
    ("ColorDepth 4", "m.ColorDepth=4;"),
    ("ColorDepth 4, FloodFill", "m.ColorDepth=4; m.BrushStyle=0; m.BrushColor='123456'; m.FloodFill(5,5);"),
    ("PaletteToAlpha", "m.PaletteToAlpha();"),
    ("Resize", "m.Resize(45,30);"),
    ("Resize resampled", "m.Resample=true; m.Resize(45,30);"),
    ("Scale", "m.Scale(150);"),
    ("Rotate 90", "m.Rotate(90);"),
    ("Rotate 30", "m.Rotate(30);"),
    ("Crop", "m.Crop(5,5,50,35);"),
    ("Crop outward", "m.Crop(-5,-5,65,45);"),
    ("FlipX", "m.FlipX();"),
    ("FlipY", "m.FlipY();"),
    ("MergeBack", "m.MergeBack(DIR + '/red10.png', 40, 5);"),
    ("MergeBack over the left", "m.MergeBack(DIR + '/red10.png', 5, 5);"),
    ("MergeBack KeepAlpha", "m.KeepAlpha=true; m.MergeBack(DIR + '/red10.png', 5, 5);"),
    ("MergeBack at 24 bits", "m.ColorDepth=24; m.MergeBack(DIR + '/red10.png', 40, 5);"),
    ("MergeFront", "m.MergeFront(DIR + '/ground.png', 0, 0);"),
    ("MergeFront KeepAlpha", "m.KeepAlpha=true; m.MergeFront(DIR + '/ground.png', 0, 0);"),
    ("Rectangle in FAFAFA", "m.BrushStyle=0; m.PenColor='FAFAFA'; m.BrushColor='FAFAFA'; m.Rectangle(5,5,25,25);"),
    ("Pixel in FAFAFA", "m.Pixel(7,9,'FAFAFA');"),
    ("MergeBack near white", "m.MergeBack(DIR + '/near-white.png', 5, 5);"),
    ("MergeBack near green", "m.MergeBack(DIR + '/near-green.png', 5, 5);"),
    ("ColorDepth 4, near white", "m.ColorDepth=4; m.BrushStyle=0; m.BrushColor='FAFAFA'; m.Rectangle(5,5,25,25);"),
    ("TransparentArray put", "m.TransparentArray(2, 100);"),
    ("Mask, transparent FF00FF",
     "m.Transparent=true; m.TransparentColor='FF00FF'; m.BackgroundColor='FF00FF'; m.LoadAlphaAsBMP(DIR + '/mask.bmp');"),
    # The same onto a colour the picture shows itself where the mask is opaque (red, x 50 and on).
    ("Mask, transparent FF0000",
     "m.Transparent=true; m.TransparentColor='FF0000'; m.BackgroundColor='FF0000'; m.LoadAlphaAsBMP(DIR + '/mask.bmp');"),
    ("MergeBack at 24 bits, over the edge", "m.ColorDepth=24; m.MergeBack(DIR + '/red10.png', -4, 33);"),
    ("MergeBack at 24 bits, tiled",
     "m.ColorDepth=24; m.Tile=true; m.TransPercent=30; m.MergeBack(DIR + '/near-green.png', 0, 0);"),
    ("ColorDepth 4, MergeBack at column 7", "m.ColorDepth=4; m.MergeBack(DIR + '/red10.png', 7, 5);"),
    ("ColorDepth 1, MergeBack at column 3", "m.ColorDepth=1; m.MergeBack(DIR + '/red10.png', 3, 5);"),
    ("MergeBack KeepAlpha of an RGBA image", "m.KeepAlpha=true; m.MergeBack(DIR + '/alpha.png', 20, 10);"),
    ("Text 50 % at 24 bits",
     "m.ColorDepth=24; m.TextTransPercent=50; m.TextSize=14; m.TextColor='0000FF'; m.Text(2,8,'Ab');"),
    ("Text 50 % turned at 24 bits",
     "m.ColorDepth=24; m.TextTransPercent=50; m.TextSize=16; m.TextAngle=30; m.TextBold=true; m.TextItalic=true;"
     " m.Antialias=true; m.TextColor='0000FF'; m.Text(-3,30,'WjW');"),
    ("Text wrapped 50 % at 24 bits",
     "m.ColorDepth=24; m.TextTransPercent=50; m.TextWrap=true; m.TextRectX=30; m.TextSize=12; m.TextOpaque=true;"
     " m.TextBG='FFFF00'; m.Text(20,5,'MM ww MM');"),
    ("ArcText 50 % at 24 bits",
     "m.ColorDepth=24; m.TextTransPercent=50; m.TextSize=10; m.ArcText(30,20,15,90,'abc',false,true);"),
    ("AlphaText after NewAlpha",
     "m.NewAlpha(200); m.TextSize=16; m.TextColor='0000FF'; m.TextTransPercent=30; m.AlphaText(40,25,'Wg');"),
    ("AlphaText at the corner", "if (m.HasAlpha) { m.TextSize=16; m.TextColor='0000FF'; m.AlphaText(-6,-4,'Wg'); }"),
    ("MergeFront, a part", "m.MergeFront(DIR + '/red10.png', -25, -5);"),
    ("MergeFront at 24 bits, a part", "m.ColorDepth=24; m.MergeFront(DIR + '/red10.png', -25, -5);"),
    ("MergeFront at 24 bits, tiled", "m.ColorDepth=24; m.Tile=true; m.MergeFront(DIR + '/ground.png', 0, 0);"),
    ("ColorDepth 1, MergeFront a part", "m.ColorDepth=1; m.MergeFront(DIR + '/red10.png', -27, -5);"),
    ("Pattern brush",
     "var b=Server.CreateObject('Velmora64.Manage'); b.NewImage(7,5,'FFFFFF'); b.Pixel(1,0,'00FF00');"
     " b.Pixel(2,1,'FAFAFA'); b.Pixel(3,2,'FF0000'); b.Pixel(4,3,'0000FF'); b.Pixel(5,4,'05C305');"
     " b.Pixel(6,0,'123456'); b.WriteFile(DIR + '/brush7.bmp');"
     " m.BrushStyle=0; m.PenStyle=5; m.SetBitmapBrush(DIR + '/brush7.bmp'); m.Rectangle(3,3,50,30);"
     " m.Rectangle(52,1,60,9);"),
    ("Pattern brush, large",
     "var b=Server.CreateObject('Velmora64.Manage'); b.NewImage(70,50,'FFFFFF');"
     " var c=['00FF00','FAFAFA','3366CC','FF0000','05C305'];"
     " for (var y=0;y<50;y+=3) for (var x=0;x<70;x+=2) b.Pixel(x,y,c[(x+y)%5]); b.WriteFile(DIR + '/brush70.bmp');"
     " m.BrushStyle=0; m.SetBitmapBrush(DIR + '/brush70.bmp'); m.Rectangle(0,0,60,40);"),
    ("Colours a palette lacks",
     "var c=['123456','FEDCBA','0A0B0C','C0B0A0']; for (var i=0;i<40;i++) m.Pixel(i*7%60,i*11%40,c[i%4]);"
     " m.BrushStyle=0; m.PenColor='ABCDEF'; m.BrushColor='123457'; m.Rectangle(0,0,30,40);"
     " m.Pixel(40,5,'FEDCBB'); m.Pixel(41,5,'0A0B0D'); m.BrushColor='C0B0A1'; m.FloodFill(45,30);"),
    ("Fill whole at 24 bits",
     "m.ColorDepth=24; m.BrushStyle=0; m.BrushColor='3366CC'; m.Rectangle(0,0,60,40);"
     " m.BrushColor='00FF00'; m.Rectangle(10,10,50,30); m.BrushColor='FFFFFF'; m.Rectangle(20,5,40,15);"),
    ("Smoothed whole ellipse",
     "m.Antialias=true; m.BrushStyle=0; m.BrushColor='3366CC'; m.Ellipse(-5,-5,65,45);"),
    ("Smoothed at 24 in 00FF00",
     "m.ColorDepth=24; m.Antialias=true; m.BrushStyle=0; m.PenColor='00FF00'; m.BrushColor='00FF00';"
     " m.Ellipse(-5,-5,65,45);"),
    ("FloodFill at 24 bits",
     "m.ColorDepth=24; m.BrushStyle=0; m.BrushColor='3366CC'; m.FloodFill(10,20); m.BrushColor='FFFFFF';"
     " m.FloodFill(45,5);"),
]

PICTURES = ["opaque24.png", "palette8.png", "alpha.png", "keyed.gif", "full.gif", "trns.png"]


def make_pictures(folder):
    im = Image.new("RGB", (W, H))
    px = im.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = (x * 4, y * 6, 255 - x * 3) if x < 50 else (255, 0, 0)
    im.save(os.path.join(folder, "opaque24.png"))
    im.quantize(200).save(os.path.join(folder, "palette8.png"))
    im = Image.new("RGBA", (W, H))
    px = im.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = (0, 0, 0, 0) if x < 30 else (255, 165, 0, 255)
    im.save(os.path.join(folder, "alpha.png"))
    im = Image.new("P", (W, H))
    im.putpalette([0, 255, 0, 255, 0, 0, 0, 0, 255] + [0] * 759)
    px = im.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = 0 if x < 30 else (1 if y < 20 else 2)
    im.save(os.path.join(folder, "keyed.gif"), transparency=0, optimize=False)
    im = Image.new("P", (W, H))
    palette = []
    for i in range(255):
        palette += [(i * 37) % 200, (i * 91) % 200, (i * 53) % 200]
    im.putpalette(palette + [255, 255, 255])
    px = im.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = 255 if x < 30 else ((x - 30) + 30 * y) % 255
    im.save(os.path.join(folder, "full.gif"), transparency=255, optimize=False)
    im = Image.new("P", (W, H))
    im.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
    px = im.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = x % 4
    im.save(os.path.join(folder, "trns.png"), transparency=bytes([255, 128, 255, 255]))
    Image.new("RGB", (10, 10), (255, 0, 0)).save(os.path.join(folder, "red10.png"))
    Image.new("RGB", (W, H), (128, 96, 64)).save(os.path.join(folder, "ground.png"))
    Image.new("RGB", (12, 12), (250, 250, 250)).save(os.path.join(folder, "near-white.png"))
    Image.new("RGB", (12, 12), (5, 195, 5)).save(os.path.join(folder, "near-green.png"))
    im = Image.new("L", (W, H))
    im.paste(255, (30, 0, W, H))
    im.save(os.path.join(folder, "mask.bmp"))


def script_text(folder, first, picture, out):
    lines = [
        "var DIR = %r;" % folder,
        "var m = Server.CreateObject('Velmora64.Manage');",
        "function run(name, edit) {",
        "  try {",
        "    m = Server.CreateObject('Velmora64.Manage');",
        "    m.ReadFile(DIR + '/' + %r);" % first,
        "    m.ReadFile(DIR + '/' + %r);" % picture,
        "    edit();",
        "    m.WriteFile(%r + '/' + name + '.png');" % out,
        "    m.WriteFile(%r + '/' + name + '.gif');" % out,
        "    m.WriteFile(%r + '/' + name + '.bmp');" % out,
        "    m.WriteFile(%r + '/' + name + '-again.gif');" % out,
        "    m.WriteFile(%r + '/' + name + '-again.png');" % out,
        "  } catch (e) { WScript.Echo('err\\t' + name + '\\t' + e.message); }",
        "}",
    ]
    for i, (_, code) in enumerate(EDITS):
        lines.append("run('e%02d', function () { %s });" % (i, code))
    return "\n".join(lines) + "\n"


def build(folder, source):
    if not os.path.exists(os.path.join(folder, "build.ninja")):
        subprocess.run(["cmake", "-S", source, "-B", folder, "-G", "Ninja", "-Wno-dev"], check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "-j4", "--target", "velmora-host", "velmora-regsvr", "Velmora64"],
                   check=True, stdout=subprocess.DEVNULL)


def old_build(commit, root):
    tree = os.path.join(tempfile.gettempdir(), "velmora-old-" + commit)
    if not os.path.isdir(tree):
        subprocess.run(["git", "-C", root, "worktree", "add", "--detach", tree, commit], check=True)
    folder = os.path.join(tree, "build", "x64")
    build(folder, tree)
    return folder


def run_build(folder, work, label, first):
    registry = os.path.join(work, label + ".registry")
    env = dict(os.environ, VELMORA_REGISTRY=registry)
    subprocess.run([os.path.join(folder, "host", "velmora-regsvr"), os.path.join(folder, "server", "libVelmora64.so")],
                   check=True, env=env, stdout=subprocess.DEVNULL)
    errors = {}
    for picture in PICTURES:
        out = os.path.join(work, label, picture)
        os.makedirs(out, exist_ok=True)
        js = os.path.join(work, label + "-" + picture + ".js")
        with open(js, "w") as f:
            f.write(script_text(work, first, picture, out))
        r = subprocess.run([os.path.join(folder, "host", "velmora-host"), js], env=env, capture_output=True, text=True)
        for line in r.stdout.splitlines():
            if line.startswith("err\t"):
                _, name, message = line.split("\t", 2)
                errors[(picture, name)] = message
        if r.returncode != 0:
            print("%s: %s failed: %s" % (label, picture, r.stderr.strip()), file=sys.stderr)
    return errors


def differences(a, b):
    """Pixels whose colour differ and pixels whose alpha differ, or None when the sizes do."""
    ia, ib = Image.open(a).convert("RGBA"), Image.open(b).convert("RGBA")
    if ia.size != ib.size:
        return None
    colour = alpha = 0
    for (r1, g1, b1, a1), (r2, g2, b2, a2) in zip(ia.getdata(), ib.getdata()):
        colour += (r1, g1, b1) != (r2, g2, b2)
        alpha += a1 != a2
    return colour, alpha


def cell(work, picture, name, ext, errors):
    paths = [os.path.join(work, label, picture, name + ext) for label in ("old", "new")]
    failed = [label for label in ("old", "new") if (picture, name) in errors[label]]
    if failed:
        return "err " + ",".join(failed)
    if not all(os.path.exists(p) for p in paths):
        return "none"
    d = differences(*paths)
    if d is None:
        return "size"
    if ext.endswith(".bmp"):
        return "=" if d[0] == 0 else str(d[0])
    return "=" if d == (0, 0) else "%d/%d" % d


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--new", required=True, help="build folder of the new code (64-bit)")
    parser.add_argument("--old", help="build folder of the old code; default: commit " + OLD_COMMIT)
    parser.add_argument("--old-commit", default=OLD_COMMIT)
    parser.add_argument("--keep", help="folder for the pictures, scripts and outputs (kept)")
    parser.add_argument("--first", default="trns.png", choices=PICTURES,
                        help="the picture each object reads before the one it edits (default trns.png)")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        build(args.new, root)
        old = args.old or old_build(args.old_commit, root)
        if args.old:
            build(old, root)
    except subprocess.CalledProcessError as e:
        print("build failed: %s" % e, file=sys.stderr)
        return 2
    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="velmora-table-")
    os.makedirs(work, exist_ok=True)
    make_pictures(work)
    errors = {"old": run_build(old, work, "old", args.first), "new": run_build(args.new, work, "new", args.first)}

    print("PNG, GIF (and again): pixels whose colour / alpha differ; BMP: pixels whose colour differs; = the same")
    columns = [(".png", 9), (".bmp", 5), (".gif", 9), ("-again.gif", 9), ("-again.png", 9)]
    width = sum(w + 1 for _, w in columns) + 1
    # The edits' names in a column as wide as the longest of them.
    named = max(len(title) for title, _ in EDITS) + 2
    header = "%-*s" % (named, "edit") + "".join("%-*s" % (width, p) for p in PICTURES)
    print(header)
    titles = " ".join("%-*s" % (w, t) for (_, w), t in zip(columns, ["PNG", "BMP", "GIF", "GIF2", "PNG2"]))
    print("%-*s" % (named, "") + "".join("%-*s" % (width, titles) for _ in PICTURES))
    changed = {p: 0 for p in PICTURES}
    for i, (title, _) in enumerate(EDITS):
        name = "e%02d" % i
        row = "%-*s" % (named, title)
        for picture in PICTURES:
            cells = [cell(work, picture, name, ext, errors) for ext, _ in columns]
            changed[picture] += any(c != "=" for c in cells)
            row += "%-*s" % (width, " ".join("%-*s" % (w, c) for (_, w), c in zip(columns, cells)))
        print(row)
    print("edits whose output changed: " + ", ".join("%s %d of %d" % (p, changed[p], len(EDITS)) for p in PICTURES))
    for label in ("old", "new"):
        for (picture, name), message in sorted(errors[label].items()):
            print("%s failed %s on %s: %s" % (label, EDITS[int(name[1:])][0], picture, message))
    if not args.keep:
        print("files in " + work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
