# demo.tcl --
#
#	A small editor on an orlo widget: wish demo/demo.tcl ?file?
#	It opens the file (default: sample.c next to this script), colours
#	it with the cpp lexer and lets you type, select with the mouse and
#	scroll; the status line shows the cursor's line and column.
#	scripts/demo.sh builds orlo and runs this.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo

set demoDir [file dirname [file normalize [info script]]]
set fileName [file join $demoDir sample.c]
if {[llength $argv] > 0} {
    set fileName [lindex $argv 0]
}

# Keyword lists of the cpp lexer: 1 and 2 colour words as keyword1 and
# keyword2, 3 holds the keywords of documentation comments.
set keywords(1) {
    break case catch class const_cast continue default delete do
    dynamic_cast else enum explicit export extern for friend goto if
    inline namespace new operator private protected public
    reinterpret_cast return sizeof static_assert static_cast struct
    switch template this throw try typedef typeid typename union using
    virtual while
}
set keywords(2) {
    auto bool char const constexpr double float int long mutable
    noexcept nullptr register short signed size_t static unsigned void
    volatile wchar_t FILE true false NULL
}
set keywords(3) {
    brief param return returns see note warning
}

# Colours of every style of the cpp lexer.
set styleColours {
    default		{-foreground black}
    whitespace		{-foreground black}
    keyword1		{-foreground #00008b -font DemoBold}
    keyword2		{-foreground #8b008b}
    keyword3		{-foreground #2e8b57}
    keyword4		{-foreground #b8860b}
    keyword5		{-foreground #b8860b}
    keyword6		{-foreground #b8860b}
    keyword7		{-foreground #b8860b}
    keyword8		{-foreground #b8860b}
    keyword9		{-foreground #b8860b}
    comment		{-foreground #228b22}
    commentline		{-foreground #228b22}
    commentdoc		{-foreground #3c7a5a}
    number		{-foreground #b22222}
    string		{-foreground #a0522d}
    character		{-foreground #a0522d}
    uuid		{-foreground #4682b4}
    preprocessor	{-foreground #8b4513}
    operator		{-foreground #303030}
    identifier		{-foreground black}
    stringeol		{-foreground #a0522d -background #ffe4e1}
    verbatim		{-foreground #a0522d}
    regex		{-foreground #6a5acd}
    commentlinedoc	{-foreground #3c7a5a}
    commentdockeyword	{-foreground #006400 -font DemoBold}
    commentdockeyworderror {-foreground red}
    function		{-foreground #00688b}
}

# The font: DejaVu Sans Mono when the system has it.
if {"DejaVu Sans Mono" in [font families]} {
    font create DemoFont -family {DejaVu Sans Mono} -size 11
} else {
    font create DemoFont {*}[font actual TkFixedFont]
}
font create DemoBold {*}[font actual DemoFont] -weight bold

wm title . "orlo demo - [file tail $fileName]"
frame .f
orlo .f.t -font DemoFont -width 90 -height 36 -wrap none -undo 1 \
    -tabwidth 8 -tabstyle wordprocessor -edgecolumn 80 -edgecolor #e0e0e0 \
    -selectbackground #b5d5ff -inactiveselectbackground #dcdcdc \
    -insertwidth 2 -xscrollcommand {.f.x set} -yscrollcommand {.f.y set}
scrollbar .f.y -orient vertical -command {.f.t yview}
scrollbar .f.x -orient horizontal -command {.f.t xview}
label .status -anchor w -relief sunken -borderwidth 1
grid .f.t .f.y -sticky nsew
grid .f.x x -sticky ew
grid rowconfigure .f 0 -weight 1
grid columnconfigure .f 0 -weight 1
pack .status -side bottom -fill x
pack .f -side top -fill both -expand 1

# The text, its lexer and colours.
if {[catch {
    set channel [open $fileName r]
    fconfigure $channel -encoding utf-8
    .f.t insert end [read $channel]
    close $channel
} message]} {
    .f.t insert end "Cannot read $fileName: $message\n"
}
.f.t lexer set cpp
foreach list {1 2 3} {
    .f.t lexer keywords $list $keywords($list)
}
foreach {style options} $styleColours {
    if {$style in [.f.t lexer stylenames]} {
	.f.t tag configure $style {*}$options
    }
}
.f.t mark set insert 1.0
.f.t edit reset
.f.t edit modified 0

# The status line follows the cursor.
proc ShowPosition {w} {
    lassign [split [$w index insert] .] line column
    set modified [expr {[$w edit modified] ? " (modified)" : ""}]
    .status configure -text "line $line, column [expr {$column + 1}]$modified"
}
bind .f.t <<TextInsertionCursorMoved>> {ShowPosition %W}
bind .f.t <<Modified>> {ShowPosition %W}
ShowPosition .f.t
focus .f.t
