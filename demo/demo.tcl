# demo.tcl --
#
#	A small editor on orlo widgets: wish demo/demo.tcl ?file?
#	It opens and saves files, picks the lexer by the file's name or its
#	"#!" line, colours with the default palette, shows line numbers, a
#	fold margin and a breakpoint margin (a click there toggles a
#	marker), finds and replaces (regular expressions, case, all matches
#	highlighted), goes to a line, splits the view into two peers and
#	shows a minimap (a peer in a tiny font that follows the view). The
#	status line shows the line, the column, the lexer and whether the
#	text is modified. scripts/demo.sh builds orlo and runs this.
#
#	Everything lives in ::demo, so that a test can source this file and
#	drive the editor through the same procedures that the menus call.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo

namespace eval ::demo {
    variable dir [file dirname [file normalize [info script]]]
    variable fileName {}	;# The file being edited, "" for a new one.
    variable text .main.p.left.t ;# The main editor widget.
    variable peer {}		;# The other half of a split view, if any.
    variable map {}		;# The minimap, if shown.
    variable find		;# The find bar's fields.
    array set find {pattern {} replacement {} regexp 0 nocase 0 status {}}
    variable view		;# The View menu's switches.
    array set view {numbers 1 folds 1 split 0 minimap 1 wrap 0}
    variable lexer {}		;# The Language menu's choice.
    variable message {}		;# A message for the status line.
}

# ::demo::Font --
#	The editor's font: DejaVu Sans Mono when the system has it.

proc ::demo::Font {} {
    if {"DejaVu Sans Mono" in [font families]} {
	font create DemoFont -family {DejaVu Sans Mono} -size 11
    } else {
	font create DemoFont {*}[font actual TkFixedFont]
    }
    font create DemoTiny {*}[font actual DemoFont] -size 2
}

# ::demo::Editor --
#	Make an editor widget w (a peer of other when given) with the
#	demo's look, its accelerators and its margins.

