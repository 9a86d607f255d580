#!/bin/bash
# install-check.sh --
#
#	Installs a build with "cmake --install" into a temporary prefix and
#	checks that a plain tclsh, given only that prefix's package
#	directory on auto_path, loads the package with its bindings and
#	that the manual page was installed:
#
#	    scripts/install-check.sh ?build-dir?
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
prefix=$(mktemp -d /tmp/orlo-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -f "$prefix/share/man/mann/orlo.n" || {
    echo "install-check: no manual page in $prefix/share/man/mann" >&2
    exit 1
}
tclsh=$(command -v tclsh8.6 || command -v tclsh)
result=$(xvfb-run -a env -u ORLO_LIBRARY "$tclsh" <<TCL
set auto_path [list $prefix/lib/tcltk {*}\$auto_path]
package require Tk
set version [package require orlo]
orlo .t
.t insert end hello
puts "\$version [winfo class .t] [.t get 1.0 1.end] [expr {[bind Orlo <<Paste>>] ne {}}]"
exit
TCL
)
if [ "$result" != "0.1 Orlo hello 1" ]; then
    echo "install-check: the installed package answered: $result" >&2
    exit 1
fi
echo "install-check: 1 passed, 0 failed"
