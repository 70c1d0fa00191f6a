#!/bin/bash
# Builds the plug-in and installs a stripped Morvanta.so into ~/.vst (or the
# folder given as the first argument). The debug information stays in the
# build as build/plugins/Morvanta.so.debug, named by the copy's debug link.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build="${MORVANTA_BUILD_DIR:-build}"
dest="${1:-$HOME/.vst}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Morvanta
cmake "-DPLUGIN=$build/plugins/Morvanta.so" "-DDEST=$dest" -P cmake/InstallVst.cmake
