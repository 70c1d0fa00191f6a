#!/bin/bash
# Builds the plug-in and installs a stripped Morvanta.so into ~/.vst (or the
# folder given as the first argument). The debug information stays in the
# build as build/plugins/Morvanta.so.debug, named by the copy's debug link.
# The factory preset archive goes where the plug-in looks for it (see
# install-factory-presets.sh): the common application data folder
# /opt/Trelvik/Morvanta when run as root, else the user's own data folder
# ~/.local/share/Trelvik/Morvanta; the plug-in offers to unpack it when its
# preset folders are empty.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build="${MORVANTA_BUILD_DIR:-build}"
dest="${1:-$HOME/.vst}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Morvanta factory_presets
cmake "-DPLUGIN=$build/plugins/Morvanta.so" "-DDEST=$dest" -P cmake/InstallVst.cmake

bash scripts/install-factory-presets.sh "$build/factory/Morvanta Factory Presets v1.0.zip"
