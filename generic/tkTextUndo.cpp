/*
 * tkTextUndo.cpp --
 *
 *	The undo and redo lists of a document and the "edit" subcommand. An
 *	action is a pair of step lists, one performing it and one reversing
 *	it; a step is a callback with a Tcl object argument or a script.
 *	Separators divide the undo list into groups and one undo or redo
 *	replays one group. depth counts the groups closed on the undo list
 *	and never stays above a positive maxdepth: the oldest groups are cut
 *	from the bottom of the list, which knows both its ends.
 *	An element being replayed belongs to neither list, so a script that
 *	empties the lists meanwhile frees nothing that is in use.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

static void FreeSubAtoms(TkUndoSubAtom *subAtomPtr);
static void FreeAtom(TkUndoAtom *atomPtr);
static void FreeList(TkUndoList *listPtr);
static TkUndoAtom *PopAtom(TkUndoList *listPtr);
static void PushAtom(TkUndoList *listPtr, TkUndoAtom *atomPtr);
static TkUndoAtom *PopBottomAtom(TkUndoList *listPtr);
static void AppendSubAtom(TkUndoSubAtom *subAtomList, TkUndoSubAtom *atomPtr);
static int EvaluateActionList(Tcl_Interp *interp, TkUndoSubAtom *action);
static int HasAction(const TkUndoAtom *atomPtr);
static int EditCanRedoCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int EditCanUndoCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int EditModifiedCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int EditRedoCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int EditResetCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int EditSeparatorCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int EditUndoCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);
static int EditReplay(TkText *textPtr, Tcl_Interp *interp, int redo);

/*
 * Keeps a document record alive while an undo or redo replays scripts:
 * a binding may destroy every widget of the document meanwhile.
 */
class TextSharedHold {
public:
    explicit TextSharedHold(TkSharedText *sharedTextPtr)
	    : sharedTextPtr(sharedTextPtr) {
	sharedTextPtr->refCount++;
    }
    ~TextSharedHold() { TkTextReleaseShared(sharedTextPtr); }
    TextSharedHold(const TextSharedHold &) = delete;
    TextSharedHold &operator=(const TextSharedHold &) = delete;
private:
    TkSharedText *sharedTextPtr;
};

/* One option of the edit subcommand: its word counts and handler. */
struct EditSubcommand {
    const char *name;		/* First: read by Tcl_GetIndexFromObjStruct. */
    int minWords, maxWords;	/* Whole command; maxWords -1: no limit. */
    const char *usage;		/* For Tcl_WrongNumArgs over three words. */
    int (*proc)(TkText *, Tcl_Interp *, int, Tcl_Obj *const[]);
};

static const EditSubcommand editSubcommands[] = {
    {"canredo",		3, -1,	nullptr,	EditCanRedoCmd},
    {"canundo",		3, -1,	nullptr,	EditCanUndoCmd},
    {"modified",	3, 4,	"?boolean?",	EditModifiedCmd},
    {"redo",		3, 3,	nullptr,	EditRedoCmd},
    {"reset",		3, 3,	nullptr,	EditResetCmd},
    {"separator",	3, 3,	nullptr,	EditSeparatorCmd},
    {"undo",		3, 3,	nullptr,	EditUndoCmd},
    {nullptr,		0, 0,	nullptr,	nullptr}
};

/*
 * TkUndoInitStack --
 *	A new stack with empty lists; scripts of its steps run in interp.
 */

TkUndoRedoStack *
TkUndoInitStack(Tcl_Interp *interp, int maxdepth)
{
    TkUndoRedoStack *stack = reinterpret_cast<TkUndoRedoStack *>(
	    ckalloc(sizeof(TkUndoRedoStack)));

    stack->undoStack = {nullptr, nullptr, 0};
    stack->redoStack = {nullptr, nullptr, 0};
    stack->interp = interp;
    stack->maxdepth = maxdepth;
    stack->depth = 0;
    return stack;
}

