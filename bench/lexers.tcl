# lexers.tcl --
#
#	Lexing speed of the bash, lua, makefile, python and tcl lexers on
#	about 10 MB of real files of each language: the library scripts of
#	Tcl and Tk, the Python standard library, the bash-completion scripts,
#	makefiles shipped by packages and the Lua files of lua-penlight,
#	concatenated in path order and repeated where a language has less.
#	For each language it prints, side by side,
#	  - the time Tk's built-in text widget takes to load the text with one
#	    insert (the best of the runs),
#	  - the time an orlo widget takes to lex and fold the whole document
#	    with "lexer invoke" (the best of the runs), its throughput and its
#	    ratio to Tk's load (the target is at most 2).
#	The two alternate run by run, so that a machine busy with other work
#	slows both alike.
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/lexers.tcl ?megabytes? ?runs? ?kind ...?
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo
wm withdraw .

set megabytes [expr {[llength $argv] > 0 ? [lindex $argv 0] : 10}]
set runs [expr {[llength $argv] > 1 ? [lindex $argv 1] : 3}]
set kinds [lrange $argv 2 end]
if {![llength $kinds]} {
    set kinds {bash lua makefile python tcl}
}

# Files --
#	The regular files (no symbolic links) below dir whose names match one
#	of the patterns, in path order.

proc Files {dir patterns} {
    set result {}
    foreach entry [lsort [glob -nocomplain -directory $dir *]] {
	set type [file type $entry]
	if {$type eq "directory"} {
	    lappend result {*}[Files $entry $patterns]
	} elseif {$type eq "file"} {
	    foreach pattern $patterns {
		if {[string match $pattern [file tail $entry]]} {
		    lappend result $entry
		    break
		}
	    }
	}
    }
    return $result
}

# The files of each language and the keyword lists it is lexed with.
# Tk's own text widget bindings stay out of the corpus.
set files(tcl) [lsearch -all -inline -not -glob [Files /usr/share/tcltk *.tcl] \
	*/tk*/text.tcl]
set files(python) {}
foreach dir [lsort [glob -nocomplain -types d /usr/lib/python3*]] {
    lappend files(python) {*}[Files $dir *.py]
}
set files(bash) [concat [Files /usr/share/bash-completion bash_completion] \
	[Files /usr/share/bash-completion/completions *]]
set files(lua) [Files /usr/share/lua *.lua]
set files(makefile) {}
foreach dir {/usr/share /usr/lib} {
    lappend files(makefile) {*}[Files $dir {Makefile *.mk}]
}
array set keywordLists {
    bash {1 {case do done elif else esac fi for function if in select then until while}}
    lua {1 {and break do else elseif end false for function goto if in local nil not or repeat return then true until while}}
    makefile {}
    python {1 {False None True and as assert async await break class continue def del elif else except finally for from global if import in is lambda nonlocal not or pass raise return try while with yield}}
    tcl {1 {after append array break catch concat continue dict error eval expr for foreach global if incr info lappend lindex list llength namespace proc puts return set string switch upvar variable while}}
}

# Corpus --
#	The files of a language concatenated, over and over, up to the given
#	number of bytes (whole files). Answers the text and the number of
#	distinct files read.

proc Corpus {kind limit} {
    set texts {}
    foreach path $::files($kind) {
	if {[catch {open $path r} chan]} {
	    continue
	}
	fconfigure $chan -encoding utf-8
	set data [read $chan]
	close $chan
	if {![string match *\n $data]} {
	    append data \n
	}
	lappend texts $data
    }
    set text ""
    while {[llength $texts] && [string length $text] < $limit} {
	foreach data $texts {
	    append text $data
	    if {[string length $text] >= $limit} {
		break
	    }
	}
    }
    return [list $text [llength $texts]]
}

# Seconds --
#	Wall-clock seconds one run of script takes.

proc Seconds {script} {
    set t [lindex [uplevel 1 [list time $script 1]] 0]
    return [expr {$t / 1e6}]
}


puts [format "%-9s %6s %6s %9s %9s %9s %8s" language files MB "Tk load" \
	"lex+fold" MB/s "x Tk"]
foreach kind $kinds {
    lassign [Corpus $kind [expr {int($megabytes * 1024 * 1024)}]] corpus numFiles
    if {$numFiles == 0} {
	puts [format "%-9s   no files" $kind]
	continue
    }
    set mb [expr {[string length $corpus] / 1048576.0}]

    orlo .t
    .t insert end $corpus
    .t lexer set $kind
    foreach {k words} $keywordLists($kind) {
	.t lexer keywords $k $words
    }
    update idletasks
    set tkLoad Inf
    set lexTime Inf
    for {set i 0} {$i < $runs} {incr i} {
	destroy .tk
	text .tk
	set tkLoad [expr {min($tkLoad, [Seconds {.tk insert end $corpus}])}]
	set lexTime [expr {min($lexTime, [Seconds {.t lexer invoke}])}]
    }
    destroy .t .tk

    puts [format "%-9s %6d %6.2f %8.3fs %8.3fs %9.1f %8.2f" $kind $numFiles \
	    $mb $tkLoad $lexTime [expr {$mb / $lexTime}] \
	    [expr {$lexTime / $tkLoad}]]
}
exit
