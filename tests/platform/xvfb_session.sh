#!/bin/sh
# xvfb_session.sh "SERVER ARGS" COMMAND [ARG...]
# Runs the command under a virtual X server of its own, as xvfb-run does, but
# the server picks a free display number itself (-displayfd). xvfb-run -a
# guesses one from the lock files, so two runs started together can take the
# same number: the one whose server then fails talks to the other's, without
# its cookie. Exits with the command's status.
set -u
server_args=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-session.XXXXXX") || exit 1
server=
finish() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT HUP

# The server takes every cookie of the file it is given, whatever display the
# entry names; the clients look it up under the number the server chose.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$dir/Xauthority"
: >"$XAUTHORITY"
xauth -q add :0 . "$cookie" || exit 1
mkfifo "$dir/display" || exit 1
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 $server_args -nolisten tcp -auth "$XAUTHORITY" 3>"$dir/display" 2>"$dir/server.log" &
server=$!
# The number, once the server accepts connections; nothing if it failed.
read -r number <"$dir/display"
if [ -z "${number:-}" ]; then
    echo "xvfb_session.sh: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
xauth -q add ":$number" . "$cookie" || exit 1
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
