#!/bin/sh
# The user's install step on a built module: a stripped copy lands in the VST
# folder, still loads through its VST entry, and its debug information sits in
# a separate file that the copy names by its debug link.
# Usage: install_vst.sh <plugin.so> <morvanta-host> <source dir>
set -eu
plugin=$1 host=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake "-DPLUGIN=$plugin" "-DDEST=$work/vst" "-DDEBUG_FILE=$work/Morvanta.so.debug" -P "$source/cmake/InstallVst.cmake"
installed="$work/vst/Morvanta.so"
fail() { echo "$1" >&2; exit 1; }

[ -f "$installed" ] || fail "nothing installed"
ls "$work/vst" | grep -q part && fail "a temporary file was left in the VST folder"
readelf -S "$installed" | grep -q '\.debug_info' && fail "the installed module still carries debug information"
readelf -S "$installed" | grep -q '\.gnu_debuglink' || fail "the installed module has no debug link"
readelf -S "$work/Morvanta.so.debug" | grep -q '\.debug_info' || fail "the debug file holds no debug information"
size=$(stat -c %s "$installed")
[ "$size" -lt 16000000 ] || fail "the installed module is $size bytes"
[ "$(nm -D --defined-only "$installed" | awk '{print $3}')" = VSTPluginMain ] || fail "exports changed"
env HOME="$work" XDG_CONFIG_HOME="$work/config" "$host" info "$installed" | grep -q "parameters: 128" \
    || fail "the installed module does not load through its VST entry"
echo "installed $size bytes"
