# runtest.tcl --
#
#	Runs one test file in this interpreter, with Tk loaded and the build
#	tree's package directory on auto_path:
#
#	    ORLO_BUILD_DIR=build tclsh tests/runtest.tcl tests/x.test ?option value ...?
#
#	The options go to tcltest::configure (-match, -verbose, ...). Exits
#	with status 1 when a test failed or the file stopped with an error,
#	0 otherwise. tcltest itself would exit with 0 at the end of a file
#	once Tk is loaded, so the runner counts failures in the cleanup hook
#	and decides the status in its own exit.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

namespace eval ::runtest {
    variable failed 0		;# Tests failed, over every cleanupTests.
    variable file		;# The test file, normalised.
}

# ::runtest::Finish --
#	Destroy the widgets the file left, so that a leak check at exit sees
#	only real leaks, then exit: with 1 if any test failed, else status.

proc ::runtest::Finish {status} {
    variable failed
    # A test may have destroyed "." itself, and with it the winfo command.
    catch {
	foreach w [winfo children .] {
	    catch {destroy $w}
	}
    }
    if {$status == 0 && $failed > 0} {
	set status 1
    }
    ::runtest::RealExit $status
}

if {[llength $argv] < 1 || [llength $argv] % 2 == 0} {
    puts stderr "usage: tclsh runtest.tcl file.test ?option value ...?"
    exit 2
}
if {![info exists env(ORLO_BUILD_DIR)]} {
    puts stderr "runtest.tcl: set ORLO_BUILD_DIR to the build directory"
    exit 2
}
set ::runtest::file [file normalize [lindex $argv 0]]
set argv [lrange $argv 1 end]
set argc [llength $argv]
set auto_path [linsert $auto_path 0 [file normalize $env(ORLO_BUILD_DIR)]]

package require Tk
package require tcltest 2.5

# Parallel test files must not share scratch files.
set tmpdir [file join [file normalize $env(ORLO_BUILD_DIR)] Testing tmp \
	[file rootname [file tail $::runtest::file]]]
file mkdir $tmpdir
tcltest::configure -singleproc 1 -testdir [file dirname $::runtest::file] \
	-tmpdir $tmpdir {*}$argv

proc tcltest::cleanupTestsHook {} {
    variable numTests
    incr ::runtest::failed $numTests(Failed)
}

rename ::exit ::runtest::RealExit
proc ::exit {{status 0}} {
    ::runtest::Finish $status
}

if {[catch {uplevel #0 [list source $::runtest::file]} msg opts]} {
    puts stderr "$::runtest::file stopped with an error:"
    puts stderr [dict get $opts -errorinfo]
    ::runtest::Finish 1
}
# The file did not call cleanupTests; do it for it, under the file's name
# (it exits, Tk being loaded, through ::exit above).
info script $::runtest::file
tcltest::cleanupTests
::runtest::Finish 0
