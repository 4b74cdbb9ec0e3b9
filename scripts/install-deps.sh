#!/usr/bin/env bash
# Installs every Debian package Zelvane needs to build, run and test.
# Does nothing when all of them are present.
set -euo pipefail

packages=(
    # build (ccache keeps its cache in the user's cache folder, ~/.cache/ccache, between builds and clones)
    build-essential cmake pkg-config ninja-build ccache lld
    libogre-1.12-dev libcegui-mk2-dev libcegui-mk2-data libois-dev libode-dev
    libxml2-dev libxwiimote-dev libx11-dev libxft-dev libxtst-dev libglu1-mesa-dev libsdl2-dev
    nlohmann-json3-dev libcli11-dev librsvg2-bin
    # run (xfonts-base: the X core fonts that SDL's X11 message boxes draw their text with, where ours cannot show)
    libgl1-mesa-dri fonts-dejavu-core ogre-1.12-tools xfonts-base
    # test
    xvfb xauth xdotool x11-utils imagemagick libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format git
    # packaging tests: the Debian package built with dpkg-buildpackage and checked with lintian, the menu entry
    # and the AppStream metainfo validated
    dpkg-dev debhelper lintian desktop-file-utils appstream file
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
