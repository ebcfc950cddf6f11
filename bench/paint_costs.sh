#!/usr/bin/env bash
# What small paints cost a script, in instructions (callgrind, exact from run to run), through
# velmora-host:
# - K6 (bench/pipelines/k6.js): 300 Pixel puts and 150 filled rectangles (of 20 x 15, and of 10 x
#   8) on a 3000 x 2000 GIF after ColorDepth = 24, keyed (its transparent index goes on as a key
#   channel) and opaque: the keyed paints should cost within 1.3 times the opaque ones.
# - F1 (bench/pipelines/f1.js): FloodFill and FillToBorder of a 40 x 40 area on a white image of
#   600 x 400 and of 6000 x 4000: a call should cost what it fills, the same on both.
#
#   bench/paint_costs.sh
#   ONLY=flood bench/paint_costs.sh
#
# Settings (environment):
#   BUILD   build folder with velmora-host (default build/x64; `make build64` first)
#   ONLY    extended regular expression on the row names ("keyed painting", "flood fill")
#
# K6: the run that paints less the run that only reads the GIF and changes its depth. F1: per
# call, the run of 12 calls less the run of 2, over 10 (calls 3 to 12, after the first calls have
# set up what every call shares).
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILDDIR=$(cd "${BUILD:-$ROOT/build/x64}" 2>/dev/null && pwd) || { echo "paint_costs.sh: no build folder; run make build64" >&2; exit 1; }
HOST="$BUILDDIR/host/velmora-host"
[ -x "$HOST" ] || { echo "paint_costs.sh: no $HOST; run make build64" >&2; exit 1; }
ONLY=${ONLY:-.}
command -v valgrind >/dev/null || { echo "paint_costs.sh: valgrind missing" >&2; exit 1; }
[ -x /usr/bin/python3 ] || { echo "paint_costs.sh: /usr/bin/python3 missing" >&2; exit 1; }

DIR=$(mktemp -d "${TMPDIR:-/tmp}/vlbench-paint.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
export VELMORA_REGISTRY="$DIR/registry"
"$BUILDDIR/host/velmora-regsvr" "$BUILDDIR/server/libVelmora64.so" >/dev/null || exit 1
cp "$HERE/pipelines/k6.js" "$HERE/pipelines/f1.js" "$DIR/"
cd "$DIR" || exit 1

# Instructions a whole run of velmora-host executes.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$HOST" "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
# The difference of two counts over a divisor, or FAILED.
per() {
    [ -n "$1" ] && [ -n "$2" ] || { echo FAILED; return; }
    python3 -c "print('%.0f' % (($1 - $2) / $3))"
}

echo "date: $(date -u +%Y-%m-%dT%H:%MZ)  build: $BUILDDIR"

if [[ "keyed painting" =~ $ONLY ]]; then
    # GIFs of 3000 x 2000 whose 256 entries are all in use, in blocks of 8 x 8, with a disc of
    # entry 255 (white) in the middle: opaque, and keyed (255 its transparent index).
    /usr/bin/python3 - <<'PY'
from PIL import Image, ImageDraw
W, H, cell = 3000, 2000, 8
cells = bytes((i // cell) % 255 for i in range(2 * W))
im = Image.frombytes('P', (W, H), b''.join(cells[(y // cell * 3 * cell) % W:][:W] for y in range(H)))
palette = []
for i in range(255):
    palette += [(i * 37) % 256, (i * 91) % 256, (i * 53) % 256]
im.putpalette(palette + [255, 255, 255])
ImageDraw.Draw(im).ellipse((W // 4, H // 8, W * 3 // 4, H * 7 // 8), fill=255)
im.save('opaque-3000.gif', optimize=False)
im.save('keyed-3000.gif', transparency=255, optimize=False)
PY
    echo
    echo "K6 keyed painting: 300 Pixel puts and 150 filled rectangles on a 3000 x 2000 GIF at 24 bits (k6.js)"
    echo "| rectangles | opaque, instructions | keyed, instructions | keyed / opaque |"
    echo "|---|---|---|---|"
    for size in "20 15" "10 8"; do
        for kind in opaque keyed; do
            none=$(instructions k6.js "$kind-3000.gif" none) paint=$(instructions k6.js "$kind-3000.gif" paint $size)
            eval "cost_$kind=$(per "$paint" "$none" 1)"
        done
        ratio=$(python3 -c "print('%.2f' % ($cost_keyed / $cost_opaque))" 2>/dev/null)
        echo "| ${size/ / x } | $cost_opaque | $cost_keyed | ${ratio:-FAILED} |"
    done
fi

if [[ "flood fill" =~ $ONLY ]]; then
    echo
    echo "F1 flood fill: a 40 x 40 area on a white image (f1.js), instructions per call (calls 3 to 12)"
    echo "| member | 600 x 400 | 6000 x 4000 | large / small |"
    echo "|---|---|---|---|"
    for member in floodfill filltoborder; do
        small=$(per "$(instructions f1.js 600 400 "$member" 12)" "$(instructions f1.js 600 400 "$member" 2)" 10)
        large=$(per "$(instructions f1.js 6000 4000 "$member" 12)" "$(instructions f1.js 6000 4000 "$member" 2)" 10)
        ratio=$(python3 -c "print('%.2f' % ($large / $small))" 2>/dev/null)
        echo "| $member | $small | $large | ${ratio:-FAILED} |"
    done
fi
