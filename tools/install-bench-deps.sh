#!/usr/bin/env bash
# Installs the peers the benchmarks are measured against. Never needed by the program or its tests.
set -euo pipefail
PACKAGES=(libopencv-dev libopencv-contrib-dev libgegl-dev libvips-dev libvips-tools libfftw3-dev libpixman-1-dev
          libjpeg-turbo-progs libraw-bin imagemagick libmagickcore-6.q16-dev libgmic-dev exiv2 libimage-exiftool-perl
          libsqlite3-dev libglib2.0-bin findutils enfuse gthumb)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
