# drawcalls.tcl --
#
#	X requests of drawing a coloured page: a C file of 2,000 lines in a
#	window of 50 lines of 100 columns, coloured by the cpp lexer with the
#	default palette in orlo, and in Tk's text widget by tags of the same
#	options over the same style runs:
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/drawcalls.tcl
#
#	Each row is the X requests of 40 full redraws, alternating between
#	two pages far apart; orlo and Tk's text are counted uncoloured too. Request counts do not depend on the machine's
#	load.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
source [file join [file dirname [info script]] measure.tcl]

set content [CFunctions 100]
set numLines 2000
set font {{DejaVu Sans Mono} 10}

# Widget --
#	A new widget of the kind in its own toplevel, loaded with the file.

proc Widget {kind} {
    global font content
    destroy .w
    toplevel .w
    wm geometry .w +0+0
    $kind .w.t -width 100 -height 50 -wrap none -font $font -undo 0
    pack .w.t
    .w.t insert end $content
    return .w.t
}

# Redraws --
#	X requests of 40 full redraws of w.

proc Redraws {w} {
    update
    set start [Requests]
    for {set i 0} {$i < 40} {incr i} {
	$w yview [expr {$i % 2 ? 1000 : 1}]
	update
    }
    expr {[Requests] - $start}
}

set o [Widget orlo]
::Orlo::SetLexer $o cpp
$o lexer invoke
update
set runs {}
for {set l 1} {$l <= $numLines} {incr l} {
    set style ""
    set start 0
    set length [string length [$o get $l.0 $l.end]]
    for {set c 0} {$c <= $length} {incr c} {
	set s [expr {$c < $length ? [$o lexer styleat $l.$c] : ""}]
	if {$s ne $style} {
	    if {$style ne ""} {
		lappend runs $style $l.$start $l.$c
	    }
	    set style $s
	    set start $c
	}
    }
}
set orloRequests [Redraws $o]
$o lexer set ""
set orloPlainRequests [Redraws $o]

set t [Widget text]
foreach {style from to} $runs {
    $t tag add $style $from $to
}
foreach style [lsort -unique [lmap {s f e} $runs {set s}]] {
    if {[dict exists $::Orlo::palette $style]} {
	$t tag configure $style {*}[dict get $::Orlo::palette $style]
    }
}
set tkRequests [Redraws $t]
$t tag delete {*}[$t tag names]
set plainRequests [Redraws $t]

puts [format "%-44s %10s" "40 full redraws, $numLines lines" "X requests"]
puts [format "%-44s %10d" "orlo, cpp lexer, default palette" $orloRequests]
puts [format "%-44s %10d" "orlo, no lexer" $orloPlainRequests]
puts [format "%-44s %10d" "Tk text, same runs as tags" $tkRequests]
puts [format "%-44s %10d" "Tk text, no tags" $plainRequests]
puts [format "%-44s %10.2f" "orlo / Tk text with tags" \
    [expr {double($orloRequests) / $tkRequests}]]
exit
