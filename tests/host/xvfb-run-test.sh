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
# An X protocol error ends an Xlib client at once. On a heavily loaded machine one is seen
# now and then (BadWindow from an X_SendEvent on one of SDL's own connections) before any
# check has run; such a run says nothing about our code, so it is tried again, three times
# at most. Any other failure is the verdict.
for attempt in 1 2 3; do
    DISPLAY=":$number" "$@" >"$dir/out" 2>&1
    status=$?
    cat "$dir/out"
    if [ $status -eq 0 ] || ! grep -q "X Error of failed request" "$dir/out"; then
        exit $status
    fi
    echo "xvfb-run-test: X protocol error in attempt $attempt; running again"
done
exit $status
