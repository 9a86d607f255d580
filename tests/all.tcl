# all.tcl --
#
#	Runs every test file, each in a tclsh of its own through runtest.tcl:
#
#	    tclsh tests/all.tcl ?-build dir? ?-file patterns? ?option value ...?
#
#	The build directory is -build, else ORLO_BUILD_DIR, else build/ next
#	to tests/; -file selects files by glob patterns (default *.test).
#	Other options go to tcltest in each file (-match, -verbose, ...).
#	Needs an X server (DISPLAY). Prints each file's report and a total,
#	and exits with 1 if any file failed.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set testDir [file dirname [file normalize [info script]]]
set buildDir [file join [file dirname $testDir] build]
if {[info exists env(ORLO_BUILD_DIR)]} {
    set buildDir $env(ORLO_BUILD_DIR)
}
set pattern *.test
set options {}
foreach {option value} $argv {
    switch -- $option {
	-build {set buildDir $value}
	-file {set pattern $value}
	default {lappend options $option $value}
    }
}
set env(ORLO_BUILD_DIR) [file normalize $buildDir]
if {![file exists [file join $env(ORLO_BUILD_DIR) orlo0.1 pkgIndex.tcl]]} {
    puts stderr "all.tcl: $env(ORLO_BUILD_DIR) holds no built package"
    exit 2
}

set failedFiles {}
set totals {Total 0 Passed 0 Skipped 0 Failed 0}
foreach file [lsort [glob -nocomplain -directory $testDir {*}$pattern]] {
    set status [catch {
	exec [info nameofexecutable] [file join $testDir runtest.tcl] \
	    $file {*}$options 2>@1
    } output returnOptions]
    # exec appends its own line to the output of a failed child.
    if {$status && [lindex [dict get $returnOptions -errorcode] 0] eq "CHILDSTATUS"} {
	regsub {\n?child process exited abnormally$} $output {} output
    }
    puts $output
    if {$status} {
	lappend failedFiles [file tail $file]
    }
    # tcltest reports "name.test:  Total n  Passed n  Skipped n  Failed n".
    if {[regexp -line {^\S+\.test:\s+(Total\s.*)$} $output -> counts]} {
	foreach {name count} $counts {
	    dict incr totals $name $count
	}
    }
}

puts "all.tcl:\t[join $totals \t]"
if {[llength $failedFiles]} {
    puts "Files that failed: [join $failedFiles]"
    exit 1
}
