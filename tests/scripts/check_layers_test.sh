#!/usr/bin/env bash
# scripts/check-layers.sh on small trees made here: one that keeps the rules passes, and each kind
# of break fails with its own line.
#
#   tests/scripts/check_layers_test.sh scripts/check-layers.sh
set -uo pipefail
CHECK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree that keeps the rules: each folder names what it includes, includes point down only.
base_tree() {
  rm -rf "$work/t" && mkdir -p "$work/t" && cd "$work/t" || exit 1
  mkdir -p platform/core platform/graphics imageprocs metadata/xmp codecs/gif documents
  echo 'velmora_library(velmora_core DEPS Threads::Threads)' > platform/core/CMakeLists.txt
  printf '#include "platform/core/types.h"\n#include <hwy/targets.h>\n' > platform/core/a.cpp
  echo 'velmora_library(velmora_graphics DEPS velmora_core JPEG::JPEG)' > platform/graphics/CMakeLists.txt
  printf '#include "platform/core/types.h"\n#include <jpeglib.h>\n' > platform/graphics/g.cpp
  echo 'velmora_library(velmora_imageprocs DEPS velmora_graphics velmora_core)' > imageprocs/CMakeLists.txt
  printf '#include "imageprocs/x.h"\n#include "platform/graphics/g.h"\n#include "platform/core/a.h"\n' > imageprocs/x.cpp
  printf 'velmora_library(velmora_metadata\n  DEPS velmora_core pugixml::pugixml)\n' > metadata/CMakeLists.txt
  printf '#include <pugixml.hpp>\n#include "platform/core/a.h"\n#include "metadata/exif.h"\n' > metadata/xmp/r.cpp
  echo 'velmora_library(velmora_codecs DEPS velmora_imageprocs velmora_metadata velmora_core ZLIB::ZLIB)' > codecs/CMakeLists.txt
  printf '#include "imageprocs/x.h"\n#include "metadata/xmp/r.h"\n#include <zlib.h>\n' > codecs/gif/c.cpp
  echo 'velmora_library(velmora_documents DEPS velmora_codecs)' > documents/CMakeLists.txt
  echo '#include "codecs/gif/c.h"' > documents/d.cpp
}

# case name | shell command that breaks the base tree | expected output (empty: the check passes)
cases() {
cat <<'EOF'
clean|true|
include above|echo '#include "documents/d.h"' >> codecs/gif/c.cpp|codecs/gif/c.cpp:4: includes documents/d.h: documents is above codecs
include beside|echo '#include "metadata/exif.h"' >> imageprocs/x.cpp|imageprocs/x.cpp:4: includes metadata/exif.h: metadata is beside imageprocs
platform layer above|echo '#include "platform/graphics/g.h"' >> platform/core/a.cpp|platform/core/a.cpp:3: includes platform/graphics/g.h: platform/graphics is above platform/core
our library not named|echo '#include "platform/graphics/g.h"' >> codecs/gif/c.cpp|codecs/CMakeLists.txt does not name velmora_graphics, whose headers codecs/gif/c.cpp:4 includes
third-party library not named|echo '#include <zlib.h>' >> documents/d.cpp|documents/CMakeLists.txt does not name ZLIB::ZLIB, whose headers documents/d.cpp:2 includes
library above named|sed -i 's/DEPS velmora_core/DEPS velmora_codecs velmora_core/' metadata/CMakeLists.txt|metadata/CMakeLists.txt names velmora_codecs: codecs is above metadata
library named in a comment only|sed -i 's/ZLIB::ZLIB)/) # ZLIB::ZLIB/' codecs/CMakeLists.txt|codecs/CMakeLists.txt does not name ZLIB::ZLIB, whose headers codecs/gif/c.cpp:3 includes
EOF
}

while IFS='|' read -r name breaks expected; do
  base_tree
  eval "$breaks"
  out=$("$CHECK" "$work/t" 2>/dev/null)
  rc=$?
  if [ -z "$expected" ]; then
    want_rc=0
    out=$(printf '%s\n' "$out" | grep -v '^layers: ')
  else
    want_rc=1
  fi
  if [ "$rc" != "$want_rc" ] || [ "$out" != "$expected" ]; then
    printf 'FAIL %s: exit %s (want %s)\n  got:  %s\n  want: %s\n' "$name" "$rc" "$want_rc" "$out" "$expected"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done < <(cases)
exit $((failures > 0))
