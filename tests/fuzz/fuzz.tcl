# fuzz.tcl --
#
#	Runs random scripts against orlo in child processes and reports the
#	ones that crash, hang, panic or draw a sanitizer report:
#
#	    tclsh fuzz.tcl run ?-build dir? ?-seeds 1-40? ?-steps 300?
#		?-jobs 2? ?-timeout 120? ?-out dir?
#	    tclsh fuzz.tcl replay ?-build dir? ?-timeout s? script.tcl
#	    tclsh fuzz.tcl reduce ?-build dir? ?-timeout s? script.tcl ?-out file?
#
#	Every third seed runs with the tree's consistency checker on. A
#	failing run leaves its script (replayable on its own) and its output
#	in the out directory. The reducer removes steps of a failing script
#	by delta debugging while the failure keeps its signature. A build
#	directory's fuzz/env.tcl (written by CMake) gives the children their
#	environment: the sanitizer runtimes and the allocation shim. Needs an
#	X server (DISPLAY). Exits with 1 when a run failed.
#
# Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.

set here [file dirname [file normalize [info script]]]
source [file join $here gen.tcl]

namespace eval ::fuzz {
    variable here $::here
    variable build [file normalize [file join $::here .. .. build]]
    variable timeout 120	;# Seconds one script may run.
    variable running 0		;# Children not yet finished.
    variable failed 0		;# Seeds of this run that failed.
    variable outputs {}		;# Per child channel: its output so far.
    variable status {}		;# Per child channel: 0, or "timeout".
    variable one {}		;# Signature and output of RunOne's child.
}

# fuzz::Options --
#	Parse "-name value" pairs of args against the defaults in options;
#	answers the dict of values and the words left over.

proc ::fuzz::Options {options argList} {
    set rest {}
    while {[llength $argList]} {
	set argList [lassign $argList word]
	if {[dict exists $options $word]} {
	    if {![llength $argList]} {
		error "option $word needs a value"
	    }
	    set argList [lassign $argList value]
	    dict set options $word $value
	} else {
	    lappend rest $word
	}
    }
    list $options $rest
}

# fuzz::Setup --
#	Take the build directory and timeout from opts; set the environment
#	children inherit from the build's fuzz/env.tcl.

proc ::fuzz::Setup {opts} {
    variable build
    variable timeout
    set build [file normalize [dict get $opts -build]]
    set timeout [dict get $opts -timeout]
    set envFile [file join $build fuzz env.tcl]
    if {[file exists $envFile]} {
	source $envFile
    }
    set ::env(ORLO_BUILD_DIR) $build
}

# fuzz::Script --
#	The text of a replayable script: prelude, then one step per line.

proc ::fuzz::Script {title checker steps} {
    variable here
    variable build
    set f [open [file join $here prelude.tcl]]
    set prelude [read $f]
    close $f
    set lines [list "# $title" \
	"# Replay: tclsh tests/fuzz/fuzz.tcl replay -build $build <this file>" \
	"set checker $checker" \
	"if {!\[info exists env(ORLO_BUILD_DIR)\]} {set env(ORLO_BUILD_DIR) [list $build]}" \
	{set auto_path [linsert $auto_path 0 $env(ORLO_BUILD_DIR)]} \
	$prelude "# steps"]
    foreach step $steps {
	lappend lines "S [list $step]"
    }
    lappend lines "# end of steps" Finish
    return [join $lines \n]\n
}

# fuzz::ReadSteps --
#	Split a script into the text before its steps, the steps and the
#	text after them.

proc ::fuzz::ReadSteps {file} {
    set f [open $file]
    set text [read $f]
    close $f
    set head {}
    set steps {}
    set tail {}
    set where head
    foreach line [split $text \n] {
	if {$where eq "head" && $line eq "# steps"} {
	    lappend head $line
	    set where steps
	} elseif {$where eq "steps" && $line eq "# end of steps"} {
	    set where tail
	    lappend tail $line
	} else {
	    lappend $where $line
	}
    }
    list [join $head \n] $steps [join $tail \n]
}

# fuzz::Signature --
#	What went wrong in a child's output and exit status, as one line:
#	the kind of report and the first frame in orlo's code; "" for a
#	clean run.

