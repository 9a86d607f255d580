# orlo.tcl --
#
#	Companion script of the orlo widget, sourced once per interpreter
#	when the package loads (the package finds it through ORLO_LIBRARY,
#	the variable orlo_library, or an auto_path directory orlo0.1/).
#	Class bindings and the procedures they call live in ::Orlo.
#
#	The bindings give the editing a Tk user expects of a text widget:
#	typing, Return, Tab, BackSpace and Delete; the arrow keys, Home,
#	End, Prior and Next, with Control for words, paragraphs and the
#	ends of the text and with Shift to extend the selection; the Control
#	keys Control-a, -e, -f, -b, -n, -p, -d, -k, -o, -t and -h; clicking
#	to place the cursor, dragging to select (double-click for words,
#	triple-click for lines, Shift-click to extend), the middle button to
#	paste or to drag the view, the mouse wheel; and the virtual events
#	<<Cut>>, <<Copy>>, <<Paste>>, <<Clear>>, <<SelectAll>>, <<Undo>>
#	and <<Redo>>.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

namespace eval ::Orlo {
    # State of the mouse gesture in progress, one set for all widgets:
    # only one widget has the pointer grabbed at a time.
    variable priv
    array set priv {
	anchor {}
	selectMode char
	pressX 0
	pressY 0
	x 0
	y 0
	mouseMoved 0
	afterId {}
    }
}

# ::Orlo::Editable --
#	Whether w takes edits: its -state is normal.

proc ::Orlo::Editable {w} {
    expr {[$w cget -state] eq "normal"}
}

# ::Orlo::ClosestGap --
#	The index of the gap between characters nearest to window point x,y:
#	right of a character's middle the gap after it.

