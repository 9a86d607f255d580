# margins.tcl --
#
#	What the margins cost, on a 200,000-line C file of 10,000 functions
#	in a window of 50 lines of 100 columns, coloured and folded by the
#	cpp lexer:
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/margins.tcl ?-quick?
#
#	Rows:
#	- drawing: full redraws at random places of the file (yview moveto,
#	  then update), with no margin and with the number, fold and marker1
#	  margins visible (a marker on every tenth line);
#	- folding: togglecontraction of every top-level block one by one, then
#	  of every one again to unfold it, with the fold margin visible;
#	- scrolling by pages with all six margins visible, against orlo with
#	  no margin and Tk's text widget scrolling the same file, all three
#	  uncoloured.
#	Drawing and scrolling rows are the best of three runs; the last two
#	rows are the ratios the margins are held to.
#	Every widget has all its line heights measured before it is timed.
#	-quick uses a tenth of the file and of the repetitions.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
source [file join [file dirname [info script]] measure.tcl]

set scale [expr {"-quick" in $argv ? 10 : 1}]
set numFunctions [expr {10000 / $scale}]
set numDraws [expr {400 / $scale}]
set numPages [expr {400 / $scale}]
expr {srand(12345)}

set content [CFunctions $numFunctions]
set numLines [expr {20 * $numFunctions}]

set font {{DejaVu Sans Mono} 10}

# The X server's process, when it can be found: drawing is mostly its
# work, so its CPU time is counted with this process's.
set serverPid {}
if {[regexp {^:(\d+)} $env(DISPLAY) - displayNumber]} {
    catch {
	set serverPid [lindex [exec pgrep -x -f "Xvfb :$displayNumber.*"] 0]
    }
}

# CpuMs --
#	CPU milliseconds used so far by this process and the X server.

proc CpuMs {} {
    set total 0
    foreach pid [list self {*}$::serverPid] {
	set channel [open /proc/$pid/stat]
	set fields [split [lindex [split [read $channel] )] 1]]
	close $channel
	# Fields after the command: state is first, utime 12th, stime 13th.
	incr total [expr {[lindex $fields 12] + [lindex $fields 13]}]
    }
    expr {$total * 10.0}
}

# Measure --
#	Wall and CPU milliseconds and X requests for script, run count times
#	(the totals).

proc Measure {script {count 1}} {
    set requests [Requests]
    set cpu [CpuMs]
    set start [clock microseconds]
    for {set i 0} {$i < $count} {incr i} {
	uplevel 1 $script
    }
    list [expr {([clock microseconds] - $start) / 1000.0}] \
	[expr {[CpuMs] - $cpu}] [expr {[Requests] - $requests}]
}

# Best --
#	The least times of three runs of script (a Measure call): the
#	machine's other work only ever adds time.

proc Best {script} {
    set walls {}
    set cpus {}
    for {set run 0} {$run < 3} {incr run} {
	lassign [uplevel 1 $script] wall cpu requests
	lappend walls $wall
	lappend cpus $cpu
    }
    list [tcl::mathfunc::min {*}$walls] [tcl::mathfunc::min {*}$cpus] \
	$requests
}

# WaitHeights --
#	Run the event loop until script has started and finished a height
#	update of every line of .w.t (orlo's background update reports its
#	end in "dbwin").

proc WaitHeights {script} {
    set ::ended 0
    set trace {apply {args {
	if {[string match "AsyncUpdateLineMetrics .w.t ended*" $::dbwin]} {
	    set ::ended 1
	}
    }}}
    trace add variable ::dbwin write $trace
    uplevel 1 $script
    vwait ::ended
    trace remove variable ::dbwin write $trace
    update
}

# Widget --
#	A new widget of the kind ("text" or "orlo") in its own toplevel,
#	shown and drawn, loaded with the file, every line height measured;
#	orlo's lexed by cpp.

