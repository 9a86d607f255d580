# measure.tcl --
#
#	Timing and the table of results shared by the comparison scripts,
#	sourced by them.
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

# Report --
#	Print the table headed title of the milliseconds of both widgets (two
#	dicts row -> milliseconds, in the same rows), with orlo's share of
#	Tk's time.

proc Report {title tk orlo} {
    puts [format "%-50s %12s %12s %7s" $title "Tk text ms" "orlo ms" ratio]
    dict for {row tkTime} $tk {
	set orloTime [dict get $orlo $row]
	set ratio [expr {$tkTime > 0 ? $orloTime / $tkTime : 0}]
	puts [format "%-50s %12.1f %12.1f %7.2f" $row $tkTime $orloTime $ratio]
    }
}
