#!/bin/bash
# Installs what building and testing Morvanta needs on Debian (run as root).
# Does nothing when everything is already there.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config
          juce-modules-source libgtest-dev libgmock-dev libbenchmark-dev
          libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
          libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
          libx11-xcb-dev libxcb1-dev libxcb-shm0-dev
          libasound2-dev xvfb xauth xdotool openbox amsynth ardour qtractor python3 clang-format
          fonts-dejavu-core
          zenity)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
