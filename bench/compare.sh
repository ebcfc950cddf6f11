#!/usr/bin/env bash
# Our image-processing routines side by side with ImageMagick 6, GraphicsMagick and libvips, all
# on one thread, timed in one run, with the ratio of ours to the fastest peer for each operation.
#
#   bench/compare.sh                      # every row
#   ONLY='resample|sharpen' RUNS=3 bench/compare.sh
#
# Settings (environment):
#   BUILD        build folder with the bench programs (default build/x64; `make buildbench` first)
#   VLBENCH_DIR  data folder (default: vlbench-ops under $TMPDIR or /tmp); inputs are made once
#   RUNS         timed runs per row (default 5), after one warm-up run
#   ONLY         extended regular expression on the operation names to run
#   ROUNDS       rounds of the K2 and K4 pipelines (default 10)
#   COUNT        1: the O and K rows in instructions (callgrind) in place of CPU seconds
#
# Every command reads a 5000 x 5000 24-bit image and writes its result: ours and the Magicks read
# and write BMP, vips its own format (its fastest). Times are the fastest of the runs (the least
# disturbed by other load). The "copy" rows are each tool's reading and
# writing alone; "net" in the table is a row's time minus its tool's copy time.
#
# Adding an operation: add lines to rows() below, "operation|tool|command", with the tools
# ours, ImageMagick, GraphicsMagick, vips. Our commands run a bench program's single-operation
# mode: "$B/bench_<name> --op <operation> in.bmp out.bmp" (see bench_imageprocs_geometry.cpp).
#
# The rows P1-P4 are whole pipelines on a 5000 x 5000 JPEG (quality 90, 4:2:0) through
# velmora-host and the scripts in bench/pipelines/, beside the same work in the Magicks (and vips
# for the turn) and, for the plain recode, the codec's own floor (djpeg piped into cjpeg). They
# write out.jpg.
# O1 makes a 4000 x 3000 24-bit image and hands its BMP bytes on by each road (bench/pipelines/
# o1.js): written to a file, held by the script as BMPData, Response.BinaryWrite(m.BMPData),
# StreamToBrowser and Base64Out, through velmora-host with the response into out.bin. Its table
# gives each road's CPU time (user + system, the least of the runs) and its largest resident
# memory beside WriteFile's: a road should cost within twice WriteFile's CPU and hold no more than
# one copy of the output (36 MB) beyond it.
# K1 paints a round (bench/pipelines/k1.js) on a 6000 x 4000 GIF with a full palette, as read and
# after ColorDepth = 24, keyed (a transparent index) and not: a keyed round should cost within 1.3
# times the CPU of the opaque one and hold no more than the image, its channel (24 MB) and the
# painted box beyond it.
# K2 paints pixels and filled rectangles in colours a full palette lacks (bench/pipelines/k2.js)
# on the 6000 x 4000 GIF of K1 and on a 600 x 400 twin, as read and at 4 bits: a round should cost
# within 1.3 times the CPU on the large image of what it costs on the small one.
# K3 paints the whole of the K1 GIFs at 24 bits (bench/pipelines/k3.js): a filled rectangle, a
# smoothed ellipse, a flood fill of the disc. A keyed paint should cost within 1.3 times the CPU
# of the opaque one and hold no more than the key channel (24 MB) beyond it.
# K4 fills 5 small rectangles with a bitmap brush (bench/pipelines/k4.js) of 1000 x 1000 or of
# 10 x 10 on the K1 GIFs as read: a round should cost what it paints, not what the brush holds,
# on the keyed image within 1.3 times the CPU of the opaque one.
# K5 calls one member CALLS times (default 1000; bench/pipelines/k5.js) on the GIFs of K1, keyed and
# not, as read or at 24 bits: MergeBack of a 20 x 20 patch (also with KeepAlpha onto an alpha
# channel), Text and ArcText with TextTransPercent 50, and AlphaText, each beside its twin (the
# opaque image, or the image cut to 600 x 400 for the members that need an alpha channel): a call
# should cost what its box costs, within 1.3 times the twin's CPU and holding no more than the box
# beyond the image and its channel. With COUNT=1 its table
# gives instructions in place of CPU seconds and adds the instructions of the member alone (callgrind).
# COUNT=1 gives the O and K rows in instructions (callgrind, one run, billions) in place of CPU
# seconds, for a machine too busy to time; the memory then comes from one plain run.
# G1 reads every frame of a 100-frame 300 x 300 animation with a table per frame (the input of the
# peer pipelines in ../shared/bench, made the same way) as the full picture a viewer shows and
# writes the animation again, beside gifsicle and ImageMagick doing the same. It writes out.gif.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
B=$(cd "${BUILD:-$ROOT/build/x64}/bench" 2>/dev/null && pwd) || { echo "compare.sh: no bench programs; run make buildbench" >&2; exit 1; }
DIR=${VLBENCH_DIR:-${TMPDIR:-/tmp}/vlbench-ops}
RUNS=${RUNS:-5}
ROUNDS=${ROUNDS:-10}
ONLY=${ONLY:-.}
if command -v convert-im6.q16 >/dev/null 2>&1; then IM=convert-im6.q16; else IM=convert; fi
for tool in "$IM" gm vips hyperfine python3; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool missing" >&2; exit 1; }
done
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 VIPS_CONCURRENCY=1

