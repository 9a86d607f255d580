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

# CFunctions --
#	A C file of count functions of 20 lines, each a top-level block with
#	a nested one inside, tabs among its blanks.

proc CFunctions {count} {
    set lines {}
    for {set f 0} {$f < $count} {incr f} {
	lappend lines "static int function$f (int argument)" "\{" \
	    "    int total = $f;\t/* running sum */"
	for {set i 0} {$i < 5} {incr i} {
	    lappend lines "    total += argument * $i;"
	}
	lappend lines "    if (total > $f) \{"
	for {set i 0} {$i < 7} {incr i} {
	    lappend lines "\ttotal -= table\[$i\];\t// scaled"
	}
	lappend lines "    \}" "    printf(\"%d\\n\", total);" "    return total;" "\}"
    }
    join $lines \n
}

# Requests --
#	The serial number of the next X request: differences count requests
#	whatever the machine's load.

bind . <<Probe>> {set ::serial %#}
proc Requests {} {
    event generate . <<Probe>> -when now
    return $::serial
}

