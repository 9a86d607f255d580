# measure.tcl --
#
#	Timing shared by the comparison scripts, sourced by them.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

# Measure --
#	Milliseconds for script, run count times (the total), in the caller's
#	frame.

proc Measure {script {count 1}} {
    set start [clock microseconds]
    for {set i 0} {$i < $count} {incr i} {
	uplevel 1 $script
    }
    expr {([clock microseconds] - $start) / 1000.0}
}
