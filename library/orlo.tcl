# orlo.tcl --
#
#	Companion script of the orlo widget, sourced once per interpreter
#	when the package loads (the package finds it beside its module,
#	through ORLO_LIBRARY or the variable orlo_library).
#	Class bindings and the procedures they call live in ::Orlo.
#
#	The bindings give the editing a Tk user expects of a text widget:
#	typing, Return, Tab, BackSpace and Delete; cursor movement through
#	Tk's virtual events (<<NextChar>>, <<PrevWord>>, <<LineStart>>,
#	<<NextPara>>, their <<Select...>> forms and so on, so that keys
#	remapped with "event add" reach the widget), Home, End, Prior and
#	Next with Control and Shift; the Control keys -d, -k, -o, -t, -h,
#	-space and -Shift-space; Meta-b, -f, -d, -<, -> and -BackSpace and
#	the Select key; clicking to place the cursor, dragging to
#	select (double-click for words, triple-click for lines, Shift-click
#	to move the nearer end of the selection), the middle button to paste
#	at the mouse or to drag the view, the mouse wheel by pixels; and
#	<<Cut>>, <<Copy>>, <<Paste>>, <<Clear>>, <<SelectAll>>, <<SelectNone>>,
#	<<ToggleSelection>>, <<Undo>> and <<Redo>>.
#
#	Each widget keeps its own selection anchor, the mark "orlo::anchor":
#	clicks, keyboard selection and Control-space set it. Undo separators go around every cursor move, click and deletion
#	of a selection, so one <<Undo>> takes back one run of typing; typing
#	over a selection is one step with the deletion.
#
#	Where these bindings do better than Tk's own text widget, on purpose:
#	KP_Enter inserts a newline; Control-k, -t and -o leave the cursor
#	where it is in a disabled widget; Shift-click without a selection
#	extends from the insertion cursor; typing several
#	characters over a selection is undone in one step; <<Paste>>,
#	BackSpace and Delete remove a selection only when the cursor is in it
#	or at one of its ends.
#
#	Editor comforts, off unless ::Orlo::Comforts turns them on for a
#	widget: Return copies the leading white space of the line it breaks;
#	the bracket next to the cursor and its partner (found by "lexer
#	bracematch") carry the tag "orlo::brace". A click in the fold margin
#	always folds or unfolds the block of its line.
#
#	::Orlo::Defaults gives a widget a readable colour for every style of
#	every lexer and the usual keyword lists of each language.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

namespace eval ::Orlo {
    # State of the mouse gesture in progress, one set for all widgets:
    # only one widget has the pointer grabbed at a time.
    variable priv
    array set priv {
	selectMode char
	pressX 0
	pressY 0
	x 0
	y 0
	mouseMoved 0
	dragged2 0
	afterId {}
    }
    # Per widget, keyed "$w,...": the display column that Up and Down keep
    # (col) and where they left the cursor (colAt); whether the comforts
    # are on (comforts).
    variable state
    array set state {}
}

# ::Orlo::Editable --
#	Whether w takes edits: its -state is normal.

proc ::Orlo::Editable {w} {
    expr {[$w cget -state] eq "normal"}
}

# ::Orlo::Separator --
#	Close the current undo step of w, when w separates steps itself.

proc ::Orlo::Separator {w} {
    if {[$w cget -undo] && [$w cget -autoseparators]} {
	$w edit separator
    }
}

# ::Orlo::ClosestGap --
#	The index of the gap between characters nearest to window point x,y:
#	right of a character's middle the gap after it.

proc ::Orlo::ClosestGap {w x y} {
    set pos [$w index @$x,$y]
    set bbox [$w bbox $pos]
    if {[llength $bbox] == 0 || [$w compare $pos == "$pos lineend"]} {
	return $pos
    }
    if {$x - [lindex $bbox 0] < [lindex $bbox 2] / 2} {
	return $pos
    }
    $w index "$pos + 1 char"
}

# ::Orlo::SetCursor --
#	Move the insertion cursor to index, drop the selection and show the
#	cursor.

proc ::Orlo::SetCursor {w index} {
    if {[$w compare $index == end]} {
	set index {end - 1 char}
    }
    $w mark set insert $index
    $w tag remove sel 1.0 end
    $w see insert
}

# ::Orlo::SelectRange --
#	Make the selection of w exactly the characters between a and b.

proc ::Orlo::SelectRange {w a b} {
    if {[$w compare $a > $b]} {
	lassign [list $a $b] b a
    }
    $w tag remove sel 1.0 $a
    $w tag add sel $a $b
    $w tag remove sel $b end
}

# ::Orlo::KeySelect --
#	Move the cursor to index and extend the selection from the anchor
#	to there. Without a selection the anchor is where the cursor was; a
#	selection made by a program has its end away from the cursor as
#	anchor.

