# lexhelp.tcl --
#
#	What the test files of the bash, lua, makefile, python and tcl lexers
#	share, sourced by each of them: a widget lexed with a kind, its
#	keyword lists and options, and the styles and fold levels it got,
#	spelled out as lists that a table of cases can hold.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

# Characters of 1 to 4 bytes and NUL (two bytes, C0 80, inside Tcl).
set emoji [encoding convertfrom utf-8 "\xf0\x9f\x98\x80"]

# Setup --
#	Give widget w the text and lexer kind, the keyword lists (pairs of
#	list number and words) and the options, and lex it all.

proc Setup {w kind text {options {}} {keywords {}}} {
    $w lexer set ""
    $w delete 1.0 end
    $w insert end $text
    $w lexer set $kind
    foreach {k words} $keywords {
	$w lexer keywords $k $words
    }
    if {[llength $options]} {
	$w lexer configure {*}$options
    }
    update idletasks
}

# Runs --
#	The styles of w's lines as a flat list of style and text pairs,
#	adjacent characters of one style joined, runs of whitespace style left
#	out, a "|" between two lines. Newlines are not shown.

proc Runs {{w .t}} {
    set result {}
    set last [expr {[lindex [split [$w index end] .] 0] - 1}]
    for {set l 1} {$l <= $last} {incr l} {
	if {$l > 1} {
	    lappend result |
	}
	set text [$w get $l.0 $l.end]
	set style ""
	set run ""
	for {set c 0} {$c < [string length $text]} {incr c} {
	    set s [$w lexer styleat $l.$c]
	    if {$s ne $style && $run ne ""} {
		if {$style ne "whitespace"} {
		    lappend result $style $run
		}
		set run ""
	    }
	    set style $s
	    append run [string index $text $c]
	}
	if {$run ne "" && $style ne "whitespace"} {
	    lappend result $style $run
	}
    }
    return $result
}

# Folds --
#	Fold level of every line of w, with "h" after the level of a header.

proc Folds {{w .t}} {
    set result {}
    set last [lindex [split [$w index end] .] 0]
    for {set l 1} {$l < $last} {incr l} {
	lappend result [$w linefoldlevel $l.0][expr {[$w linefoldable $l.0] ? "h" : ""}]
    }
    return $result
}

# OptionInfo --
#	Name and default of each option of w's lexer, in option order.

proc OptionInfo {{w .t}} {
    lmap info [$w lexer configure] {
	list [lindex $info 0] [lindex $info 3]
    }
}
