#!/bin/sh
# Runs a test program on a private Xvfb server, with --wm under the openbox window manager;
# exits 77 (skipped) when a program the run needs is missing.
# The server picks a free display number itself (-displayfd), so runs in parallel (other
# build trees, other test programs) never share a server or shut down each other's.
wm=
if [ "$1" = "--wm" ]; then
    wm=openbox
    shift
fi
for tool in Xvfb xdotool $wm ${wm:+xprop}; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed; skipping $1"
        exit 77
    fi
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/filterdemo-xvfb-XXXXXX") || exit 1
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
manager=
trap '[ -n "$manager" ] && kill $manager 2>/dev/null; kill $server 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
read number <"$dir/display"
if [ -z "$number" ]; then
    echo "Xvfb did not start:"
    cat "$dir/log"
    exit 1
fi
if [ -n "$wm" ]; then
    # An empty configuration folder keeps the user's own openbox settings out of the run.
    mkdir -p "$dir/config"
    DISPLAY=":$number" XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >"$dir/wm.log" 2>&1 &
    manager=$!
    # The window manager is ready once it has announced itself on the root window; wait for
    # that (loaded machines can take seconds), at most 30 seconds.
    ready=
    for i in $(seq 300); do
        if DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            ready=1
            break
        fi
        kill -0 $manager 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$ready" ]; then
        echo "openbox did not start:"
        cat "$dir/wm.log"
        exit 1
    fi
fi
# Under AddressSanitizer the X client loads Mesa's GL driver through SDL and unloads it at
# exit; what the driver keeps is then reported as leaked from an unknown module, which no
# suppression can name. Real-window runs keep every other check but leave leak checking to
# the headless runs, which cover the same code of ours.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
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
