#!/bin/bash
# run-suite.sh --
#
#	Runs the whole test suite of a build directory under a private X
#	server: tests/run-suite.sh [build-dir] [ctest options...]
#	Starts Xvfb on a free display, runs ctest with one job per core and
#	stops the server again. The exit status is ctest's. A sanitizer
#	build needs nothing extra: its tests carry their own environment.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$here/../build
if [ $# -gt 0 ]; then
    build=$1
    shift
fi
if ! build=$(cd "$build" 2>/dev/null && pwd); then
    echo "run-suite.sh: no build directory $build" >&2
    exit 2
fi
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "run-suite.sh: $build is not a configured build directory" >&2
    exit 2
fi
command -v Xvfb >/dev/null || {
    echo "run-suite.sh: Xvfb is not installed (apt-get install xvfb)" >&2
    exit 2
}

# Xvfb picks a free display itself and writes its number to the pipe once
# it accepts connections.
fifo=$(mktemp -u /tmp/orlo-xvfb.XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" \
    >/dev/null 2>"$fifo.log" &
xvfb=$!
display=
read -r -t 30 display <"$fifo"
rm -f "$fifo"
if [ -z "$display" ]; then
    echo "run-suite.sh: Xvfb did not start:" >&2
    cat "$fifo.log" >&2
    kill "$xvfb" 2>/dev/null
    rm -f "$fifo.log"
    exit 2
fi
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$fifo.log"' EXIT
export DISPLAY=":$display"

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
