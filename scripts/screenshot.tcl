# screenshot.tcl --
#
#	Runs the demo on a file and saves a picture of its window as PNG:
#	    wish scripts/screenshot.tcl output.png ?file?
#	scripts/screenshot.sh runs it under a private X server. The window
#	is read back with xwd and converted here, so nothing beyond Tk and
#	xwd is needed.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set output [lindex $argv 0]
set argv [lrange $argv 1 end]
source [file join [file dirname [file dirname [file normalize [info script]]]] \
	demo demo.tcl]

# XwdToPhoto --
#	A photo image made from xwd's dump (ZPixmap, 24 or 32 bits a pixel,
#	either byte order) of a window.

proc XwdToPhoto {data} {
    binary scan $data IIIIIIIIIIIIIIIIIIII headerSize version format \
	depth width height xoffset byteOrder unit bitOrder pad bitsPerPixel \
	bytesPerLine visualClass redMask greenMask blueMask bitsPerRgb \
	entries numColors
    if {$bitsPerPixel ni {24 32}} {
	error "xwd gave $bitsPerPixel bits a pixel"
    }
    set offset [expr {$headerSize + 12 * $numColors}]
    set step [expr {$bitsPerPixel / 8}]
    set photo [image create photo -width $width -height $height]
    for {set y 0} {$y < $height} {incr y} {
	set row {}
	binary scan $data @[expr {$offset + $y * $bytesPerLine}]cu[expr {$width * $step}] bytes
	for {set x 0} {$x < $width} {incr x} {
	    set i [expr {$x * $step}]
	    if {$byteOrder == 0} {
		lassign [lrange $bytes $i [expr {$i + 2}]] b g r
	    } else {
		lassign [lrange $bytes [expr {$i + $step - 3}] [expr {$i + $step - 1}]] r g b
	    }
	    lappend row [format #%02x%02x%02x $r $g $b]
	}
	$photo put [list $row] -to 0 $y
    }
    return $photo
}

wm geometry . 1000x660+0+0
::demo::ShowFind find
set ::demo::find(pattern) int
::demo::HighlightAll
focus $::demo::text
$::demo::text mark set insert 12.4
$::demo::text yview 1.0
update
after 500
update
set channel [open [list | xwd -silent -id [wm frame .]] rb]
set data [read $channel]
close $channel
[XwdToPhoto $data] write $output -format png
exit
