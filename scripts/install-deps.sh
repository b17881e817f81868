#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev lld
  libgif-dev gifsicle imagemagick libimagequant-dev
  fonts-liberation fonts-dejavu-core
  libopencv-imgproc-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  libuemf-dev libwmf-bin
  libgsf-1-dev libgsf-bin python3-olefile
  netpbm python3 python3-pil
  libnoise-dev
  xdg-utils
  xvfb xauth qt6-qpa-plugins
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
