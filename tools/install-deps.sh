#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Trevix need, skipping those already present.
# Used by the Makefile (make run, make test) and so by CI. Benchmark peers are installed by
# tools/install-bench-deps.sh. The last lines hold the tools some tests read our output back with (dcraw_emu,
# ImageMagick, exiftool, pdftoppm and pdfinfo for printed PDF pages, jpegtran for the album's lossless turns): with
# them installed no test skips, and CI fails on any skipped test.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang lld python3 universal-ctags
  libwxgtk3.2-dev
  libraw-dev libexif-dev
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev zlib1g-dev libgif-dev
  libpango1.0-dev libcairo2-dev fontconfig fonts-dejavu-core
  libgnutls28-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  libraw-bin imagemagick libimage-exiftool-perl poppler-utils
  libjpeg-turbo-progs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
