# The procedures every fuzz script starts with; fuzz.tcl copies this file
# into each script it writes, so that a script replays on its own.
# checker, if set to 1 before, turns the tree's consistency checker on.

package require Tk
package require orlo
wm geometry . 400x300
interp bgerror {} [list apply {args {}}]

set hookBudget 0	;# Hooks a step may still run.
set inHook 0		;# 1 while a hook runs: hooks do not nest.
set ScrollAction {}	;# Run by the scroll commands.
image create photo img1 -width 12 -height 9	;# Images line markers show.
image create photo img2 -width 30 -height 40

# S --
#	Run one step of the script, ignoring its errors; first make .t anew
#	if a step or hook destroyed it.

proc S {cmd} {
    set ::hookBudget 8
    if {![winfo exists .t]} {
	catch Recreate
    }
    catch {uplevel #0 $cmd}
}

# X --
#	Bytes given as \x escapes, copied into a string as they are: real
#	4-byte sequences and invalid UTF-8.

proc X {bytes} {
    encoding convertfrom identity $bytes
}

# Hook --
#	Run a hook's action, at most a few times a step and never inside
#	another hook, so that hooks that edit cannot recurse for ever.

proc Hook {script} {
    if {$::inHook || $::hookBudget <= 0} {
	return
    }
    incr ::hookBudget -1
    set ::inHook 1
    catch {uplevel #0 $script}
    set ::inHook 0
}

# Dump --
#	A dump -command script: runs action as a hook, ignoring the item.

proc Dump {action args} {
    Hook $action
}

proc Scroll {axis args} {
    Hook $::ScrollAction
}

# Trace --
#	Run action whenever the global variable var is written.

proc Trace {var action} {
    trace add variable ::$var write [list apply {{action args} {
	Hook $action
    }} $action]
}

# Unhook --
#	Remove every trace and every widget binding the script installed.

proc Unhook {} {
    foreach var {dbwin tk_textRelayout tk_textRedraw tk_textInvalidateLine
	    tk_textHeightCalc cnt} {
	foreach info [trace info variable ::$var] {
	    trace remove variable ::$var {*}$info
	}
    }
    foreach w {.t .p1 .p2 .p3} {
	if {[winfo exists $w]} {
	    foreach event [bind $w] {
		bind $w $event {}
	    }
	}
    }
    set ::ScrollAction {}
}

# ResetTraces --
#	Empty the display's trace lists, which grow while debugging is on.

proc ResetTraces {} {
    foreach var {tk_textRelayout tk_textRedraw tk_textInvalidateLine
	    tk_textHeightCalc tk_textNumPixels} {
	set ::$var {}
    }
}

# Recreate --
#	A new .t with the options given, shown, with the checker if asked.

proc Recreate {args} {
    destroy .t
    orlo .t {*}$args
    pack .t -fill both -expand 1
    if {$::checker} {
	.t debug on
    }
}

# Peer --
#	A new peer p of w with the options given, shown beside .t.

proc Peer {w p args} {
    destroy $p
    $w peer create $p {*}$args
    pack $p -side left -fill both -expand 1
}

# Events --
#	Pointer events at x,y: they move "current" and run tag bindings.

proc Events {w x y} {
    event generate $w <Enter> -x $x -y $y
    event generate $w <Motion> -x $x -y $y
    event generate $w <ButtonPress-1> -x $x -y $y
    event generate $w <ButtonRelease-1> -x $x -y $y
    event generate $w <Leave>
}

# Finish --
#	Remove the hooks, destroy the widgets, say the script ended.

proc Finish {} {
    Unhook
    update
    foreach w {.t .p1 .p2 .p3} {
	destroy $w
    }
    update
    puts "FUZZ-DONE"
    exit 0
}
