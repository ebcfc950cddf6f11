#!/usr/bin/env bash
# Installs every Debian package Velmora needs to build, test, fuzz and benchmark.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

native=(
  build-essential cmake ninja-build ccache pkg-config git
  g++-multilib clang libclang-rt-14-dev lld
  zlib1g-dev libjpeg62-turbo-dev libcurl4-openssl-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core libpugixml-dev duktape-dev libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick graphicsmagick libvips-tools libjpeg-turbo-progs libimage-exiftool-perl
  libtiff-tools poppler-utils qpdf pngcheck libxml2-utils lighttpd curl hyperfine time
  python3-pil qemu-user libdeflate-dev libhwy-dev gifsicle giflib-tools media-types openssl
  lighttpd-mod-openssl chromium-headless-shell linux-perf img2pdf fontconfig fonts-dejavu-extra iproute2
  acl attr
)
# duktape-dev cannot sit beside its i386 twin; the host compiles the duktape.c it ships,
# so the 32-bit build needs no i386 Duktape package.
i386=(
  zlib1g-dev:i386 libjpeg62-turbo-dev:i386 libcurl4-openssl-dev:i386 libfreetype-dev:i386
  libfontconfig-dev:i386 libpugixml-dev:i386 libgtest-dev:i386 libgmock-dev:i386
  libdeflate-dev:i386 libhwy-dev:i386
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
# One query over the whole list (a query a package costs seconds in all): a package counts as
# present when dpkg lists it as installed, for the machine's own architecture (or "all") when the
# list names none, else for the one it names. A package dpkg has never heard of prints no line.
native_arch=$(dpkg --print-architecture)
declare -A present=()
while read -r name arch status; do
  [ "$status" = installed ] || continue
  present["$name:$arch"]=1
  if [ "$arch" = "$native_arch" ] || [ "$arch" = all ]; then
    present["$name"]=1
  fi
done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Status}\n' "${native[@]}" "${i386[@]}" 2>/dev/null || true)
for p in "${native[@]}" "${i386[@]}"; do
  [ -n "${present[$p]:-}" ] || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ] && [ -z "${need_update:-}" ]; then
  exit 0
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Several builds may run this at once: wait for the package lock instead of failing on it.
  lock=(-o DPkg::Lock::Timeout=900)
  $SUDO apt-get "${lock[@]}" update -qq
  $SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