proc ::Orlo::KeySelect {w index} {
    set range [$w tag nextrange sel 1.0 end]
    if {$range eq ""} {
	$w mark set orlo::anchor insert
    } elseif {"orlo::anchor" ni [$w mark names]
	    || ([$w compare orlo::anchor != [lindex $range 0]]
		&& [$w compare orlo::anchor != [lindex $range 1]])} {
	if {[$w compare insert == [lindex $range 0]]} {
	    $w mark set orlo::anchor [lindex $range 1]
	} else {
	    $w mark set orlo::anchor [lindex $range 0]
	}
    }
    SelectRange $w orlo::anchor $index
    $w mark set insert $index
    $w see insert
}

# ::Orlo::Move --
#	The key binding helper: move the cursor to index, extending the
#	selection when extend is true; each move closes an undo step. The
#	column kept by Up and Down is forgotten unless keep is true.

proc ::Orlo::Move {w index {extend 0} {keep 0}} {
    variable state
    set index [$w index $index]
    if {!$keep} {
	unset -nocomplain state($w,colAt)
    }
    Separator $w
    if {$extend} {
	KeySelect $w $index
    } else {
	SetCursor $w $index
    }
}

# ::Orlo::UpDownLine --
#	The index count (1 or -1) display lines below or above the cursor,
#	in the display column where a run of Up and Down keys started; on
#	the first display line Up goes to its start, on the last Down to
#	its end.

proc ::Orlo::UpDownLine {w count} {
    variable state
    set start [$w index "insert display linestart"]
    if {![info exists state($w,colAt)]
	    || [$w compare $state($w,colAt) != insert]} {
	set state($w,col) [$w count -displaychars $start insert]
    }
    set target [$w index "$start [format %+d $count] display lines"]
    if {[$w compare $target == $start] || [$w compare $target == end]} {
	if {$count < 0} {
	    set new $start
	} else {
	    set new [$w index "insert display lineend"]
	}
    } else {
	set last [$w index "$target display lineend"]
	set new [$w index "$target + $state($w,col) display indices"]
	if {[$w compare $new > $last]} {
	    set new $last
	}
    }
    set state($w,colAt) $new
    return $new
}

# ::Orlo::UpDown --
#	Up (count -1) or Down (1), keeping the column; extend as for Move.

proc ::Orlo::UpDown {w count {extend 0}} {
    Move $w [UpDownLine $w $count] $extend 1
}

# ::Orlo::Page --
#	The index one screenful above (count -1) or below (1) the cursor,
#	scrolling the view by a page.

proc ::Orlo::Page {w count} {
    set bbox [$w bbox insert]
    $w yview scroll $count pages
    if {[llength $bbox] == 0} {
	return [$w index @0,[expr {$count > 0 ? [winfo height $w] : 0}]]
    }
    $w index @[lindex $bbox 0],[expr {[lindex $bbox 1] + 1}]
}

# ::Orlo::LineEmpty --
#	Whether line number line of w holds no character at all.

proc ::Orlo::LineEmpty {w line} {
    $w compare $line.0 == "$line.0 lineend"
}

# ::Orlo::ParaStart --
#	The first character that is no white space on line number line.

proc ::Orlo::ParaStart {w line} {
    set text [$w get $line.0 "$line.0 lineend"]
    if {[regexp -indices {\S} $text where]} {
	return [$w index "$line.0 + [lindex $where 0] chars"]
    }
    return $line.0
}

# ::Orlo::Paragraph --
#	From the cursor, the start of the next (count 1) or of the current
#	or previous (-1) paragraph: a paragraph is a run of lines that are
#	not empty, and it starts at the first character of its first line
#	that is no white space.

proc ::Orlo::Paragraph {w count} {
    set line [lindex [split [$w index insert] .] 0]
    set last [lindex [split [$w index "end - 1 char"] .] 0]
    if {$count > 0} {
	while {$line <= $last && ![LineEmpty $w $line]} {
	    incr line
	}
	while {$line <= $last && [LineEmpty $w $line]} {
	    incr line
	}
	if {$line > $last} {
	    return [$w index "end - 1 char"]
	}
	return [ParaStart $w $line]
    }
    while {1} {
	while {$line > 1 && [LineEmpty $w $line]} {
	    incr line -1
	}
	while {$line > 1 && ![LineEmpty $w [expr {$line - 1}]]} {
	    incr line -1
	}
	set start [ParaStart $w $line]
	if {[$w compare $start < insert] || $line <= 1} {
	    return [expr {[$w compare $start < insert] ? $start : "1.0"}]
	}
	incr line -1
    }
}

# ::Orlo::WordForward --
#	The end of the word after the cursor (at the next word's end when
#	the cursor is between words).

proc ::Orlo::WordForward {w} {
    set index [$w index insert]
    while {[$w compare $index < "end - 1 char"]
	    && ![string is wordchar [$w get $index]]} {
	set index [$w index "$index + 1 char"]
    }
    $w index "$index wordend"
}

# ::Orlo::WordBackward --
#	The start of the word before the cursor.

proc ::Orlo::WordBackward {w} {
    set index [$w index "insert - 1 char"]
    while {[$w compare $index > 1.0]
	    && ![string is wordchar [$w get $index]]} {
	set index [$w index "$index - 1 char"]
    }
    $w index "$index wordstart"
}

