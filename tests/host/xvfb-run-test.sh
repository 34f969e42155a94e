#!/bin/sh
# Runs a test program on a private Xvfb server; exits 77 (skipped) when Xvfb is missing.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed; skipping $1"
    exit 77
fi
if ! command -v xdotool >/dev/null 2>&1; then
    echo "xdotool is not installed; skipping $1"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