/*
 * TkUndoSetDepth --
 *	Set the limit on groups. When more groups than maxdepth were closed,
 *	the undo list keeps its elements down to its (maxdepth+1)-th
 *	separator from the top and frees the older ones, taken from the
 *	bottom: each element is freed once, so trimming costs nothing that
 *	grows with the limit. Changes: maxdepth, depth, the undo list.
 */

void
TkUndoSetDepth(TkUndoRedoStack *stack, int maxdepth)
{
    stack->maxdepth = maxdepth;
    if (maxdepth <= 0 || stack->depth <= maxdepth) {
	return;
    }
    TkUndoList *listPtr = &stack->undoStack;
    if (listPtr->numSeparators > maxdepth) {
	while (listPtr->numSeparators > maxdepth + 1
		|| listPtr->bottomPtr->type != TK_UNDO_SEPARATOR) {
	    FreeAtom(PopBottomAtom(listPtr));
	}
    }
    stack->depth = maxdepth;
}

/*
 * TkUndoClearStacks --
 *	Free every element of both lists. Changes: both lists, depth.
 */

void
TkUndoClearStacks(TkUndoRedoStack *stack)
{
    FreeList(&stack->undoStack);
    FreeList(&stack->redoStack);
    stack->depth = 0;
}

/*
 * TkUndoFreeStack --
 *	Free the stack and everything on it.
 */

void
TkUndoFreeStack(TkUndoRedoStack *stack)
{
    TkUndoClearStacks(stack);
    ckfree(stack);
}

/*
 * TkUndoInsertSeparator --
 *	Push a separator on a list whose top is an action; answers 1 if one
 *	was pushed. Empty lists and lists topped by a separator stay as they
 *	are.
 */

int
TkUndoInsertSeparator(TkUndoList *listPtr)
{
    if (listPtr->topPtr == nullptr
	    || listPtr->topPtr->type != TK_UNDO_ACTION) {
	return 0;
    }
    TkUndoAtom *separatorPtr = reinterpret_cast<TkUndoAtom *>(
	    ckalloc(sizeof(TkUndoAtom)));
    separatorPtr->type = TK_UNDO_SEPARATOR;
    separatorPtr->apply = nullptr;
    separatorPtr->revert = nullptr;
    PushAtom(listPtr, separatorPtr);
    return 1;
}

/*
 * TkUndoInsertUndoSeparator --
 *	Close the group on top of the undo list. Changes: the undo list and,
 *	when a separator went on, depth (and the list's length if that passes
 *	maxdepth).
 */

void
TkUndoInsertUndoSeparator(TkUndoRedoStack *stack)
{
    if (TkUndoInsertSeparator(&stack->undoStack)) {
	stack->depth++;
	TkUndoSetDepth(stack, stack->maxdepth);
    }
}

/*
 * TkUndoPushAction --
 *	Push a new action made of the two step lists (the stack now owns
 *	them) on the undo list. A new action makes everything undone so far
 *	unreachable, so the redo list is emptied.
 */

void
TkUndoPushAction(TkUndoRedoStack *stack, TkUndoSubAtom *apply,
	TkUndoSubAtom *revert)
{
    TkUndoAtom *atomPtr = reinterpret_cast<TkUndoAtom *>(
	    ckalloc(sizeof(TkUndoAtom)));

    atomPtr->type = TK_UNDO_ACTION;
    atomPtr->apply = apply;
    atomPtr->revert = revert;
    PushAtom(&stack->undoStack, atomPtr);
    FreeList(&stack->redoStack);
}

/*
 * TkUndoMakeSubAtom --
 *	A new callback step calling callbackProc(interp, clientData,
 *	actionObj),
 *	appended to subAtomList when one is given. The step holds a reference
 *	to actionObj.
 */

