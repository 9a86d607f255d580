# bigfile.tcl --
#
#	Big files with a lexer, each measurement in a fresh process:
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/bigfile.tcl ?-lines n? ?section ...?
#
#	Sections (all by default):
#	  keys      for each of the six languages a file of n lines (1,000,000
#	            by default) in an orlo widget with its lexer; strings are
#	            typed at its first line and removed again, and the longest
#	            time the event loop was blocked meanwhile is printed (a 1 ms
#	            timer probes it until the background lexing is over), with
#	            the time until then.
#	  load      insert of the C file into a widget on the screen and its
#	            first full paint (at idle time): Tk's text without colours
#	            against orlo with the cpp lexer set before the insert; the
#	            memory each process grew by once the lexing is over.
#	  longline  a line of 1,000,000 characters of C, code or one comment:
#	            typing at its end with -wrap none and -wrap char, and "see"
#	            of its end, in Tk's text without colours and in orlo with
#	            the cpp lexer.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
wm withdraw .

set numLines 1000000
set script [file normalize [info script]]
set sections {}
for {set i 0} {$i < [llength $argv]} {incr i} {
    set word [lindex $argv $i]
    if {$word eq "-lines"} {
	set numLines [lindex $argv [incr i]]
    } elseif {$word eq "-child"} {
	set child [lrange $argv [expr {$i + 1}] end]
	break
    } else {
	lappend sections $word
    }
}
if {![llength $sections]} {
    set sections {keys load longline}
}