proc ::Orlo::ClosestGap {w x y} {
    set pos [$w index @$x,$y]
    set bbox [$w bbox $pos]
    if {[llength $bbox] == 0} {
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

# ::Orlo::KeySelect --
#	Move the cursor to index and extend the selection from its anchor
#	(where the cursor was when the selection started) to there.

proc ::Orlo::KeySelect {w index} {
    if {[$w tag nextrange sel 1.0 end] eq ""} {
	if {[$w compare $index < insert]} {
	    $w tag add sel $index insert
	} else {
	    $w tag add sel insert $index
	}
	$w mark set orlo::anchor insert
    } else {
	if {"orlo::anchor" ni [$w mark names]} {
	    $w mark set orlo::anchor insert
	}
	if {[$w compare $index < orlo::anchor]} {
	    set first $index
	    set last orlo::anchor
	} else {
	    set first orlo::anchor
	    set last $index
	}
	$w tag remove sel 1.0 $first
	$w tag add sel $first $last
	$w tag remove sel $last end
    }
    $w mark set insert $index
    $w see insert
}

# ::Orlo::Move --
#	The key binding helper: move the cursor to index, extending the
#	selection when extend is true.

proc ::Orlo::Move {w index {extend 0}} {
    set index [$w index $index]
    if {$extend} {
	KeySelect $w $index
    } else {
	SetCursor $w $index
    }
}

# ::Orlo::UpDownLine --
#	The index count display lines above or below the cursor, keeping
#	the cursor's x as it moves over shorter lines.

proc ::Orlo::UpDownLine {w count} {
    set new [$w index "insert [format %+d $count] display lines"]
    if {[$w compare $new == end]} {
	set new [$w index "end - 1 char"]
    }
    return $new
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

# ::Orlo::Paragraph --
#	The start of the next (count 1) or previous (-1) paragraph: a line
#	after or before a blank line.

proc ::Orlo::Paragraph {w count} {
    set line [lindex [split [$w index insert] .] 0]
    set last [lindex [split [$w index end] .] 0]
    if {$count > 0} {
	while {[incr line] < $last && [string trim [$w get $line.0 $line.end]] ne ""} {}
	while {$line < $last && [string trim [$w get $line.0 $line.end]] eq ""} {
	    incr line
	}
	return [expr {$line >= $last ? [$w index "end - 1 char"] : "$line.0"}]
    }
    while {[incr line -1] > 0 && [string trim [$w get $line.0 $line.end]] eq ""} {}
    while {$line > 1 && [string trim [$w get [expr {$line - 1}].0 [expr {$line - 1}].end]] ne ""} {
	incr line -1
    }
    return [expr {$line < 1 ? "1.0" : "$line.0"}]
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

# ::Orlo::DeleteSelection --
#	Delete the selected characters; answers whether there were any.

proc ::Orlo::DeleteSelection {w} {
    set range [$w tag nextrange sel 1.0 end]
    if {$range eq ""} {
	return 0
    }
    $w delete {*}$range
    return 1
}

# ::Orlo::Insert --
#	Type string at the cursor, replacing the selection when the cursor
#	lies in it.

proc ::Orlo::Insert {w string} {
    if {$string eq "" || ![Editable $w]} {
	return
    }
    set range [$w tag nextrange sel 1.0 end]
    if {$range ne "" && [$w compare [lindex $range 0] <= insert]
	    && [$w compare [lindex $range 1] >= insert]} {
	$w delete {*}$range
    }
    $w insert insert $string
    $w see insert
}

# ::Orlo::Delete --
#	Delete the selection, or else the character after (forward 1) or
#	before (0) the cursor.

proc ::Orlo::Delete {w forward} {
    if {![Editable $w] || [DeleteSelection $w]} {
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
#	characters, words or lines as the click count chose.

proc ::Orlo::SelectTo {w x y} {
    variable priv
    set cur [ClosestGap $w $x $y]
    if {$priv(anchor) eq ""} {
	set priv(anchor) $cur
    }
    set anchor $priv(anchor)
    if {[$w compare $cur < $anchor]} {
	set first $cur
	set last $anchor
    } else {
	set first $anchor
	set last $cur
    }
    switch -- $priv(selectMode) {
	word {
	    set first [$w index "$first wordstart"]
	    if {[$w compare $last > $first]} {
		set last [$w index "$last - 1 char wordend"]
	    } else {
		set last [$w index "$first wordend"]
	    }
	}
	line {
	    set first [$w index "$first linestart"]
	    set last [$w index "$last lineend + 1 char"]
	}
    }
    $w tag remove sel 1.0 $first
    $w tag add sel $first $last
    $w tag remove sel $last end
    $w mark set insert $cur
    $w see $cur
}

# ::Orlo::ButtonPress1 --
#	A click places the cursor at the gap nearest the pointer, takes the
#	focus and drops the selection; count 2 and 3 select words and lines.

proc ::Orlo::ButtonPress1 {w x y {count 1}} {
    variable priv
    set priv(selectMode) [lindex {char char word line} [expr {min($count, 3)}]]
    set priv(pressX) $x
    set priv(pressY) $y
    set priv(mouseMoved) 0
    focus $w
    if {$count == 1} {
	set priv(anchor) [ClosestGap $w $x $y]
	$w mark set insert $priv(anchor)
	$w tag remove sel 1.0 end
    } else {
	SelectTo $w $x $y
    }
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
#	pointer every 50 ms and extend the selection.

proc ::Orlo::AutoScan {w} {
    variable priv
    after cancel $priv(afterId)
    set priv(afterId) {}
    if {![winfo exists $w]} {
	return
    }
    set height [winfo height $w]
    if {$priv(y) < 0} {
	$w yview scroll -2 units
    } elseif {$priv(y) >= $height} {
	$w yview scroll 2 units
    } elseif {$priv(x) < 0} {
	$w xview scroll -2 units
    } elseif {$priv(x) >= [winfo width $w]} {
	$w xview scroll 2 units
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
#	Insert the clipboard (or the PRIMARY selection) at the cursor.

proc ::Orlo::Paste {w {selection CLIPBOARD}} {
    if {![Editable $w] || [catch {
	selection get -displayof $w -selection $selection
    } text]} {
	return
    }
    if {$selection eq "CLIPBOARD"} {
	DeleteSelection $w
    }
    $w insert insert $text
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
	$w delete {*}$range
    }
}

# ::Orlo::Wheel --
#	Scroll by the wheel: delta in the units of <MouseWheel> (120 a
#	notch), four lines a notch; horizontal with shift.

proc ::Orlo::Wheel {w delta {axis y}} {
    set lines [expr {-($delta / 120) * 4}]
    if {$lines == 0} {
	set lines [expr {$delta > 0 ? -1 : 1}]
    }
    $w ${axis}view scroll $lines units
}

# Mouse.
bind Orlo <ButtonPress-1> {::Orlo::ButtonPress1 %W %x %y}
bind Orlo <Double-ButtonPress-1> {::Orlo::ButtonPress1 %W %x %y 2}
bind Orlo <Triple-ButtonPress-1> {::Orlo::ButtonPress1 %W %x %y 3}
bind Orlo <B1-Motion> {::Orlo::Motion1 %W %x %y}
bind Orlo <ButtonRelease-1> {::Orlo::CancelRepeat}
bind Orlo <B1-Enter> {::Orlo::CancelRepeat}
bind Orlo <Shift-ButtonPress-1> {
    set ::Orlo::priv(selectMode) char
    if {[%W tag nextrange sel 1.0 end] eq ""} {
	set ::Orlo::priv(anchor) [%W index insert]
    }
    ::Orlo::SelectTo %W %x %y
}
bind Orlo <Shift-B1-Motion> {::Orlo::Motion1 %W %x %y}
bind Orlo <Control-ButtonPress-1> {%W mark set insert @%x,%y}
bind Orlo <ButtonPress-2> {
    set ::Orlo::priv(mouseMoved) 0
    set ::Orlo::priv(pressX) %x
    set ::Orlo::priv(pressY) %y
    %W scan mark %x %y
}
bind Orlo <B2-Motion> {
    if {abs(%x - $::Orlo::priv(pressX)) > 3
	    || abs(%y - $::Orlo::priv(pressY)) > 3} {
	set ::Orlo::priv(mouseMoved) 1
    }
    if {$::Orlo::priv(mouseMoved)} {
	%W scan dragto %x %y
    }
}
bind Orlo <ButtonRelease-2> {
    if {!$::Orlo::priv(mouseMoved)} {
	%W mark set insert [::Orlo::ClosestGap %W %x %y]
	::Orlo::Paste %W PRIMARY
    }
}
bind Orlo <MouseWheel> {::Orlo::Wheel %W %D}
bind Orlo <Shift-MouseWheel> {::Orlo::Wheel %W %D x}
if {[tk windowingsystem] eq "x11"} {
    bind Orlo <ButtonPress-4> {%W yview scroll -4 units}
    bind Orlo <ButtonPress-5> {%W yview scroll 4 units}
    bind Orlo <Shift-ButtonPress-4> {%W xview scroll -4 units}
    bind Orlo <Shift-ButtonPress-5> {%W xview scroll 4 units}
}

# Cursor movement; Shift extends the selection.
foreach {key index} {
    Left	{insert - 1 display indices}
    Right	{insert + 1 display indices}
    Home	{insert display linestart}
    End		{insert display lineend}
    Control-Home 1.0
    Control-End	{end - 1 char}
} {
    bind Orlo <$key> [list ::Orlo::Move %W $index]
    bind Orlo <Shift-$key> [list ::Orlo::Move %W $index 1]
}
bind Orlo <Up> {::Orlo::Move %W [::Orlo::UpDownLine %W -1]}
bind Orlo <Down> {::Orlo::Move %W [::Orlo::UpDownLine %W 1]}
bind Orlo <Shift-Up> {::Orlo::Move %W [::Orlo::UpDownLine %W -1] 1}
bind Orlo <Shift-Down> {::Orlo::Move %W [::Orlo::UpDownLine %W 1] 1}
bind Orlo <Control-Left> {::Orlo::Move %W [::Orlo::WordBackward %W]}
bind Orlo <Control-Right> {::Orlo::Move %W [::Orlo::WordForward %W]}
bind Orlo <Shift-Control-Left> {::Orlo::Move %W [::Orlo::WordBackward %W] 1}
bind Orlo <Shift-Control-Right> {::Orlo::Move %W [::Orlo::WordForward %W] 1}
bind Orlo <Control-Up> {::Orlo::Move %W [::Orlo::Paragraph %W -1]}
bind Orlo <Control-Down> {::Orlo::Move %W [::Orlo::Paragraph %W 1]}
bind Orlo <Shift-Control-Up> {::Orlo::Move %W [::Orlo::Paragraph %W -1] 1}
bind Orlo <Shift-Control-Down> {::Orlo::Move %W [::Orlo::Paragraph %W 1] 1}
bind Orlo <Prior> {::Orlo::Move %W [::Orlo::Page %W -1]}
bind Orlo <Next> {::Orlo::Move %W [::Orlo::Page %W 1]}
bind Orlo <Shift-Prior> {::Orlo::Move %W [::Orlo::Page %W -1] 1}
bind Orlo <Shift-Next> {::Orlo::Move %W [::Orlo::Page %W 1] 1}
bind Orlo <Control-Prior> {%W xview scroll -1 pages}
bind Orlo <Control-Next> {%W xview scroll 1 pages}

# The Control-letter keys that Tk text users expect.
bind Orlo <Control-a> {::Orlo::Move %W {insert display linestart}}
bind Orlo <Control-e> {::Orlo::Move %W {insert display lineend}}
bind Orlo <Control-f> {::Orlo::Move %W {insert + 1 display indices}}
bind Orlo <Control-b> {::Orlo::Move %W {insert - 1 display indices}}
bind Orlo <Control-n> {::Orlo::Move %W [::Orlo::UpDownLine %W 1]}
bind Orlo <Control-p> {::Orlo::Move %W [::Orlo::UpDownLine %W -1]}
bind Orlo <Control-d> {if {[::Orlo::Editable %W]} {%W delete insert}}
bind Orlo <Control-k> {::Orlo::KillLine %W}
bind Orlo <Control-o> {
    if {[::Orlo::Editable %W]} {
	%W insert insert \n
	%W mark set insert {insert - 1 char}
    }
}
bind Orlo <Control-t> {::Orlo::Transpose %W}
bind Orlo <Control-h> {::Orlo::Delete %W 0}
bind Orlo <Control-backslash> {%W tag remove sel 1.0 end}

# Editing.
bind Orlo <KeyPress> {::Orlo::Insert %W %A}
bind Orlo <Return> {::Orlo::Insert %W \n}
bind Orlo <KP_Enter> {::Orlo::Insert %W \n}
bind Orlo <Tab> {::Orlo::Insert %W \t; break}
bind Orlo <Shift-Tab> {# Focus traversal goes to the other widgets.}
bind Orlo <Control-Tab> {focus [tk_focusNext %W]}
bind Orlo <Control-Shift-Tab> {focus [tk_focusPrev %W]}
bind Orlo <BackSpace> {::Orlo::Delete %W 0}
bind Orlo <Delete> {::Orlo::Delete %W 1}
bind Orlo <Insert> {::Orlo::Paste %W PRIMARY}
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
bind Orlo <<PasteSelection>> {::Orlo::Paste %W PRIMARY}
bind Orlo <<Clear>> {
    if {[::Orlo::Editable %W]} {
	::Orlo::DeleteSelection %W
    }
}
bind Orlo <<SelectAll>> {%W tag add sel 1.0 {end - 1 char}}
bind Orlo <<SelectNone>> {%W tag remove sel 1.0 end}
bind Orlo <<Undo>> {catch {%W edit undo}}
bind Orlo <<Redo>> {catch {%W edit redo}}

# Margins --
#	A click with button 1 on a fold box (the fold margin beside a fold
#	header) folds or unfolds that block instead of placing the cursor;
#	the other clicks keep the bindings above, which these checks are put
#	in front of. While the fold margin is visible, the block holding the
#	insertion cursor is the highlighted one.

# ::Orlo::FoldBoxClick --
#	Toggle the block whose fold box is under x, y of w; answers whether
#	there was one.

proc ::Orlo::FoldBoxClick {w x y} {
    lassign [$w identify $x $y] what name - line
    if {$what ne "margin" || $name ne "fold" || $line eq ""
	    || ![$w linefoldable $line.0]} {
	return 0
    }
    $w togglecontraction $line.0
    return 1
}

foreach event {ButtonPress-1 Double-ButtonPress-1 Triple-ButtonPress-1} {
    bind Orlo <$event> "if {\[::Orlo::FoldBoxClick %W %x %y\]} break
[bind Orlo <$event>]"
}
unset event
bind Orlo <<TextInsertionCursorMoved>> {
    # A binding of the widget's own may have destroyed it.
    if {[winfo exists %W] && [%W margin cget fold -visible]} {
	%W linefoldhighlight insert
    }
}