TkUndoSubAtom *
TkUndoMakeSubAtom(TkUndoProc *callbackProc, ClientData clientData,
	Tcl_Obj *actionObj, TkUndoSubAtom *subAtomList)
{
    if (callbackProc == nullptr) {
	Tcl_Panic("NULL funcPtr in TkUndoMakeSubAtom");
    }
    TkUndoSubAtom *atomPtr = reinterpret_cast<TkUndoSubAtom *>(
	    ckalloc(sizeof(TkUndoSubAtom)));
    atomPtr->command = nullptr;
    atomPtr->callbackProc = callbackProc;
    atomPtr->clientData = clientData;
    atomPtr->action = actionObj;
    if (actionObj != nullptr) {
	Tcl_IncrRefCount(actionObj);
    }
    AppendSubAtom(subAtomList, atomPtr);
    return atomPtr;
}

/*
 * TkUndoMakeCmdSubAtom --
 *	A new script step: actionScript evaluated at global level, preceded
 *	by the full name of command when one is given; appended to
 *	subAtomList when one is given. The step holds a reference to the
 *	script.
 */

TkUndoSubAtom *
TkUndoMakeCmdSubAtom(Tcl_Command command, Tcl_Obj *actionScript,
	TkUndoSubAtom *subAtomList)
{
    if (command == nullptr && actionScript == nullptr) {
	Tcl_Panic("NULL command and actionScript in TkUndoMakeCmdSubAtom");
    }
    TkUndoSubAtom *atomPtr = reinterpret_cast<TkUndoSubAtom *>(
	    ckalloc(sizeof(TkUndoSubAtom)));
    atomPtr->command = command;
    atomPtr->callbackProc = nullptr;
    atomPtr->clientData = nullptr;
    atomPtr->action = actionScript;
    if (actionScript != nullptr) {
	Tcl_IncrRefCount(actionScript);
    }
    AppendSubAtom(subAtomList, atomPtr);
    return atomPtr;
}

/*
 * TkUndoRevert --
 *	Undo the group on top of the undo list: run the revert steps of its
 *	actions, newest first, moving each action to the redo list, where the
 *	group is closed by separators. Step errors are ignored. Answers
 *	TCL_ERROR, with no action moved, when the undo list holds none.
 *	Changes: both lists, depth.
 */

int
TkUndoRevert(TkUndoRedoStack *stack)
{
    TkUndoInsertUndoSeparator(stack);
    TkUndoInsertSeparator(&stack->redoStack);

    TkUndoAtom *elem = PopAtom(&stack->undoStack);
    if (elem != nullptr && elem->type == TK_UNDO_SEPARATOR) {
	FreeAtom(elem);
	elem = PopAtom(&stack->undoStack);
    }
    if (elem == nullptr || elem->type != TK_UNDO_ACTION) {
	if (elem != nullptr) {
	    PushAtom(&stack->undoStack, elem);
	}
	return TCL_ERROR;
    }
    while (elem != nullptr && elem->type == TK_UNDO_ACTION) {
	EvaluateActionList(stack->interp, elem->revert);
	PushAtom(&stack->redoStack, elem);
	elem = PopAtom(&stack->undoStack);
    }
    FreeAtom(elem);
    TkUndoInsertSeparator(&stack->redoStack);

    /* A step may have emptied the lists, and depth with them. */
    if (stack->depth > 0) {
	stack->depth--;
    }
    return TCL_OK;
}

/*
 * TkUndoApply --
 *	Redo the group on top of the redo list: run the apply steps of its
 *	actions, moving each back to the undo list, where the group is closed
 *	by separators. Step errors are ignored. Answers TCL_ERROR, with no
 *	action moved, when the redo list holds none. Changes: both lists,
 *	depth.
 */

