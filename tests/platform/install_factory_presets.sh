#!/bin/sh
# The factory archive as a user without root installs it: it lands in the
# user's data folder ($XDG_DATA_HOME, else ~/.local/share), complete, and the
# script succeeds; with no folder it can write, it says so and fails.
# Run as root, the script is run as "nobody". Usage:
# install_factory_presets.sh <archive> <source dir>
set -eu
archive=$1 source=$2
name=$(basename "$archive")
fail() { echo "$1" >&2; exit 1; }

if [ "$(id -u)" = 0 ]; then
    command -v runuser >/dev/null || { echo "no runuser to drop root"; exit 77; }
    as_user() { runuser -u nobody -- "$@"; }
    owner=nobody
else
    as_user() { "$@"; }
    owner=$(id -un)
fi
as_user test -w /opt/Trelvik/Morvanta && { echo "this user can write the common folder"; exit 77; }
opt_before=$(ls -d /opt/Trelvik 2>/dev/null || true)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$archive" "$work/archive.zip" && chmod 644 "$work/archive.zip"
mkdir "$work/home" "$work/xdg" "$work/locked"
chmod 555 "$work/locked"
[ "$owner" = "$(id -un)" ] || chown "$owner" "$work/home" "$work/xdg"
run() { as_user env -i PATH="$PATH" HOME="$work/home" "$@" bash "$source/scripts/install-factory-presets.sh" "$work/archive.zip"; }

check() {  # folder the archive must be in
    cmp -s "$1/archive.zip" "$work/archive.zip" || fail "no complete archive in $1"
    [ -z "$(ls -A "$1" | grep -v '^archive.zip$')" ] || fail "something else was left in $1: $(ls -A "$1")"
}

run >"$work/out" || fail "failed without XDG_DATA_HOME: $(cat "$work/out")"
check "$work/home/.local/share/Trelvik/Morvanta"
grep -q "Installed $work/home/.local/share/Trelvik/Morvanta/archive.zip" "$work/out" || fail "did not say where: $(cat "$work/out")"

run XDG_DATA_HOME="$work/xdg" >/dev/null || fail "failed with XDG_DATA_HOME"
check "$work/xdg/Trelvik/Morvanta"

rm -rf "$work/home/.local"
run XDG_DATA_HOME=relative/data >/dev/null || fail "failed with a relative XDG_DATA_HOME"
check "$work/home/.local/share/Trelvik/Morvanta"
[ ! -e "$work/home/relative" ] || fail "a relative XDG_DATA_HOME was used"

if as_user env -i PATH="$PATH" HOME="$work/locked" bash "$source/scripts/install-factory-presets.sh" "$work/archive.zip" 2>"$work/err"; then
    fail "reported success with no folder to write"
fi
grep -q "cannot write" "$work/err" || fail "no message: $(cat "$work/err")"

[ "$(ls -d /opt/Trelvik 2>/dev/null || true)" = "$opt_before" ] || fail "the common folder was touched"
echo "installed $name for a user without root"