proc Widget {kind {lexer cpp}} {
    global font content
    destroy .w
    toplevel .w
    wm geometry .w +0+0
    $kind .w.t -width 100 -height 50 -wrap none -font $font -undo 0
    pack .w.t
    if {$kind eq "orlo"} {
	WaitHeights {
	    .w.t insert end $content
	    if {$lexer ne ""} {
		.w.t lexer set $lexer
		.w.t lexer invoke
	    }
	}
    } else {
	.w.t insert end $content
	.w.t sync
	update
    }
    return .w.t
}

# Margins --
#	Show the named margins of w.

proc Margins {w names} {
    foreach name $names {
	$w margin configure $name -visible 1
    }
}

# Draws --
#	Milliseconds for numDraws full redraws of w at random places.

proc Draws {w} {
    global numDraws
    expr {srand(7)}
    Measure {
	$w yview moveto [expr {rand()}]
	update
    } $numDraws
}

# Pages --
#	Milliseconds for scrolling w by numPages pages from the top.

proc Pages {w} {
    global numPages
    $w yview moveto 0
    update
    Measure {
	$w yview scroll 1 pages
	update
    } $numPages
}

set rows {}

set w [Widget orlo]
dict set rows "draw, no margin (x$numDraws)" [Best {Draws $w}]
$w linemarker create bp -text "\u25cf"
for {set l 1} {$l <= $numLines} {incr l 10} {
    $w linemarker set $l.0 marker1 bp
}
# The text area narrows: every height is measured again first.
WaitHeights {Margins $w {number fold marker1}}
dict set rows "draw, number, fold and marker1 (x$numDraws)" [Best {Draws $w}]

# Every top-level header: the line after each function's first.
set headers {}
for {set f 0} {$f < $numFunctions} {incr f} {
    lappend headers [expr {20 * $f + 2}]
}
$w yview moveto 0.5
update
dict set rows "fold [llength $headers] top-level blocks one by one" [Measure {
    foreach header $headers {
	$w togglecontraction $header.0
    }
    update
}]
set folded [$w count -displaylines 1.0 end]
dict set rows "unfold them one by one" [Measure {
    foreach header $headers {
	$w togglecontraction $header.0
    }
    update
}]

destroy .w

# Tk's text widget shows the file uncoloured: so does orlo here.
set w [Widget orlo ""]
dict set rows "orlo: scroll by pages, no margin (x$numPages)" [Best {Pages $w}]
$w linemarker create bp -text "\u25cf"
for {set l 1} {$l <= $numLines} {incr l 10} {
    $w linemarker set $l.0 marker[expr {$l % 4 + 1}] bp
}
WaitHeights {Margins $w {number fold marker1 marker2 marker3 marker4}}
dict set rows "orlo: scroll by pages, all margins (x$numPages)" [Best {Pages $w}]
destroy .w

set w [Widget text]
dict set rows "Tk text: scroll by pages (x$numPages)" [Best {Pages $w}]
destroy .w

puts [format "%-52s %10s %10s %10s" "$numLines lines" "wall ms" \
    [expr {$serverPid eq "" ? "CPU ms" : "CPU+X ms"}] "X requests"]
dict for {row times} $rows {
    puts [format "%-52s %10.1f %10.1f %10d" $row {*}$times]
}
puts "display lines while folded: $folded"

# The ratios the margins are held to: drawing with margins against
# drawing without, scrolling with all margins against Tk's text.
foreach {label row base} [list \
	"drawing, margins / none" \
	"draw, number, fold and marker1 (x$numDraws)" \
	"draw, no margin (x$numDraws)" \
	"scrolling, all margins / Tk text" \
	"orlo: scroll by pages, all margins (x$numPages)" \
	"Tk text: scroll by pages (x$numPages)"] {
    puts [format "%-52s %10.2f %10.2f %10.2f" $label \
	{*}[lmap a [dict get $rows $row] b [dict get $rows $base] {
	    expr {$b > 0 ? double($a) / $b : 0.0}
	}]]
}
exit