int
TkUndoApply(TkUndoRedoStack *stack)
{
    TkUndoInsertSeparator(&stack->undoStack);

    TkUndoAtom *elem = PopAtom(&stack->redoStack);
    if (elem != nullptr && elem->type == TK_UNDO_SEPARATOR) {
	FreeAtom(elem);
	elem = PopAtom(&stack->redoStack);
    }
    if (elem == nullptr || elem->type != TK_UNDO_ACTION) {
	if (elem != nullptr) {
	    PushAtom(&stack->redoStack, elem);
	}
	return TCL_ERROR;
    }
    while (elem != nullptr && elem->type == TK_UNDO_ACTION) {
	EvaluateActionList(stack->interp, elem->apply);
	PushAtom(&stack->undoStack, elem);
	elem = PopAtom(&stack->redoStack);
    }
    FreeAtom(elem);
    TkUndoInsertSeparator(&stack->undoStack);
    stack->depth++;
    return TCL_OK;
}

/*
 * FreeSubAtoms --
 *	Free a list of steps with their object references.
 */

static void
FreeSubAtoms(TkUndoSubAtom *subAtomPtr)
{
    while (subAtomPtr != nullptr) {
	TkUndoSubAtom *nextPtr = subAtomPtr->nextPtr;
	if (subAtomPtr->action != nullptr) {
	    Tcl_DecrRefCount(subAtomPtr->action);
	}
	ckfree(subAtomPtr);
	subAtomPtr = nextPtr;
    }
}

/*
 * FreeAtom --
 *	Free one element that is on no list (NULL: nothing), with its steps.
 */

static void
FreeAtom(TkUndoAtom *atomPtr)
{
    if (atomPtr != nullptr) {
	FreeSubAtoms(atomPtr->apply);
	FreeSubAtoms(atomPtr->revert);
	ckfree(atomPtr);
    }
}

/*
 * FreeList --
 *	Free every element of a list, leaving it empty.
 */

static void
FreeList(TkUndoList *listPtr)
{
    TkUndoAtom *atomPtr = listPtr->topPtr;

    *listPtr = {nullptr, nullptr, 0};
    while (atomPtr != nullptr) {
	TkUndoAtom *nextPtr = atomPtr->nextPtr;
	FreeAtom(atomPtr);
	atomPtr = nextPtr;
    }
}

/*
 * PopAtom --
 *	Unlink and answer the top of a list, or NULL when it is empty.
 */

static TkUndoAtom *
PopAtom(TkUndoList *listPtr)
{
    TkUndoAtom *atomPtr = listPtr->topPtr;

    if (atomPtr == nullptr) {
	return nullptr;
    }
    listPtr->topPtr = atomPtr->nextPtr;
    if (listPtr->topPtr != nullptr) {
	listPtr->topPtr->prevPtr = nullptr;
    } else {
	listPtr->bottomPtr = nullptr;
    }
    if (atomPtr->type == TK_UNDO_SEPARATOR) {
	listPtr->numSeparators--;
    }
    atomPtr->nextPtr = nullptr;
    return atomPtr;
}

/*
 * PushAtom --
 *	Put an element on top of a list.
 */

static void
PushAtom(TkUndoList *listPtr, TkUndoAtom *atomPtr)
{
    atomPtr->nextPtr = listPtr->topPtr;
    atomPtr->prevPtr = nullptr;
    if (listPtr->topPtr != nullptr) {
	listPtr->topPtr->prevPtr = atomPtr;
    } else {
	listPtr->bottomPtr = atomPtr;
    }
    listPtr->topPtr = atomPtr;
    if (atomPtr->type == TK_UNDO_SEPARATOR) {
	listPtr->numSeparators++;
    }
}

/*
 * PopBottomAtom --
 *	Unlink and answer the oldest element of a list that is not empty.
 */

static TkUndoAtom *
PopBottomAtom(TkUndoList *listPtr)
{
    TkUndoAtom *atomPtr = listPtr->bottomPtr;

    listPtr->bottomPtr = atomPtr->prevPtr;
    if (listPtr->bottomPtr != nullptr) {
	listPtr->bottomPtr->nextPtr = nullptr;
    } else {
	listPtr->topPtr = nullptr;
    }
    if (atomPtr->type == TK_UNDO_SEPARATOR) {
	listPtr->numSeparators--;
    }
    atomPtr->prevPtr = nullptr;
    return atomPtr;
}