proc ::demo::Editor {w {other {}}} {
    set options {-font DemoFont -width 90 -height 36 -wrap none -undo 1
	-tabwidth 8 -edgecolumn 80 -edgecolor #e0e0e0
	-selectbackground #b5d5ff -inactiveselectbackground #dcdcdc}
    if {$other eq ""} {
	orlo $w {*}$options
    } else {
	$other peer create $w {*}$options
    }
    bindtags $w [list DemoKeys $w Orlo [winfo toplevel $w] all]
    bind $w <<TextInsertionCursorMoved>> [list ::demo::Status $w]
    bind $w <FocusIn> [list ::demo::Status $w]
    Margins $w
    return $w
}

# ::demo::Margins --
#	Show or hide the margins of w as the View menu says, with the
#	breakpoint marker in the first symbol margin. Where the widget has
#	no margins yet, the text is shown without them.

proc ::demo::Margins {w} {
    variable view
    catch {
	$w margin configure number -visible $view(numbers)
	$w margin configure fold -visible $view(folds)
	$w margin configure marker1 -visible 1 -width -2
	if {"breakpoint" ni [$w linemarker names]} {
	    $w linemarker create breakpoint -text "\u25cf"
	}
    }
}

# ::demo::MarginClick --
#	A press of button 1 in the breakpoint margin of w toggles the
#	breakpoint of its line; answers whether it was there.

proc ::demo::MarginClick {w x y} {
    if {[catch {$w identify $x $y} where]
	    || ![regexp {^margin marker1 line (\d+)$} $where -> line]} {
	return 0
    }
    if {[$w linemarker set $line.0 marker1] eq ""} {
	$w linemarker set $line.0 marker1 breakpoint
    } else {
	$w linemarker set $line.0 marker1 {}
    }
    return 1
}

# ::demo::Build --
#	Make the main window: menus, the paned editor area, the find bar and
#	the status line.

proc ::demo::Build {} {
    variable text
    Font
    wm title . "orlo demo"
    Menus
    ttk::panedwindow .main -orient horizontal
    ttk::panedwindow .main.p -orient vertical
    frame .main.p.left
    Editor $text
    ttk::scrollbar .main.p.left.y -orient vertical -command [list $text yview]
    ttk::scrollbar .main.p.left.x -orient horizontal -command [list $text xview]
    $text configure -yscrollcommand [list ::demo::Scrolled .main.p.left.y] \
	-xscrollcommand [list .main.p.left.x set]
    grid $text .main.p.left.y -sticky nsew
    grid .main.p.left.x -sticky ew
    grid rowconfigure .main.p.left 0 -weight 1
    grid columnconfigure .main.p.left 0 -weight 1
    .main.p add .main.p.left -weight 1
    .main add .main.p -weight 1
    FindBar
    ttk::label .status -anchor w -relief sunken
    pack .status -side bottom -fill x
    pack .main -side top -fill both -expand 1
    bind $text <<Modified>> {::demo::Status %W}
    bind DemoKeys <ButtonPress-1> {if {[::demo::MarginClick %W %x %y]} break}
    Minimap
    focus $text
}

# ::demo::Menus --
#	The menu bar with the usual accelerators, bound on every editor
#	widget before the class bindings (so Control-o opens a file instead
#	of opening a line).

proc ::demo::Menus {} {
    variable view
    menu .menu
    . configure -menu .menu
    foreach {name label} {file File edit Edit view View lang Language} {
	.menu add cascade -label $label -menu [menu .menu.$name -tearoff 0]
    }
    foreach {menu label accel key command} {
	file New		Ctrl+N	Control-n	::demo::New
	file Open...		Ctrl+O	Control-o	::demo::Open
	file Save		Ctrl+S	Control-s	::demo::Save
	file {Save As...}	Ctrl+Shift+S Control-S	::demo::SaveAs
	file -			{}	{}		{}
	file Quit		Ctrl+Q	Control-q	::demo::Quit
	edit Undo		Ctrl+Z	{}		{::demo::Event <<Undo>>}
	edit Redo		Ctrl+Shift+Z {}		{::demo::Event <<Redo>>}
	edit -			{}	{}		{}
	edit Cut		Ctrl+X	{}		{::demo::Event <<Cut>>}
	edit Copy		Ctrl+C	{}		{::demo::Event <<Copy>>}
	edit Paste		Ctrl+V	{}		{::demo::Event <<Paste>>}
	edit {Select All}	Ctrl+/	{}		{::demo::Event <<SelectAll>>}
	edit -			{}	{}		{}
	edit Find...		Ctrl+F	Control-f	{::demo::ShowFind find}
	edit {Find Next}	F3	F3		{::demo::FindNext 1}
	edit {Find Previous}	Shift+F3 Shift-F3	{::demo::FindNext 0}
	edit Replace...		Ctrl+R	Control-r	{::demo::ShowFind replace}
	edit {Go to Line...}	Ctrl+G	Control-g	::demo::AskLine
    } {
	if {$label eq "-"} {
	    .menu.$menu add separator
	    continue
	}
	.menu.$menu add command -label $label -accelerator $accel \
	    -command $command
	if {$key ne ""} {
	    bind DemoKeys <$key> "$command; break"
	}
    }
    foreach {label var accel key} {
	{Line Numbers}	numbers	{}	{}
	{Fold Margin}	folds	{}	{}
	{Split View}	split	Ctrl+2	Control-2
	Minimap		minimap	Ctrl+M	Control-m
	{Wrap Lines}	wrap	{}	{}
    } {
	.menu.view add checkbutton -label $label -accelerator $accel \
	    -variable ::demo::view($var) -command ::demo::ApplyView
	if {$key ne ""} {
	    bind DemoKeys <$key> "set ::demo::view($var) \[expr {!\$::demo::view($var)}\]; ::demo::ApplyView; break"
	}
    }
    .menu.lang add radiobutton -label None -value {} \
	-variable ::demo::lexer -command {::demo::SetLexer $::demo::lexer}
    foreach name {bash cpp lua makefile python tcl} {
	.menu.lang add radiobutton -label $name -value $name \
	    -variable ::demo::lexer -command {::demo::SetLexer $::demo::lexer}
    }
    wm protocol . WM_DELETE_WINDOW ::demo::Quit
}

# ::demo::Event --
#	Send a virtual event to the editor widget that has the focus (the
#	main one when none has).

proc ::demo::Event {event} {
    event generate [Current] $event
}

# ::demo::Current --
#	The editor widget last used: the focus when it is an editor, else
#	the main widget.

proc ::demo::Current {} {
    variable text
    variable peer
    set w [focus]
    if {$w ne "" && $w eq $peer} {
	return $peer
    }
    return $text
}

# ::demo::FindBar --
#	The find and replace bar under the editors, hidden until asked for.

proc ::demo::FindBar {} {
    ttk::frame .find
    ttk::label .find.l1 -text Find:
    ttk::entry .find.pattern -textvariable ::demo::find(pattern) -width 18
    ttk::label .find.l2 -text Replace:
    ttk::entry .find.replacement -textvariable ::demo::find(replacement) -width 18
    ttk::checkbutton .find.regexp -text Regexp -variable ::demo::find(regexp) \
	-command ::demo::HighlightAll
    ttk::checkbutton .find.nocase -text {Ignore case} \
	-variable ::demo::find(nocase) -command ::demo::HighlightAll
    ttk::button .find.next -text Next -command {::demo::FindNext 1}
    ttk::button .find.prev -text Previous -command {::demo::FindNext 0}
    ttk::button .find.replace -text Replace -command ::demo::ReplaceOne
    ttk::button .find.all -text {Replace All} -command ::demo::ReplaceAll
    ttk::button .find.close -text x -width 2 -command ::demo::HideFind
    ttk::label .find.status -textvariable ::demo::find(status)
    pack .find.l1 .find.pattern .find.l2 .find.replacement .find.regexp \
	.find.nocase .find.next .find.prev .find.replace .find.all \
	.find.status -side left -padx 2
    pack .find.close -side right
    bind .find.pattern <Return> {::demo::FindNext 1}
    bind .find.pattern <KeyRelease> ::demo::HighlightAll
    bind .find.replacement <Return> ::demo::ReplaceOne
    bind .find <Escape> ::demo::HideFind
    bind .find.pattern <Escape> ::demo::HideFind
}

# ::demo::ShowFind --
#	Show the find bar with the focus in the pattern (find) or the
#	replacement (replace) field.

proc ::demo::ShowFind {what} {
    variable text
    variable find
    pack .find -side bottom -fill x -before .main
    set range [$text tag nextrange sel 1.0 end]
    if {$range ne "" && [$text compare "[lindex $range 0] lineend" >= [lindex $range 1]]} {
	set find(pattern) [$text get {*}$range]
    }
    focus .find.[expr {$what eq "replace" ? "replacement" : "pattern"}]
    HighlightAll
}

# ::demo::HideFind --
#	Hide the find bar and its highlights.

proc ::demo::HideFind {} {
    variable text
    pack forget .find
    $text tag remove demo::found 1.0 end
    focus $text
}

# ::demo::SearchSwitches --
#	The search switches that the find bar's check buttons ask for.

proc ::demo::SearchSwitches {} {
    variable find
    set switches [expr {$find(regexp) ? "-regexp" : "-exact"}]
    if {$find(nocase)} {
	lappend switches -nocase
    }
    return $switches
}

# ::demo::HighlightAll --
#	Tag every match of the pattern with demo::found; the find bar tells
#	how many there are.

proc ::demo::HighlightAll {} {
    variable text
    variable find
    $text tag configure demo::found -background #fff08a
    $text tag remove demo::found 1.0 end
    set find(status) {}
    if {$find(pattern) eq ""} {
	return 0
    }
    set lengths {}
    if {[catch {
	$text search {*}[SearchSwitches] -all -count lengths -- \
	    $find(pattern) 1.0 end
    } matches]} {
	set find(status) $matches
	return 0
    }
    foreach index $matches length $lengths {
	$text tag add demo::found $index "$index + $length chars"
    }
    set find(status) "[llength $matches] found"
    return [llength $matches]
}

# ::demo::FindNext --
#	Select the next (forward 1) or previous match from the cursor,
#	wrapping around; answers its index or "".

proc ::demo::FindNext {forward} {
    variable find
    set w [Current]
    if {$find(pattern) eq ""} {
	ShowFind find
	return {}
    }
    set start insert
    set range [$w tag nextrange sel 1.0 end]
    if {$forward && $range ne ""} {
	set start [lindex $range 1]
    } elseif {!$forward && $range ne ""} {
	set start [lindex $range 0]
    }
    set direction [expr {$forward ? "-forwards" : "-backwards"}]
    if {[catch {
	$w search {*}[SearchSwitches] $direction -count length -- \
	    $find(pattern) $start
    } index]} {
	set find(status) $index
	return {}
    }
    if {$index eq ""} {
	set find(status) "not found"
	return {}
    }
    $w tag remove sel 1.0 end
    $w tag add sel $index "$index + $length chars"
    $w mark set insert [expr {$forward ? "$index + $length chars" : $index}]
    $w see $index
    set find(status) {}
    return $index
}

# ::demo::Substitute --
#	The replacement for the matched text: with regular expressions, the
#	pattern's \0 to \9 and & stand for what they matched.

proc ::demo::Substitute {matched} {
    variable find
    if {!$find(regexp)} {
	return $find(replacement)
    }
    set options [expr {$find(nocase) ? "-nocase" : ""}]
    regsub {*}$options -- $find(pattern) $matched $find(replacement) result
    return $result
}

# ::demo::ReplaceOne --
#	Replace the selected match, if the selection is one, then find the
#	next.

proc ::demo::ReplaceOne {} {
    variable find
    set w [Current]
    set range [$w tag nextrange sel 1.0 end]
    if {$range ne ""} {
	set matched [$w get {*}$range]
	set options [SearchSwitches]
	if {![catch {$w search {*}$options -count length -- $find(pattern) \
		[lindex $range 0] [lindex $range 1]} index]
		&& $index ne "" && [$w compare $index == [lindex $range 0]]
		&& $length == [string length $matched]} {
	    $w replace {*}$range [Substitute $matched]
	}
    }
    FindNext 1
    HighlightAll
}

# ::demo::ReplaceAll --
#	Replace every match, as one undo step; answers how many.

proc ::demo::ReplaceAll {} {
    variable text
    variable find
    set lengths {}
    if {$find(pattern) eq "" || [catch {
	$text search {*}[SearchSwitches] -all -count lengths -- \
	    $find(pattern) 1.0 end
    } matches]} {
	return 0
    }
    $text edit separator
    set auto [$text cget -autoseparators]
    $text configure -autoseparators 0
    # From the last match backwards, so that earlier indices stay good.
    foreach index [lreverse $matches] length [lreverse $lengths] {
	set last "$index + $length chars"
	$text replace $index $last [Substitute [$text get $index $last]]
    }
    $text configure -autoseparators $auto
    $text edit separator
    set find(status) "[llength $matches] replaced"
    HighlightAll
    return [llength $matches]
}

# ::demo::AskLine --
#	Ask for a line number and go there.

proc ::demo::AskLine {} {
    set dialog .goto
    destroy $dialog
    toplevel $dialog
    wm title $dialog "Go to Line"
    wm transient $dialog .
    ttk::label $dialog.l -text "Line:"
    ttk::entry $dialog.e -width 10
    ttk::button $dialog.ok -text Go -command {
	::demo::GotoLine [.goto.e get]
	destroy .goto
    }
    pack $dialog.l $dialog.e $dialog.ok -side left -padx 4 -pady 4
    bind $dialog.e <Return> [list $dialog.ok invoke]
    bind $dialog <Escape> [list destroy $dialog]
    focus $dialog.e
}

# ::demo::GotoLine --
#	Put the cursor at the start of line number line (clamped to the
#	text) and show it; a word that is no number is a message.

proc ::demo::GotoLine {line} {
    variable message
    set w [Current]
    if {![string is entier -strict [string trim $line]]} {
	set message "not a line number: $line"
	Status $w
	return
    }
    set last [lindex [split [$w index {end - 1 char}] .] 0]
    set line [expr {max(1, min([string trim $line], $last))}]
    $w mark set insert $line.0
    $w tag remove sel 1.0 end
    $w see insert
    focus $w
    Status $w
}

# ::demo::SetLexer --
#	Colour the text with lexer name ("" for none) and the default
#	palette; the minimap follows, being a peer.

proc ::demo::SetLexer {name} {
    variable text
    variable lexer
    ::Orlo::SetLexer $text $name
    set lexer $name
    Status $text
}

# ::demo::Load --
#	Put the contents of file fileName into the editor, pick its lexer
#	and forget the undo history. A file that cannot be read leaves the
#	editor as it was and says why.

proc ::demo::Load {name} {
    variable text
    variable fileName
    variable message
    if {[catch {
	set channel [open $name r]
	fconfigure $channel -encoding utf-8
	set content [read $channel]
	close $channel
    } error]} {
	set message "cannot read $name: $error"
	Status $text
	return 0
    }
    $text delete 1.0 end
    $text insert end $content
    # The widget keeps a newline after the last line of its own.
    if {[string index $content end] eq "\n"} {
	$text delete {end - 2 chars}
    }
    set fileName [file normalize $name]
    SetLexer [::Orlo::LexerFor $fileName [$text get 1.0 1.end]]
    $text mark set insert 1.0
    $text see insert
    $text edit reset
    $text edit modified 0
    set message "opened [file tail $name]"
    Status $text
    return 1
}

# ::demo::Write --
#	Write the text to file name; answers whether that worked.

proc ::demo::Write {name} {
    variable text
    variable fileName
    variable message
    if {[catch {
	set channel [open $name w]
	fconfigure $channel -encoding utf-8
	puts -nonewline $channel [$text get 1.0 {end - 1 char}]\n
	close $channel
    } error]} {
	catch {close $channel}
	set message "cannot write $name: $error"
	Status $text
	return 0
    }
    set fileName [file normalize $name]
    if {[$text lexer set] eq ""} {
	SetLexer [::Orlo::LexerFor $fileName [$text get 1.0 1.end]]
    }
    $text edit modified 0
    set message "saved [file tail $name]"
    Status $text
    return 1
}

# ::demo::Unsaved --
#	When the text has unsaved changes, ask whether they may go; answers
#	whether to go on.

proc ::demo::Unsaved {} {
    variable text
    if {![$text edit modified]} {
	return 1
    }
    set answer [tk_messageBox -parent . -type yesnocancel -icon warning \
	-message "Save the changes first?"]
    switch -- $answer {
	yes {return [Save]}
	no {return 1}
    }
    return 0
}

# ::demo::New, Open, Save, SaveAs, Quit --
#	The File menu.

proc ::demo::New {} {
    variable text
    variable fileName
    if {![Unsaved]} {
	return
    }
    $text delete 1.0 end
    set fileName {}
    SetLexer {}
    $text edit reset
    $text edit modified 0
}

proc ::demo::Open {{name {}}} {
    if {![Unsaved]} {
	return 0
    }
    if {$name eq ""} {
	set name [tk_getOpenFile -parent .]
	if {$name eq ""} {
	    return 0
	}
    }
    Load $name
}

proc ::demo::Save {} {
    variable fileName
    if {$fileName eq ""} {
	return [SaveAs]
    }
    Write $fileName
}

proc ::demo::SaveAs {{name {}}} {
    variable fileName
    if {$name eq ""} {
	set name [tk_getSaveFile -parent . -initialfile [file tail $fileName]]
	if {$name eq ""} {
	    return 0
	}
    }
    Write $name
}

proc ::demo::Quit {} {
    if {[Unsaved]} {
	exit
    }
}

# ::demo::ApplyView --
#	Bring the margins, the split view, the minimap and the wrapping in
#	line with the View menu.

proc ::demo::ApplyView {} {
    variable view
    variable text
    variable peer
    variable map
    foreach w [list $text $peer] {
	if {$w ne ""} {
	    Margins $w
	    $w configure -wrap [expr {$view(wrap) ? "word" : "none"}]
	}
    }
    if {$view(split) && $peer eq ""} {
	set peer [Editor .main.p.peer $text]
	$peer configure -height 12
	.main.p add $peer -weight 1
	::Orlo::Comforts $peer 1
    } elseif {!$view(split) && $peer ne ""} {
	destroy $peer
	set peer {}
    }
    if {$view(minimap) && $map eq ""} {
	Minimap
    } elseif {!$view(minimap) && $map ne ""} {
	destroy $map
	set map {}
    }
}

# ::demo::Minimap --
#	A peer of the main widget in a tiny font beside it, that takes no
#	focus and follows the main view; a click in it moves the view there.

proc ::demo::Minimap {} {
    variable text
    variable map
    # -undo belongs to the document: the peer must not turn it off.
    set map [$text peer create .main.map -font DemoTiny -width 40 -undo 1 \
	-wrap none -state disabled -takefocus 0 -cursor arrow \
	-borderwidth 0 -highlightthickness 0 -insertwidth 0 \
	-background #f4f4f4]
    bindtags $map [list $map DemoMap]
    bind DemoMap <ButtonPress-1> {::demo::MapClick %W %y}
    bind DemoMap <B1-Motion> {::demo::MapClick %W %y}
    .main add $map -weight 0
    Follow
}

# ::demo::MapClick --
#	Centre the main view on the line clicked in the minimap.

proc ::demo::MapClick {map y} {
    variable text
    $text see [$map index @0,$y]
    Follow
}

# ::demo::Follow --
#	Scroll the minimap so that the part the main view shows is in its
#	middle.

proc ::demo::Follow {} {
    variable text
    variable map
    if {$map eq "" || ![winfo exists $map]} {
	return
    }
    lassign [$text yview] first last
    lassign [$map yview] mapFirst mapLast
    set span [expr {$mapLast - $mapFirst}]
    set middle [expr {($first + $last) / 2.0}]
    $map yview moveto [expr {max(0.0, $middle - $span / 2.0)}]
}

# ::demo::Scrolled --
#	The main widget's -yscrollcommand: move the scrollbar and the
#	minimap.

proc ::demo::Scrolled {scrollbar first last} {
    $scrollbar set $first $last
    Follow
}

# ::demo::Status --
#	Show the cursor's line and column in w, the lexer, the file and its
#	modified state in the status line and the window title.

proc ::demo::Status {w} {
    variable fileName
    variable message
    variable text
    if {![winfo exists $w] || ![winfo exists .status]} {
	return
    }
    lassign [split [$w index insert] .] line column
    set lexer [$text lexer set]
    if {$lexer eq ""} {
	set lexer "plain text"
    }
    set name [expr {$fileName eq "" ? "(new)" : [file tail $fileName]}]
    set modified [expr {[$text edit modified] ? "modified" : "saved"}]
    set status "Line $line, Col [expr {$column + 1}]  |  $lexer  |  $name  |  $modified"
    if {$message ne ""} {
	append status "  |  $message"
    }
    .status configure -text $status
    wm title . "$name[expr {[$text edit modified] ? " *" : ""}] - orlo demo"
}

::demo::Build
::Orlo::Comforts $::demo::text 1
if {[llength $argv] > 0} {
    ::demo::Load [lindex $argv 0]
} else {
    ::demo::Load [file join $::demo::dir sample.c]
}