# ::Orlo::CharClass --
#	The class of a character for double-click selection: word, space
#	(blanks and tabs), newline or other.

proc ::Orlo::CharClass {char} {
    if {$char eq "\n" || $char eq ""} {
	return newline
    } elseif {[string is wordchar $char]} {
	return word
    } elseif {$char eq " " || $char eq "\t"} {
	return space
    }
    return other
}

# ::Orlo::WordRange --
#	The run of characters of one class around the character at index,
#	as first and last index; a newline stands alone.

proc ::Orlo::WordRange {w index} {
    set index [$w index $index]
    set class [CharClass [$w get $index]]
    if {$class eq "newline"} {
	return [list $index [$w index "$index + 1 char"]]
    }
    set first $index
    while {[$w compare $first > "$first linestart"]
	    && [CharClass [$w get "$first - 1 char"]] eq $class} {
	set first [$w index "$first - 1 char"]
    }
    set last [$w index "$index + 1 char"]
    while {[$w compare $last < "$last lineend"]
	    && [CharClass [$w get $last]] eq $class} {
	set last [$w index "$last + 1 char"]
    }
    list $first $last
}

# ::Orlo::CursorInSelection --
#	The selection range of w when the insertion cursor lies in it or at
#	one of its ends, else empty.

proc ::Orlo::CursorInSelection {w} {
    set range [$w tag nextrange sel 1.0 end]
    if {$range ne "" && [$w compare [lindex $range 0] <= insert]
	    && [$w compare [lindex $range 1] >= insert]} {
	return $range
    }
    return {}
}

# ::Orlo::DeleteSelection --
#	Delete the characters of range (the selection), as an undo step of
#	its own; answers whether there were any.

proc ::Orlo::DeleteSelection {w range} {
    if {$range eq ""} {
	return 0
    }
    Separator $w
    $w delete {*}$range
    Separator $w
    return 1
}

# ::Orlo::Insert --
#	Type string at the cursor. A selection around the cursor is replaced,
#	the deletion and the typing forming one undo step.

proc ::Orlo::Insert {w string} {
    if {$string eq "" || ![Editable $w]} {
	return
    }
    set range [CursorInSelection $w]
    if {$range ne ""} {
	Separator $w
	set auto [$w cget -autoseparators]
	$w configure -autoseparators 0
	try {
	    $w delete {*}$range
	    $w insert insert $string
	} finally {
	    $w configure -autoseparators $auto
	}
    } else {
	$w insert insert $string
    }
    $w see insert
}

# ::Orlo::Return --
#	Break the line at the cursor; with the comforts on, the new line
#	starts with the leading white space of the line broken. A newline
#	ends the undo step.

proc ::Orlo::Return {w} {
    variable state
    set string \n
    if {[info exists state($w,comforts)] && $state($w,comforts)} {
	regexp {^[ \t]*} [$w get "insert linestart" insert] indent
	append string $indent
    }
    Insert $w $string
    Separator $w
}

# ::Orlo::Delete --
#	Delete the selection when the cursor is in it, else the character
#	after (forward 1) or before (0) the cursor.

proc ::Orlo::Delete {w forward} {
    if {![Editable $w] || [DeleteSelection $w [CursorInSelection $w]]} {
	$w see insert
	return
    }
    if {$forward} {
	$w delete insert
    } elseif {[$w compare insert != 1.0]} {
	$w delete "insert - 1 char"
    }
    $w see insert
}

# ::Orlo::DeleteTo --
#	Delete the text between the cursor and index, as an undo step of
#	its own.

proc ::Orlo::DeleteTo {w index} {
    if {![Editable $w]} {
	return
    }
    Separator $w
    if {[$w compare $index < insert]} {
	$w delete $index insert
    } else {
	$w delete insert $index
    }
    Separator $w
    $w see insert
}

# ::Orlo::KillLine --
#	Delete from the cursor to the end of its line, or the newline when
#	the cursor is there already.

proc ::Orlo::KillLine {w} {
    if {![Editable $w]} {
	return
    }
    if {[$w compare insert == "insert lineend"]} {
	$w delete insert
    } else {
	$w delete insert "insert lineend"
    }
}

# ::Orlo::OpenLine --
#	Insert a newline after the cursor, which stays where it is.

proc ::Orlo::OpenLine {w} {
    if {[Editable $w]} {
	$w insert insert \n
	$w mark set insert {insert - 1 char}
    }
}

# ::Orlo::Transpose --
#	Swap the two characters around the cursor.

proc ::Orlo::Transpose {w} {
    set pos insert
    if {[$w compare $pos != "$pos lineend"]} {
	set pos [$w index "$pos + 1 char"]
    }
    set new [$w get "$pos - 1 char"][$w get "$pos - 2 char"]
    if {![Editable $w] || [$w compare "$pos - 1 char" == 1.0]} {
	return
    }
    $w delete "$pos - 2 char" $pos
    $w insert insert $new
    $w see insert
}

# ::Orlo::SelectTo --
#	Select from the anchor of the mouse gesture to the point x,y by
#	characters, words or lines as the click count chose; the cursor
#	follows the pointer.