/*
 * AppendSubAtom --
 *	End a new step's chain and append it to subAtomList when one is
 *	given.
 */

static void
AppendSubAtom(TkUndoSubAtom *subAtomList, TkUndoSubAtom *atomPtr)
{
    atomPtr->nextPtr = nullptr;
    if (subAtomList != nullptr) {
	while (subAtomList->nextPtr != nullptr) {
	    subAtomList = subAtomList->nextPtr;
	}
	subAtomList->nextPtr = atomPtr;
    }
}

/*
 * EvaluateActionList --
 *	Run the steps in order; the first one that fails ends the list and
 *	its code is the answer. The interpreter result is the last step's.
 */

static int
EvaluateActionList(Tcl_Interp *interp, TkUndoSubAtom *action)
{
    int result = TCL_OK;

    for (; action != nullptr && result == TCL_OK; action = action->nextPtr) {
	if (action->callbackProc != nullptr) {
	    result = action->callbackProc(interp, action->clientData,
		    action->action);
	} else if (action->command != nullptr) {
	    TkTextObjRef cmdPtr(Tcl_NewObj());
	    Tcl_GetCommandFullName(interp, action->command, cmdPtr.get());
	    if (action->action != nullptr) {
		Tcl_ListObjAppendList(nullptr, cmdPtr.get(), action->action);
	    }
	    result = Tcl_EvalObjEx(interp, cmdPtr.get(), TCL_EVAL_GLOBAL);
	} else {
	    /* The step's reference keeps the script alive while it runs. */
	    result = Tcl_EvalObjEx(interp, action->action, TCL_EVAL_GLOBAL);
	}
    }
    return result;
}

/*
 * HasAction --
 *	Whether a list holds at least one action.
 */

static int
HasAction(const TkUndoAtom *atomPtr)
{
    for (; atomPtr != nullptr; atomPtr = atomPtr->nextPtr) {
	if (atomPtr->type == TK_UNDO_ACTION) {
	    return 1;
	}
    }
    return 0;
}

/*
 * TkTextEditCmd --
 *	The "edit" subcommand: dispatches on its option after checking the
 *	option's word count.
 */

int
TkTextEditCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    int index;

    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], editSubcommands,
	    sizeof(EditSubcommand), "edit option", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    const EditSubcommand &cmd = editSubcommands[index];
    if (objc < cmd.minWords || (cmd.maxWords >= 0 && objc > cmd.maxWords)) {
	Tcl_WrongNumArgs(interp, 3, objv, cmd.usage);
	return TCL_ERROR;
    }
    return cmd.proc(textPtr, interp, objc, objv);
}

/*
 * EditCanRedoCmd --
 *	"edit canredo": whether a redo would replay something.
 */

static int
EditCanRedoCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const /*objv*/[])
{
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(
	    HasAction(textPtr->sharedTextPtr->undoStack->redoStack.topPtr)));
    return TCL_OK;
}

/*
 * EditCanUndoCmd --
 *	"edit canundo": whether an undo would replay something.
 */

static int
EditCanUndoCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const /*objv*/[])
{
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(
	    HasAction(textPtr->sharedTextPtr->undoStack->undoStack.topPtr)));
    return TCL_OK;
}

/*
 * EditModifiedCmd --
 *	"edit modified ?boolean?": read the modified state, or set it and
 *	tell this widget through <<Modified>>. A true value fixes the state
 *	until it is set false again. Changes: isDirty, modifiedFixed.
 */

static int
EditModifiedCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    int setModified;

    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(sharedTextPtr->isDirty != 0));
	return TCL_OK;
    }
    if (Tcl_GetBooleanFromObj(interp, objv[3], &setModified) != TCL_OK) {
	return TCL_ERROR;
    }
    sharedTextPtr->isDirty = setModified ? 1 : 0;
    sharedTextPtr->modifiedFixed = setModified ? 1 : 0;
    TkTextModifiedEvent(textPtr);
    return TCL_OK;
}

