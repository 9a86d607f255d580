# embed.tcl --
#
#	Embedded images and windows in an orlo widget against Tk's text
#	widget, side by side: a 200,000-line file with an image every 100
#	lines and 200 embedded buttons, in a window of 50 lines of 100
#	columns:
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/embed.tcl ?-quick?
#
#	Rows: putting the objects in; the first full draw after loading;
#	scrolling by pages; see of random lines; deleting every line that
#	holds a button. Each timed step that draws is followed by "update"
#	(see by "update idletasks", then the next see). -quick uses a tenth
#	of the file and of the repetitions.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
source [file join [file dirname [info script]] measure.tcl]

set scale [expr {"-quick" in $argv ? 10 : 1}]
set numLines [expr {200000 / $scale}]
set numButtons [expr {200 / $scale}]
expr {srand(2468)}

set lines {}
for {set i 0} {$i < $numLines} {incr i} {
    lappend lines "line $i: some text of a source file, [expr {$i % 977}] words long"
}
set content [join $lines \n]
unset lines

catch {image delete benchImage}
image create photo benchImage -width 14 -height 14
benchImage put #3060c0 -to 0 0 14 14

# The lines that get a button: spread over the file.
set buttonLines {}
while {[llength $buttonLines] < $numButtons} {
    lappend buttonLines [expr {int(rand() * $numLines) + 1}]
    set buttonLines [lsort -integer -unique $buttonLines]
}

# Run --
#	Every row for one kind of widget; answers a dict row -> milliseconds.

proc Run {kind} {
    global content numLines buttonLines scale
    set rows {}
    destroy .w
    toplevel .w
    wm withdraw .w
    wm geometry .w +0+0
    set w .w.t
    $kind $w -width 100 -height 50 -wrap none -font {{DejaVu Sans Mono} 10} \
	-undo 0
    pack $w
    $w insert end $content
    dict set rows "objects in: images every 100 lines, buttons" [Measure {
	for {set l 1} {$l <= $numLines} {incr l 100} {
	    $w image create $l.5 -image benchImage
	}
	set n 0
	foreach l $buttonLines {
	    button $w.b[incr n] -text "button $n" -padx 1 -pady 0
	    $w window create $l.10 -window $w.b$n
	}
    }]
    update
    wm deiconify .w
    dict set rows "first full draw" [Measure {update}]
    dict set rows "scroll one page (x200)" [Measure {
	$w yview scroll 1 pages
	update
    } [expr {200 / $scale}]]
    set targets {}
    for {set i 0} {$i < 2000 / $scale} {incr i} {
	lappend targets [expr {int(rand() * $numLines) + 1}].0
    }
    # And every line holding a button.
    foreach l $buttonLines {
	lappend targets $l.0
    }
    dict set rows "see random lines (x[llength $targets])" [Measure {
	foreach index $targets {
	    $w see $index
	    update idletasks
	}
    }]
    update
    dict set rows "delete the lines holding buttons" [Measure {
	foreach l [lsort -integer -decreasing $buttonLines] {
	    $w delete $l.0 [expr {$l + 1}].0
	}
	update
    }]
    destroy .w
    return $rows
}

set tk [Run text]
set orlo [Run orlo]
Report "embedded objects, $numLines lines" $tk $orlo
exit
