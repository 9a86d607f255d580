# gen.tcl --
#
#	The script generator of the fuzzer: from a seed it builds a list of
#	one-line Tcl commands over the widget's whole surface (text of 1 to 4
#	byte characters, NUL and invalid UTF-8, options with ordinary and
#	extreme values, tags, marks, undo, peers, line ranges, the lexers,
#	view commands, search, dump, margins, line markers, folding,
#	updates) and re-entrant hooks (bindings, scroll commands, traces,
#	dump -command scripts; a hook may also search, dump or fold) that
#	edit, reconfigure or destroy the widget or a peer. The same seed
#	always gives the same script.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

namespace eval ::fuzzgen {
    variable state 1		;# The generator's own random state.
    variable widgets {.t .p1 .p2 .p3}
    variable lexers {bash cpp lua makefile python tcl ""}
    variable tags {t1 t2 t3 sel comment keyword string default}
    variable marks {insert current m1 m2 m3}
    variable margins {number fold marker1 marker2 marker3 marker4}
    variable markers {bp bm err ""}
}

# fuzzgen::Seed, Rand, Pick --
#	A linear congruential generator of our own, so that a script does not
#	depend on the Tcl version's rand(): Rand n answers 0..n-1, Pick one
#	element of a list.

proc ::fuzzgen::Seed {seed} {
    variable state
    set state [expr {($seed * 2654435761 + 12345) & 0x7fffffff}]
}
proc ::fuzzgen::Rand {n} {
    variable state
    set state [expr {($state * 1103515245 + 12345) & 0x7fffffff}]
    return [expr {($state >> 8) % $n}]
}
proc ::fuzzgen::Pick {list} {
    lindex $list [Rand [llength $list]]
}
proc ::fuzzgen::Chance {percent} {
    expr {[Rand 100] < $percent}
}

# fuzzgen::Number --
#	An integer word: mostly small, sometimes at or past the limits of
#	int and long.

proc ::fuzzgen::Number {{small 10}} {
    if {[Chance 90]} {
	return [expr {[Rand $small] - ($small / 5)}]
    }
    Pick {0 -1 1 2147483647 -2147483648 2147483648 -2147483649
	99999999999999 -99999999999999 32767 65536 1000000}
}

# fuzzgen::Text --
#	A Tcl word (one line of script) that evaluates to random text: ASCII,
#	2- and 3-byte characters, surrogate pairs, NUL, newlines, tabs, and
#	through [X ...] real 4-byte sequences and invalid UTF-8.

proc ::fuzzgen::Text {} {
    set n [Pick {0 1 1 2 3 5 8 13 40}]
    if {[Chance 3]} {
	set n [Pick {200 2000}]
    }
    set word ""
    for {set i 0} {$i < $n} {incr i} {
	append word [Pick {
	    a b c x y z { } { } . ( ) \{ \} \\\[ \] \\" \\\\ \\$ \; # = _ 0 9
	    \\n \\n \\n \\t \\u00e9 \\u00df \\u20ac \\u4e2d \\ud83d\\ude00
	    \\u0000 if for def end while function
	}]
    }
    set parts [list "\"$word\""]
    if {[Chance 20]} {
	lappend parts [Pick {
	    {[X "\xf0\x9f\x98\x80"]} {[X "\xc3"]} {[X "\xff\xfe"]}
	    {[X "\xed\xa0\x80"]} {[X "\xc0\x80"]} {[X "\xe2\x82"]}
	    {[X "\xf4\x90\x80\x80"]} {[X "a\x80b"]}
	}]
	lappend parts "\"$word\""
    }
    if {[llength $parts] == 1} {
	return [lindex $parts 0]
    }
    return "\[string cat [join $parts]\]"
}

# fuzzgen::Index --
#	A text index: line.byte forms, end, marks, tag ends, @x,y, with
#	modifiers, at times with extreme counts.

