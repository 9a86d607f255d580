# disphelp.tcl --
#
#	What the display test files share, sourced by each of them: a widget
#	in a known font with no border or padding, so that geometry can be
#	expressed in the font's own metrics; waiting for the background
#	height update; and reading the window's pixels back through xwd.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

# An emoji as one four-byte sequence (F0 9F 98 80), as a file read as
# UTF-8 may hold it: one character to the widget. Tcl 8.6 turns the same
# bytes from "encoding convertfrom utf-8" into a surrogate pair (two
# characters, six bytes); the identity encoding keeps the bytes as they are.
set emoji [encoding convertfrom utf-8 "\xf0\x9f\x98\x80"]
if {[string length $emoji] != 1} {
    set emoji [encoding convertfrom identity "\xf0\x9f\x98\x80"]
}

testConstraint fonts [expr {"DejaVu Sans Mono" in [font families]}]
testConstraint xwd [expr {[auto_execok xwd] ne ""}]

# The test font and its metrics: cw is the width of the digit 0 (every
# character's width, the font being monospaced), lh the line space, asc
# and desc the ascent and descent.
catch {font delete TestFont TestBig}
font create TestFont -family {DejaVu Sans Mono} -size 12
font create TestBig -family {DejaVu Sans Mono} -size 24
set cw [font measure TestFont 0]
set lh [font metrics TestFont -linespace]
set asc [font metrics TestFont -ascent]
set desc [font metrics TestFont -descent]
set bigLh [font metrics TestBig -linespace]
set bigAsc [font metrics TestBig -ascent]

# Fresh --
#	A new .t showing text, packed and drawn: width x height characters of
#	TestFont, no border, highlight or padding (so the text area starts
#	at 0,0), the tree checking itself, the options given.

proc Fresh {{text ""} args} {
    destroy .t
    orlo .t -font TestFont -borderwidth 0 -highlightthickness 0 -padx 0 \
	-pady 0 -width 20 -height 10 {*}$args
    pack .t
    .t debug 1
    .t insert end $text
    update
}

# Lines --
#	Text of n lines, line k holding "line k".

proc Lines {n} {
    set lines {}
    for {set k 1} {$k <= $n} {incr k} {
	lappend lines "line $k"
    }
    return [join $lines \n]
}

# The background height update of .t reports its end in "dbwin": a pass
# is done once metricsEnded is 1. WatchMetrics resets it; call it before
# whatever starts the pass, since the event loop may finish the pass in
# the very update that draws.

set metricsEnded 0
trace add variable ::dbwin write [list apply {args {
    if {[string match "AsyncUpdateLineMetrics .t ended at*" $::dbwin]} {
	set ::metricsEnded 1
    }
}}]

proc WatchMetrics {} {
    set ::metricsEnded 0
}

# WaitMetrics --
#	Run the event loop until the pass watched since WatchMetrics is done
#	(at most 20 seconds); answers 1 when it ended.

proc WaitMetrics {} {
    set timer [after 20000 {set ::metricsEnded timeout}]
    while {$::metricsEnded == 0} {
	vwait ::metricsEnded
    }
    after cancel $timer
    update
    expr {$::metricsEnded eq "1"}
}

# View --
#	A scroll command: notes its two fractions in the list views.

proc View {args} {
    lappend ::views $args
}

# Remeasure --
#	Make every line height of w out of date and wait until the
#	background update has measured them all again.

proc Remeasure {} {
    WatchMetrics
    .t configure -wrap [.t cget -wrap]
    WaitMetrics
}

# Traces --
#	The trace lines that script writes to "dbwin", as a list.

proc Traces {script} {
    set ::traces {}
    set trace {apply {args {lappend ::traces $::dbwin}}}
    trace add variable ::dbwin write $trace
    try {
	uplevel 1 $script
    } finally {
	trace remove variable ::dbwin write $trace
    }
    return $::traces
}

# Snapshot --
#	Read window w's pixels through xwd into the array named var: width,
#	height, and one #rrggbb colour per pixel under "x,y".

proc Snapshot {w var} {
    upvar 1 $var image
    array unset image
    raise [winfo toplevel $w]
    update
    # A round trip: the server has done all the drawing before xwd looks.
    winfo pointerxy $w
    # xwd walks every window of the screen: another client's window going
    # away meanwhile fails it, so it gets a few more tries. It runs without
    # the sanitizer runtime a sanitizer build preloads.
    for {set try 0} {[catch {
	set channel [open [list | env -u LD_PRELOAD xwd -id [winfo id $w] -silent] rb]
	set data [read $channel]
	close $channel
    } message]} {incr try} {
	catch {close $channel}
	if {$try >= 10} {
	    error $message
	}
	after 20
    }
    binary scan $data Iu25 header
    lassign $header headerSize - - - width height - byteOrder - - - \
	bitsPerPixel bytesPerLine - redMask greenMask blueMask - - numColours
    if {$bitsPerPixel != 32} {
	error "Snapshot reads 32-bit pixels only, not $bitsPerPixel"
    }
    set format [expr {$byteOrder == 0 ? "iu" : "Iu"}]
    set shifts {}
    foreach mask [list $redMask $greenMask $blueMask] {
	set shift 0
	while {$mask && !($mask & 1)} {
	    set mask [expr {$mask >> 1}]
	    incr shift
	}
	lappend shifts $shift
    }
    set offset [expr {$headerSize + 12 * $numColours}]
    set image(width) $width
    set image(height) $height
    for {set y 0} {$y < $height} {incr y} {
	binary scan $data @[expr {$offset + $y * $bytesPerLine}]${format}$width row
	set x 0
	foreach pixel $row {
	    set image($x,$y) [format #%02x%02x%02x \
		[expr {($pixel & $redMask) >> [lindex $shifts 0]}] \
		[expr {($pixel & $greenMask) >> [lindex $shifts 1]}] \
		[expr {($pixel & $blueMask) >> [lindex $shifts 2]}]]
	    incr x
	}
    }
}

# Colours --
#	The distinct colours of the snapshot var in the rectangle x, y,
#	width, height, sorted.

proc Colours {var x y width height} {
    upvar 1 $var image
    set colours {}
    for {set j $y} {$j < $y + $height} {incr j} {
	for {set i $x} {$i < $x + $width} {incr i} {
	    if {[info exists image($i,$j)]} {
		dict set colours $image($i,$j) 1
	    }
	}
    }
    lsort [dict keys $colours]
}

# Hex --
#	A colour name as #rrggbb.

proc Hex {colour} {
    lassign [winfo rgb . $colour] r g b
    format #%02x%02x%02x [expr {$r >> 8}] [expr {$g >> 8}] [expr {$b >> 8}]
}
