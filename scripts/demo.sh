#!/bin/bash
# demo.sh --
#
#	Builds orlo (installing what is missing first, as root) and opens
#	the demo editor on the current display: scripts/demo.sh ?args?
#	The arguments go to demo/demo.tcl.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
demo=$root/demo/demo.tcl
if [ ! -f "$demo" ]; then
    echo "demo.sh: $demo is missing" >&2
    exit 1
fi
. "$root/scripts/deps.sh"

OrloInstallDeps
cmake -S "$root" -B "$root/build"
cmake --build "$root/build" -j"$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
    echo "demo.sh: DISPLAY is not set; run it in a desktop session" >&2
    exit 1
fi
# The plain name "wish" comes from a package of its own; wish8.6 is
# always there with Tk.
wish=$(command -v wish8.6 || command -v wish)
TCLLIBPATH="{$root/build}" exec "$wish" "$demo" "$@"
