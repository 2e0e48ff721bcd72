#!/usr/bin/env bash
# Installs what the build, the tests and the simulated machine need (Debian 12), then configures and
# builds the project into build/ (or $BUILD_DIR), installs the real-time modules into the HAL's
# module directory and the manual pages under /usr/local/share/man (`man motcore`,
# `man capture_reader`). Safe to run again: it only installs what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}

packages=(
  linuxcnc-uspace linuxcnc-uspace-dev
  thrift-compiler libthrift-dev libboost-dev python3-thrift
  libgtest-dev libgmock-dev libbenchmark-dev
  cmake ninja-build g++ gcc python3 pkg-config ccache procps
  man-db
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

# rtapi_app will not run as root: the HAL runs under this ordinary user when we are root.
if [ "$(id -u)" -eq 0 ] && ! getent passwd halrt >/dev/null; then
  useradd --system --no-create-home --shell /usr/sbin/nologin halrt
fi

jobs=$(nproc)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo cmake --install "$build" --component hal_modules
# A minimal Debian has no manual pages (man-db above); mandb indexes the new ones for man -k.
$sudo cmake --install "$build" --component man_pages
$sudo mandb -q 2>/dev/null || true
