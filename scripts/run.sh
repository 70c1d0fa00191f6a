#!/bin/bash
# Installs what is missing, builds, and renders the demo MIDI file through
# the built plug-in's VST entry with our own host (morvanta-host) into a WAV.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
build="${MORVANTA_BUILD_DIR:-build}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
host="$build/bin/morvanta-host"
cmake --build "$build" -j"$jobs" --target Morvanta morvanta-host
plugin="$build/plugins/Morvanta.so"
out="$build/demo/demo.wav"
bash scripts/render-demo.sh "$host" "$plugin" "$out"
echo "Rendered tools/demo/demo.mid through $plugin into $(realpath "$out")"
