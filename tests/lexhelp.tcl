# lexhelp.tcl --
#
#	What the test files of the lexers share, sourced by each of them: a
#	widget lexed with a kind, its keyword lists and options, and the
#	styles and fold levels it got, spelled out as lists that a table of
#	cases can hold.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

# Characters of 1 to 4 bytes and NUL (two bytes, C0 80, inside Tcl). The
# utf-8 encoding turns an emoji into a surrogate pair in Tcl 8.6: two
# characters of 3 bytes each. The identity encoding keeps its 4 bytes,
# which the widget holds as one character; Tcl itself counts the string
# as two characters, so the helpers measure lines with the widget.
set emoji [encoding convertfrom utf-8 "\xf0\x9f\x98\x80"]
set emoji4 [encoding convertfrom identity "\xf0\x9f\x98\x80"]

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

# LineLength --
#	The number of characters of line l of w, as the widget counts them.

proc LineLength {w l} {
    $w count -chars $l.0 $l.end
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
	set style ""
	set run ""
	set length [LineLength $w $l]
	for {set c 0} {$c < $length} {incr c} {
	    set s [$w lexer styleat $l.$c]
	    if {$s ne $style && $run ne ""} {
		if {$style ne "whitespace"} {
		    lappend result $style $run
		}
		set run ""
	    }
	    set style $s
	    append run [$w get $l.$c]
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

# Dump --
#	Every character's style, every line's fold level and header flag of
#	w, the style after the last character of a line included.

proc Dump {w} {
    set result {}
    set last [lindex [split [$w index end] .] 0]
    for {set l 1} {$l < $last} {incr l} {
	set styles {}
	set length [LineLength $w $l]
	for {set c 0} {$c <= $length} {incr c} {
	    lappend styles [$w lexer styleat $l.$c]
	}
	lappend result [list $styles [$w linefoldlevel $l.0] [$w linefoldable $l.0]]
    }
    return $result
}

# RandomEdits --
#	Make a number of random edits in .t, lexed with kind, its keyword
#	lists and options, after text was put in: deletions of a few
#	characters (a few hundred once the text grows long) and insertions
#	of the fragments. After each edit the incrementally lexed document
#	must equal a fresh one lexed from scratch. Answers the first step
#	where they differ and the text then, or empty.

proc RandomEdits {kind keywords options text fragments seed {steps 1500}} {
    expr {srand($seed)}
    destroy .fresh
    orlo .fresh
    Setup .t $kind $text $options $keywords
    set mismatch {}
    for {set step 0} {$step < $steps && $mismatch eq ""} {incr step} {
	set length [.t count -chars 1.0 end-1c]
	if {$length > 1200 || ($length > 0 && rand() < 0.3)} {
	    set from [expr {int(rand() * $length)}]
	    set count [expr {1 + int(rand() * ($length > 1200 ? 400 : 6))}]
	    .t delete "1.0 + $from chars" "1.0 + [expr {$from + $count}] chars"
	} else {
	    set piece [lindex $fragments [expr {int(rand() * [llength $fragments])}]]
	    .t insert "1.0 + [expr {int(rand() * ($length + 1))}] chars" $piece
	}
	update idletasks
	Setup .fresh $kind [.t get 1.0 end-1c] $options $keywords
	if {[Dump .t] ne [Dump .fresh]} {
	    set mismatch [list $step [.t get 1.0 end-1c]]
	}
    }
    destroy .fresh
    return $mismatch
}

# OptionInfo --
#	Name and default of each option of w's lexer, in option order.

proc OptionInfo {{w .t}} {
    lmap info [$w lexer configure] {
	list [lindex $info 0] [lindex $info 3]
    }
}
