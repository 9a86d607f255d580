# foldtype.tcl --
#
#	Typing and moving about with a folded block of 200,000 lines on
#	screen, an orlo widget against Tk's text widget with the same lines
#	elided by a tag (-elide 1), in a window of 40 lines:
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/foldtype.tcl ?lines?
#
#	The file holds 10 lines, then a block header whose 200,000 following
#	lines are folded (orlo: togglecontraction with the cpp lexer; Tk:
#	elided), then 100 lines; the view starts at the top, so the header
#	and the lines below the block are on screen. Rows, each the mean per
#	repetition: a character typed and the redraw after it, above the
#	block, at the end of the header line and below the block; a page
#	down from the top across the block and back; see of a line below the
#	block from the top, and back; "+1 display lines" from the header.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
source [file join [file dirname [info script]] measure.tcl]

set numHidden [expr {[llength $argv] > 0 ? [lindex $argv 0] : 200000}]
set repeats 50

# The file: 10 lines, a header, the block, its closing brace, 100 lines.
set lines {}
for {set i 1} {$i <= 10} {incr i} {
    lappend lines "int above$i = $i;"
}
lappend lines "static int folded(int a) \{"
for {set i 0} {$i < $numHidden - 1} {incr i} {
    lappend lines "    a += $i * a;\t/* step */"
}
lappend lines "\}"
for {set i 1} {$i <= 100} {incr i} {
    lappend lines "int below$i = $i;"
}
set content [join $lines \n]
unset lines
set header 11
set firstHidden 12
set below [expr {$header + $numHidden + 5}]

# Widget --
#	A widget of the kind ("text" or "orlo") with the file, its block
#	folded or elided, drawn with the view at the top.

proc Widget {kind} {
    global content header firstHidden numHidden
    destroy .w
    toplevel .w
    wm geometry .w +0+0
    $kind .w.t -width 80 -height 40 -wrap none -undo 0 \
	-font {{DejaVu Sans Mono} 10}
    pack .w.t
    .w.t insert end $content
    if {$kind eq "orlo"} {
	.w.t lexer set cpp
	.w.t lexer invoke
	.w.t togglecontraction $header.0
    } else {
	.w.t tag configure hidden -elide 1
	.w.t tag add hidden $firstHidden.0 [expr {$firstHidden + $numHidden}].0
    }
    .w.t yview 1.0
    update
    return .w.t
}

# Typed --
#	Mean milliseconds for typing one character at index and drawing,
#	the characters taken away again untimed every 25 keys.

proc Typed {w index} {
    global repeats
    set total 0.0
    for {set i 0} {$i < $repeats} {incr i} {
	set total [expr {$total + [Measure {
	    $w insert $index x
	    update
	}]}]
	if {$i % 25 == 24} {
	    $w delete "$index - 25 chars" $index
	    update
	}
    }
    expr {$total / $repeats}
}

# Run --
#	Every row for one kind of widget; answers a dict row -> milliseconds.

proc Run {kind} {
    global header below repeats
    set w [Widget $kind]
    set rows {}
    dict set rows "type above the block" [Typed $w 5.end]
    dict set rows "type at the end of the header line" [Typed $w $header.end]
    dict set rows "type below the block" [Typed $w $below.end]
    dict set rows "page down across the block and back" [expr {[Measure {
	$w yview scroll 1 pages
	update
	$w yview 1.0
	update
    } $repeats] / $repeats}]
    set target [expr {$below + 60}].0
    dict set rows "see below the block and back" [expr {[Measure {
	$w see $target
	update
	$w see 1.0
	update
    } $repeats] / $repeats}]
    dict set rows "+1 display lines from the header" [expr {[Measure {
	$w index "$header.0 +1 display lines"
    } $repeats] / $repeats}]
    destroy .w
    return $rows
}

wm withdraw .
set tk [Run text]
set orlo [Run orlo]
Report "$numHidden folded lines on screen, ms per step" $tk $orlo
exit