proc ::fuzz::Signature {output status} {
    set frame ""
    foreach line [split $output \n] {
	if {[regexp {#\d+ 0x[0-9a-f]+ in (\S+) .*/(generic|tests/unit)/} $line -> fn]} {
	    set frame $fn
	    break
	}
    }
    if {[regexp {ERROR: (AddressSanitizer|LeakSanitizer): ([-a-zA-Z_]+)} \
	    $output -> tool kind]} {
	return "$tool $kind in $frame"
    }
    # The values in a report change as the reducer drops steps: the kind
    # of fault and its place stay.
    if {[regexp {([^ /\n]+:\d+):\d+: runtime error: ([^\n:]*)} $output -> where what]} {
	return "UBSan $where: $what"
    }
    # The allocation shim names what Tk still held as it closed the display.
    if {[regexp {Tk resources still in use as the display closed: \d+ ([^:]*):} \
	    $output -> kind]} {
	return "$kind still in use at exit"
    }
    if {$status eq "timeout"} {
	return "hang: no end within the time limit"
    }
    if {[regexp {(?n)^.*(Assertion|assert|panic|Tcl_Panic).*$} $output line]} {
	return "abort: [string trim $line]"
    }
    if {$status != 0} {
	set last [lindex [split [string trim $output] \n] end]
	regsub -all {\d+} [string trim $last] N last
	return "exit $status: $last"
    }
    if {![string match *FUZZ-DONE* $output]} {
	return "script did not end"
    }
    return ""
}

# fuzz::Start --
#	Run script file in a child tclsh; when it ends, call done with the
#	signature and the output.

proc ::fuzz::Start {file done} {
    variable timeout
    variable running
    set chan [open |[list [info nameofexecutable] $file 2>@1] r]
    fconfigure $chan -blocking 0 -translation binary
    incr running
    set timer [after [expr {$timeout * 1000}] [list ::fuzz::Kill $chan]]
    fileevent $chan readable [list ::fuzz::Read $chan $timer $done]
    dict set ::fuzz::outputs $chan ""
    dict set ::fuzz::status $chan 0
}

proc ::fuzz::Kill {chan} {
    dict set ::fuzz::status $chan timeout
    foreach pid [pid $chan] {
	catch {exec kill -9 $pid}
    }
}

proc ::fuzz::Read {chan timer done} {
    variable running
    dict append ::fuzz::outputs $chan [read $chan]
    if {![eof $chan]} {
	return
    }
    after cancel $timer
    fconfigure $chan -blocking 1
    set status [dict get $::fuzz::status $chan]
    if {[catch {close $chan} msg opts] && $status eq "0"} {
	# An exit status, or the name of the signal that ended the child.
	set code [dict get $opts -errorcode]
	set status [expr {[lindex $code 0] in {CHILDSTATUS CHILDKILLED}
		? [lindex $code 2] : 1}]
    }
    set output [dict get $::fuzz::outputs $chan]
    dict unset ::fuzz::outputs $chan
    dict unset ::fuzz::status $chan
    incr running -1
    {*}$done [Signature $output $status] $output
}

# fuzz::RunOne --
#	Run one script and wait for it; answers signature and output.

proc ::fuzz::RunOne {file} {
    set ::fuzz::one {}
    Start $file [list apply {{sig output} {set ::fuzz::one [list $sig $output]}}]
    vwait ::fuzz::one
    return $::fuzz::one
}

# fuzz::WriteFile --
#	Replace the contents of file with text.

proc ::fuzz::WriteFile {file text} {
    set f [open $file w]
    fconfigure $f -translation binary
    puts -nonewline $f $text
    close $f
}

# fuzz::Run --
#	The run command: generate and run the seeds, several at a time.

proc ::fuzz::Run {argList} {
    variable build
    variable running
    lassign [Options [dict create -build $::fuzz::build -seeds 1-20 \
	-steps 300 -jobs 2 -timeout 120 -out ""] $argList] opts rest
    if {[llength $rest]} {
	error "unknown arguments: $rest"
    }
    Setup $opts
    set out [dict get $opts -out]
    if {$out eq ""} {
	set out [file join $build fuzz findings]
    }
    file mkdir $out [file join $build fuzz scripts]
    set seeds {}
    foreach range [split [dict get $opts -seeds] ,] {
	lassign [split $range -] from to
	if {$to eq ""} {
	    set to $from
	}
	for {set s $from} {$s <= $to} {incr s} {
	    lappend seeds $s
	}
    }
    set numSteps [dict get $opts -steps]
    set start [clock milliseconds]
    foreach seed $seeds {
	while {$running >= [dict get $opts -jobs]} {
	    vwait ::fuzz::running
	}
	set checker [expr {$seed % 3 == 0}]
	set title "orlo fuzz script: seed $seed, $numSteps steps, checker\
		[expr {$checker ? "on" : "off"}]"
	set file [file join $build fuzz scripts seed-$seed.tcl]
	WriteFile $file [Script $title $checker \
	    [::fuzzgen::Generate $seed $numSteps]]
	Start $file [list apply {{seed file out sig output} {
	    if {$sig eq ""} {
		puts "seed $seed: clean"
		return
	    }
	    incr ::fuzz::failed
	    file copy -force $file [file join $out seed-$seed.tcl]
	    ::fuzz::WriteFile [file join $out seed-$seed.log] $output
	    puts "seed $seed: FAILED: $sig ([file join $out seed-$seed.tcl])"
	}} $seed $file $out]
    }
    while {$running > 0} {
	vwait ::fuzz::running
    }
    set secs [expr {([clock milliseconds] - $start) / 1000.0}]
    puts "[llength $seeds] seeds of $numSteps steps in $secs s:\
	    $::fuzz::failed failed"
    expr {$::fuzz::failed > 0}
}

# fuzz::Replay --
#	The replay command: run one script, print its output and signature.

proc ::fuzz::Replay {argList} {
    lassign [Options [dict create -build $::fuzz::build -timeout 120] \
	$argList] opts rest
    if {[llength $rest] != 1} {
	error "usage: fuzz.tcl replay ?-build dir? ?-timeout s? script.tcl"
    }
    Setup $opts
    lassign [RunOne [lindex $rest 0]] sig output
    puts -nonewline $output
    if {$sig eq ""} {
	puts "replay: clean"
	return 0
    }
    puts "replay: FAILED: $sig"
    return 1
}

# fuzz::Fails --
#	1 when the script made of head, steps and tail fails with signature
#	sig.

proc ::fuzz::Fails {head steps tail sig file} {
    WriteFile $file [join [list $head {*}$steps $tail] \n]
    expr {[lindex [RunOne $file] 0] eq $sig}
}

# fuzz::Reduce --
#	The reduce command: delta debugging over the steps of a failing
#	script, keeping the failure's signature; writes the smallest script
#	found beside the original (or to -out).

proc ::fuzz::Reduce {argList} {
    lassign [Options [dict create -build $::fuzz::build -timeout 60 -out ""] \
	$argList] opts rest
    if {[llength $rest] != 1} {
	error "usage: fuzz.tcl reduce ?-build dir? ?-timeout s? script.tcl ?-out file?"
    }
    Setup $opts
    set file [lindex $rest 0]
    set out [dict get $opts -out]
    if {$out eq ""} {
	set out [file rootname $file]-reduced.tcl
    }
    set sig [lindex [RunOne $file] 0]
    if {$sig eq ""} {
	puts "reduce: $file runs clean"
	return 1
    }
    puts "reduce: signature: $sig"
    lassign [ReadSteps $file] head steps tail
    set trial $out.trial
    set n 2
    while {[llength $steps] >= 2} {
	set size [expr {int(ceil([llength $steps] / double($n)))}]
	set reduced 0
	for {set i 0} {$i < [llength $steps]} {incr i $size} {
	    set rest [lreplace $steps $i [expr {$i + $size - 1}]]
	    if {[Fails $head $rest $tail $sig $trial]} {
		set steps $rest
		set n [expr {max($n - 1, 2)}]
		set reduced 1
		puts "reduce: [llength $steps] steps"
		break
	    }
	}
	if {!$reduced} {
	    if {$n >= [llength $steps]} {
		break
	    }
	    set n [expr {min($n * 2, [llength $steps])}]
	}
    }
    file delete $trial
    WriteFile $out [join [list $head {*}$steps $tail] \n]
    puts "reduce: [llength $steps] steps left in $out"
    return 0
}

if {[info exists argv0] && [file normalize $argv0] eq [file normalize [info script]]} {
    set argv [lassign $argv command]
    switch -- $command {
	run {exit [::fuzz::Run $argv]}
	replay {exit [::fuzz::Replay $argv]}
	reduce {exit [::fuzz::Reduce $argv]}
	default {
	    puts stderr "usage: tclsh fuzz.tcl run|replay|reduce ?options?"
	    exit 2
	}
    }
}