proc ::Orlo::SelectTo {w x y} {
    variable priv
    set cur [ClosestGap $w $x $y]
    if {"orlo::anchor" ni [$w mark names]} {
	$w mark set orlo::anchor insert
    }
    switch -- $priv(selectMode) {
	char {
	    SelectRange $w orlo::anchor $cur
	}
	word {
	    set here [$w index @$x,$y]
	    if {[$w compare $here < orlo::anchor]} {
		SelectRange $w [lindex [WordRange $w $here] 0] \
		    [lindex [WordRange $w orlo::anchor] 1]
	    } else {
		SelectRange $w [lindex [WordRange $w orlo::anchor] 0] \
		    [lindex [WordRange $w $here] 1]
	    }
	}
	line {
	    if {[$w compare $cur < orlo::anchor]} {
		SelectRange $w "$cur linestart" "orlo::anchor lineend + 1 char"
	    } else {
		SelectRange $w "orlo::anchor linestart" "$cur lineend + 1 char"
	    }
	}
    }
    $w mark set insert $cur
    $w see $cur
}

# ::Orlo::FoldClick --
#	A press of button 1 in the fold margin folds or unfolds the block of
#	its line; answers whether x,y was there.

proc ::Orlo::FoldClick {w x y} {
    if {[catch {$w identify $x $y} where]
	    || ![regexp {^margin fold line (\d+)$} $where -> line]} {
	return 0
    }
    $w togglecontraction $line.0
    return 1
}

# ::Orlo::ButtonPress1 --
#	A click places the cursor at the gap nearest the pointer, takes the
#	focus and drops the selection; count 2 and 3 select the word or line
#	under the pointer and put the cursor at its start.

proc ::Orlo::ButtonPress1 {w x y {count 1}} {
    variable priv
    variable state
    if {[FoldClick $w $x $y]} {
	return
    }
    set priv(selectMode) [lindex {char char word line} [expr {min($count, 3)}]]
    set priv(pressX) $x
    set priv(pressY) $y
    set priv(mouseMoved) 0
    unset -nocomplain state($w,colAt)
    focus $w
    Separator $w
    switch -- $priv(selectMode) {
	char {
	    $w mark set insert [ClosestGap $w $x $y]
	    $w mark set orlo::anchor insert
	    $w tag remove sel 1.0 end
	}
	word {
	    set range [WordRange $w @$x,$y]
	    $w mark set orlo::anchor [lindex $range 0]
	    SelectRange $w {*}$range
	    $w mark set insert [lindex $range 0]
	}
	line {
	    $w mark set orlo::anchor @$x,$y
	    SelectRange $w "@$x,$y linestart" "@$x,$y lineend + 1 char"
	    $w mark set insert "@$x,$y linestart"
	}
    }
}

# ::Orlo::ShiftPress1 --
#	Shift-click: move the end of the selection nearer to the pointer
#	there (the far end becomes the anchor); without a selection, select
#	from the insertion cursor.

proc ::Orlo::ShiftPress1 {w x y} {
    variable priv
    set priv(selectMode) char
    set priv(mouseMoved) 1
    focus $w
    set cur [ClosestGap $w $x $y]
    set range [$w tag nextrange sel 1.0 end]
    if {$range ne ""} {
	lassign $range first last
	if {[$w compare $cur < $first]} {
	    set anchor $last
	} elseif {[$w compare $cur > $last]} {
	    set anchor $first
	} elseif {[$w count -chars $first $cur] < [$w count -chars $cur $last]} {
	    set anchor $last
	} else {
	    set anchor $first
	}
	$w mark set orlo::anchor $anchor
    } else {
	$w mark set orlo::anchor insert
    }
    SelectTo $w $x $y
}

# ::Orlo::Motion1 --
#	Dragging with button 1 strokes out the selection; outside the window
#	the view scrolls after the pointer.

proc ::Orlo::Motion1 {w x y} {
    variable priv
    set priv(x) $x
    set priv(y) $y
    if {!$priv(mouseMoved) && abs($x - $priv(pressX)) < 3
	    && abs($y - $priv(pressY)) < 3} {
	return
    }
    set priv(mouseMoved) 1
    SelectTo $w $x $y
    AutoScan $w
}

# ::Orlo::AutoScan --
#	While button 1 is held outside the window, scroll towards the
#	pointer every 50 ms, the farther the pointer the faster, and extend
#	the selection.

proc ::Orlo::AutoScan {w} {
    variable priv
    after cancel $priv(afterId)
    set priv(afterId) {}
    if {![winfo exists $w]} {
	return
    }
    set height [winfo height $w]
    set width [winfo width $w]
    if {$priv(y) < 0} {
	$w yview scroll [expr {-1 - (-$priv(y)) / 15}] units
    } elseif {$priv(y) >= $height} {
	$w yview scroll [expr {1 + ($priv(y) - $height) / 15}] units
    } elseif {$priv(x) < 0} {
	$w xview scroll [expr {-1 - (-$priv(x)) / 15}] units
    } elseif {$priv(x) >= $width} {
	$w xview scroll [expr {1 + ($priv(x) - $width) / 15}] units
    } else {
	return
    }
    SelectTo $w $priv(x) $priv(y)
    set priv(afterId) [after 50 [list ::Orlo::AutoScan $w]]
}

