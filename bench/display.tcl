# display.tcl --
#
#	The display of an orlo widget against Tk's text widget, side by side
#	on the same 200,000-line file in a window of 50 lines of 100 columns:
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/display.tcl ?-lexer? ?-quick?
#
#	Rows: the first full draw after loading; redrawing after a one
#	character change; scrolling by one line and by one page; typing at
#	the end of a 100,000-character line; the CPU time until every line's
#	height is measured with -wrap word (orlo: until the background update
#	reports its end, Tk: "sync"); yview moveto to random fractions; see of
#	random lines; bbox and @x,y pairs. Each timed step that draws is
#	followed by "update". The first draw is the one of the window coming
#	up, after loading (and lexing) while it was withdrawn. With -lexer
#	the orlo widget colours the text with the cpp lexer (the lexing is
#	left to the lexer benchmark) and the Tk widget carries tags over the
#	same token ranges. -quick uses a tenth of the file and of the
#	repetitions, to try the script out.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
source [file join [file dirname [info script]] measure.tcl]

set withLexer [expr {"-lexer" in $argv}]
set scale [expr {"-quick" in $argv ? 10 : 1}]
set numLines [expr {200000 / $scale}]
expr {srand(12345)}

# The file: C-like lines from a few templates, tabs and comments among
# them, so that the lexer finds keywords, numbers, strings and comments.
set templates {
    "static int\tcount%d = %d;\t/* a counter */"
    "    for (i = 0; i < %d; i++) {"
    "\tresult += table\[i\] * %d;	// scaled"
    "    }"
    "    printf(\"value %%d\\n\", count%d + %d);"
    ""
    "/* Comment line %d with some words that make it rather longer %d. */"
    "#define LIMIT_%d\t%d"
}
set lines {}
for {set i 0} {$i < $numLines} {incr i} {
    set template [lindex $templates [expr {$i % [llength $templates]}]]
    lappend lines [format $template [expr {$i % 97}] [expr {$i % 1000}]]
}
set content [join $lines \n]
unset lines

set font {{DejaVu Sans Mono} 10}
set keywords1 {for if return while}
set keywords2 {int static char void}

# CpuSeconds --
#	CPU time used by this process so far, from /proc.

proc CpuSeconds {} {
    set channel [open /proc/self/stat]
    set fields [split [lindex [split [read $channel] )] 1]]
    close $channel
    # Fields after the command: state is first, utime 12th, stime 13th.
    expr {([lindex $fields 12] + [lindex $fields 13]) / 100.0}
}

# Widget --
#	A new widget of the kind ("text" or "orlo") in its own toplevel, not
#	yet shown, loaded with the file.

proc Widget {kind} {
    global font content
    destroy .w
    toplevel .w
    wm withdraw .w
    wm geometry .w +0+0
    $kind .w.t -width 100 -height 50 -wrap none -font $font -undo 0
    pack .w.t
    .w.t insert end $content
    return .w.t
}

# Style tags: for Tk, the token ranges orlo's lexer finds in each template
# line, repeated on every line of the file.
proc TemplateStyles {} {
    global templates keywords1 keywords2
    orlo .probe
    foreach template $templates {
	.probe insert end "[format $template 1 2]\n"
    }
    .probe lexer set cpp
    .probe lexer keywords 1 $keywords1
    .probe lexer keywords 2 $keywords2
    .probe lexer invoke
    set result {}
    for {set l 1} {$l <= [llength $templates]} {incr l} {
	set runs {}
	set style ""
	set start 0
	set length [string length [.probe get $l.0 $l.end]]
	for {set c 0} {$c <= $length} {incr c} {
	    set s [expr {$c < $length ? [.probe lexer styleat $l.$c] : ""}]
	    if {$s ne $style} {
		if {$style ni {"" default whitespace identifier}} {
		    lappend runs $style $start $c
		}
		set style $s
		set start $c
	    }
	}
	lappend result $runs
    }
    destroy .probe
    return $result
}

