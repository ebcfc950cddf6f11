#!/usr/bin/env bash
# Checks that the source folders depend on one another downward only:
#  - a file includes headers of its own folder and of folders below it, never of a folder above
#    it or beside it;
#  - the CMakeLists.txt that builds a file names every library whose headers the file includes
#    (ours, and the third-party ones below), so nothing links through another library's
#    dependencies, and names no library of a folder above or beside its own.
# Reads sources as text and needs no build. tests/, fuzz/, bench/ and examples/ may include
# anything and are not checked.
#
#   scripts/check-layers.sh [ROOT]      # ROOT: the tree to check (default: this repository)
set -euo pipefail

ROOT=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$ROOT"

# The layers, lowest first. Folders on one line are side by side: neither includes the other.
LAYERS=(
  "platform/core"
  "platform/graphics platform/net platform/com"
  "platform/text platform/asp"
  "imageprocs metadata"
  "codecs"
  "documents jpeg32"
  "formats"
  "bitmapfiles"
  "server"
  "host"
)

# Third-party headers and the CMake targets that provide them (headers a target of ours wraps, and
# header-only code such as Highway's, are not listed).
THIRD_PARTY=(
  "jpeglib.h JPEG::JPEG"
  "jerror.h JPEG::JPEG"
  "pugixml.hpp pugixml::pugixml"
  "zlib.h ZLIB::ZLIB"
  "libdeflate.h libdeflate::libdeflate"
  "curl/ CURL::libcurl"
  "ft2build.h Freetype::Freetype"
  "freetype/ Freetype::Freetype"
  "fontconfig/ Fontconfig::Fontconfig"
  "duktape.h velmora_duktape"
)

folders=()
ranks=()
for i in "${!LAYERS[@]}"; do
  for f in ${LAYERS[$i]}; do
    folders+=("$f")
    ranks+=("$i")
  done
done

existing=()
for f in "${folders[@]}"; do
  [ -d "$f" ] && existing+=("$f")
done
[ ${#existing[@]} -gt 0 ] || { echo "check-layers: no source folders under $ROOT" >&2; exit 1; }

# Every #include of every source file, as "file:line:text".
includes=$(find "${existing[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.inc' \) \
             -print0 | sort -z | xargs -0 grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' || true)
cmake_dirs=$(find "${existing[@]}" -name CMakeLists.txt -printf '%h\n' | sort)

printf '%s\n' "$includes" | awk \
  -v folders="${folders[*]}" -v ranks="${ranks[*]}" -v cmakedirs="$(echo $cmake_dirs)" \
  -v thirdparty="$(printf '%s;' "${THIRD_PARTY[@]}")" '
function folder_of(path,    best, f) {
  best = ""
  for (f in rank)
    if ((index(path, f "/") == 1) && length(f) > length(best)) best = f
  return best
}
function cmake_of(path,    best, d) {
  best = ""
  for (d in cmake)
    if ((index(path, d "/") == 1) && length(d) > length(best)) best = d
  return best
}
# The library a folder'"'"'s CMakeLists.txt builds, and the whole text it names libraries in.
function load(dir,    file, line, text) {
  if (dir in text_of) return
  file = dir "/CMakeLists.txt"
  text = ""
  while ((getline line < file) > 0) {
    sub(/#.*/, "", line)
    text = text " " line
    if (!(dir in library) && match(line, /(velmora_library|add_library)\([A-Za-z0-9_]+/)) {
      library[dir] = substr(line, RSTART, RLENGTH)
      sub(/.*\(/, "", library[dir])
    }
  }
  close(file)
  text_of[dir] = text " "
}
function names(dir, lib,    t) {
  load(dir)
  t = text_of[dir]
  gsub(/[()]/, " ", t)
  return index(t, " " lib " ") > 0
}
BEGIN {
  n = split(folders, fs, " "); split(ranks, rs, " ")
  for (i = 1; i <= n; ++i) rank[fs[i]] = rs[i]
  n = split(cmakedirs, cs, " ")
  for (i = 1; i <= n; ++i) cmake[cs[i]] = 1
  n = split(thirdparty, tp, ";")
  for (i = 1; i <= n; ++i) if (tp[i] != "") { split(tp[i], kv, " "); header[kv[1]] = kv[2] }
  failed = 0
}
{
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2); lineno = rest; sub(/:.*/, "", lineno)
  if (!match(rest, /[<"][^>"]+[>"]/)) next
  inc = substr(rest, RSTART + 1, RLENGTH - 2)
  from = folder_of(file)
  lib = ""
  if (substr(rest, RSTART, 1) == "\"" && (to = folder_of(inc)) != "") {
    if (to != from && rank[to] >= rank[from]) {
      printf "%s:%s: includes %s: %s is %s %s\n", file, lineno, inc, to,
             (rank[to] == rank[from] ? "beside" : "above"), from
      failed = 1
      next
    }
    owner = cmake_of(inc)
    if (owner != "" && owner != cmake_of(file)) { load(owner); lib = library[owner] }
  } else {
    for (h in header)
      if (inc == h || (h ~ /\/$/ && index(inc, h) == 1)) lib = header[h]
  }
  if (lib == "") next
  dir = cmake_of(file)
  if (dir == "") {
    printf "%s: no CMakeLists.txt builds this file\n", file
    failed = 1
  } else if (!names(dir, lib) && !((dir, lib) in told)) {
    told[dir, lib] = 1
    printf "%s/CMakeLists.txt does not name %s, whose headers %s:%s includes\n", dir, lib, file, lineno
    failed = 1
  }
}
# A CMakeLists.txt that links a library of a folder above or beside its own links upward.
END {
  for (d in cmake) load(d)
  for (d in cmake) {
    from = folder_of(d "/")
    if (from == "") continue
    for (o in library) {
      to = folder_of(o "/")
      if (to == "" || to == from || rank[to] < rank[from] || !names(d, library[o])) continue
      printf "%s/CMakeLists.txt names %s: %s is %s %s\n", d, library[o], to,
             (rank[to] == rank[from] ? "beside" : "above"), from
      failed = 1
    }
  }
  exit failed
}
' || { echo "check-layers: the layers are, lowest first: $(printf '[%s] ' "${LAYERS[@]}")" >&2; exit 1; }
echo "layers: every include points down, every CMakeLists.txt names the libraries its files include"
