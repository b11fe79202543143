#!/usr/bin/env bash
# Installs, once and idempotently, every Debian package the build, the tests and the
# main job need. Safe to run on every invocation: it does nothing when all is present.
set -euo pipefail

packages=(
  cmake make file g++
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  googletest
  wine wine64 wine32:i386 fonts-wine
  xvfb xauth x11-utils imagemagick
  clang libclang-rt-dev   # the runtime that matches the default clang, whatever its version
  python3 python3-pefile osslsigncode openssl
  libxxhash-dev   # the file digest's header (used header-only)
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ "${need_update:-0}" = 1 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi
echo "install-deps: all packages present"
