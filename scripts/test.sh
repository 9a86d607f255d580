#!/bin/bash
# test.sh --
#
#	Builds orlo and runs its whole test suite on a Debian machine,
#	installing what is missing first (as root):
#
#	    scripts/test.sh ?normal?	normal build in build/
#	    scripts/test.sh asan	AddressSanitizer/UBSan build in build-asan/
#
#	ORLO_SANITIZE=1 in the environment also selects the sanitizer build.
#	The exit status is the test suite's.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/deps.sh"

mode=${1:-}
if [ -z "$mode" ]; then
    case "${ORLO_SANITIZE:-0}" in
	1|ON|on|yes|true) mode=asan ;;
	*) mode=normal ;;
    esac
fi
case "$mode" in
    normal)
	build=$root/build
	flags=(-DORLO_SANITIZE=OFF -DORLO_WERROR=ON) ;;
    asan)
	build=$root/build-asan
	flags=(-DORLO_SANITIZE=ON) ;;
    *)
	echo "usage: scripts/test.sh ?normal|asan?" >&2
	exit 2 ;;
esac

OrloInstallDeps
cmake -S "$root" -B "$build" "${flags[@]}"
cmake --build "$build" -j"$(nproc)"
exec bash "$root/tests/run-suite.sh" "$build"
