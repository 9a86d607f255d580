# editing.tcl --
#
#	Editing a large file, side by side with Tk's text widget: loading
#	200,000 lines with one insert, 20,000 one-character insertions at
#	random places, 20,000 "index" calls with a modifier, 10,000 deletions,
#	one "get 1.0 end" and 20,000 insertions of one undo group each on an
#	undo stack held at 8,000 groups, each followed by "update idletasks". Prints the
#	time of each in milliseconds (best of the runs) and orlo's time as a
#	multiple of Tk's, then the resident memory the loaded file adds to a
#	fresh process for each widget kind.
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/editing.tcl ?runs?
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo

set numLines 200000

# Lines --
#	The text: numLines lines shaped like source code, 10 to 70 bytes.
#	The list of lines stays alive: freed blocks would be reused by the
#	widget that Tcl's allocator serves, which would hide its memory.

proc Lines {} {
    global lines
    set lines {}
    for {set i 1} {$i <= $::numLines} {incr i} {
	set pad [string repeat x [expr {($i * 7919) % 40}]]
	lappend lines "    value_$i = compute($pad, [expr {$i % 97}]);"
    }
    return [join $lines \n]
}

# RandomIndices --
#	count indices "line.char" at random places of the text, the same for
#	both widgets.

proc RandomIndices {count seed} {
    expr {srand($seed)}
    set indices {}
    for {set i 0} {$i < $count} {incr i} {
	set line [expr {1 + int(rand() * $::numLines)}]
	lappend indices $line.[expr {int(rand() * 12)}]
    }
    return $indices
}

# ResidentKB --
#	The process's resident set size in kilobytes.

proc ResidentKB {} {
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    regexp {VmRSS:\s+(\d+)} $status -> kb
    return $kb
}

# Memory mode: a fresh process loads the text into one widget and prints
# the resident memory that added.
if {[lindex $argv 0] eq "memory"} {
    wm withdraw .
    set text [Lines]
    [lindex $argv 1] .w -width 100 -height 50
    pack .w
    update
    set before [ResidentKB]
    .w insert end $text
    update
    puts [expr {[ResidentKB] - $before}]
    exit 0
}

set runs [expr {$argc > 0 ? [lindex $argv 0] : 3}]
set text [Lines]
set inserts [RandomIndices 20000 1]
set modified {}
foreach index [RandomIndices 20000 2] {
    lappend modified "$index +[expr {[string length $index] * 37}] chars"
}
set deletes [RandomIndices 10000 3]

# Best --
#	The shortest of runs timings of script (milliseconds) on widget w of
#	the kind made by command; setup runs before each, untimed.

proc Best {command setup script} {
    set best Inf
    for {set r 0} {$r < $::runs} {incr r} {
	destroy .w
	$command .w -width 100 -height 50
	pack .w
	update
	uplevel #0 $setup
	update
	set us [lindex [time {uplevel #0 $script; update idletasks}] 0]
	set best [expr {min($best, $us / 1000.0)}]
    }
    destroy .w
    return $best
}

set rows {
    "load 200,000 lines"	{}
	{.w insert end $text}
    "20,000 insertions"		{.w insert end $text}
	{foreach i $inserts {.w insert $i x}}
    "20,000 index +K chars"	{.w insert end $text}
	{foreach i $modified {.w index $i}}
    "10,000 deletions"		{.w insert end $text}
	{foreach i $deletes {.w delete $i}}
    "get 1.0 end"		{.w insert end $text}
	{.w get 1.0 end}
    "20,000 undo groups, -maxundo 8000"
	{.w insert end $text; .w configure -undo 1 -maxundo 8000}
	{foreach i $inserts {.w insert $i x; .w edit separator}}
}

puts [format "%-34s %10s %10s %8s" operation "Tk ms" "orlo ms" ratio]
foreach {name setup script} $rows {
    set tk [Best text $setup $script]
    set orlo [Best orlo $setup $script]
    puts [format "%-34s %10.1f %10.1f %8.2f" $name $tk $orlo \
	    [expr {$orlo / $tk}]]
}

set tkKB [exec [info nameofexecutable] [info script] memory text]
set orloKB [exec [info nameofexecutable] [info script] memory orlo]
puts [format "%-34s %10d %10d %8.2f" "resident KB of the file" $tkKB \
	$orloKB [expr {double($orloKB) / $tkKB}]]
exit 0
