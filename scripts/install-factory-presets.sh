#!/bin/bash
# Puts the factory preset archive where the plug-in looks for it: the common
# application data folder /opt/Trelvik/Morvanta when this user can write it
# (root), else the user's own data folder $XDG_DATA_HOME/Trelvik/Morvanta
# (~/.local/share/Trelvik/Morvanta when XDG_DATA_HOME is unset or relative).
# The plug-in looks in that order. Usage: install-factory-presets.sh <archive>
set -euo pipefail
archive="$1"
name="$(basename "$archive")"
[ -f "$archive" ] || { echo "install-factory-presets.sh: no archive $archive" >&2; exit 1; }

data="${XDG_DATA_HOME:-}"
[[ "$data" == /* ]] || data="$HOME/.local/share"

# The archive arrives whole or not at all: copied under a hidden name first.
for folder in /opt/Trelvik/Morvanta "$data/Trelvik/Morvanta"; do
    part="$folder/.$name.part"
    if mkdir -p "$folder" 2>/dev/null && cp "$archive" "$part" 2>/dev/null && mv -f "$part" "$folder/$name"; then
        echo "-- Installed $folder/$name"
        exit 0
    fi
    rm -f "$part" 2>/dev/null || true
done
echo "install-factory-presets.sh: cannot write /opt/Trelvik/Morvanta nor $data/Trelvik/Morvanta" >&2
exit 1
