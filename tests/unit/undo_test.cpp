/*
 * undo_test.cpp --
 *
 *	The general undo stack without a widget: callback and script steps
 *	and their order, separators and groups, the depth limit, pushing
 *	after an undo, and steps that empty the stack while a group is
 *	replayed.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orloInt.h"
#include "unit.h"

namespace {

/* What the recording steps saw, in order. */
std::vector<std::string> trace;

/* A callback step: records its argument; "fail" makes it fail. */
int
RecordProc(Tcl_Interp *interp, ClientData clientData, Tcl_Obj *objPtr)
{
    trace.push_back(std::string(static_cast<const char *>(clientData)) + ":"
	    + Tcl_GetString(objPtr));
    if (strcmp(Tcl_GetString(objPtr), "fail") == 0) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("step failed", -1));
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* A callback step whose argument is the stack: empties it. */
int
ClearProc(Tcl_Interp * /*interp*/, ClientData clientData, Tcl_Obj *objPtr)
{
    trace.push_back(std::string("clear:") + Tcl_GetString(objPtr));
    TkUndoClearStacks(static_cast<TkUndoRedoStack *>(clientData));
    return TCL_OK;
}

/* A one-step list recording name:word. */
TkUndoSubAtom *
Step(const char *name, const char *word)
{
    return TkUndoMakeSubAtom(RecordProc, const_cast<char *>(name),
	    Tcl_NewStringObj(word, -1), nullptr);
}

/* Push an action whose apply records "do:word" and revert "undo:word". */
void
PushAction(TkUndoRedoStack *stack, const char *word)
{
    TkUndoPushAction(stack, Step("do", word), Step("undo", word));
}

/* Elements of a list, top first: 'S' for a separator, 'A' for an action. */
std::string
Shape(const TkUndoAtom *atomPtr)
{
    std::string shape;
    for (; atomPtr != nullptr; atomPtr = atomPtr->nextPtr) {
	shape += (atomPtr->type == TK_UNDO_SEPARATOR) ? 'S' : 'A';
    }
    return shape;
}

class UndoStackTest : public ::testing::Test {
protected:
    void SetUp() override {
	trace.clear();
	stack = TkUndoInitStack(UnitInterp(), 0);
    }
    void TearDown() override {
	TkUndoFreeStack(stack);
    }
    TkUndoRedoStack *stack = nullptr;
};

TEST_F(UndoStackTest, NewStackIsEmpty)
{
    EXPECT_EQ(stack->undoStack.topPtr, nullptr);
    EXPECT_EQ(stack->redoStack.topPtr, nullptr);
    EXPECT_EQ(stack->interp, UnitInterp());
    EXPECT_EQ(stack->depth, 0);
    EXPECT_EQ(TkUndoRevert(stack), TCL_ERROR);
    EXPECT_EQ(TkUndoApply(stack), TCL_ERROR);
    EXPECT_TRUE(trace.empty());
}

/* A separator goes only on top of an action. */
TEST_F(UndoStackTest, SeparatorOnlyAfterAction)
{
    EXPECT_EQ(TkUndoInsertSeparator(&stack->undoStack), 0);
    TkUndoInsertUndoSeparator(stack);
    EXPECT_EQ(stack->depth, 0);
    PushAction(stack, "a");
    EXPECT_EQ(TkUndoInsertSeparator(&stack->undoStack), 1);
    EXPECT_EQ(TkUndoInsertSeparator(&stack->undoStack), 0);
    EXPECT_EQ(Shape(stack->undoStack.topPtr), "SA");
    PushAction(stack, "b");
    TkUndoInsertUndoSeparator(stack);
    EXPECT_EQ(stack->depth, 1);
    EXPECT_EQ(Shape(stack->undoStack.topPtr), "SASA");
}

/* One revert replays a group newest first; apply replays it in the
 * original order. */
TEST_F(UndoStackTest, GroupsRevertAndApply)
{
    PushAction(stack, "a");
    TkUndoInsertUndoSeparator(stack);
    PushAction(stack, "b");
    PushAction(stack, "c");

    EXPECT_EQ(TkUndoRevert(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"undo:c", "undo:b"}));
    EXPECT_EQ(Shape(stack->undoStack.topPtr), "A");
    trace.clear();
    EXPECT_EQ(TkUndoRevert(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"undo:a"}));
    EXPECT_EQ(TkUndoRevert(stack), TCL_ERROR);

    trace.clear();
    EXPECT_EQ(TkUndoApply(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"do:a"}));
    trace.clear();
    EXPECT_EQ(TkUndoApply(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"do:b", "do:c"}));
    EXPECT_EQ(TkUndoApply(stack), TCL_ERROR);
    EXPECT_EQ(Shape(stack->redoStack.topPtr), "");
    EXPECT_EQ(Shape(stack->undoStack.topPtr).back(), 'A');
}

