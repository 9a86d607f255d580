# search.tcl --
#
#	Searching a 200,000-line file, side by side with Tk's text widget:
#	2,000 regular-expression searches for a word that occurs once near
#	the end, each from a different line of the last 5,000; 2,000 exact
#	and 2,000 -nocase exact searches of the same kind; "search -all" of a
#	word on every line; and "dump -all 1.0 end" of the file with 4,000
#	tags and 2,000 marks (in a widget of its own: many tags slow Tk's
#	search down).
#	Prints the time of each in milliseconds (best of the runs) and orlo's
#	time as a multiple of Tk's.
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/search.tcl ?runs?
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
wm withdraw .

set runs [expr {$argc > 0 ? [lindex $argv 0] : 3}]
set numLines 200000

# Lines --
#	The text: numLines lines shaped like source code, 10 to 70 bytes,
#	with the word "needle" once, 100 lines before the end.

proc Lines {} {
    set lines {}
    for {set i 1} {$i <= $::numLines} {incr i} {
	set pad [string repeat x [expr {($i * 7919) % 40}]]
	if {$i == $::numLines - 100} {
	    set pad "needle $pad"
	}
	lappend lines "    value_$i = compute($pad, [expr {$i % 97}]);"
    }
    return [join $lines \n]
}

# Fill --
#	A new widget w of the kind made by command, holding the text; with
#	marked, a tag on every 50th line and a mark on every 100th.

proc Fill {command w marked} {
    destroy $w
    $command $w
    $w insert end $::text
    if {!$marked} {
	return
    }
    for {set l 1} {$l < $::numLines} {incr l 50} {
	$w tag add t$l $l.4 $l.9
    }
    for {set l 1} {$l < $::numLines} {incr l 100} {
	$w mark set m$l $l.2
    }
}

# Best --
#	The shortest of runs timings of script (milliseconds).

proc Best {script} {
    set best Inf
    for {set r 0} {$r < $::runs} {incr r} {
	set us [lindex [time {uplevel #0 $script}] 0]
	set best [expr {min($best, $us / 1000.0)}]
    }
    return $best
}

set text [Lines]
set starts {}
for {set i 0} {$i < 2000} {incr i} {
    lappend starts [expr {$numLines - 5100 + 2 * $i}].0
}

# The work, with $w the widget.
set cases {
    "regexp, 2000 searches" {
	foreach index $::starts {
	    $w search -regexp {need[l]e} $index
	}
    }
    "exact, 2000 searches" {
	foreach index $::starts {
	    $w search needle $index
	}
    }
    "exact -nocase, 2000" {
	foreach index $::starts {
	    $w search -nocase NEEDLE $index
	}
    }
    "search -all value_" {
	$w search -all value_ 1.0
    }
}
set dumpCases {
    "dump -all 1.0 end" {
	$w dump -all 1.0 end
    }
}

foreach kind {text orlo} {
    Fill $kind .$kind 0
    Fill $kind .${kind}Marked 1
}
puts [format "%-28s %10s %10s %7s" case "Tk ms" "orlo ms" ratio]
foreach {name script} [concat $cases $dumpCases] {
    foreach kind {text orlo} {
	set w .$kind
	if {$name in $dumpCases} {
	    append w Marked
	}
	set times($kind) [Best [list apply [list {w} $script] $w]]
    }
    puts [format "%-28s %10.1f %10.1f %7.2f" $name $times(text) \
	$times(orlo) [expr {$times(orlo) / $times(text)}]]
    unset times
}
exit
