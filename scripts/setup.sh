#!/usr/bin/env bash
# Installs, as root on Debian 12, every package the build and the tests need that is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev fonts-liberation2
    libx11-dev libxext-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libfftw3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    liblilv-dev lilv-utils lv2-dev
    xvfb xauth x11-utils x11-apps netpbm python3 xdotool
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    wine wine64 dpkg-dev googletest
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi
