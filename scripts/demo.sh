#!/usr/bin/env bash
# Runs the samples in examples/ against the given build folder and writes their output to out/.
# The sample that reads from a web address gets examples/ served on a local address meanwhile.
set -euo pipefail
build=${1:-build/x64}
cd "$(dirname "$0")/.."
mkdir -p out

# Serves examples/ on 127.0.0.1 in the background: sets server_pid, and base to the address
# once the server answers.
serve_examples() {
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 --directory examples "$port" >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    if curl -s --noproxy '*' -o /dev/null "http://127.0.0.1:$port/"; then
      base="http://127.0.0.1:$port/"
      return
    fi
    sleep 0.1
  done
}

if [ ! -x "$build/host/velmora-host" ]; then
  echo "demo: $build/host/velmora-host is not built (make demo builds it)" >&2
  exit 1
fi
export VELMORA_REGISTRY="$PWD/out/registry"
host=$(cd "$build/host" && pwd)/velmora-host
"$build/host/velmora-regsvr" "$build/server/libVelmora64.so"
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
base=
for script in examples/*.js; do
  echo "== $script"
  args=()
  case "$script" in
    *read-url*)
      [ -n "$base" ] || serve_examples
      args=("$base")
      ;;
  esac
  # Each script finds its samples beside itself (Server.MapPath) and writes into the working
  # folder: out/.
  (cd out && "$host" "../$script" "${args[@]}")
done
echo "demo: output in out/"
ls -l out
