#!/bin/sh
# Scans a plug-in module with Ardour's VST2 scanner, a third-party Linux host
# component that loads and instantiates the plug-in without a display, and
# checks what it reports. Usage: ardour_scan.sh <plugin.so> <expected name>
set -eu
scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | head -n 1)
if [ -z "$scanner" ]; then
    echo "Ardour's VST scanner is not installed (scripts/install-deps.sh installs ardour)" >&2
    exit 1
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$(env -u DISPLAY HOME="$home" LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -f -v "$1" 2>&1)
echo "$out"
for expected in "name=\"$2\"" 'id="1447768369"' 'n_inputs="0" n_outputs="22"' 'n_midi_inputs="1"' \
                'is_instrument="1"' 'can_process_replace="1"' 'has_editor="1"'; do
    if ! printf '%s\n' "$out" | grep -qF "$expected"; then
        echo "missing from the scan: $expected" >&2
        exit 1
    fi
done
