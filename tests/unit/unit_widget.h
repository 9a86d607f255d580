/*
 * unit_widget.h --
 *
 *	Helpers for unit tests that drive real widgets through scripts in the
 *	test interpreter.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_UNIT_WIDGET_H
#define ORLO_UNIT_WIDGET_H

#include <gtest/gtest.h>

#include <string>

#include "orloInt.h"
#include "unit.h"

/* Run a script in the test interpreter; a failure fails the test. */
inline std::string
UnitEval(const std::string &script)
{
    Tcl_Interp *interp = UnitInterp();
    int code = Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
    std::string result = Tcl_GetStringResult(interp);
    EXPECT_EQ(code, TCL_OK) << script << ": " << result;
    return result;
}

/* The record behind a widget command, or NULL. */
inline TkText *
UnitWidget(const char *pathName)
{
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(UnitInterp(), pathName, &info)) {
	return nullptr;
    }
    return static_cast<TkText *>(info.objClientData);
}

#endif /* ORLO_UNIT_WIDGET_H */
