#!/usr/bin/env bash
# Runs the samples in examples/ against the given build folder and writes their output to out/.
set -euo pipefail
build=${1:-build/x64}
cd "$(dirname "$0")/.."
mkdir -p out
if [ -x "$build/host/velmora-host" ] && ls examples/*.js >/dev/null 2>&1; then
  export VELMORA_REGISTRY="$PWD/out/registry"
  "$build/host/velmora-regsvr" "$build/server/libVelmora64.so"
  for script in examples/*.js; do
    echo "== $script"
    (cd examples && "../$build/host/velmora-host" "$(basename "$script")")
  done
elif [ -x "$build/examples/velmora-demo" ]; then
  "$build/examples/velmora-demo" examples/sample.bmp out
else
  echo "demo: nothing to run yet in $build" >&2
  exit 1
fi
echo "demo: output in out/"
ls -l out