proc ::fuzzgen::Index {} {
    variable marks
    variable tags
    switch [Rand 8] {
	0 - 1 {set base [Number 12].[Number 15]}
	2 {set base end}
	3 {set base [Pick $marks]}
	4 {set base [Pick $tags].[Pick {first last}]}
	5 {set base @[Number 300],[Number 300]}
	6 {set base [Pick {1.0 end-1c insert 1.end 2.0 3.1}]}
	7 {set base [Number 2147483647].[Number 2147483647]}
    }
    while {[Chance 30]} {
	set count [Number 20]
	set sign [Pick {+ -}]
	if {$count < 0} {
	    set sign +
	}
	append base " " $sign$count " " \
	    [Pick {chars c indices lines l {display lines} {display chars}
		{display indices}}]
    }
    if {[Chance 15]} {
	append base " " [Pick {linestart lineend wordstart wordend
	    {display linestart} {display lineend}}]
    }
    return [list $base]
}

# fuzzgen::Widget --
#	One of the widget names the scripts use; .t most of the time.

proc ::fuzzgen::Widget {} {
    variable widgets
    if {[Chance 55]} {
	return .t
    }
    Pick $widgets
}

# fuzzgen::OptionValue --
#	A widget option and a value for it, ordinary or extreme.

proc ::fuzzgen::OptionValue {} {
    set pix {0 1 2 5 20 -1 -5 2000000000 2147483647 -2147483648 1i 3c 0.5}
    set choice [Pick [list \
	[list -autoseparators {0 1}] \
	[list -background {white red #123456 bogus}] \
	[list -blockcursor {0 1}] \
	[list -borderwidth $pix] \
	[list -cursor {xterm arrow {}}] \
	[list -edgecolumn {0 1 40 -1 2147483647}] \
	[list -edgecolor {red blue}] \
	[list -endline {{} 1 2 3 5 10 0 -1 2147483647}] \
	[list -exportselection {0 1}] \
	[list -font {TkFixedFont {Helvetica 30} {Courier 6} {Times -40} {Courier 200}}] \
	[list -foreground {black green}] \
	[list -height {1 5 10 30 0 -1 2000000000}] \
	[list -highlightthickness $pix] \
	[list -inactiveselectbackground {grey {}}] \
	[list -insertbackground {black}] \
	[list -insertborderwidth $pix] \
	[list -insertofftime {0 300 -1}] \
	[list -insertontime {0 600 -1}] \
	[list -insertwidth $pix] \
	[list -linenumbers {none absolute relative bogus}] \
	[list -maxundo {0 1 3 100 -1 2147483647}] \
	[list -padx $pix] \
	[list -pady $pix] \
	[list -relief {flat sunken raised groove}] \
	[list -selectbackground {blue}] \
	[list -selectborderwidth $pix] \
	[list -selectforeground {white}] \
	[list -setgrid {0 1}] \
	[list -showeol {0 1}] \
	[list -showtabs {0 1}] \
	[list -spacing1 $pix] \
	[list -spacing2 $pix] \
	[list -spacing3 $pix] \
	[list -startline {{} 1 2 3 5 10 0 -1 2147483647}] \
	[list -state {normal disabled bogus}] \
	[list -tabs {{} 1c {1c 2c} {10 left 30 right} {-5} {0.1 numeric}}] \
	[list -tabstyle {tabular wordprocessor}] \
	[list -tabwidth {1 4 8 0 -1 2147483647}] \
	[list -takefocus {0 1 {}}] \
	[list -undo {0 1}] \
	[list -whitespaceforeground {red}] \
	[list -width {1 20 80 0 -1 2147483647}] \
	[list -wrap {none char word bogus}] \
	[list -xscrollcommand {{} {Scroll x}}] \
	[list -yscrollcommand {{} {Scroll y}}] \
    ]]
    lassign $choice option values
    set value [Pick $values]
    if {$option in {-startline -endline} && $value ni {{} -1 2147483647}
	    && [Chance 60]} {
	set value [Rand 30]
    }
    list $option $value
}

# fuzzgen::TagOptionValue --
#	A tag option and a value for it.

proc ::fuzzgen::TagOptionValue {} {
    set pix {0 2 10 -3 40000 2000000000 -2000000000}
    set choice [Pick [list \
	[list -background {yellow {}}] \
	[list -bgstipple {gray50 {}}] \
	[list -borderwidth {0 1 5 2000000000}] \
	[list -elide {0 1 {}}] \
	[list -fgstipple {gray25 {}}] \
	[list -font {{Courier 20} {Helvetica 8} {}}] \
	[list -foreground {red {}}] \
	[list -justify {left right center {}}] \
	[list -lmargin1 $pix] \
	[list -lmargin2 $pix] \
	[list -offset $pix] \
	[list -overstrike {0 1}] \
	[list -relief {raised flat {}}] \
	[list -rmargin $pix] \
	[list -spacing1 $pix] \
	[list -spacing2 $pix] \
	[list -spacing3 $pix] \
	[list -tabs {{} {1c 2c} 5}] \
	[list -tabstyle {tabular wordprocessor {}}] \
	[list -underline {0 1}] \
	[list -wrap {none char word {}}] \
    ]]
    lassign $choice option values
    list $option [Pick $values]
}

# fuzzgen::HookAction --
#	The body of a hook: something that edits, reconfigures, scrolls or
#	destroys a widget, or makes a peer.

proc ::fuzzgen::HookAction {} {
    set w [Widget]
    switch [Rand 17] {
	12 {return "$w linemarker [Pick {delete create}] [Marker] [MarkerOptions]"}
	13 {return "$w linemarker set [Index] [Pick {marker1 marker3}] [Marker]"}
	14 {return "$w togglecontraction [Index]"}
	15 {return "$w margin configure [Margin] [MarginOptionValue]"}
	16 {return [DumpOrSearch $w]}
	0 {return "$w insert [Index] [Text]"}
	1 {return "$w delete [Index] [Index]"}
	2 {return "$w configure [OptionValue]"}
	3 {return "destroy $w"}
	4 {return "Peer $w [Pick {.p1 .p2 .p3}] [OptionValue]"}
	5 {return "$w yview [Number 30]"}
	6 {return "$w tag configure [Pick {t1 comment sel}] [TagOptionValue]"}
	7 {return "$w lexer set [Pick {cpp tcl python {}}]"}
	8 {return "$w edit [Pick {undo redo separator reset {modified 0}}]"}
	9 {return "$w see [Index]"}
	10 {return "update idletasks"}
	11 {return "$w tag add sel [Index] [Index]"}
    }
}

# fuzzgen::Hook --
#	A command that installs a re-entrant hook on a widget or variable.

proc ::fuzzgen::Hook {} {
    set w [Widget]
    set action [HookAction]
    set hook [list [list Hook $action]]
    switch [Rand 8] {
	7 {return "$w dump [DumpSwitches] -command [list [list Dump $action]] [Index] [Pick [list end [Index]]]"}
	0 {return "bind $w <<Modified>> $hook"}
	1 {return "bind $w <<Selection>> $hook"}
	2 {return "bind $w <<TextInsertionCursorMoved>> $hook"}
	3 {return "$w tag bind [Pick {t1 t2 comment}] [Pick {<Enter> <Leave> <Motion> <ButtonPress-1>}] $hook"}
	4 {return "Trace [Pick {dbwin dbwin tk_textRelayout tk_textRedraw tk_textInvalidateLine tk_textHeightCalc cnt}] [list $action]"}
	5 {return "set ScrollAction [list $action]"}
	6 {return "Unhook"}
    }
}

# fuzzgen::Margin, Marker --
#	A margin name (at times a bad one) and a line marker name.

proc ::fuzzgen::Margin {} {
    variable margins
    if {[Chance 5]} {
	return [Pick {bogus {} marker5}]
    }
    Pick $margins
}
proc ::fuzzgen::Marker {} {
    variable markers
    list [Pick $markers]
}

# fuzzgen::MarginOptionValue --
#	A margin option and a value for it, ordinary or extreme.

proc ::fuzzgen::MarginOptionValue {} {
    set pix {0 1 3 20 -1 -4 -2147483648 2147483647 2000000000 1i {}}
    set choice [Pick [list \
	[list -activebackground {yellow {} bogus}] \
	[list -activeforeground {red {}}] \
	[list -activeline {{} 1 2 5 0 -1 2147483647 -2147483648 99999999999 x}] \
	[list -background {gray90 blue}] \
	[list -foreground {black green}] \
	[list -justify {left right center bogus}] \
	[list -leftedge {red {}}] \
	[list -padx $pix] \
	[list -rightedge {blue {}}] \
	[list -side {left right middle}] \
	[list -visible {0 1 1 1 yes bogus}] \
	[list -width $pix] \
    ]]
    lassign $choice option values
    list $option [Pick $values]
}

# fuzzgen::MarkerOptions --
#	Line marker options: an image, a bitmap, a text of any characters,
#	empty values and bad ones.

proc ::fuzzgen::MarkerOptions {} {
    set words {}
    for {set n [Rand 3]} {$n > 0} {incr n -1} {
	switch [Rand 4] {
	    0 {lappend words -image [Pick {img1 img2 {} nosuchimage}]}
	    1 {lappend words -bitmap [Pick {questhead gray50 error {} nosuchbitmap}]}
	    2 {lappend words -text [Text]}
	    3 {lappend words [Pick {-text -image -bitmap -bogus}]}
	}
    }
    join $words
}

# fuzzgen::DumpSwitches --
#	Zero or more of dump's item switches.

proc ::fuzzgen::DumpSwitches {} {
    set words {}
    for {set n [Rand 3]} {$n > 0} {incr n -1} {
	lappend words [Pick {-all -text -mark -tag -window -image -t -bogus}]
    }
    join $words
}

# fuzzgen::SearchPattern --
#	A search pattern: plain text, an odd or broken regular expression,
#	text across line ends, empty.

proc ::fuzzgen::SearchPattern {} {
    if {[Chance 25]} {
	return [Text]
    }
    if {[Chance 10]} {
	return [Pick {{"a\nb"} {"\n"} {"b\n\nif"} {"\u00e9\n"}}]
    }
    list [Pick {
	a x. {\n} {a\nb} {[a-z]+} ^ $ ( ) {[} {a*} {} {.*} {^$} {\m} {\y}
	{(a|)+} {(?:x)*?} {a{2,}} {\w+$} {[[:alpha:]]+} {(.)\1} {(?i)X}
	{\u00e9} {.\n.} {\n+} {$^} {(?=a)} {*a} {a{99999}} {\d+\.\d+}
	{x{1,255}} {()} {(a*)*b} {[^\n]*\n} {\Z} {\A}
    }]
}

# fuzzgen::Search --
#	A search command with random switches, -count, and stop index.

proc ::fuzzgen::Search {w} {
    set switches {}
    for {set n [Rand 4]} {$n > 0} {incr n -1} {
	lappend switches [Pick {-forwards -backwards -regexp -regexp -exact
	    -nocase -elide -hidden -all -all -overlap -nolinestop
	    -strictlimits -count -bogus -back}]
	if {[lindex $switches end] eq "-count"} {
	    lappend switches [Pick {cnt cnt arr arr(x) {}}]
	}
    }
    if {[Chance 30]} {
	lappend switches --
    }
    set cmd "$w search [join $switches] [SearchPattern] [Index]"
    if {[Chance 60]} {
	append cmd " " [Index]
    }
    return $cmd
}

# fuzzgen::DumpOrSearch --
#	A dump (without a script) or a search.

proc ::fuzzgen::DumpOrSearch {w} {
    if {[Chance 50]} {
	return [Search $w]
    }
    return "$w dump [DumpSwitches] [Index] [Pick [list end [Index] {}]]"
}

# fuzzgen::NewStep --
#	A step of the search, dump, margin, identify, line marker and fold
#	subcommands, and of the images markers show.

proc ::fuzzgen::NewStep {w} {
    switch [Rand 14] {
	0 - 1 {return [Search $w]}
	2 {return [DumpOrSearch $w]}
	3 {return "$w dump [DumpSwitches] -command [list [list Dump [HookAction]]] [Index] [Pick [list end [Index]]]"}
	4 {
	    if {[Chance 30]} {
		return "$w margin [Pick {cget configure}] [Margin] [lindex [MarginOptionValue] 0]"
	    }
	    return "$w margin configure [Margin] [MarginOptionValue] [MarginOptionValue]"
	}
	5 {
	    if {[Chance 30]} {
		return "$w margin [Pick {names order configure bogus}]"
	    }
	    set order {}
	    for {set n [Rand 4]} {$n > 0} {incr n -1} {
		lappend order [Margin]
	    }
	    return "$w margin order [list $order]"
	}
	6 {return "$w identify [Number 400] [Number 300]"}
	7 {return "$w linemarker [Pick {create create configure}] [Marker] [MarkerOptions]"}
	8 - 9 {
	    set cmd "$w linemarker set [Index]"
	    if {[Chance 85]} {
		append cmd " " [Margin]
		if {[Chance 85]} {
		    append cmd " " [Marker]
		}
	    }
	    return $cmd
	}
	10 {
	    switch [Rand 4] {
		0 {return "$w linemarker delete [Marker]"}
		1 {return "$w linemarker [Pick {names {cget bp -text} {cget bm -image} {configure bp}}]"}
		2 {return "image create photo [Pick {img1 img2}] -width [Rand 40] -height [Rand 40]"}
		3 {return "image delete [Pick {img1 img2}]"}
	    }
	}
	11 {return "$w linefolded [Index] [Pick {0 1 {} yes bogus}]"}
	12 {return "$w linefoldhighlight [Pick [list {} {{}} [Index] [Index]]]"}
	13 {return "$w togglecontraction [Index]"}
    }
}

# fuzzgen::Step --
#	One command of the script.

proc ::fuzzgen::Step {} {
    variable lexers
    variable tags
    variable marks
    set w [Widget]
    set r [Rand 120]
    if {$r >= 100} {
	return [NewStep $w]
    }
    if {$r < 14} {
	if {[Chance 20]} {
	    return "$w insert [Index] [Text] [list [Pick $tags]] [Text]"
	}
	return "$w insert [Index] [Text]"
    } elseif {$r < 22} {
	if {[Chance 15]} {
	    return "$w delete [Index] [Index] [Index] [Index]"
	}
	return "$w delete [Index] [Index]"
    } elseif {$r < 25} {
	return "$w replace [Index] [Index] [Text]"
    } elseif {$r < 31} {
	return "$w configure [OptionValue]"
    } elseif {$r < 36} {
	set tag [Pick $tags]
	switch [Rand 10] {
	    8 {return "$w tag [Pick {names ranges}] [Pick [list $tag [Index]]]"}
	    9 {return "$w tag cget $tag [lindex [TagOptionValue] 0]"}
	    0 - 1 {return "$w tag add $tag [Index] [Index]"}
	    2 {return "$w tag remove $tag [Index] [Index]"}
	    3 {return "$w tag configure $tag [TagOptionValue] [TagOptionValue]"}
	    4 {return "$w tag delete $tag"}
	    5 {return "$w tag [Pick {raise lower}] $tag"}
	    6 {return "$w tag [Pick {nextrange prevrange}] $tag [Index]"}
	    7 {return "$w tag add $tag [Index] [Index] $tag.last [Index]"}
	}
    } elseif {$r < 40} {
	switch [Rand 6] {
	    0 - 1 {return "$w mark set [Pick $marks] [Index]"}
	    2 {return "$w mark gravity [Pick $marks] [Pick {left right}]"}
	    3 {return "$w mark unset [Pick $marks]"}
	    4 {return "$w mark [Pick {next previous}] [Index]"}
	    5 {return "$w mark names"}
	}
    } elseif {$r < 46} {
	return "$w edit [Pick {undo undo redo separator reset {modified 0}
	    {modified 1} canundo}]"
    } elseif {$r < 51} {
	set peer [Pick {.p1 .p2 .p3}]
	if {[Chance 15]} {
	    return "destroy $peer"
	}
	return "Peer $w $peer [OptionValue] [OptionValue]"
    } elseif {$r < 55} {
	switch [Rand 6] {
	    4 {return "$w lexer [Pick {invoke bracematch}] [Index]"}
	    5 {return "$w lexer [Pick {stylenames names {cget -enable} configure}]"}
	    0 - 1 {return "$w lexer set [list [Pick $lexers]]"}
	    2 {return "$w lexer configure [Pick {-enable -foldcomment -foldcompact}] [Rand 2]"}
	    3 {return "$w lexer keywords [Rand 3] [list [Pick {{if else} {} {def class}}]]"}
	}
    } elseif {$r < 60} {
	switch [Rand 4] {
	    0 {return "$w linevisible [Index] [Rand 2]"}
	    1 {return "$w linefoldlevel [Index]"}
	    2 {return "$w linefoldable [Index]"}
	    3 {return "$w lexer styleat [Index]"}
	}
    } elseif {$r < 70} {
	switch [Rand 9] {
	    0 {return "$w see [Index]"}
	    1 {return "$w yview [Index]"}
	    2 {return "$w yview moveto [Pick {0 0.5 1 -1 2 0.999}]"}
	    3 {return "$w yview scroll [Number 30] [Pick {units pages pixels}]"}
	    4 {return "$w xview [Pick {{moveto 0.5} {scroll 3 units} {scroll -2 pages} {moveto 1}}]"}
	    5 {return "$w scan mark [Number 300] [Number 300]; $w scan dragto [Number 300] [Number 300]"}
	    6 {return "$w bbox [Index]"}
	    7 {return "$w dlineinfo [Index]"}
	    8 {return "$w identify [Number 200] [Number 200]"}
	}
    } elseif {$r < 76} {
	switch [Rand 7] {
	    0 {return "$w get [Index] [Index]"}
	    1 {return "$w index [Index]"}
	    2 {return "$w compare [Index] [Pick {< <= == != >= >}] [Index]"}
	    3 {return "$w count [Pick {-chars -lines -displaylines -indices -update -ypixels -xpixels -displaychars}] [Index] [Index]"}
	    4 {return "$w search [Pick {-forwards -backwards -regexp -nocase -elide -all --}] [list [Pick {a x. \\n {[a-z]+} ^ $ {(}}]] [Index] [Index]"}
	    5 {return "$w get -displaychars [Index] [Index]"}
	    6 {return "$w cget [lindex [OptionValue] 0]"}
	}
    } elseif {$r < 86} {
	return [Pick {update update {update idletasks} {after 5; update}}]
    } elseif {$r < 93} {
	return [Hook]
    } elseif {$r < 95} {
	return "Recreate [OptionValue]"
    } elseif {$r < 97} {
	return "Events $w [Number 300] [Number 300]"
    } else {
	return [Pick {"pack forget .t" "pack .t -fill both -expand 1"
	    "wm geometry . [expr {[Rand 600]+1}]x[expr {[Rand 600]+1}]"
	    "focus -force .t" "selection get" "selection clear"
	    "ResetTraces" ".t peer names"}]
    }
}

# fuzzgen::Generate --
#	The steps of a script for seed, numSteps long.

proc ::fuzzgen::Generate {seed numSteps} {
    Seed $seed
    set steps {}
    lappend steps "Recreate [OptionValue]"
    for {set i 1} {$i < $numSteps} {incr i} {
	lappend steps [Step]
    }
    return $steps
}