# ::Orlo::CancelRepeat --
#	Stop the auto scroll of a drag.

proc ::Orlo::CancelRepeat {} {
    variable priv
    after cancel $priv(afterId)
    set priv(afterId) {}
}

# ::Orlo::Paste --
#	Insert the clipboard at the cursor, replacing the selection when
#	the cursor is in it.

proc ::Orlo::Paste {w} {
    if {![Editable $w] || [catch {
	selection get -displayof $w -selection CLIPBOARD
    } text]} {
	return
    }
    DeleteSelection $w [CursorInSelection $w]
    $w insert insert $text
    Separator $w
    $w see insert
}

# ::Orlo::PasteSelection --
#	Insert the PRIMARY selection at index (the mouse, or the cursor).

proc ::Orlo::PasteSelection {w index} {
    if {![Editable $w] || [catch {
	selection get -displayof $w -selection PRIMARY
    } text]} {
	return
    }
    $w mark set insert $index
    Separator $w
    $w insert insert $text
    Separator $w
    $w see insert
}

# ::Orlo::Copy --
#	Put the selected text on the clipboard; with cut, delete it too.

proc ::Orlo::Copy {w {cut 0}} {
    set range [$w tag nextrange sel 1.0 end]
    if {$range eq ""} {
	return
    }
    clipboard clear -displayof $w
    clipboard append -displayof $w [$w get {*}$range]
    if {$cut && [Editable $w]} {
	DeleteSelection $w $range
    }
}

# ::Orlo::Scroll --
#	Scroll w by pixels along axis (y or x).

proc ::Orlo::Scroll {w axis pixels} {
    if {$pixels != 0} {
	$w ${axis}view scroll $pixels pixels
    }
}

# ::Orlo::Forget --
#	Drop what the bindings remember about a destroyed widget.

proc ::Orlo::Forget {w} {
    variable state
    array unset state $w,*
}

# ::Orlo::Comforts --
#	Turn the editor comforts of w on or off (auto-indent on Return and
#	the highlighted matching bracket); answers whether they are on.

proc ::Orlo::Comforts {w {on {}}} {
    variable state
    if {$on ne ""} {
	set state($w,comforts) [expr {!!$on}]
	$w tag configure orlo::brace -background #c8e6ff
	BraceMatch $w
    }
    expr {[info exists state($w,comforts)] && $state($w,comforts)}
}

# ::Orlo::BraceMatch --
#	With the comforts on, tag the bracket after or before the cursor and
#	its partner with "orlo::brace"; otherwise just clear the tag.

proc ::Orlo::BraceMatch {w} {
    if {![winfo exists $w] || "orlo::brace" ni [$w tag names]} {
	return
    }
    $w tag remove orlo::brace 1.0 end
    if {![Comforts $w] || [$w lexer set] eq ""} {
	return
    }
    foreach index [list insert "insert - 1 char"] {
	if {[$w compare $index < insert] && [$w compare insert == 1.0]} {
	    continue
	}
	set match [$w lexer bracematch $index]
	if {$match ne ""} {
	    $w tag add orlo::brace $index "$index + 1 char"
	    $w tag add orlo::brace $match "$match + 1 char"
	    return
	}
    }
}

