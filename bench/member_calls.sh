#!/usr/bin/env bash
# What one member call costs a script, through velmora-host: a property read (m.Width,
# m.HasPNGText, and m.PLUSPropertyReleaseIDCount for a long name), a method without arguments
# (m.ClearSelection(), m.ClearBitmapBrush()) and a property with arguments called as a method
# (m.Pixel(1, 1)), each in a loop of bench/pipelines/m1.js on an 8 x 8 image, so that finding and
# calling the member is nearly all of the work. The members stand at different places of the
# interface's table (Width 3rd of 488, ClearSelection 122nd, HasPNGText 427th, Pixel 458th,
# ClearBitmapBrush 481st): a call should cost the same wherever its member stands, property reads
# within 1.3 times each other, methods of equal work likewise, and a method within 3 times a
# property read.
#
#   bench/member_calls.sh
#   ONLY='width|pixel' RUNS=3 bench/member_calls.sh
#
# Settings (environment):
#   BUILD   build folder with velmora-host (default build/x64; `make build64` first)
#   GRIND   calls per loop under callgrind (default 2000)
#   CALLS   calls per timed loop (default 200000)
#   RUNS    timed runs per loop (default 5); the least CPU (user + system) counts
#   ONLY    extended regular expression on the call names
#
# Instructions (callgrind, exact from run to run): a loop of 2 x GRIND calls less a loop of GRIND,
# over GRIND, less the same for the empty loop ("none"). CPU: a loop of CALLS calls less the empty
# loop of CALLS, over CALLS, in microseconds; noisy where the machine is busy, the instructions
# are not.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILDDIR=$(cd "${BUILD:-$ROOT/build/x64}" 2>/dev/null && pwd) || { echo "member_calls.sh: no build folder; run make build64" >&2; exit 1; }
HOST="$BUILDDIR/host/velmora-host"
[ -x "$HOST" ] || { echo "member_calls.sh: no $HOST; run make build64" >&2; exit 1; }
GRIND=${GRIND:-2000}
CALLS=${CALLS:-200000}
RUNS=${RUNS:-5}
ONLY=${ONLY:-.}
for tool in valgrind python3; do
    command -v "$tool" >/dev/null || { echo "member_calls.sh: $tool missing" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "member_calls.sh: /usr/bin/time missing" >&2; exit 1; }

DIR=$(mktemp -d "${TMPDIR:-/tmp}/vlbench-calls.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
export VELMORA_REGISTRY="$DIR/registry"
"$BUILDDIR/host/velmora-regsvr" "$BUILDDIR/server/libVelmora64.so" >/dev/null || exit 1
cp "$HERE/pipelines/m1.js" "$DIR/"
cd "$DIR" || exit 1

# Instructions the whole run of m1.js executes for a call made n times.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$HOST" m1.js "$1" "$2" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

# The least CPU (user + system, seconds) of RUNS runs of m1.js for a call made n times.
least_cpu() {
    local best="" user sys
    for _ in $(seq "$RUNS"); do
        /usr/bin/time -o time.txt -f '%U %S' "$HOST" m1.js "$1" "$2" >/dev/null 2>err.txt || { cat err.txt >&2; return 1; }
        read -r user sys < time.txt
        best=$(python3 -c "b='$best'; c=$user+$sys; print('%.3f' % (c if not b or c < float(b) else float(b)))")
    done
    echo "$best"
}

echo "date: $(date -u +%Y-%m-%dT%H:%MZ)  cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); callgrind loops of $GRIND and $((2 * GRIND)) calls; timed loops of $CALLS calls, the least of $RUNS runs"
: > rows.tsv
for call in none width haspngtext longname clearselection clearbitmapbrush pixel; do
    [ "$call" = none ] || [[ "$call" =~ $ONLY ]] || continue
    one=$(instructions "$call" "$GRIND") two=$(instructions "$call" $((2 * GRIND)))
    [ -n "$one" ] && [ -n "$two" ] || { echo "$call: FAILED under callgrind" >&2; exit 1; }
    cpu=$(least_cpu "$call" "$CALLS") || { echo "$call: FAILED" >&2; exit 1; }
    printf '%s\t%s\t%s\t%s\n' "$call" "$one" "$two" "$cpu" >> rows.tsv
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$GRIND" "$CALLS" <<'PY'
import sys
grind, calls = int(sys.argv[1]), int(sys.argv[2])
rows = [l.rstrip("\n").split("\t") for l in open("rows.tsv") if l.strip()]
per = {c: (int(b) - int(a)) / grind for c, a, b, _ in rows}
cpu = {c: float(t) for c, _, _, t in rows}
names = {"width": "m.Width", "haspngtext": "m.HasPNGText", "longname": "m.PLUSPropertyReleaseIDCount",
         "clearselection": "m.ClearSelection()",
         "clearbitmapbrush": "m.ClearBitmapBrush()", "pixel": "m.Pixel(1, 1)"}
loop = per["none"]
print()
print("the empty loop: %.0f instructions an iteration" % loop)
print("| call | instructions per call | / m.Width | CPU us per call |")
print("|---|---|---|---|")
for c, _, _, _ in rows:
    if c == "none":
        continue
    own = per[c] - loop
    ratio = "%.2f" % (own / (per["width"] - loop)) if "width" in per else ""
    print("| %s | %.0f | %s | %.2f |" % (names[c], own, ratio, (cpu[c] - cpu["none"]) / calls * 1e6))
PY