proc StyleOptions {} {
    return {keyword1 {-foreground #00008b} keyword2 {-foreground #8b008b}
	comment {-foreground #228b22} commentline {-foreground #228b22}
	number {-foreground #b22222} string {-foreground #a0522d}
	character {-foreground #a0522d} preprocessor {-foreground #8b4513}
	operator {-foreground #303030}}
}

proc Colour {w kind} {
    global numLines templates keywords1 keywords2 templateStyles
    foreach {style options} [StyleOptions] {
	$w tag configure $style {*}$options
    }
    if {$kind eq "orlo"} {
	$w lexer set cpp
	$w lexer keywords 1 $keywords1
	$w lexer keywords 2 $keywords2
	$w lexer invoke
	return
    }
    set numTemplates [llength $templates]
    array set ranges {}
    for {set l 1} {$l <= $numLines} {incr l} {
	# The numbers in a line vary in length: the ranges are taken from
	# the template's own line, as the lexer would see it.
	foreach {style from to} [lindex $templateStyles [expr {($l - 1) % $numTemplates}]] {
	    lappend ranges($style) $l.$from $l.$to
	}
    }
    foreach style [array names ranges] {
	set list $ranges($style)
	for {set i 0} {$i < [llength $list]} {incr i 2000} {
	    $w tag add $style {*}[lrange $list $i [expr {$i + 1999}]]
	}
    }
}

# Run --
#	Every row for one kind of widget; answers a dict row -> milliseconds.

proc Run {kind} {
    global withLexer numLines scale
    set rows {}
    set w [Widget $kind]
    if {$withLexer} {
	Colour $w $kind
    }

    # Lines are laid out (and lexed) while the window is not shown; the
    # first draw comes when it is.
    update
    wm deiconify .w
    dict set rows "first full draw" [Measure {update}]
    dict set rows "one-character change (x100)" [Measure {
	$w insert 20.5 x
	update
	$w delete 20.5
	update
    } [expr {50 / $scale + 1}]]
    dict set rows "scroll one line (x200)" [Measure {
	$w yview scroll 1 units
	update
    } [expr {200 / $scale}]]
    dict set rows "scroll one page (x200)" [Measure {
	$w yview scroll 1 pages
	update
    } [expr {200 / $scale}]]

    # Typing at the end of a long line, kept in view.
    $w yview 1000
    $w insert 1005.0 "[string repeat {abcdefghij} 10000]\n"
    $w see 1005.end
    update
    dict set rows "type at the end of a 100,000-char line (x1000)" [Measure {
	$w insert 1005.end x
	update
    } [expr {1000 / $scale}]]
    $w delete 1005.0 1006.0
    $w xview moveto 0
    update

    # The heights of all lines with word wrapping.
    set cpu [CpuSeconds]
    if {$kind eq "orlo"} {
	set ::ended 0
	trace add variable ::dbwin write {apply {args {
	    if {[string match "AsyncUpdateLineMetrics .w.t ended*" $::dbwin]} {
		set ::ended 1
	    }
	}}}
	$w configure -wrap word
	vwait ::ended
	foreach t [trace info variable ::dbwin] {
	    trace remove variable ::dbwin {*}$t
	}
    } else {
	$w configure -wrap word
	$w sync
    }
    dict set rows "CPU until all heights are measured (-wrap word)" \
	[expr {([CpuSeconds] - $cpu) * 1000.0}]
    update

    set fractions {}
    for {set i 0} {$i < 200 / $scale} {incr i} {
	lappend fractions [expr {rand()}]
    }
    dict set rows "yview moveto random fractions (x200)" [Measure {
	foreach f $fractions {
	    $w yview moveto $f
	    update
	}
    }]
    set targets {}
    for {set i 0} {$i < 2000 / $scale} {incr i} {
	lappend targets [expr {int(rand() * $numLines) + 1}].0
    }
    dict set rows "see random lines (x2000)" [Measure {
	foreach index $targets {
	    $w see $index
	    update idletasks
	}
    }]
    update
    set points {}
    set width [winfo width $w]
    set height [winfo height $w]
    for {set i 0} {$i < 2000 / $scale} {incr i} {
	lappend points [expr {int(rand() * $width)}] [expr {int(rand() * $height)}]
    }
    dict set rows "bbox and @x,y pairs (x2000)" [Measure {
	foreach {x y} $points {
	    $w bbox [$w index @$x,$y]
	}
    }]

    # One wrapped line of 64,000 characters, walked from its start to its
    # end one display line at a time.
    $w delete 1.0 end
    $w insert 1.0 [string repeat "abcdefghi " 6400]
    update
    dict set rows "walk a 64,000-char line by display lines" [Measure {
	set index 1.0
	while {1} {
	    set next [$w index "$index +1 display lines"]
	    if {[$w compare $next <= $index]} {
		break
	    }
	    set index $next
	}
    }]
    destroy .w
    return $rows
}

if {$withLexer} {
    set templateStyles [TemplateStyles]
}
set tk [Run text]
set orlo [Run orlo]
Report "[expr {$withLexer ? {cpp lexer / tags} : {no lexer}}], $numLines lines" $tk $orlo
exit
