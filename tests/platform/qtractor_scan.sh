#!/bin/sh
# Scans a plug-in module with Qtractor's plug-in scanner, the helper process
# its host starts without a display, which leaves an instance open when it
# exits. The scan must end within 60 s and list the plug-in; the time it took
# is reported. Usage: qtractor_scan.sh <plugin.so> <expected name>
# Exits 77 (skipped) when Qtractor is not installed.
set -u
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ ! -x "$scanner" ]; then
    echo "Qtractor's plug-in scanner is not installed (scripts/install-deps.sh installs qtractor)" >&2
    exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
start=$(date +%s%N)
out=$(echo "VST2:$1" | env -u DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      timeout -s KILL 60 "$scanner" 2>&1)
status=$?
end=$(date +%s%N)
echo "$out"
echo "the scan ended with status $status after $(( (end - start) / 1000000 )) ms"
if [ "$status" -ne 0 ]; then
    echo "the scan did not end by itself (status $status; 137: still running after 60 s)" >&2
    exit 1
fi
if ! printf '%s\n' "$out" | grep -qF "VST|$2|"; then
    echo "missing from the scan: VST|$2|" >&2
    exit 1
fi