namespace eval ::Orlo {
    # Display options of every style name of the six lexers: a light
    # scheme that reads well on the widget's default white background.
    variable palette {
	default {} whitespace {} identifier {}
	keyword1 {-foreground #0000b0} keyword2 {-foreground #7a1fa2}
	keyword3 {-foreground #00796b} keyword4 {-foreground #a04000}
	keyword5 {-foreground #5d4037} keyword6 {-foreground #283593}
	keyword7 {-foreground #ad1457} keyword8 {-foreground #33691e}
	keyword9 {-foreground #4e342e}
	comment {-foreground #2e7d32} commentline {-foreground #2e7d32}
	commentdoc {-foreground #3c7f5a} commentlinedoc {-foreground #3c7f5a}
	commentblock {-foreground #2e7d32} comment_box {-foreground #2e7d32}
	comment_block {-foreground #2e7d32}
	commentdockeyword {-foreground #1565c0}
	commentdockeyworderror {-foreground #c62828}
	number {-foreground #b35900}
	string {-foreground #a31515} character {-foreground #a31515}
	triple {-foreground #a31515} tripledouble {-foreground #a31515}
	literalstring {-foreground #a31515} word_in_quote {-foreground #a31515}
	verbatim {-foreground #a31515} here_q {-foreground #a31515}
	stringeol {-foreground #a31515 -background #fde0e0}
	regex {-foreground #8d6e00} uuid {-foreground #6a1b9a}
	preprocessor {-foreground #795548} operator {-foreground #37474f}
	function {-foreground #00607f} classname {-foreground #006d9f}
	defname {-foreground #006d9f} decorator {-foreground #8d6e00}
	error {-foreground #ffffff -background #c62828}
	scalar {-foreground #8e24aa} param {-foreground #8e24aa}
	backticks {-foreground #6d6d00} here_delim {-foreground #7b1fa2}
	variable {-foreground #8e24aa} target {-foreground #0000b0}
	ideol {-foreground #c62828} substitution {-foreground #8e24aa}
	sub_brace {-foreground #8e24aa} modifier {-foreground #8d6e00}
	expand {-foreground #8d6e00}
    }

    # The usual words of each language, by lexer and keyword list.
    variable keywords
    set keywords(cpp) {
	1 {alignas alignof and and_eq asm auto bitand bitor bool break case
	   catch char char8_t char16_t char32_t class compl concept const
	   consteval constexpr constinit const_cast continue co_await
	   co_return co_yield decltype default delete do double dynamic_cast
	   else enum explicit export extern false float for friend goto if
	   inline int long mutable namespace new noexcept not not_eq nullptr
	   operator or or_eq private protected public register
	   reinterpret_cast requires restrict return short signed sizeof
	   static static_assert static_cast struct switch template this
	   thread_local throw true try typedef typeid typename union unsigned
	   using virtual void volatile wchar_t while xor xor_eq _Alignas
	   _Alignof _Atomic _Bool _Complex _Generic _Imaginary _Noreturn
	   _Static_assert _Thread_local}
	2 {size_t ssize_t ptrdiff_t intptr_t uintptr_t int8_t int16_t int32_t
	   int64_t uint8_t uint16_t uint32_t uint64_t FILE NULL std string
	   vector map set unordered_map unique_ptr shared_ptr}
	3 {param return returns brief file author date note see since
	   deprecated throws exception class struct fn var def todo warning
	   pre post tparam details code endcode}
    }
    set keywords(tcl) {
	1 {after append apply array binary break catch cd chan clock close
	   concat continue coroutine dict encoding eof error eval exec exit
	   expr fblocked fconfigure fcopy file fileevent flush for foreach
	   format gets glob global if incr info interp join lappend lassign
	   lindex linsert list llength lmap load lrange lrepeat lreplace
	   lreverse lsearch lset lsort namespace open package pid proc puts
	   pwd read regexp regsub rename return scan seek set socket source
	   split string subst switch tailcall tell throw time trace try
	   unload unset update uplevel upvar variable vwait while yield
	   yieldto zlib else elseif then}
	2 {bell bind bindtags button canvas checkbutton clipboard destroy
	   entry event focus font frame grab grid image label labelframe
	   listbox lower menu menubutton message option pack panedwindow
	   place radiobutton raise scale scrollbar selection spinbox text
	   tk tk_chooseColor tk_getOpenFile tk_getSaveFile tk_messageBox
	   tkwait toplevel winfo wm ttk::button ttk::entry ttk::frame
	   ttk::label ttk::notebook ttk::scrollbar ttk::treeview}
    }
    set keywords(python) {
	1 {False None True and as assert async await break class continue
	   def del elif else except finally for from global if import in is
	   lambda nonlocal not or pass raise return try while with yield
	   match case}
	2 {abs all any ascii bin bool breakpoint bytearray bytes callable chr
	   classmethod compile complex delattr dict dir divmod enumerate eval
	   exec filter float format frozenset getattr globals hasattr hash
	   help hex id input int isinstance issubclass iter len list locals
	   map max memoryview min next object oct open ord pow print property
	   range repr reversed round set setattr slice sorted staticmethod
	   str sum super tuple type vars zip self cls}
    }
    set keywords(bash) {
	1 {if then else elif fi case esac for select while until do done in
	   function time coproc alias bg bind break builtin caller cd command
	   compgen complete continue declare dirs disown echo enable eval
	   exec exit export false fc fg getopts hash help history jobs kill
	   let local logout mapfile popd printf pushd pwd read readarray
	   readonly return set shift shopt source suspend test times trap
	   true type typeset ulimit umask unalias unset wait}
    }
    set keywords(lua) {
	1 {and break do else elseif end false for function goto if in local
	   nil not or repeat return then true until while}
	2 {assert collectgarbage dofile error getmetatable ipairs load
	   loadfile next pairs pcall print rawequal rawget rawlen rawset
	   require select setmetatable tonumber tostring type xpcall _G
	   _VERSION}
	3 {coroutine.create coroutine.resume coroutine.status coroutine.wrap
	   coroutine.yield io.close io.lines io.open io.read io.write
	   math.abs math.floor math.max math.min math.random os.clock
	   os.date os.exit os.getenv os.time string.byte string.char
	   string.find string.format string.gsub string.len string.lower
	   string.match string.rep string.sub string.upper table.concat
	   table.insert table.remove table.sort table.unpack}
    }
    set keywords(makefile) {}
}

# ::Orlo::Defaults --
#	Give the style tags of w's lexer the default palette and fill its
#	keyword lists with the usual words of its language; a widget
#	without a lexer is left alone. Call it again after each "lexer set",
#	which makes the style tags anew.

proc ::Orlo::Defaults {w} {
    variable palette
    variable keywords
    set lexer [$w lexer set]
    if {$lexer eq ""} {
	return
    }
    foreach style [$w lexer stylenames] {
	if {[dict exists $palette $style] && [dict get $palette $style] ne ""} {
	    $w tag configure $style {*}[dict get $palette $style]
	}
    }
    if {[info exists keywords($lexer)]} {
	dict for {list words} $keywords($lexer) {
	    $w lexer keywords $list $words
	}
    }
}

# ::Orlo::SetLexer --
#	Choose lexer name for w ("" for none) with the default palette and
#	keywords.

proc ::Orlo::SetLexer {w name} {
    $w lexer set $name
    Defaults $w
}

# ::Orlo::LexerFor --
#	The lexer that suits a file by its name, or else by its first line
#	(a "#!" line naming an interpreter); empty when none does.

proc ::Orlo::LexerFor {fileName {firstLine {}}} {
    set tail [string tolower [file tail $fileName]]
    if {[string match makefile* $tail] || [string match gnumakefile* $tail]
	    || [file extension $tail] in {.mk .mak}} {
	return makefile
    }
    switch -- [file extension $tail] {
	.c - .h - .cc - .cpp - .cxx - .hh - .hpp - .hxx - .c++ - .h++ - .ino {
	    return cpp
	}
	.tcl - .tk - .tm - .test - .itcl {return tcl}
	.py - .pyw - .pyi {return python}
	.sh - .bash - .ksh - .zsh {return bash}
	.lua {return lua}
    }
    if {[regexp {^#!\s*(\S+)(?:\s+(\S+))?} $firstLine -> program argument]} {
	set program [file tail $program]
	if {$program eq "env" && $argument ne ""} {
	    set program [file tail $argument]
	}
	foreach {pattern lexer} {
	    tclsh* tcl wish* tcl python* python bash bash sh bash dash bash
	    ksh bash zsh bash lua* lua make makefile
	} {
	    if {[string match $pattern $program]} {
		return $lexer
	    }
	}
    }
    return {}
}

# Mouse.
bind Orlo <ButtonPress-1> {::Orlo::ButtonPress1 %W %x %y}
bind Orlo <Double-ButtonPress-1> {::Orlo::ButtonPress1 %W %x %y 2}
bind Orlo <Triple-ButtonPress-1> {::Orlo::ButtonPress1 %W %x %y 3}
bind Orlo <B1-Motion> {::Orlo::Motion1 %W %x %y}
bind Orlo <ButtonRelease-1> {::Orlo::CancelRepeat}
bind Orlo <B1-Enter> {::Orlo::CancelRepeat}
bind Orlo <B1-Leave> {::Orlo::Motion1 %W %x %y}
bind Orlo <Shift-ButtonPress-1> {::Orlo::ShiftPress1 %W %x %y}
bind Orlo <Shift-B1-Motion> {::Orlo::Motion1 %W %x %y}
bind Orlo <<ToggleSelection>> {%W mark set insert [::Orlo::ClosestGap %W %x %y]}
bind Orlo <ButtonPress-2> {
    set ::Orlo::priv(dragged2) 0
    set ::Orlo::priv(pressX) %x
    set ::Orlo::priv(pressY) %y
    %W scan mark %x %y
}
bind Orlo <B2-Motion> {
    if {abs(%x - $::Orlo::priv(pressX)) > 3
	    || abs(%y - $::Orlo::priv(pressY)) > 3} {
	set ::Orlo::priv(dragged2) 1
    }
    if {$::Orlo::priv(dragged2)} {
	%W scan dragto %x %y
    }
}
bind Orlo <<PasteSelection>> {
    if {!$::Orlo::priv(dragged2)} {
	::Orlo::PasteSelection %W [::Orlo::ClosestGap %W %x %y]
    }
    set ::Orlo::priv(dragged2) 0
}
# The wheel scrolls by pixels in proportion to its delta (40 pixels a
# notch of 120), so that fine-grained wheels scroll smoothly both ways.
bind Orlo <MouseWheel> {::Orlo::Scroll %W y [expr {-int(%D / 3.0)}]}
bind Orlo <Shift-MouseWheel> {::Orlo::Scroll %W x [expr {-int(%D / 3.0)}]}
if {[tk windowingsystem] eq "x11"} {
    bind Orlo <ButtonPress-4> {::Orlo::Scroll %W y -50}
    bind Orlo <ButtonPress-5> {::Orlo::Scroll %W y 50}
    bind Orlo <Shift-ButtonPress-4> {::Orlo::Scroll %W x -50}
    bind Orlo <Shift-ButtonPress-5> {::Orlo::Scroll %W x 50}
}

# Cursor movement through Tk's virtual events; the <<Select...>> forms
# extend the selection.
foreach {event index} {
    PrevChar	{insert - 1 display indices}
    NextChar	{insert + 1 display indices}
    LineStart	{insert display linestart}
    LineEnd	{insert display lineend}
    PrevWord	{[::Orlo::WordBackward %W]}
    NextWord	{[::Orlo::WordForward %W]}
    PrevPara	{[::Orlo::Paragraph %W -1]}
    NextPara	{[::Orlo::Paragraph %W 1]}
} {
    bind Orlo <<$event>> "::Orlo::Move %W \"$index\""
    bind Orlo <<Select$event>> "::Orlo::Move %W \"$index\" 1"
}
bind Orlo <<PrevLine>> {::Orlo::UpDown %W -1}
bind Orlo <<NextLine>> {::Orlo::UpDown %W 1}
bind Orlo <<SelectPrevLine>> {::Orlo::UpDown %W -1 1}
bind Orlo <<SelectNextLine>> {::Orlo::UpDown %W 1 1}
foreach {key index} {
    Control-Home	1.0
    Control-End		{end - 1 char}
    Prior		{[::Orlo::Page %W -1]}
    Next		{[::Orlo::Page %W 1]}
} {
    bind Orlo <$key> "::Orlo::Move %W \"$index\""
    bind Orlo <Shift-$key> "::Orlo::Move %W \"$index\" 1"
}
bind Orlo <Control-Prior> {%W xview scroll -1 pages}
bind Orlo <Control-Next> {%W xview scroll 1 pages}
bind Orlo <Control-space> {%W mark set orlo::anchor insert}
bind Orlo <Control-Shift-space> {
    if {"orlo::anchor" in [%W mark names]} {
	::Orlo::SelectRange %W orlo::anchor insert
    }
}

# The Control-letter keys that Tk text users expect besides the ones the
# virtual events carry.
bind Orlo <Control-d> {if {[::Orlo::Editable %W]} {%W delete insert}}
bind Orlo <Control-k> {::Orlo::KillLine %W}
bind Orlo <Control-o> {::Orlo::OpenLine %W}
bind Orlo <Control-t> {::Orlo::Transpose %W}
bind Orlo <Control-h> {::Orlo::Delete %W 0}

# The Meta keys of the manual: words, the ends of the text, deleting
# words; and the Select key for the anchor.
bind Orlo <Meta-b> {::Orlo::Move %W [::Orlo::WordBackward %W]}
bind Orlo <Meta-f> {::Orlo::Move %W [::Orlo::WordForward %W]}
bind Orlo <Meta-less> {::Orlo::Move %W 1.0}
bind Orlo <Meta-greater> {::Orlo::Move %W {end - 1 char}}
bind Orlo <Meta-d> {::Orlo::DeleteTo %W [::Orlo::WordForward %W]}
bind Orlo <Meta-BackSpace> {::Orlo::DeleteTo %W [::Orlo::WordBackward %W]}
bind Orlo <Meta-Delete> {::Orlo::DeleteTo %W [::Orlo::WordBackward %W]}
bind Orlo <Select> {%W mark set orlo::anchor insert}
bind Orlo <Shift-Select> [bind Orlo <Control-Shift-space>]

# Editing.
bind Orlo <KeyPress> {::Orlo::Insert %W %A}
bind Orlo <Return> {::Orlo::Return %W}
bind Orlo <KP_Enter> {::Orlo::Return %W}
bind Orlo <Tab> {::Orlo::Insert %W \t; break}
bind Orlo <Shift-Tab> {# Focus traversal goes to the other widgets.}
bind Orlo <Control-Tab> {focus [tk_focusNext %W]}
bind Orlo <Control-Shift-Tab> {focus [tk_focusPrev %W]}
bind Orlo <BackSpace> {::Orlo::Delete %W 0}
bind Orlo <Delete> {::Orlo::Delete %W 1}
bind Orlo <Insert> {::Orlo::PasteSelection %W insert}
# Keys with these modifiers insert nothing.
bind Orlo <Alt-KeyPress> {# nothing}
bind Orlo <Meta-KeyPress> {# nothing}
bind Orlo <Control-KeyPress> {# nothing}
bind Orlo <Escape> {# nothing}

# Virtual events; Tk maps them to the platform's keys (Control-x, -c, -v,
# -slash, -z and so on on X11).
bind Orlo <<Cut>> {::Orlo::Copy %W 1}
bind Orlo <<Copy>> {::Orlo::Copy %W}
bind Orlo <<Paste>> {::Orlo::Paste %W}
bind Orlo <<Clear>> {
    if {[::Orlo::Editable %W]} {
	::Orlo::DeleteSelection %W [%W tag nextrange sel 1.0 end]
    }
}
bind Orlo <<SelectAll>> {%W tag add sel 1.0 end}
bind Orlo <<SelectNone>> {%W tag remove sel 1.0 end}
bind Orlo <<Undo>> {catch {%W edit undo}}
bind Orlo <<Redo>> {catch {%W edit redo}}
bind Orlo <<TextInsertionCursorMoved>> {::Orlo::BraceMatch %W}
bind Orlo <Destroy> {::Orlo::Forget %W}

# Fold highlight --
#	While the fold margin is visible, the block holding the insertion
#	cursor is the highlighted one.

bind Orlo <<TextInsertionCursorMoved>> {+
    # A binding of the widget's own may have destroyed it.
    if {[winfo exists %W] && [%W margin cget fold -visible]} {
	%W linefoldhighlight insert
    }
}
