#!/bin/sh
# Runs a test program on a private Xvfb server; exits 77 (skipped) when Xvfb is missing.
# The server picks a free display number itself (-displayfd), so runs in parallel (other
# build trees, other test programs) never share a server or shut down each other's.
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed; skipping $1"
    exit 77
fi
if ! command -v xdotool >/dev/null 2>&1; then
    echo "xdotool is not installed; skipping $1"
    exit 77
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/filterdemo-xvfb-XXXXXX") || exit 1
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
read number <"$dir/display"
if [ -z "$number" ]; then
    echo "Xvfb did not start:"
    cat "$dir/log"
    exit 1
fi
DISPLAY=":$number" "$@"
