#!/bin/bash
# Installs what is missing, builds, and renders the demo MIDI file through
# the built plug-in's VST entry with our own host (morvanta-host) into a WAV.
# Until the synthesizer's processor exists there is no Morvanta.so yet: the
# script then prints what the host sees of the test-only fixture plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
build="${MORVANTA_BUILD_DIR:-build}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
host="$build/bin/morvanta-host"
if cmake --build "$build" -j"$jobs" --target help | grep -q '^Morvanta:'; then
    cmake --build "$build" -j"$jobs" --target Morvanta morvanta-host
    plugin="$build/plugins/Morvanta.so"
    out="$build/demo/demo.wav"
    bash scripts/render-demo.sh "$host" "$plugin" "$out"
    echo "Rendered tools/demo/demo.mid through $plugin into $(realpath "$out")"
else
    cmake --build "$build" -j"$jobs" --target MorvantaFixture morvanta-host
    plugin="$build/plugins/MorvantaFixture.so"
    echo "Morvanta.so is not built yet (no processor); the test fixture plug-in as the host sees it:"
    "$host" info "$plugin"
fi