/*
 * EditRedoCmd --
 *	"edit redo": replay the group undone last.
 */

static int
EditRedoCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const /*objv*/[])
{
    return EditReplay(textPtr, interp, 1);
}

/*
 * EditResetCmd --
 *	"edit reset": forget everything that could be undone or redone.
 */

static int
EditResetCmd(TkText *textPtr, Tcl_Interp * /*interp*/, int /*objc*/,
	Tcl_Obj *const /*objv*/[])
{
    TkUndoClearStacks(textPtr->sharedTextPtr->undoStack);
    return TCL_OK;
}

/*
 * EditSeparatorCmd --
 *	"edit separator": close the group on top of the undo list, also while
 *	undo is off.
 */

static int
EditSeparatorCmd(TkText *textPtr, Tcl_Interp * /*interp*/, int /*objc*/,
	Tcl_Obj *const /*objv*/[])
{
    TkUndoInsertUndoSeparator(textPtr->sharedTextPtr->undoStack);
    return TCL_OK;
}

/*
 * EditUndoCmd --
 *	"edit undo": reverse the group on top of the undo list.
 */

static int
EditUndoCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const /*objv*/[])
{
    return EditReplay(textPtr, interp, 0);
}

/*
 * EditReplay --
 *	Undo (redo 0) or redo one group. The replayed changes are not
 *	recorded, and each of them moves the modified counter down during an
 *	undo and up during a redo. Recording is held off by a flag of its
 *	own, not by -undo, so that a binding that configures the widget
 *	meanwhile cannot switch it back on. With undo off, during another
 *	replay, or in a disabled widget, nothing happens and both lists stay
 *	as they are. Afterwards the next recorded change opens a group of its
 *	own. Changes: the document's text, lists, isDirty and lastEditMode.
 */

static int
EditReplay(TkText *textPtr, Tcl_Interp *interp, int redo)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    if (!sharedTextPtr->undo || sharedTextPtr->replaying
	    || textPtr->state == TEXT_STATE_DISABLED) {
	return TCL_OK;
    }

    /*
     * The replayed steps run scripts and send virtual events; bindings may
     * destroy every widget of the document, which must then outlive the
     * replay with its lists.
     */

    TextSharedHold hold(sharedTextPtr);
    sharedTextPtr->replaying = 1;
    sharedTextPtr->dirtyIncrement = redo ? 1 : -1;
    int code = redo ? TkUndoApply(sharedTextPtr->undoStack)
	    : TkUndoRevert(sharedTextPtr->undoStack);
    sharedTextPtr->dirtyIncrement = 1;
    sharedTextPtr->replaying = 0;

    /*
     * An undo consumes the separator below its group; without this a
     * following change of the kind recorded last would join the group
     * beneath.
     */

    sharedTextPtr->lastEditMode = EDIT_OTHER;
    Tcl_ResetResult(interp);
    if (code != TCL_OK) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		redo ? "nothing to redo" : "nothing to undo", -1));
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * TkTextShareUndoOptions --
 *	The -undo, -maxundo and -autoseparators values of textPtr become the
 *	document's and every peer's, so that each widget reports the
 *	settings in force. Changes: the document's undo settings and depth
 *	limit (which may cut old groups), the peers' option fields.
 */

void
TkTextShareUndoOptions(TkText *textPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    sharedTextPtr->undo = textPtr->undo;
    sharedTextPtr->maxUndo = textPtr->maxUndo;
    sharedTextPtr->autoSeparators = textPtr->autoSeparators;
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	peerPtr->undo = textPtr->undo;
	peerPtr->maxUndo = textPtr->maxUndo;
	peerPtr->autoSeparators = textPtr->autoSeparators;
    }
    TkUndoSetDepth(sharedTextPtr->undoStack, textPtr->maxUndo);
}
