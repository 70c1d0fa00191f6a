# Sourced by the tests that run Ardour (a third-party Linux host): its VST
# scanner and headless Lua session, and a scratch home for it.
# scanner, lua: the host's programs, empty when Ardour is not installed.
scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | head -n 1)
lua=$(ls /usr/bin/ardour*-lua 2>/dev/null | head -n 1)

# ardour_home <plugin.so>: a temporary folder work that holds everything the
# host writes (HOME and the XDG folders point into it) and the module alone
# in work/vst (module), scanned: the host reads only cached scan results.
ardour_home() {
    work=$(mktemp -d)
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
           XDG_DATA_HOME="$work/home/.local/share"
    mkdir -p "$HOME" "$work/vst"
    module="$work/vst/$(basename "$1")"
    cp "$1" "$module"
    # The host trusts a cache entry only if it is newer than the module, counted
    # in whole seconds: a copy made in the same second as the scan would be ignored.
    touch -d '2000-01-01' "$module"
    if ! env -u DISPLAY LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -f "$module" > "$work/scan.log" 2>&1; then
        cat "$work/scan.log"
        echo "the scanner failed on $1" >&2
        return 1
    fi
}
