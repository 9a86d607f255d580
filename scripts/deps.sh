# deps.sh --
#
#	Sourced by test.sh and demo.sh: installs the Debian packages that
#	building, testing and running orlo need, skipping apt when all of
#	them are installed already. Needs root for the installation.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

ORLO_PACKAGES=(
    g++ make cmake tcl8.6-dev tk8.6-dev
    xvfb x11-apps xauth fonts-dejavu-core
    libgtest-dev libbenchmark-dev
    lua-penlight bash-completion python3
    groff-base man-db
)

# OrloInstallDeps --
#	Install whichever of ORLO_PACKAGES are missing; returns non-zero when
#	that is needed but impossible.
OrloInstallDeps() {
    local missing=() pkg
    for pkg in "${ORLO_PACKAGES[@]}"; do
	if [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != \
		"install ok installed" ]; then
	    missing+=("$pkg")
	fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
	return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
	echo "missing Debian packages: ${missing[*]}; run as root to install them" >&2
	return 1
    fi
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update && apt-get install -y "${missing[@]}" </dev/null
}