mkdir -p "$DIR"
cd "$DIR" || exit 1
if [ ! -s in.v ]; then
    echo "making the 5000 x 5000 input in $DIR"
    # Gradients with grain and hard edges, like a photo; no dates or other variable chunks.
    "$IM" -seed 4242 -size 5000x5000 gradient:'#203040-#e0c0a0' \
        -fill '#1a2a3a' -draw 'circle 1500,3000 2300,3000' -fill '#f0e0c0' -draw 'rectangle 2750,750 4250,2250' \
        -attenuate 0.4 +noise Gaussian -strip -type truecolor BMP3:in.bmp
    vips copy in.bmp in.v
    printf '3 3 6 0\n0 -1 0\n-1 10 -1\n0 -1 0\n' > sharpen.mat
fi
[ -s photo-5000.jpg ] || cjpeg -quality 90 -outfile photo-5000.jpg in.bmp
if [ ! -s anim-300-100f.gif ]; then
    echo "making the 100-frame animation in $DIR"
    frames=( -seed 7 -size 300x300 plasma:fractal -blur 0x2 )
    for i in $(seq 0 99); do
        x=$(( 40 + (i * 22) % 220 )); y=$(( 150 + (i % 25) * 4 - 50 ))
        frames+=( '(' -clone 0 -fill '#e03020' -draw "circle $x,$y $((x+24)),$y"
                  -fill white -draw "rectangle 0,0 $((i*3)),8" ')' )
    done
    "$IM" "${frames[@]}" -delete 0 -strip +set date:create +set date:modify -delay 4 -loop 0 anim-300-100f.gif
