#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample need, when
# any of them is missing (a fresh machine); does nothing otherwise.
set -euo pipefail
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
          libdeflate-dev pkg-config zip unzip p7zip-full libarchive-tools python3 dpkg-dev file
          libncurses-dev libncursesw6 tmux clang libclang-rt-dev
          libsdl2-dev libsdl2-2.0-0 xfonts-75dpi xfonts-base xvfb xdotool imagemagick)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