# Blocks of code repeated to make the files, the strings typed at the
# first line, and the first line itself.
set languages {
    cpp {
	"#ifndef BIG_H\n#define BIG_H\n"
	"static int count%d = 0; /* a counter */\nint f%d(int x) {\n\tif (x > 1) {\n\t\treturn x * 2; // twice\n\t}\n\tprintf(\"%%d\\n\", x);\n}\n#if defined(A)\n#define B 1\n#endif\n"
	{/ /* \" \{ "#if 1\n"}
    }
    tcl {
	""
	"proc p%d {a b} {\n    if {\$a > \$b} {\n\treturn \[expr {\$a * 2}\]\n    }\n    # a comment\n    set s \"text \$a\"\n}\n"
	{\{ \" # \[}
    }
    python {
	"\"\"\"A module with a docstring.\"\"\"\n"
	"def f%d(a, b):\n    \"\"\"Doc.\"\"\"\n    if a > b:\n        return a * 2  # twice\n    s = 'text'\n    return s\n\n"
	{\"\"\" ' # (}
    }
    bash {
	"#!/bin/sh\n"
	"f%d() {\n    if \[ \"\$1\" -gt 1 \]; then\n\techo \"\$((\$1 * 2))\" # twice\n    fi\n    x='text'\n}\n"
	{"<<EOF\n" \" ' \{ #}
    }
    lua {
	"-- a module\n"
	"local function f%d(a, b)\n  if a > b then\n    return a * 2 -- twice\n  end\n  local s = \"text\"\n  return { s }\nend\n"
	{--\[\[ \[\[ \" \{}
    }
    makefile {
	"# a makefile\n"
	"T%d = a.o b.o\nall%d: \$(T%d)\n\t\$(CC) -o \$@ \$^ # link\nifeq (\$(X),1)\nY = 2\nendif\n"
	{"ifeq (a,b)\n" # "define x\n" \$(}
    }
}

# Text --
#	The file of a language: its first line, then blocks until numLines.

proc Text {language} {
    global languages numLines
    lassign [dict get $languages $language] head block
    set blockLines [regexp -all \n $block]
    set parts [list $head]
    set n [regexp -all \n $head]
    for {set i 0} {$n < $numLines} {incr i} {
	lappend parts [string map [list %d $i %% %] $block]
	incr n $blockLines
    }
    return [join $parts ""]
}

# RssKb --
#	Resident memory of this process in kB.

proc RssKb {} {
    set channel [open /proc/self/status]
    set data [read $channel]
    close $channel
    regexp {VmRSS:\s+(\d+)} $data -> kb
    return $kb
}

# Probe --
#	Timer callback noting the longest gap between two of its runs.

proc Probe {} {
    set now [clock microseconds]
    set gap [expr {$now - $::lastProbe}]
    if {$gap > $::maxGap} {
	set ::maxGap $gap
    }
    set ::lastProbe $now
    if {$now - $::lastLex > 150000 && $now - $::keyTime > 150000} {
	set ::probing 0
	return
    }
    after 1 Probe
}

proc NoteLex {args} {
    if {[string match "LEX *" $::dbwin]} {
	set ::lastLex [clock microseconds]
    }
}

# Blocked --
#	Run script as an event; answer the longest block of the event loop in
#	ms (the probe's own millisecond taken off) and the ms until the lexing
#	in the background was over.

proc Blocked {script} {
    set ::maxGap 0
    set ::lastProbe [clock microseconds]
    set ::lastLex $::lastProbe
    set ::keyTime $::lastProbe
    set ::probing 1
    after 1 Probe
    after 0 [list apply {{script} {
	set ::keyTime [clock microseconds]
	uplevel #0 $script
    }} $script]
    vwait ::probing
    list [expr {max($::maxGap / 1000.0 - 1, 0)}] \
	[expr {($::lastLex - $::keyTime) / 1000.0}]
}

# Keys --
#	Child: the key rows of one language.

proc Keys {language} {
    global languages
    set strings [lindex [dict get $languages $language] 2]
    toplevel .w
    wm geometry .w +0+0
    orlo .w.t -width 100 -height 50 -wrap none -undo 0
    pack .w.t
    .w.t lexer set $language
    .w.t insert end [Text $language]
    update
    trace add variable ::dbwin write NoteLex
    Blocked {}
    foreach s $strings {
	set typed [Blocked [list .w.t insert 1.0 $s]]
	set removed [Blocked [list .w.t delete 1.0 "1.0 + [string length $s] chars"]]
	puts [format "%-9s %-14s %10.1f %10.1f %10.1f %10.1f" $language \
	    [string map {\n \\n} $s] {*}$typed {*}$removed]
    }
}

# Load --
#	Child: load and first paint in one kind of widget.

proc Load {kind} {
    set content [Text cpp]
    set before [RssKb]
    toplevel .w
    wm geometry .w +0+0
    # The window is up and empty first; the insert is drawn at idle time,
    # before the background lexing, which timers run, goes on.
    $kind .w.t -width 100 -height 50 -wrap none -undo 0
    pack .w.t
    if {$kind eq "orlo"} {
	.w.t lexer set cpp
    }
    update
    set start [clock microseconds]
    .w.t insert end $content
    update idletasks
    set ms [expr {([clock microseconds] - $start) / 1000.0}]
    update
    # The background lexing is over before the memory is read.
    if {$kind eq "orlo"} {
	.w.t lexer styleat end-1c
    }
    puts [format "%-28s %10.1f ms %10d kB" "$kind load + first paint" $ms \
	[expr {[RssKb] - $before}]]
}

# LongLine --
#	Child: typing at the end of a long line and seeing its end.

proc LongLine {kind wrap shape} {
    if {$shape eq "code"} {
	set line [string range [string repeat {a = b + 12; /* c */ } 50000] 0 999999]
    } else {
	set line "/*[string repeat { words of a comment} 52631]*/"
    }
    toplevel .w
    wm geometry .w +0+0
    $kind .w.t -width 100 -height 50 -wrap $wrap -undo 0
    pack .w.t
    if {$kind eq "orlo"} {
	.w.t lexer set cpp
    }
    .w.t insert end "int x;\n$line\nint y;\n"
    update
    set start [clock microseconds]
    .w.t see 2.end
    update
    set see [expr {([clock microseconds] - $start) / 1000.0}]
    set count 20
    set start [clock microseconds]
    for {set i 0} {$i < $count} {incr i} {
	.w.t insert 2.end x
	.w.t see 2.end
	update
    }
    set key [expr {([clock microseconds] - $start) / 1000.0 / $count}]
    puts [format "%-6s %-8s -wrap %-5s  see end %10.1f ms  key at the end %10.1f ms" \
	$kind $shape $wrap $see $key]
}

if {[info exists child]} {
    [lindex $child 0] {*}[lrange $child 1 end]
    exit
}

proc Child {args} {
    global numLines
    puts -nonewline [exec [info nameofexecutable] $::script -lines $numLines -child {*}$args]
    puts ""
}

if {"keys" in $sections} {
    puts "$numLines lines; longest block (ms) and time to the end of the background lexing (ms)"
    puts [format "%-9s %-14s %10s %10s %10s %10s" language typed "block" "lexed" "block rm" "lexed rm"]
    foreach language [dict keys $languages] {
	Child Keys $language
    }
}
if {"load" in $sections} {
    Child Load text
    Child Load orlo
}
if {"longline" in $sections} {
    foreach shape {code comment} {
	foreach wrap {none char} {
	    Child LongLine text $wrap $shape
	    Child LongLine orlo $wrap $shape
	}
    }
}
exit
