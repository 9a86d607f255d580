# orlo.tcl --
#
#	Companion script of the orlo widget, sourced once per interpreter
#	when the package loads (the package finds it through ORLO_LIBRARY,
#	the variable orlo_library, or an auto_path directory orlo0.1/).
#	Class bindings and the procedures they call live in ::Orlo.

namespace eval ::Orlo {}