/* Pushing a new action forgets what was undone. */
TEST_F(UndoStackTest, PushClearsRedo)
{
    PushAction(stack, "a");
    ASSERT_EQ(TkUndoRevert(stack), TCL_OK);
    ASSERT_NE(stack->redoStack.topPtr, nullptr);
    PushAction(stack, "b");
    EXPECT_EQ(stack->redoStack.topPtr, nullptr);
    EXPECT_EQ(TkUndoApply(stack), TCL_ERROR);
}

/* Steps of one list run in order; a failing step ends its list, the
 * replay goes on with the next action. */
TEST_F(UndoStackTest, StepsRunInOrderAndFailureEndsList)
{
    TkUndoSubAtom *revert = Step("r", "one");
    TkUndoMakeSubAtom(RecordProc, const_cast<char *>("r"),
	    Tcl_NewStringObj("fail", -1), revert);
    TkUndoMakeSubAtom(RecordProc, const_cast<char *>("r"),
	    Tcl_NewStringObj("never", -1), revert);
    PushAction(stack, "first");
    TkUndoPushAction(stack, Step("do", "second"), revert);

    EXPECT_EQ(TkUndoRevert(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"r:one", "r:fail",
	    "undo:first"}));
}

/* Script steps run at global level, with the command's full name in
 * front when one is given. */
TEST_F(UndoStackTest, ScriptAndCommandSteps)
{
    Tcl_Interp *interp = UnitInterp();
    ASSERT_EQ(Tcl_EvalEx(interp, "namespace eval ::undotest {"
	    " proc rec {args} {lappend ::undotest::log $args} }; "
	    "set ::undotest::log {}", -1, TCL_EVAL_GLOBAL), TCL_OK);
    Tcl_Command command = Tcl_FindCommand(interp, "::undotest::rec", nullptr,
	    TCL_GLOBAL_ONLY);
    ASSERT_NE(command, nullptr);

    TkUndoSubAtom *apply = TkUndoMakeCmdSubAtom(nullptr,
	    Tcl_NewStringObj("::undotest::rec script {a b}", -1), nullptr);
    TkUndoMakeCmdSubAtom(command, Tcl_NewStringObj("with {c d}", -1), apply);
    TkUndoMakeCmdSubAtom(command, nullptr, apply);
    TkUndoPushAction(stack, apply, Step("undo", "x"));
    ASSERT_EQ(TkUndoRevert(stack), TCL_OK);
    ASSERT_EQ(TkUndoApply(stack), TCL_OK);

    EXPECT_STREQ(Tcl_GetVar2(interp, "::undotest::log", nullptr,
	    TCL_GLOBAL_ONLY), "{script {a b}} {with {c d}} {}");
    Tcl_EvalEx(interp, "namespace delete ::undotest", -1, TCL_EVAL_GLOBAL);
}

/* A step holds its own reference to its object. */
TEST_F(UndoStackTest, StepHoldsReference)
{
    Tcl_Obj *objPtr = Tcl_NewStringObj("kept", -1);
    Tcl_IncrRefCount(objPtr);
    TkUndoPushAction(stack, TkUndoMakeSubAtom(RecordProc,
	    const_cast<char *>("do"), objPtr, nullptr), Step("undo", "x"));
    EXPECT_EQ(objPtr->refCount, 2);
    TkUndoClearStacks(stack);
    EXPECT_EQ(objPtr->refCount, 1);
    Tcl_DecrRefCount(objPtr);
}

/* With maxdepth 2 the undo list keeps the groups up to its third
 * separator from the top. */
TEST_F(UndoStackTest, DepthLimitCutsOldGroups)
{
    TkUndoSetDepth(stack, 2);
    const char *words[] = {"a", "b", "c", "d"};
    for (const char *word : words) {
	TkUndoInsertUndoSeparator(stack);
	PushAction(stack, word);
    }
    EXPECT_EQ(stack->depth, 2);
    EXPECT_EQ(Shape(stack->undoStack.topPtr), "ASASAS");

    TkUndoInsertUndoSeparator(stack);
    EXPECT_EQ(Shape(stack->undoStack.topPtr), "SASAS");
    EXPECT_EQ(stack->depth, 2);

    /* Lowering the limit cuts at once. */
    TkUndoSetDepth(stack, 1);
    EXPECT_EQ(Shape(stack->undoStack.topPtr), "SAS");
    EXPECT_EQ(stack->depth, 1);
    EXPECT_EQ(TkUndoRevert(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"undo:d"}));
    EXPECT_EQ(TkUndoRevert(stack), TCL_ERROR);
}

