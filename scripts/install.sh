#!/bin/bash
# Builds the plug-in and installs a stripped Morvanta.so into ~/.vst (or the
# folder given as the first argument). The debug information stays in the
# build as build/plugins/Morvanta.so.debug, named by the copy's debug link.
# The factory preset archive goes where the plug-in looks for it, the common
# application data folder: /opt/Trelvik/Morvanta (MORVANTA_COMMON_DATA in
# place of /opt); the plug-in offers to unpack it when its preset folders are
# empty.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build="${MORVANTA_BUILD_DIR:-build}"
dest="${1:-$HOME/.vst}"
common="${MORVANTA_COMMON_DATA:-/opt}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Morvanta factory_presets
cmake "-DPLUGIN=$build/plugins/Morvanta.so" "-DDEST=$dest" -P cmake/InstallVst.cmake

archive="Morvanta Factory Presets v1.0.zip"
folder="$common/Trelvik/Morvanta"
if mkdir -p "$folder" 2>/dev/null && cp "$build/factory/$archive" "$folder/.$archive.part" 2>/dev/null; then
    mv -f "$folder/.$archive.part" "$folder/$archive"
    echo "-- Installed $folder/$archive"
else
    echo "install.sh: cannot write $folder (run as root for the factory presets)" >&2
    exit 1
fi
