#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg, dpkg-query and apt-get that log their calls:
# with every package present it asks dpkg once and never calls apt-get; a package that is missing,
# removed, unknown to dpkg or present only for another architecture is installed, and only those.
#
#   tests/scripts/install_deps_test.sh scripts/install-deps.sh
set -uo pipefail
SCRIPT=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/bin"
cat >"$work/bin/dpkg" <<'EOF'
#!/bin/sh
echo "dpkg $*" >>"$STUB_LOG"
case "$1" in
  --print-foreign-architectures) echo i386 ;;
  --print-architecture) echo amd64 ;;
esac
EOF
# Answers for each package named: "installed" unless the test says otherwise; no line (and an
# error) for one dpkg does not know.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/bash
echo "dpkg-query" >>"$STUB_LOG"
rc=0
for p in "$@"; do
  case "$p" in -*) continue ;; esac
  name=${p%%:*}
  arch=amd64
  [ "$name" = "$p" ] || arch=${p#*:}
  if [[ " $STUB_UNKNOWN " == *" $p "* ]]; then
    echo "dpkg-query: no packages found matching $p" >&2
    rc=1
  elif [[ " $STUB_REMOVED " == *" $p "* ]]; then
    echo "$name $arch config-files"
  elif [[ " $STUB_OTHER_ARCH " == *" $p "* ]]; then
    echo "$name i386 installed"
  else
    echo "$name $arch installed"
  fi
done
exit $rc
EOF
printf '#!/bin/sh\necho "apt-get $*" >>"$STUB_LOG"\n' >"$work/bin/apt-get"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*

# case name | packages dpkg does not know | removed ones | ones present for i386 only | what apt-get installs (empty: not called)
cases() {
cat <<'EOF'
all present||||
missing, removed, unknown and other architecture|fonts-dejavu-extra libhwy-dev:i386|imagemagick|libgtest-dev|libgtest-dev imagemagick fonts-dejavu-extra libhwy-dev:i386
EOF
}

while IFS='|' read -r name unknown removed other expected; do
  log="$work/log"
  : >"$log"
  out=$(PATH="$work/bin:$PATH" STUB_LOG="$log" STUB_UNKNOWN="$unknown" STUB_REMOVED="$removed" \
        STUB_OTHER_ARCH="$other" "$SCRIPT" 2>&1)
  rc=$?
  queries=$(grep -c '^dpkg-query' "$log")
  installs=$(grep '^apt-get .* install ' "$log" | sed 's/.*--no-install-recommends //')
  updates=$(grep -c '^apt-get .* update' "$log")
  problem=
  if [ "$rc" -ne 0 ]; then
    problem="exit status $rc: $out"
  elif [ "$queries" -ne 1 ]; then
    problem="dpkg-query ran $queries times"
  elif [ "$installs" != "$expected" ]; then
    problem="installed \"$installs\", expected \"$expected\""
  elif [ -z "$expected" ] && [ "$updates" -ne 0 ]; then
    problem="apt-get update ran with every package present"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name: $problem"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done < <(cases)

exit $((failures > 0))
