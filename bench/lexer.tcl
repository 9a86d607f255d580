# lexer.tcl --
#
#	Lexing speed of the cpp lexer on a large body of real C: the C headers
#	installed under /usr/include, concatenated in path order up to about
#	10 MB. Prints, side by side,
#	  - the time Tk's built-in text widget takes to load the text with one
#	    insert (the best of five),
#	  - the time an orlo widget takes to lex and fold the whole document
#	    with "lexer invoke" (the best of five, and the throughput), and
#	    the first lexing at idle time after "lexer set",
#	  - the cost of one keystroke: a letter typed inside an identifier on
#	    a code line in the middle of the document, lexing brought up to
#	    date with "update idletasks", averaged over many keystrokes, also
#	    without the time "update idletasks" takes when nothing is pending,
#	    with the trace lines of one.
#
#	    TCLLIBPATH=$PWD/build xvfb-run -a tclsh bench/lexer.tcl ?megabytes? ?keystrokes?
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

package require Tk
package require orlo

set megabytes [expr {[llength $argv] > 0 ? [lindex $argv 0] : 10}]
set keystrokes [expr {[llength $argv] > 1 ? [lindex $argv 1] : 2000}]

# Headers of the Tcl and Tk installations are left out (they include the
# toolkit's own text widget), as are directories of C++ headers.
set skipDirs {c++ tcl tcl8.6 tk llvm-14 llvm-c-14 clang gtest gmock benchmark node}

# HeaderFiles --
#	The *.h files below dir, in path order, without the skipped
#	directories and without following links to directories.

proc HeaderFiles {dir} {
    set files {}
    foreach path [lsort [glob -nocomplain -directory $dir *]] {
	if {[file type $path] eq "link" && [file isdirectory $path]} {
	    continue
	}
	if {[file isdirectory $path]} {
	    if {[file tail $path] ni $::skipDirs} {
		lappend files {*}[HeaderFiles $path]
	    }
	} elseif {[string match *.h $path]} {
	    lappend files $path
	}
    }
    return $files
}

# Corpus --
#	Headers concatenated up to the given number of bytes (whole files).

proc Corpus {limit} {
    set text ""
    set length 0
    set count 0
    foreach path [HeaderFiles /usr/include] {
	if {[catch {open $path r} chan]} {
	    continue
	}
	fconfigure $chan -encoding iso8859-1
	set data [read $chan]
	close $chan
	append text $data
	incr length [string length $data]
	incr count
	if {$length >= $limit} {
	    break
	}
    }
    return [list $text $count]
}

# Seconds --
#	Wall-clock seconds one run of script takes.

proc Seconds {script} {
    set t [lindex [uplevel 1 [list time $script 1]] 0]
    return [expr {$t / 1e6}]
}

# Best --
#	The fastest of five runs of script, in seconds; setup runs untimed
#	before each. A busy machine makes single runs vary by half.

proc Best {setup script} {
    set best Inf
    for {set i 0} {$i < 5} {incr i} {
	uplevel 1 $setup
	set best [expr {min($best, [uplevel 1 [list Seconds $script]])}]
    }
    return $best
}

lassign [Corpus [expr {int($megabytes * 1024 * 1024)}]] corpus numFiles
set bytes [string length $corpus]
set mb [expr {$bytes / 1048576.0}]

# The document to lex is made first, so that its lines lie in memory as
# after one load; the loads timed afterwards create and free more.
orlo .t
.t insert end $corpus
set numLines [lindex [split [.t index end] .] 0]
.t lexer set cpp
.t lexer keywords 1 {auto break case char const continue default do double
    else enum extern float for goto if inline int long register restrict
    return short signed sizeof static struct switch typedef union unsigned
    void volatile while _Bool _Complex}
.t lexer keywords 2 {size_t ssize_t off_t int8_t int16_t int32_t int64_t
    uint8_t uint16_t uint32_t uint64_t FILE NULL}
set firstRedraw [Seconds {update idletasks}]
set lexTime [Best {} {.t lexer invoke}]

set tkLoad [Best {destroy .tk; text .tk} {.tk insert end $corpus}]
destroy .tk
set orloLoad [Best {destroy .load; orlo .load} {.load insert end $corpus}]
destroy .load

# Code lines of the middle third with a letter inside an identifier: the
# character before the place and the one after it are identifier bytes.
set places {}
set first [expr {$numLines / 3}]
for {set l $first} {[llength $places] < $keystrokes && $l < 2 * $first} {incr l} {
    set line [.t get $l.0 $l.end]
    if {[regexp -indices {[A-Za-z_][A-Za-z_0-9]{3,}} $line match]} {
	set c [expr {[lindex $match 0] + 2}]
	if {[.t lexer styleat $l.[expr {$c - 1}]] eq "identifier"
		&& [.t lexer styleat $l.$c] eq "identifier"} {
	    lappend places $l.$c
	}
    }
}

set traceLines {}
proc Trace {args} {
    lappend ::traceLines $::dbwin
}
trace add variable ::dbwin write Trace
.t insert [lindex $places 0] q
update idletasks
trace remove variable ::dbwin write Trace

# Tk's "update idletasks" also waits for the X server each time; that part
# of a keystroke is measured alone and taken off.
set count [expr {[llength $places] - 1}]
set total [Seconds {
    foreach place [lrange $places 1 end] {
	.t insert $place q
	update idletasks
    }
}]
set idle [Seconds {
    foreach place [lrange $places 1 end] {
	update idletasks
    }
}]
set keystroke [expr {$total / max($count, 1)}]
set idleOnly [expr {$idle / max($count, 1)}]
set net [expr {max($keystroke - $idleOnly, 0)}]

puts [format "corpus: %d header files, %.2f MB, %d lines" $numFiles $mb $numLines]
puts [format "%-38s %9.3f s" "Tk text, load with one insert:" $tkLoad]
puts [format "%-38s %9.3f s" "orlo, load with one insert:" $orloLoad]
puts [format "%-38s %9.3f s   %.1f MB/s, %.2f x Tk's load" \
	"orlo, lex and fold (lexer invoke):" $lexTime [expr {$mb / $lexTime}] \
	[expr {$lexTime / $tkLoad}]]
puts [format "%-38s %9.3f s" "orlo, first lexing after lexer set:" $firstRedraw]
puts [format "%-38s %9.1f us  %.5f of the full lexing (%d keystrokes)" \
	"orlo, keystroke and update idletasks:" [expr {$keystroke * 1e6}] \
	[expr {$keystroke / $lexTime}] $count]
puts [format "%-38s %9.1f us" "      update idletasks alone:" \
	[expr {$idleOnly * 1e6}]]
puts [format "%-38s %9.1f us  %.5f of the full lexing" \
	"      the keystroke itself:" [expr {$net * 1e6}] [expr {$net / $lexTime}]]
puts "trace of one keystroke at [lindex $places 0]:"
foreach line $traceLines {
    puts "    $line"
}
destroy .t
exit
