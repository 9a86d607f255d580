# peers.tcl --
#
#	Editing a document shown in many peers, side by side with Tk's text
#	widget: a widget and 79 peers (all mapped, small, wrapping) over a
#	2,000-line document; each step inserts a line and deletes it again
#	at a random place, with "update idletasks" after every 100 steps.
#	Prints the time of one insert+delete pair in microseconds (best of
#	the runs) for each widget kind and orlo's time as a multiple of Tk's.
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/peers.tcl ?runs? ?peers?
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo

set runs [expr {$argc > 0 ? [lindex $argv 0] : 3}]
set numPeers [expr {$argc > 1 ? [lindex $argv 1] : 80}]
set numLines 2000
set numSteps 2000

set text {}
for {set i 1} {$i <= $numLines} {incr i} {
    append text "line $i [string repeat x [expr {($i * 7919) % 60}]]\n"
}
expr {srand(1)}
set places {}
for {set i 0} {$i < $numSteps} {incr i} {
    lappend places [expr {1 + int(rand() * $numLines)}]
}

# Run --
#	Build kind's widget with numPeers - 1 peers and answer the time of
#	one insert+delete pair, in microseconds.

proc Run {kind} {
    global numPeers places text
    destroy .f
    frame .f
    pack .f
    $kind .f.w0 -width 20 -height 2 -wrap char
    .f.w0 insert end $text
    grid .f.w0 -row 0 -column 0
    for {set i 1} {$i < $numPeers} {incr i} {
	.f.w0 peer create .f.w$i -width 20 -height 2 -wrap char
	grid .f.w$i -row [expr {$i / 10}] -column [expr {$i % 10}]
    }
    update
    set step 0
    set usec [lindex [time {
	foreach line $places {
	    .f.w0 insert $line.0 "inserted line\n"
	    .f.w0 delete $line.0 [expr {$line + 1}].0
	    if {[incr step] % 100 == 0} {
		update idletasks
	    }
	}
    }] 0]
    destroy .f
    expr {double($usec) / [llength $places]}
}

foreach kind {orlo text} {
    set best($kind) Inf
    for {set r 0} {$r < $runs} {incr r} {
	set t [Run $kind]
	if {$t < $best($kind)} {
	    set best($kind) $t
	}
    }
}
puts [format "insert+delete with %d widgets: orlo %.1f us, text %.1f us, ratio %.2f" \
    $numPeers $best(orlo) $best(text) [expr {$best(orlo) / $best(text)}]]
exit 0