fi
# Our host runs against a registry of its own, with the pipeline scripts beside the input.
BUILDDIR=$(cd "$B/.." && pwd)
HOST="$BUILDDIR/host/velmora-host"
export VELMORA_REGISTRY="$DIR/registry"
if [ -x "$HOST" ]; then
    "$BUILDDIR/host/velmora-regsvr" "$BUILDDIR/server/libVelmora64.so" >/dev/null
    cp "$HERE"/pipelines/*.js "$DIR"/
fi

SHARPEN_IM="-define convolve:scale=! -morphology Convolve '3x3: 0,-1,0 -1,10,-1 0,-1,0'"
# JPEG output alike everywhere: baseline, 4:2:0, standard Huffman tables.
IMJ="-sampling-factor 2x2 -define jpeg:optimize-coding=false"
G="$B/bench_imageprocs_geometry --op"
C="$B/bench_imageprocs_colour_adjust --op"
Q="$B/bench_imageprocs_colour --op"

# operation|tool|command. The Magick filters and vips kernels named are the same kernels as
# ours (Quadratic is our Bell, Spline and GraphicsMagick's Cubic the B-spline); vips has rows
# only where it has the kernel.
# Brightness 75 adds 64 to every channel, clamped: ImageMagick's -brightness-contrast 25.1x0 and
# vips' linear add the same; GraphicsMagick has no such shift, its -modulate scales lightness.
# vips has no octree row: its only palette quantiser runs inside its PNG and GIF writers.
# Greyscale: ImageMagick's Average is our mean of the three components; GraphicsMagick and vips
# weight them as luma.
rows() {
cat <<ROWS
copy|ours|$G copy in.bmp out.bmp
copy|ImageMagick|$IM in.bmp BMP3:out.bmp
copy|GraphicsMagick|gm convert in.bmp BMP3:out.bmp
copy|vips|vips copy in.v out.v
resample Box|ours|$G resample:0:4500x4500 in.bmp out.bmp
resample Box|ImageMagick|$IM in.bmp -filter Box -resize 4500x4500! BMP3:out.bmp
resample Box|GraphicsMagick|gm convert in.bmp -filter Box -resize 4500x4500! BMP3:out.bmp
resample Triangle|ours|$G resample:1:4500x4500 in.bmp out.bmp
resample Triangle|ImageMagick|$IM in.bmp -filter Triangle -resize 4500x4500! BMP3:out.bmp
resample Triangle|GraphicsMagick|gm convert in.bmp -filter Triangle -resize 4500x4500! BMP3:out.bmp
resample Triangle|vips|vips resize in.v out.v 0.9 --kernel linear
resample Hermite|ours|$G resample:2:4500x4500 in.bmp out.bmp
resample Hermite|ImageMagick|$IM in.bmp -filter Hermite -resize 4500x4500! BMP3:out.bmp
resample Hermite|GraphicsMagick|gm convert in.bmp -filter Hermite -resize 4500x4500! BMP3:out.bmp
resample Bell|ours|$G resample:3:4500x4500 in.bmp out.bmp
resample Bell|ImageMagick|$IM in.bmp -filter Quadratic -resize 4500x4500! BMP3:out.bmp
resample Bell|GraphicsMagick|gm convert in.bmp -filter Quadratic -resize 4500x4500! BMP3:out.bmp
resample B-Spline|ours|$G resample:4:4500x4500 in.bmp out.bmp
resample B-Spline|ImageMagick|$IM in.bmp -filter Spline -resize 4500x4500! BMP3:out.bmp
resample B-Spline|GraphicsMagick|gm convert in.bmp -filter Cubic -resize 4500x4500! BMP3:out.bmp
resample Lanczos3|ours|$G resample:5:4500x4500 in.bmp out.bmp
resample Lanczos3|ImageMagick|$IM in.bmp -filter Lanczos -resize 4500x4500! BMP3:out.bmp
resample Lanczos3|GraphicsMagick|gm convert in.bmp -filter Lanczos -resize 4500x4500! BMP3:out.bmp
resample Lanczos3|vips|vips resize in.v out.v 0.9 --kernel lanczos3
resample Mitchell|ours|$G resample:6:4500x4500 in.bmp out.bmp
resample Mitchell|ImageMagick|$IM in.bmp -filter Mitchell -resize 4500x4500! BMP3:out.bmp
resample Mitchell|GraphicsMagick|gm convert in.bmp -filter Mitchell -resize 4500x4500! BMP3:out.bmp
resample Mitchell|vips|vips resize in.v out.v 0.9 --kernel mitchell
rotate 90|ours|$G rotate:90 in.bmp out.bmp
rotate 90|ImageMagick|$IM in.bmp -rotate -90 BMP3:out.bmp
rotate 90|GraphicsMagick|gm convert in.bmp -rotate -90 BMP3:out.bmp
rotate 90|vips|vips rot in.v out.v d270
rotate 30|ours|$G rotate:30 in.bmp out.bmp
rotate 30|ImageMagick|$IM in.bmp -background white -rotate -30 BMP3:out.bmp
rotate 30|GraphicsMagick|gm convert in.bmp -background white -rotate -30 BMP3:out.bmp
rotate 30|vips|vips rotate in.v out.v 30 --background 255
sharpen|ours|$G sharpen:5 in.bmp out.bmp
sharpen|ImageMagick|$IM in.bmp $SHARPEN_IM BMP3:out.bmp
sharpen|GraphicsMagick|gm convert in.bmp -convolve 0,-1,0,-1,10,-1,0,-1,0 BMP3:out.bmp
sharpen|vips|vips conv in.v out.v sharpen.mat --precision integer
brightness|ours|$C brightness:75 in.bmp out.bmp
brightness|ImageMagick|$IM in.bmp -brightness-contrast 25.1x0 BMP3:out.bmp
brightness|GraphicsMagick|gm convert in.bmp -modulate 125 BMP3:out.bmp
brightness|vips|vips linear in.v out.v 1 64 --uchar
octree 256|ours|$Q octree256 in.bmp out.bmp
octree 256|ImageMagick|$IM in.bmp -colors 256 +dither BMP3:out.bmp
octree 256|GraphicsMagick|gm convert in.bmp -colors 256 +dither BMP3:out.bmp
greyscale|ours|$Q grey in.bmp out.bmp
greyscale|ImageMagick|$IM in.bmp -grayscale Average -type Grayscale BMP3:out.bmp
greyscale|GraphicsMagick|gm convert in.bmp -colorspace GRAY -type Grayscale BMP3:out.bmp
greyscale|vips|vips colourspace in.v out.v b-w
P1 crop, shrink, sharpen|ours|$HOST p1.js
P1 crop, shrink, sharpen|ImageMagick|$IM photo-5000.jpg -crop 4800x4800+100+100 +repage -filter Triangle -resize 4320x4320 $SHARPEN_IM -quality 90 $IMJ out.jpg
P1 crop, shrink, sharpen|GraphicsMagick|gm convert photo-5000.jpg -crop 4800x4800+100+100 -filter Triangle -resize 4320x4320 -convolve 0,-1,0,-1,10,-1,0,-1,0 -quality 90 $IMJ out.jpg
P2 thumbnail 400|ours|$HOST p2.js
P2 thumbnail 400|ImageMagick|$IM photo-5000.jpg -filter Lanczos -resize 400x400 -quality 85 $IMJ out.jpg
P2 thumbnail 400|GraphicsMagick|gm convert photo-5000.jpg -filter Lanczos -resize 400x400 -quality 85 $IMJ out.jpg
P3 recode q90|ours|$HOST p3.js
P3 recode q90|ImageMagick|$IM photo-5000.jpg -quality 90 $IMJ out.jpg
P3 recode q90|GraphicsMagick|gm convert photo-5000.jpg -quality 90 $IMJ out.jpg
P3 recode q90|djpeg piped into cjpeg|djpeg photo-5000.jpg | cjpeg -quality 90 > out.jpg
P4 rotate 30|ours|$HOST p4.js
P4 rotate 30|ImageMagick|$IM photo-5000.jpg -background white -rotate -30 -quality 90 $IMJ out.jpg
P4 rotate 30|GraphicsMagick|gm convert photo-5000.jpg -background white -rotate -30 -quality 90 $IMJ out.jpg
P4 rotate 30|vips|vips rotate photo-5000.jpg 'out.jpg[Q=90,subsample-mode=on]' 30 --background 255
G1 GIF frames read and written|ours|$HOST g1.js
G1 GIF frames read and written|gifsicle|gifsicle anim-300-100f.gif -o out.gif
G1 GIF frames read and written|gifsicle --unoptimize|gifsicle --unoptimize anim-300-100f.gif -o out.gif
G1 GIF frames read and written|ImageMagick -coalesce|$IM anim-300-100f.gif -coalesce out.gif
G1 GIF frames read and written|ImageMagick|$IM anim-300-100f.gif out.gif
ROWS
}

OUT="$DIR/results.tsv"
: > "$OUT"
echo "date: $(date -u +%Y-%m-%dT%H:%MZ)  cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); runs: $RUNS (+1 warm-up); one thread"
rows | while IFS='|' read -r op tool cmd; do
    [[ "$op" =~ $ONLY ]] || [ "$op" = copy ] || continue
    rm -f out.bmp out.v out.jpg out.gif
    if ! sh -c "$cmd" >/dev/null 2>err.txt || { [ ! -s out.bmp ] && [ ! -s out.v ] && [ ! -s out.jpg ] && [ ! -s out.gif ]; }; then
        echo "$op / $tool: FAILED: $(head -c 200 err.txt)"
        continue
    fi
    hyperfine --style none --runs "$RUNS" --warmup 1 --prepare 'rm -f out.bmp out.v out.jpg out.gif' \
        --export-json hf.json -n "$tool" "$cmd" >/dev/null 2>err.txt || { echo "$op / $tool: hyperfine failed"; continue; }
    fastest=$(python3 -c 'import json,sys; print("%.4f" % json.load(open("hf.json"))["results"][0]["min"])')
    printf '%s\t%s\t%s\n' "$op" "$tool" "$fastest" | tee -a "$OUT"
done
rm -f out.bmp out.v out.jpg out.gif err.txt hf.json

# Runs a command RUNS times (after `rm -f out.bmp out.bin`) under /usr/bin/time: best := its least
# CPU (user + system, seconds), rss := its largest resident memory (KB). When a run fails, fails
# with the first 200 bytes of its standard error in failed.txt.
least_cpu() {
    best=""; rss=0
    if [ "${COUNT:-0}" = 1 ]; then
        rm -f out.bmp out.bin
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>err.txt \
            || { head -c 200 err.txt > failed.txt; return 1; }
        best=$(python3 -c "import re,sys; print('%.3f' % (int(re.search(r'Collected : (\\d+)', open('err.txt').read()).group(1)) / 1e9))")
        /usr/bin/time -o time.txt -f '%M' "$@" >/dev/null 2>err.txt || { head -c 200 err.txt > failed.txt; return 1; }
        read -r rss < time.txt
        return 0
    fi
    for _ in $(seq "$RUNS"); do
        rm -f out.bmp out.bin
        /usr/bin/time -o time.txt -f '%U %S %M' "$@" >/dev/null 2>err.txt || { head -c 200 err.txt > failed.txt; return 1; }
        read -r user sys kb < time.txt
        cpu=$(python3 -c "print('%.3f' % ($user + $sys))")
        if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $cpu < $best else 1)"; then best=$cpu; fi
        if [ "$kb" -gt "$rss" ]; then rss=$kb; fi
    done
}

if [[ "O1 output roads" =~ $ONLY ]] && [ -x "$HOST" ] && [ -x /usr/bin/time ]; then
    echo
    echo "O1 output roads: 4000 x 3000 BMP (36,000,054 bytes), CPU the least of $RUNS runs"
    echo "| road | CPU s | max RSS MB | CPU / WriteFile | RSS - WriteFile MB |"
    echo "|---|---|---|---|---|"
    for road in none file data binarywrite stream base64; do
        least_cpu "$HOST" --out out.bin o1.js "$road" || { echo "O1 $road: FAILED: $(cat failed.txt)"; continue; }
        case $road in
            none) name="image made, nothing written" ;; file) name="WriteFile" ;; data) name="BMPData held" ;;
            binarywrite) name="Response.BinaryWrite(BMPData)" ;; stream) name="StreamToBrowser" ;; base64) name="Base64Out held" ;;
        esac
        [ "$road" = file ] && { fileCpu=$best; fileRss=$rss; }
        if [ -n "${fileCpu:-}" ]; then
            python3 -c "print('| %s | %s | %.0f | %.2f | %+.0f |' % ('$name', '$best', $rss / 1024, $best / max($fileCpu, 0.001), ($rss - $fileRss) / 1024))"
        else
            python3 -c "print('| %s | %s | %.0f | | |' % ('$name', '$best', $rss / 1024))"
        fi
    done
    rm -f out.bmp out.bin time.txt err.txt failed.txt
fi
# The pictures of the K rows, made once: GIFs of 6000 x 4000 whose palette of 256 colours is all
# in use, in blocks of 8 x 8 with a disc of entry 255 (white) in the middle, opaque and keyed (255
# its transparent index), the opaque one's 600 x 400 twin (in blocks of 2 x 2, so that it too
# uses every entry), and two brushes of a colour nearly every pixel.
make_k_inputs() {
    [ -s keyed-6000.gif ] && [ -s opaque-6000.gif ] && [ -s small-600.gif ] && [ -s brush-1000.bmp ] &&
        [ -s brush-10.bmp ] && return
    echo "making the GIFs and brushes of the K rows in $DIR"
    /usr/bin/python3 - <<'PY'
from PIL import Image, ImageDraw
def full_palette(W, H, cell):
    cells = bytes((i // cell) % 255 for i in range(2 * W))
    rows = [cells[(y // cell * 3 * cell) % W:][:W] for y in range(H)]
    im = Image.frombytes('P', (W, H), b''.join(rows))
    palette = []
    for i in range(255):
        palette += [(i * 37) % 256, (i * 91) % 256, (i * 53) % 256]
    im.putpalette(palette + [255, 255, 255])
    ImageDraw.Draw(im).ellipse((W // 4, H // 8, W * 3 // 4, H * 7 // 8), fill=255)
    return im
im = full_palette(6000, 4000, 8)
im.save('opaque-6000.gif', optimize=False)
im.save('keyed-6000.gif', transparency=255, optimize=False)
full_palette(600, 400, 2).save('small-600.gif', optimize=False)
for side in (1000, 10):
    brush = Image.new('RGB', (side, side))
    brush.putdata([((x * 7 + y) % 256, (y * 5) % 256, (x * 3 + y * 11) % 256) for y in range(side) for x in range(side)])
    brush.save('brush-%d.bmp' % side)
PY
}
if [[ "K1 keyed painting" =~ $ONLY ]] && [ -x "$HOST" ] && [ -x /usr/bin/time ]; then
    make_k_inputs
    echo
    echo "K1 keyed painting: ten rounds of painting on 6000 x 4000 GIFs (k1.js), CPU and largest resident memory"
    echo "the least of $RUNS runs; round = (the whole run less the same read without the rounds) / 10"
    echo "| image | depth | CPU s | round CPU s | max RSS MB | round CPU / opaque | RSS - opaque MB |"
    echo "|---|---|---|---|---|---|---|"
    for depth in read 24; do
        for kind in opaque keyed; do
            for what in none round; do
                least_cpu "$HOST" k1.js "$kind-6000.gif" "$depth" "$what" 10 \
                    || { echo "K1 $kind $depth $what: FAILED: $(cat failed.txt)"; continue 3; }
                eval "cpu_${kind}_${what}=$best rss_${kind}_${what}=$rss"
            done
            eval "c=\$cpu_${kind}_round n=\$cpu_${kind}_none r=\$rss_${kind}_round"
            python3 -c "
own = max($c - $n, 0.0) / 10
oc = max(${cpu_opaque_round:-0} - ${cpu_opaque_none:-0}, 0.001) / 10
print('| %s | %s | %s | %.3f | %.0f | %.2f | %+.0f |' % ('$kind', '$depth', '$c', own, $r / 1024, own / oc, ($r - ${rss_opaque_round:-$r}) / 1024))"
        done
    done
    rm -f time.txt err.txt failed.txt
fi
# Ratios take at least a millisecond (or a thousand instructions) below them.
unit="CPU s"; floor=0.001
[ "${COUNT:-0}" = 1 ] && unit="G instructions" && floor=0.000001

if [[ "K2 palette colours" =~ $ONLY ]] && [ -x "$HOST" ] && [ -x /usr/bin/time ]; then
    make_k_inputs
    echo
    echo "K2 palette colours: $ROUNDS rounds of 200 pixels and 20 rectangles in colours a full palette lacks (k2.js)"
    echo "$unit the least of $RUNS runs; round = (the whole run less the same read without the rounds) / $ROUNDS"
    echo "| image | depth | $unit | round $unit | max RSS MB | round / small image |"
    echo "|---|---|---|---|---|---|"
    for depth in read 4; do
        for image in small-600 opaque-6000; do
            for what in none round; do
                least_cpu "$HOST" k2.js "$image.gif" "$depth" "$what" "$ROUNDS" \
                    || { echo "K2 $image $depth $what: FAILED: $(cat failed.txt)"; continue 3; }
                eval "cpu_${what}=$best rss_${what}=$rss"
            done
            [ "$image" = small-600 ] && small=$(python3 -c "print(max($cpu_round - $cpu_none, 0.0) / $ROUNDS)")
            python3 -c "
own = max($cpu_round - $cpu_none, 0.0) / $ROUNDS
print('| %s | %s | %s | %.4f | %.0f | %.2f |' % ('$image', '$depth', '$cpu_round', own, $rss_round / 1024, own / max($small, $floor)))"
        done
    done
fi
if [[ "K3 whole-image paints" =~ $ONLY ]] && [ -x "$HOST" ] && [ -x /usr/bin/time ]; then
    make_k_inputs
    echo
    echo "K3 whole-image paints: each paint 3 times on the 6000 x 4000 GIFs at 24 bits (k3.js)"
    echo "$unit the least of $RUNS runs; paint = (the whole run less the read alone) / 3"
    echo "| paint | image | $unit | paint $unit | max RSS MB | paint / opaque | RSS - opaque MB |"
    echo "|---|---|---|---|---|---|---|"
    for kind in opaque keyed; do
        least_cpu "$HOST" k3.js "$kind-6000.gif" none || { echo "K3 $kind none: FAILED: $(cat failed.txt)"; continue; }
        eval "none_${kind}=$best"
    done
    for paint in rectangle smoothed flood; do
        for kind in opaque keyed; do
            least_cpu "$HOST" k3.js "$kind-6000.gif" "$paint" 3 \
                || { echo "K3 $paint $kind: FAILED: $(cat failed.txt)"; continue 2; }
            eval "cpu_${kind}=$best rss_${kind}=$rss n=\$none_${kind}"
            python3 -c "
own = max($best - $n, 0.0) / 3
oc = max(${cpu_opaque} - ${none_opaque}, 0.0) / 3
print('| %s | %s | %s | %.4f | %.0f | %.2f | %+.0f |' % ('$paint', '$kind', '$best', own, $rss / 1024, own / max(oc, $floor), ($rss - $rss_opaque) / 1024))"
        done
    done
fi
if [[ "K4 bitmap brush" =~ $ONLY ]] && [ -x "$HOST" ] && [ -x /usr/bin/time ]; then
    make_k_inputs
    echo
    echo "K4 bitmap brush: $ROUNDS rounds of 5 rectangles of 40 x 30 filled with a bitmap brush on the 6000 x 4000 GIFs (k4.js)"
    echo "$unit the least of $RUNS runs; round = (the whole run less the read and the brush alone) / $ROUNDS"
    echo "| image | brush | $unit | round $unit | max RSS MB | round / opaque, same brush |"
    echo "|---|---|---|---|---|---|"
    for side in 10 1000; do
        for kind in opaque keyed; do
            for what in none round; do
                least_cpu "$HOST" k4.js "$kind-6000.gif" "brush-$side.bmp" "$what" "$ROUNDS" \
                    || { echo "K4 $kind $side $what: FAILED: $(cat failed.txt)"; continue 3; }
                eval "cpu_${what}=$best rss_${what}=$rss"
            done
            [ "$kind" = opaque ] && base=$(python3 -c "print(max($cpu_round - $cpu_none, 0.0) / $ROUNDS)")
            python3 -c "
own = max($cpu_round - $cpu_none, 0.0) / $ROUNDS
print('| %s | %s x %s | %s | %.4f | %.0f | %.2f |' % ('$kind', '$side', '$side', '$cpu_round', own, $rss_round / 1024, own / max($base, $floor)))"
        done
    done
fi
if [[ "K5 small merges and text" =~ $ONLY ]] && [ -x "$HOST" ] && [ -x /usr/bin/time ]; then
    make_k_inputs
    # The patches merged: opaque, and with an alpha channel (a clear square in the middle).
    [ -s patch-20a.png ] || /usr/bin/python3 -c "
from PIL import Image, ImageDraw
patch = Image.new('RGBA', (20, 20), (200, 40, 90, 255))
ImageDraw.Draw(patch).rectangle((5, 5, 14, 14), fill=(20, 160, 60, 255))
patch.convert('RGB').save('patch-20.png')
ImageDraw.Draw(patch).rectangle((8, 8, 11, 11), fill=(0, 0, 0, 0))
patch.save('patch-20a.png')"
    CALLS=${CALLS:-1000}
    echo
    echo "K5 small merges and text: $CALLS calls of a member (k5.js) on the 6000 x 4000 GIFs of K1, $unit and largest"
    echo "resident memory the least of $RUNS runs; per call = (the run less the same run without the calls) / $CALLS;"
    echo "the twin is the opaque image, or (with an alpha channel) the image cut to 600 x 400: the same boxes"
    echo "| member | image | depth | $unit | per call (thousandths) | max RSS MB | per call / twin | RSS - twin MB |"
    echo "|---|---|---|---|---|---|---|---|"
    # member, image, depth; each twin runs before the rows it is measured against.
    for row in "merge opaque read" "merge keyed read" "merge opaque 24" "merge keyed 24" \
               "mergekeep keyed small" "mergekeep keyed 24" \
               "text opaque 24" "text keyed 24" "arctext opaque 24" "arctext keyed 24" \
               "alphatext keyed small" "alphatext keyed 24"; do
        read -r member kind depth <<< "$row"
        least_cpu "$HOST" k5.js "$kind-6000.gif" "$depth" "$member" 0 \
            || { echo "K5 $row none: FAILED: $(cat failed.txt)"; continue; }
        none=$best
        least_cpu "$HOST" k5.js "$kind-6000.gif" "$depth" "$member" "$CALLS" \
            || { echo "K5 $row: FAILED: $(cat failed.txt)"; continue; }
        own=$(python3 -c "print('%.3f' % (max($best - $none, 0.0) * 1000 / $CALLS))")
        case "$member $kind $depth" in
            *" opaque "*|*" small") twin=$own twinRss=$rss; ratio="" ;;
            # /usr/bin/time counts in 10 ms: a twin below that over the calls has no ratio.
            *) ratio=$(python3 -c "print('%.2f' % ($own / $twin) if $twin * $CALLS >= 10 else 'n/a')") ;;
        esac
        extra=""; [ -n "$ratio" ] && extra=$(python3 -c "print('%+.0f' % (($rss - $twinRss) / 1024))")
        python3 -c "print('| %s | %s | %s | %s | %s | %.0f | %s | %s |' % ('$member', '$kind', '$depth', '$best', '$own', $rss / 1024, '$ratio', '$extra'))"
    done
    rm -f time.txt err.txt failed.txt
    # Instructions of the member itself, deterministic where the machine is noisy (COUNT=1).
    if [ "${COUNT:-0}" = 1 ] && command -v valgrind >/dev/null; then
        echo
        echo "K5 instructions per call of the member alone (callgrind, 5 calls)"
        echo "| member | image | depth | instructions per call |"
        echo "|---|---|---|---|"
        for row in "merge opaque read MergeBack" "merge keyed read MergeBack" "merge opaque 24 MergeBack" "merge keyed 24 MergeBack" \
                   "mergekeep keyed small MergeBack" "mergekeep keyed 24 MergeBack" "text opaque 24 Text" "text keyed 24 Text" \
                   "arctext keyed 24 ArcText" "alphatext keyed small AlphaText" "alphatext keyed 24 AlphaText"; do
            read -r member kind depth symbol <<< "$row"
            valgrind --tool=callgrind --callgrind-out-file=cg.out --collect-atstart=no \
                --toggle-collect="vl::server::TManage::$symbol(*" "$HOST" k5.js "$kind-6000.gif" "$depth" "$member" 5 \
                >/dev/null 2>err.txt || { echo "K5 count $row: FAILED"; continue; }
            ir=$(sed -n 's/^summary: //p' cg.out)
            python3 -c "print('| %s | %s | %s | %s |' % ('$member', '$kind', '$depth', format(int(${ir:-0}) // 5, ',')))"
        done
        rm -f cg.out err.txt
    fi
fi
rm -f time.txt err.txt failed.txt
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$OUT" <<'PY'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
times, order = {}, []
for op, tool, t in rows:
    if op not in times:
        times[op] = {}
        order.append(op)
    times[op][tool] = float(t)
copy = times.get("copy", {})
print()
print("| operation | ours s | fastest peer | peer s | ratio | net ratio |")
print("|---|---|---|---|---|---|")
for op in order:
    t = times[op]
    peers = {k: v for k, v in t.items() if k != "ours"}
    if "ours" not in t or not peers:
        continue
    best = min(peers, key=peers.get)
    net = ""
    # The pipelines read and write JPEG or GIF: the BMP copy times say nothing about them.
    if op != "copy" and op[0] not in "PG" and "ours" in copy and best in copy:
        a, b = t["ours"] - copy["ours"], peers[best] - copy[best]
        net = "%.2f" % (a / b) if b > 0 else "n/a"
    print("| %s | %.3f | %s | %.3f | %.2f | %s |" % (op, t["ours"], best, peers[best], t["ours"] / peers[best], net))
PY
