# tags.tcl --
#
#	Tags on a long text, side by side with Tk's text widget: adding
#	20,000 ranges one command each, listing them with "tag ranges",
#	"tag names" at 10,000 positions among several tags, and walking all
#	ranges with "tag nextrange". Prints the time of each in milliseconds
#	(best of the runs) and orlo's time as a multiple of Tk's.
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/tags.tcl ?runs?
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
wm withdraw .

set runs [expr {$argc > 0 ? [lindex $argv 0] : 5}]
set numLines 20000

# Lines --
#	The text: numLines lines of 40 characters or so.

proc Lines {} {
    set lines {}
    for {set i 1} {$i <= $::numLines} {incr i} {
	lappend lines "line $i: the quick brown fox jumps over it"
    }
    return [join $lines \n]
}

# Fill --
#	A new widget w of the kind made by command, holding the text, with
#	the tags that "tag names" meets: a0..a4 over blocks of lines.

proc Fill {command w} {
    destroy $w
    $command $w
    $w insert end $::text
    for {set k 0} {$k < 5} {incr k} {
	for {set line [expr {1 + $k}]} {$line < $::numLines} {incr line 37} {
	    $w tag add a$k $line.[expr {2 * $k}] [expr {$line + $k}].10
	}
    }
}

# Best --
#	The shortest of runs timings of script (milliseconds); setup runs
#	before each.

proc Best {setup script} {
    set best Inf
    for {set r 0} {$r < $::runs} {incr r} {
	uplevel #0 $setup
	set us [lindex [time {uplevel #0 $script}] 0]
	set best [expr {min($best, $us / 1000.0)}]
    }
    return $best
}

set text [Lines]
set addIndices {}
for {set i 1} {$i <= $numLines} {incr i} {
    lappend addIndices $i.3 $i.9
}
set namesIndices {}
for {set i 0} {$i < 10000} {incr i} {
    lappend namesIndices [expr {1 + ($i * 7) % $numLines}].[expr {$i % 40}]
}

# The work, with $w the widget.
set cases {
    "tag add, 20000 ranges" {Fill $kind $w} {
	foreach {a b} $::addIndices {
	    $w tag add t $a $b
	}
    }
    "tag ranges (x10)" {Fill $kind $w; $w tag add t {*}$::addIndices} {
	for {set r 0} {$r < 10} {incr r} {
	    $w tag ranges t
	}
    }
    "tag names, 10000 indices" {Fill $kind $w; $w tag add t {*}$::addIndices} {
	foreach index $::namesIndices {
	    $w tag names $index
	}
    }
    "tag nextrange walk" {Fill $kind $w; $w tag add t {*}$::addIndices} {
	set index 1.0
	while {[llength [set range [$w tag nextrange t $index]]]} {
	    set index [lindex $range 1]
	}
    }
}

puts [format "%-28s %10s %10s %7s" case "Tk ms" "orlo ms" ratio]
foreach {name setup script} $cases {
    foreach kind {text orlo} {
	set w .$kind
	set times($kind) [Best [list apply [list {kind w} $setup] $kind $w] \
	    [list apply [list {w} $script] $w]]
    }
    puts [format "%-28s %10.1f %10.1f %7.2f" $name $times(text) \
	$times(orlo) [expr {$times(orlo) / $times(text)}]]
    unset times
}
exit