/* Elements of a list read from the bottom up, top first again: the two
 * directions of the links must agree. */
std::string
ShapeFromBottom(const TkUndoList &list)
{
    std::string shape;
    for (const TkUndoAtom *atomPtr = list.bottomPtr; atomPtr != nullptr;
	    atomPtr = atomPtr->prevPtr) {
	shape.insert(shape.begin(),
		(atomPtr->type == TK_UNDO_SEPARATOR) ? 'S' : 'A');
    }
    return shape;
}

/* A long run at the limit, groups of one to three actions, with undos and
 * redos between: the list always keeps the newest groups, the bottom
 * pointer and separator count follow every change, and exactly maxdepth
 * groups can be undone. */
TEST_F(UndoStackTest, DepthLimitLongRun)
{
    const int maxdepth = 40;
    TkUndoSetDepth(stack, maxdepth);
    for (int i = 0; i < 1000; i++) {
	for (int k = 0; k <= i % 3; k++) {
	    PushAction(stack, std::to_string(i).c_str());
	}
	TkUndoInsertUndoSeparator(stack);
	if (i % 97 == 0) {
	    ASSERT_EQ(TkUndoRevert(stack), TCL_OK);
	    ASSERT_EQ(TkUndoApply(stack), TCL_OK);
	}
	std::string shape = Shape(stack->undoStack.topPtr);
	ASSERT_EQ(ShapeFromBottom(stack->undoStack), shape);
	ASSERT_EQ(stack->undoStack.numSeparators,
		static_cast<int>(std::count(shape.begin(), shape.end(), 'S')));
	ASSERT_LE(stack->depth, maxdepth);
	ASSERT_LE(stack->undoStack.numSeparators, maxdepth + 1);
    }
    trace.clear();
    int groups = 0;
    while (TkUndoRevert(stack) == TCL_OK) {
	groups++;
    }
    EXPECT_EQ(groups, maxdepth);
    EXPECT_EQ(trace.front(), "undo:999");
    EXPECT_EQ(trace.back(), "undo:" + std::to_string(1000 - maxdepth));
    EXPECT_EQ(stack->undoStack.bottomPtr == nullptr,
	    stack->undoStack.topPtr == nullptr);
}

/* Without a limit nothing is cut. */
TEST_F(UndoStackTest, NoLimitKeepsEverything)
{
    for (int i = 0; i < 50; i++) {
	TkUndoInsertUndoSeparator(stack);
	PushAction(stack, "x");
    }
    EXPECT_EQ(stack->depth, 49);
    int groups = 0;
    while (TkUndoRevert(stack) == TCL_OK) {
	groups++;
    }
    EXPECT_EQ(groups, 50);
}

/* A step that empties both lists in the middle of a group: the element
 * being replayed is no longer on a list, so it is neither freed nor
 * lost; the replay ends with it. */
TEST_F(UndoStackTest, StepEmptiesStackDuringRevert)
{
    PushAction(stack, "a");
    TkUndoInsertUndoSeparator(stack);
    PushAction(stack, "b");
    TkUndoPushAction(stack, Step("do", "c"), TkUndoMakeSubAtom(ClearProc,
	    stack, Tcl_NewStringObj("c", -1), nullptr));
    PushAction(stack, "d");

    EXPECT_EQ(TkUndoRevert(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"undo:d", "clear:c"}));
    EXPECT_EQ(stack->undoStack.topPtr, nullptr);
    EXPECT_GE(stack->depth, 0);
    trace.clear();
    EXPECT_EQ(TkUndoApply(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"do:c"}));
    EXPECT_EQ(TkUndoApply(stack), TCL_ERROR);
}

TEST_F(UndoStackTest, StepEmptiesStackDuringApply)
{
    TkUndoPushAction(stack, TkUndoMakeSubAtom(ClearProc, stack,
	    Tcl_NewStringObj("a", -1), nullptr), Step("undo", "a"));
    PushAction(stack, "b");
    ASSERT_EQ(TkUndoRevert(stack), TCL_OK);
    trace.clear();

    EXPECT_EQ(TkUndoApply(stack), TCL_OK);
    EXPECT_EQ(trace, (std::vector<std::string>{"clear:a"}));
    EXPECT_EQ(stack->redoStack.topPtr, nullptr);
    EXPECT_EQ(Shape(stack->undoStack.topPtr), "SA");
}

} /* namespace */
