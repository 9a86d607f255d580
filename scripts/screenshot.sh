#!/bin/bash
# screenshot.sh --
#
#	Regenerates doc/screenshot.png, the picture of the demo in the
#	README, under a private X server: scripts/screenshot.sh ?build-dir?
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
wish=$(command -v wish8.6 || command -v wish)
TCLLIBPATH="{$build}" xvfb-run -a -s "-screen 0 1024x768x24" \
    "$wish" "$root/scripts/screenshot.tcl" "$root/doc/screenshot.png" \
    "$root/demo/sample.c"
echo "wrote $root/doc/screenshot.png"
