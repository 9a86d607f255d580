# fold.tcl --
#
#	Folding speed on a generated C file of about 200,000 lines with
#	10,000 top-level functions, each with nested blocks. Prints the time
#	to fold every top-level block one by one with "togglecontraction",
#	then to unfold them all again, each total with the redraw that
#	follows; then the same for a peer showing the second half, the time
#	to relex the whole file while every block is folded, and folding and
#	unfolding one block that holds the whole file.
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/fold.tcl ?functions?
#
# Tk's text widget has no folding, so there is nothing to compare with.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo

set numFunctions [expr {[llength $argv] > 0 ? [lindex $argv 0] : 10000}]

# Source --
#	n functions of 20 lines: a header, two nested blocks, plain lines.

proc Source {n} {
    set text ""
    for {set i 0} {$i < $n} {incr i} {
	append text "static int function${i}(int a, int b)\n\{\n" \
	    "    int x = a + b;\n" \
	    "    if (x > $i) \{\n" \
	    "        x -= $i;\n" \
	    "        while (x > 0) \{\n" \
	    "            x /= 2;\n" \
	    "            b++;\n" \
	    "        \}\n" \
	    "    \} else \{\n" \
	    "        x += b;\n" \
	    "    \}\n" \
	    "    for (int k = 0; k < b; k++) \{\n" \
	    "        x ^= k;\n" \
	    "    \}\n" \
	    "    /* done */\n" \
	    "    a = x;\n" \
	    "    b = a;\n" \
	    "    return x;\n" \
	    "\}\n"
    }
    return $text
}

# Ms --
#	Microseconds as milliseconds with one decimal.

proc Ms {us} {
    format %.1f [expr {$us / 1000.0}]
}

# TimeToggles --
#	Toggle every line of headers in widget w, then draw; answers the
#	milliseconds of the toggles alone and with the redraw.

proc TimeToggles {w headers} {
    set start [clock microseconds]
    foreach line $headers {
	$w togglecontraction $line.0
    }
    set toggled [clock microseconds]
    update
    set drawn [clock microseconds]
    list [Ms [expr {$toggled - $start}]] [Ms [expr {$drawn - $start}]]
}

wm geometry . 800x600
orlo .t -width 80 -height 40
pack .t -fill both -expand 1
.t insert end [Source $numFunctions]
.t lexer set cpp
.t lexer invoke
update

# The top-level headers: the brace lines are at level 0 with the header
# bit; the signature line before them is not.
set headers {}
set numLines [lindex [split [.t index end] .] 0]
for {set l 1} {$l < $numLines} {incr l 20} {
    if {[.t linefoldable [expr {$l + 1}].0]} {
	lappend headers [expr {$l + 1}]
    }
}
puts "lines: [expr {$numLines - 1}], top-level headers: [llength $headers]"

lassign [TimeToggles .t $headers] ms total
puts "fold all, one by one:   $ms ms ($total ms with the redraw)"
puts "  visible display lines: [.t count -displaylines 1.0 end]"
lassign [TimeToggles .t $headers] ms total
puts "unfold all, one by one: $ms ms ($total ms with the redraw)"

set half [expr {$numLines / 2}]
.t peer create .p -startline $half
pack .p -fill both -expand 1
update
set peerHeaders {}
foreach line $headers {
    if {$line >= $half} {
	lappend peerHeaders [expr {$line - $half + 1}]
    }
}
lassign [TimeToggles .p $peerHeaders] ms total
puts "peer from line $half, fold [llength $peerHeaders]: $ms ms ($total ms with the redraw)"
lassign [TimeToggles .p $peerHeaders] ms total
puts "peer unfold: $ms ms ($total ms with the redraw)"

TimeToggles .t $headers
set start [clock microseconds]
.t lexer configure -foldcompact [expr {![.t lexer cget -foldcompact]}]
.t lexer invoke
update
puts "relex with every block folded: [Ms [expr {[clock microseconds] - $start}]] ms"

destroy .p
TimeToggles .t $headers
.t insert 1.0 "int all() \{\n"
.t insert end "\}\n"
.t lexer invoke
update
lassign [TimeToggles .t 1] ms total
puts "one block of [expr {$numLines}] lines, fold: $ms ms ($total ms with the redraw)"
lassign [TimeToggles .t 1] ms total
puts "unfold: $ms ms ($total ms with the redraw)"

exit
