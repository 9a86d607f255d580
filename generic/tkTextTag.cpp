/*
 * tkTextTag.cpp --
 *
 *	Tags: named sets of display options and bindings applied to ranges of
 *	text, the "tag" subcommand, the tracking of the tags under the pointer
 *	that makes Enter and Leave bindings work, and the loss of the PRIMARY
 *	selection. The document keeps its tags in a table by name; each widget
 *	has a private "sel" tag for its selection. Priorities of the table's
 *	tags and of every widget's "sel" tag stay distinct and dense in
 *	0..numTags-1.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

/* The one name string of every widget's selection tag. Bindings are keyed
 * by name pointers, so "sel" bindings reach the "sel" tag of every peer. */
static const char selTagName[] = "sel";

/* Tag names TagBindEvent passes from the stack before it allocates. */
constexpr int TAG_BIND_INLINE = 10;

/* The button bits of an event state. */
constexpr unsigned int ALL_BUTTONS =
	Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

/* The events a tag binding may ask for: the pointer and keyboard events
 * that TkTextBindProc receives. */
constexpr unsigned long TAG_BINDABLE_EVENTS = KeyPressMask | KeyReleaseMask
	| ButtonPressMask | ButtonReleaseMask | EnterWindowMask
	| LeaveWindowMask | PointerMotionMask | Button1MotionMask
	| Button2MotionMask | Button3MotionMask | Button4MotionMask
	| Button5MotionMask | ButtonMotionMask | VirtualEventMask;

/*
 * ----------------------------------------------------------------------
 * The tag option table.
 * ----------------------------------------------------------------------
 */

/* A "stringtable" option: an int field holding the position of a word in
 * a fixed list, or unsetValue when the option is not set. */
struct TagStringTable {
    const char *kind;		/* Option name without its dash: the kind of
				 * value in Tcl_GetIndexFromObj's message. */
    const char *const *words;	/* The words, NULL-terminated. */
    int unsetValue;		/* Stored for an empty value. */
};

static const char *const tabStyleWords[] = {"tabular", "wordprocessor",
	nullptr};
static_assert(sizeof(tabStyleWords) / sizeof(tabStyleWords[0])
	== TK_TEXT_TABSTYLE_NONE + 1, "one word per set -tabstyle value");
static const char *const wrapWords[] = {"char", "none", "word", nullptr};
static_assert(sizeof(wrapWords) / sizeof(wrapWords[0])
	== TEXT_WRAPMODE_NULL + 1, "one word per set -wrap value");

static const TagStringTable tabStyleTable = {
    "tabstyle", tabStyleWords, TK_TEXT_TABSTYLE_NONE
};
static const TagStringTable wrapTable = {
    "wrap", wrapWords, TEXT_WRAPMODE_NULL
};

/*
 * StringTableSetProc --
 *	Tk's set procedure of a "stringtable" option: an empty value stores
 *	the unset number, any other must be one of the words or a unique
 *	abbreviation. Changes: the int field; the old value goes to
 *	saveInternalPtr.
 */

static int
StringTableSetProc(ClientData clientData, Tcl_Interp *interp,
	Tk_Window /*tkwin*/, Tcl_Obj **valuePtr, char *recordPtr,
	int internalOffset, char *saveInternalPtr, int /*flags*/) noexcept
{
    const TagStringTable *tablePtr =
	    static_cast<const TagStringTable *>(clientData);
    int value = tablePtr->unsetValue;
    int length = 0;

    if (*valuePtr != nullptr) {
	Tcl_GetStringFromObj(*valuePtr, &length);
    }
    if (length > 0 && Tcl_GetIndexFromObj(interp, *valuePtr, tablePtr->words,
	    tablePtr->kind, 0, &value) != TCL_OK) {
	return TCL_ERROR;
    }
    memcpy(saveInternalPtr, recordPtr + internalOffset, sizeof(int));
    memcpy(recordPtr + internalOffset, &value, sizeof(int));
    return TCL_OK;
}

/*
 * StringTableGetProc --
 *	The word of a "stringtable" option, or an empty value when unset.
 */

static Tcl_Obj *
StringTableGetProc(ClientData clientData, Tk_Window /*tkwin*/,
	char *recordPtr, int internalOffset) noexcept
{
    const TagStringTable *tablePtr =
	    static_cast<const TagStringTable *>(clientData);
    int value;

    memcpy(&value, recordPtr + internalOffset, sizeof(int));
    if (value < 0 || value >= tablePtr->unsetValue) {
	return Tcl_NewObj();
    }
    return Tcl_NewStringObj(tablePtr->words[value], -1);
}

/*
 * StringTableRestoreProc --
 *	Put the number saved by StringTableSetProc back.
 */

static void
StringTableRestoreProc(ClientData /*clientData*/, Tk_Window /*tkwin*/,
	char *internalPtr, char *saveInternalPtr) noexcept
{
    memcpy(internalPtr, saveInternalPtr, sizeof(int));
}

static const Tk_ObjCustomOption tabStyleOption = {
    "stringtable",		/* name */
    StringTableSetProc,		/* setProc */
    StringTableGetProc,		/* getProc */
    StringTableRestoreProc,	/* restoreProc */
    nullptr,			/* freeProc */
    const_cast<TagStringTable *>(&tabStyleTable)	/* clientData */
};

static const Tk_ObjCustomOption wrapOption = {
    "stringtable",		/* name */
    StringTableSetProc,		/* setProc */
    StringTableGetProc,		/* getProc */
    StringTableRestoreProc,	/* restoreProc */
    nullptr,			/* freeProc */
    const_cast<TagStringTable *>(&wrapTable)	/* clientData */
};

/* Every option may be empty, which unsets it; nothing has a database
 * name, and tags are never given their defaults (Tk_InitOptions is not
 * called for them), so the defaults only show in "tag configure". */
static const Tk_OptionSpec tagOptionSpecs[] = {
    {TK_OPTION_BORDER, "-background", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, border), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_BITMAP, "-bgstipple", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, bgStipple), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_PIXELS, "-borderwidth", nullptr, nullptr, "0",
	offsetof(TkTextTag, borderWidthPtr), offsetof(TkTextTag, borderWidth),
	TK_OPTION_NULL_OK | TK_OPTION_DONT_SET_DEFAULT, nullptr, 0},
    {TK_OPTION_STRING, "-elide", nullptr, nullptr, "0", -1,
	offsetof(TkTextTag, elideString),
	TK_OPTION_NULL_OK | TK_OPTION_DONT_SET_DEFAULT, nullptr, 0},
    {TK_OPTION_BITMAP, "-fgstipple", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, fgStipple), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_FONT, "-font", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, tkfont), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_COLOR, "-foreground", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, fgColor), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-justify", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, justifyString), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-lmargin1", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, lMargin1String), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-lmargin2", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, lMargin2String), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-offset", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, offsetString), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-overstrike", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, overstrikeString), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-relief", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, reliefString), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-rmargin", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, rMarginString), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-spacing1", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, spacing1String), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-spacing2", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, spacing2String), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-spacing3", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, spacing3String), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-tabs", nullptr, nullptr, nullptr,
	offsetof(TkTextTag, tabStringPtr), -1, TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_CUSTOM, "-tabstyle", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, tabStyle), TK_OPTION_NULL_OK, &tabStyleOption, 0},
    {TK_OPTION_STRING, "-underline", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, underlineString), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_CUSTOM, "-wrap", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextTag, wrapMode), TK_OPTION_NULL_OK, &wrapOption, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0}
};

/* How a configured option's string becomes its number. */
enum TagConversionKind : int {
    CONVERT_RELIEF,		/* Tk_GetRelief. */
    CONVERT_JUSTIFY,		/* Tk_GetJustify. */
    CONVERT_PIXELS,		/* GetTagPixels. */
    CONVERT_SPACING,		/* GetTagPixels, negative values become 0. */
    CONVERT_BOOLEAN,		/* Tcl_GetBoolean. */
    CONVERT_TABS		/* TkTextGetTabs into tabArrayPtr. */
};

/* One option that "tag configure" converts after Tk_SetOptions. */
struct TagConversion {
    const char *optionName;	/* As in tagOptionSpecs. */
    TagConversionKind kind;
    char *TkTextTag::*stringField;	/* The string Tk stores; NULL for
					 * -tabs, held as an object. */
    int TkTextTag::*valueField;		/* The converted number; NULL for
					 * -tabs. */
};

/* In the order the conversions run: a failure stops there. */
static const TagConversion tagConversions[] = {
    {"-relief", CONVERT_RELIEF, &TkTextTag::reliefString, &TkTextTag::relief},
    {"-justify", CONVERT_JUSTIFY, &TkTextTag::justifyString,
	&TkTextTag::justify},
    {"-lmargin1", CONVERT_PIXELS, &TkTextTag::lMargin1String,
	&TkTextTag::lMargin1},
    {"-lmargin2", CONVERT_PIXELS, &TkTextTag::lMargin2String,
	&TkTextTag::lMargin2},
    {"-offset", CONVERT_PIXELS, &TkTextTag::offsetString, &TkTextTag::offset},
    {"-rmargin", CONVERT_PIXELS, &TkTextTag::rMarginString,
	&TkTextTag::rMargin},
    {"-spacing1", CONVERT_SPACING, &TkTextTag::spacing1String,
	&TkTextTag::spacing1},
    {"-spacing2", CONVERT_SPACING, &TkTextTag::spacing2String,
	&TkTextTag::spacing2},
    {"-spacing3", CONVERT_SPACING, &TkTextTag::spacing3String,
	&TkTextTag::spacing3},
    {"-overstrike", CONVERT_BOOLEAN, &TkTextTag::overstrikeString,
	&TkTextTag::overstrike},
    {"-tabs", CONVERT_TABS, nullptr, nullptr},
    {"-underline", CONVERT_BOOLEAN, &TkTextTag::underlineString,
	&TkTextTag::underline},
    {"-elide", CONVERT_BOOLEAN, &TkTextTag::elideString, &TkTextTag::elide}
};
constexpr int NUM_TAG_CONVERSIONS =
	sizeof(tagConversions) / sizeof(tagConversions[0]);

/*
 * ----------------------------------------------------------------------
 * Tag records and priorities.
 * ----------------------------------------------------------------------
 */

/*
 * TkTextCreateTag --
 *	Answer the tag called tagName, creating it with every option unset
 *	and the highest priority if needed. *newTag (when given) says whether
 *	it was created. Changes: the document's numTags and tag table; a new
 *	"sel" tag holds a reference on its widget.
 */

TkTextTag *
TkTextCreateTag(TkText *textPtr, const char *tagName, int *newTag)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    Tcl_HashEntry *hPtr = nullptr;
    const char *name;

    if (strcmp(tagName, selTagName) == 0) {
	if (textPtr->selTagPtr != nullptr) {
	    if (newTag) {
		*newTag = 0;
	    }
	    return textPtr->selTagPtr;
	}
	name = selTagName;
    } else {
	int isNew;
	hPtr = Tcl_CreateHashEntry(&sharedTextPtr->tagTable, tagName, &isNew);
	if (!isNew) {
	    if (newTag) {
		*newTag = 0;
	    }
	    return static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr));
	}
	name = static_cast<const char *>(
		Tcl_GetHashKey(&sharedTextPtr->tagTable, hPtr));
    }
    if (newTag) {
	*newTag = 1;
    }

    TkTextTag *tagPtr = reinterpret_cast<TkTextTag *>(
	    ckalloc(sizeof(TkTextTag)));
    memset(tagPtr, 0, sizeof(TkTextTag));
    tagPtr->name = name;
    tagPtr->priority = sharedTextPtr->numTags++;
    tagPtr->relief = TK_RELIEF_FLAT;
    tagPtr->tabStyle = TK_TEXT_TABSTYLE_NONE;
    tagPtr->wrapMode = TEXT_WRAPMODE_NULL;
    if (hPtr == nullptr) {
	tagPtr->textPtr = textPtr;
	textPtr->refCount++;
    } else {
	Tcl_SetHashValue(hPtr, tagPtr);
    }

    /* Widgets without an interpreter are tree clients of tests only. */
    if (textPtr->interp != nullptr) {
	tagPtr->optionTable = Tk_CreateOptionTable(textPtr->interp,
		tagOptionSpecs);
    }
    return tagPtr;
}

/*
 * FindTag --
 *	The tag named by tagName: "sel" is the widget's own selection tag,
 *	other names come from the document's table. NULL when there is none,
 *	with an error message in interp when one is given.
 */

static TkTextTag *
FindTag(Tcl_Interp *interp, const TkText *textPtr, Tcl_Obj *tagName)
{
    const char *name = Tcl_GetString(tagName);

    if (strcmp(name, selTagName) == 0) {
	return textPtr->selTagPtr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(
	    &textPtr->sharedTextPtr->tagTable, name);
    if (hPtr != nullptr) {
	return static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr));
    }
    if (interp != nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"tag \"%s\" isn't defined in text widget", name));
    }
    return nullptr;
}

/*
 * ChangeTagPriority --
 *	Give tagPtr priority prio (clamped), shifting the tags in between.
 *	Every widget's "sel" tag takes part, so priorities stay distinct
 *	whichever peer asks.
 */

static void
ChangeTagPriority(TkText *textPtr, TkTextTag *tagPtr, int prio)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    if (prio < 0) {
	prio = 0;
    }
    if (prio >= sharedTextPtr->numTags) {
	prio = sharedTextPtr->numTags - 1;
    }
    if (prio == tagPtr->priority) {
	return;
    }
    int low, high, delta;
    if (prio < tagPtr->priority) {
	low = prio;
	high = tagPtr->priority - 1;
	delta = 1;
    } else {
	low = tagPtr->priority + 1;
	high = prio;
	delta = -1;
    }
    auto shift = [low, high, delta](TkTextTag *otherPtr) {
	if (otherPtr != nullptr && otherPtr->priority >= low
		&& otherPtr->priority <= high) {
	    otherPtr->priority += delta;
	}
    };
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	shift(peerPtr->selTagPtr);
    }
    Tcl_HashSearch search;
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedTextPtr->tagTable,
	    &search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	shift(static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr)));
    }
    tagPtr->priority = prio;
}

/*
 * SortTags --
 *	Sort numTags tags by increasing priority, in place.
 */

static void
SortTags(int numTags, TkTextTag **tagArrayPtr)
{
    std::sort(tagArrayPtr, tagArrayPtr + std::max(numTags, 0),
	    [](const TkTextTag *first, const TkTextTag *second) {
		return first->priority < second->priority;
	    });
}

/*
 * TkTextDeleteTag --
 *	Remove tagPtr from the whole document and free it; the caller removes
 *	a table entry. Changes: the text's toggles, the bindings of the tag,
 *	priorities and numTags.
 */

void
TkTextDeleteTag(TkText *textPtr, TkTextTag *tagPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextIndex first, last;

    TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, 0, 0, &first);
    TkTextMakeByteIndex(sharedTextPtr->tree, nullptr,
	    TkBTreeNumLines(sharedTextPtr->tree, nullptr), 0, &last);
    TkBTreeTag(&first, &last, tagPtr, 0);
    if (tagPtr == textPtr->selTagPtr) {
	TkTextSelectionEvent(textPtr);	/* Sends nothing while destroying. */
    } else if (sharedTextPtr->bindingTable != nullptr) {
	Tk_DeleteAllBindings(sharedTextPtr->bindingTable,
		(ClientData) tagPtr->name);
    }
    ChangeTagPriority(textPtr, tagPtr, sharedTextPtr->numTags - 1);
    sharedTextPtr->numTags--;
    TkTextFreeTag(textPtr, tagPtr);
}

/*
 * ForgetCurrentTag --
 *	Take tagPtr out of a widget's array of tags under the pointer,
 *	keeping the order of the rest.
 */

static void
ForgetCurrentTag(TkText *textPtr, const TkTextTag *tagPtr)
{
    for (int i = 0; i < textPtr->numCurTags; i++) {
	if (textPtr->curTagArrayPtr[i] == tagPtr) {
	    memmove(&textPtr->curTagArrayPtr[i],
		    &textPtr->curTagArrayPtr[i + 1],
		    (textPtr->numCurTags - i - 1) * sizeof(TkTextTag *));
	    textPtr->numCurTags--;
	    return;
	}
    }
}

/*
 * TkTextFreeTag --
 *	Free a tag record: its option values, its tab array and its place in
 *	the arrays of tags under the pointer of the widget and of its peers
 *	(a shared tag may be under any peer's pointer). A private tag drops
 *	its reference on its widget, which may free the widget record.
 */

void
TkTextFreeTag(TkText *textPtr, TkTextTag *tagPtr)
{
    if (tagPtr->optionTable != nullptr && textPtr->tkwin != nullptr) {
	Tk_FreeConfigOptions(reinterpret_cast<char *>(tagPtr),
		tagPtr->optionTable, textPtr->tkwin);
    }
    if (tagPtr->tabArrayPtr != nullptr) {
	ckfree(tagPtr->tabArrayPtr);
    }
    ForgetCurrentTag(textPtr, tagPtr);
    if (textPtr->sharedTextPtr != nullptr) {
	for (TkText *peerPtr = textPtr->sharedTextPtr->peers;
		peerPtr != nullptr; peerPtr = peerPtr->next) {
	    if (peerPtr != textPtr) {
		ForgetCurrentTag(peerPtr, tagPtr);
	    }
	}
    }
    TkText *ownerPtr = tagPtr->textPtr;
    if (ownerPtr != nullptr && ownerPtr != textPtr) {
	Tcl_Panic("Tag being deleted from wrong widget");
    }
    ckfree(tagPtr);
    if (ownerPtr != nullptr) {
	TkTextRelease(ownerPtr);
    }
}

/*
 * DeleteTableTag --
 *	Delete a tag of the document's table with its table entry, as "tag
 *	delete" does. Changes: see TkTextDeleteTag.
 */

static void
DeleteTableTag(TkText *textPtr, TkTextTag *tagPtr)
{
    /* The entry's key is the tag's name, still needed by the deletion. */
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(
	    &textPtr->sharedTextPtr->tagTable, tagPtr->name);

    TkTextDeleteTag(textPtr, tagPtr);
    Tcl_DeleteHashEntry(hPtr);
}

/*
 * RedrawTagViews --
 *	Redraw tagPtr over index1Ptr..index2Ptr where it shows: in every peer,
 *	or only in textPtr for a widget's private tag.
 */

static void
RedrawTagViews(TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, TkTextTag *tagPtr, int withTag)
{
    if (tagPtr->textPtr != nullptr) {
	TkTextRedrawTagInWidget(textPtr, index1Ptr, index2Ptr, tagPtr,
		withTag);
    } else {
	TkTextRedrawTag(textPtr->sharedTextPtr, index1Ptr, index2Ptr, tagPtr,
		withTag);
    }
}

/*
 * TkTextUpdateTagFlags --
 *	Recompute affectsDisplayGeometry (some option that changes line
 *	layout or height is set) and affectsDisplay (some option that
 *	changes the look is set) from the tag's options.
 */

void
TkTextUpdateTagFlags(TkTextTag *tagPtr)
{
    tagPtr->affectsDisplayGeometry = tagPtr->elideString != nullptr
	    || tagPtr->tkfont != nullptr || tagPtr->justifyString != nullptr
	    || tagPtr->lMargin1String != nullptr
	    || tagPtr->lMargin2String != nullptr
	    || tagPtr->offsetString != nullptr
	    || tagPtr->rMarginString != nullptr
	    || tagPtr->spacing1String != nullptr
	    || tagPtr->spacing2String != nullptr
	    || tagPtr->spacing3String != nullptr
	    || tagPtr->tabStringPtr != nullptr
	    || tagPtr->tabStyle != TK_TEXT_TABSTYLE_NONE
	    || tagPtr->wrapMode != TEXT_WRAPMODE_NULL;
    tagPtr->affectsDisplay = tagPtr->affectsDisplayGeometry
	    || tagPtr->border != nullptr || tagPtr->reliefString != nullptr
	    || tagPtr->bgStipple != None || tagPtr->fgColor != nullptr
	    || tagPtr->fgStipple != None
	    || tagPtr->overstrikeString != nullptr
	    || tagPtr->underlineString != nullptr;
}

/*
 * ----------------------------------------------------------------------
 * Configuring a tag.
 * ----------------------------------------------------------------------
 */

/*
 * The strings of the converted options as they were before a configure,
 * so that the options a failed configure could not convert get their old
 * values back: a bad string left stored would fail every later configure
 * of the tag again.
 */

class TagOldValues {
public:
    explicit TagOldValues(const TkTextTag *tagPtr) {
	for (int i = 0; i < NUM_TAG_CONVERSIONS; i++) {
	    const TagConversion &conv = tagConversions[i];
	    Tcl_Obj *objPtr;
	    if (conv.stringField == nullptr) {
		objPtr = tagPtr->tabStringPtr;
	    } else {
		const char *string = tagPtr->*conv.stringField;
		objPtr = (string != nullptr)
			? Tcl_NewStringObj(string, -1) : nullptr;
	    }
	    if (objPtr != nullptr) {
		Tcl_IncrRefCount(objPtr);
	    }
	    valuePtrs[i] = objPtr;
	}
    }
    ~TagOldValues() {
	for (Tcl_Obj *objPtr : valuePtrs) {
	    if (objPtr != nullptr) {
		Tcl_DecrRefCount(objPtr);
	    }
	}
    }
    TagOldValues(const TagOldValues &) = delete;
    TagOldValues &operator=(const TagOldValues &) = delete;

    /* Put back the old strings of the conversions from first on; the
     * interpreter's error message stays. */
    void Restore(Tcl_Interp *interp, TkText *textPtr, TkTextTag *tagPtr,
	    int first) const {
	std::vector<Tcl_Obj *> words;
	for (int i = first; i < NUM_TAG_CONVERSIONS; i++) {
	    words.push_back(Tcl_NewStringObj(tagConversions[i].optionName,
		    -1));
	    words.push_back((valuePtrs[i] != nullptr)
		    ? valuePtrs[i] : Tcl_NewObj());
	}
	for (Tcl_Obj *objPtr : words) {
	    Tcl_IncrRefCount(objPtr);
	}
	TkTextObjRef messagePtr(Tcl_GetObjResult(interp));
	Tk_SetOptions(interp, reinterpret_cast<char *>(tagPtr),
		tagPtr->optionTable, static_cast<int>(words.size()),
		words.data(), textPtr->tkwin, nullptr, nullptr);
	Tcl_SetObjResult(interp, messagePtr.get());
	for (Tcl_Obj *objPtr : words) {
	    Tcl_DecrRefCount(objPtr);
	}
    }

private:
    Tcl_Obj *valuePtrs[NUM_TAG_CONVERSIONS];
};

/*
 * GetTagPixels --
 *	Tk_GetPixels for a tag's distance, with distances beyond the range of
 *	an int saturating instead of wrapping; "nan" is no distance.
 */

static int
GetTagPixels(Tcl_Interp *interp, Tk_Window tkwin, const char *string,
	int *pixelsPtr)
{
    double mm;

    if (Tk_GetScreenMM(interp, tkwin, string, &mm) != TCL_OK) {
	return TCL_ERROR;
    }
    Screen *screenPtr = Tk_Screen(tkwin);
    double pixels = mm * WidthOfScreen(screenPtr) / WidthMMOfScreen(screenPtr);
    if (std::isnan(pixels)) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad screen distance \"%s\"",
		string));
	return TCL_ERROR;
    }
    if (pixels >= INT_MAX) {
	*pixelsPtr = INT_MAX;
	return TCL_OK;
    }
    if (pixels <= INT_MIN) {
	*pixelsPtr = INT_MIN;
	return TCL_OK;
    }
    return Tk_GetPixels(interp, tkwin, string, pixelsPtr);
}

/*
 * ConvertTagOption --
 *	Turn one configured option's string into its number, or parse the
 *	tab stops. On failure the numbers stay as they were and the message
 *	of the conversion routine is left in interp. Changes: the option's
 *	number; tabArrayPtr (freed, replaced, or NULL when -tabs is unset).
 */

static int
ConvertTagOption(Tcl_Interp *interp, TkText *textPtr, TkTextTag *tagPtr,
	const TagConversion &conv)
{
    if (conv.kind == CONVERT_TABS) {
	TkTextTabArray *tabArrayPtr = nullptr;
	if (tagPtr->tabStringPtr != nullptr) {
	    tabArrayPtr = TkTextGetTabs(interp, textPtr, tagPtr->tabStringPtr);
	    if (tabArrayPtr == nullptr) {
		return TCL_ERROR;
	    }
	}
	if (tagPtr->tabArrayPtr != nullptr) {
	    ckfree(tagPtr->tabArrayPtr);
	}
	tagPtr->tabArrayPtr = tabArrayPtr;
	return TCL_OK;
    }

    const char *string = tagPtr->*conv.stringField;
    if (string == nullptr) {
	return TCL_OK;
    }
    int value = 0, code = TCL_OK;
    switch (conv.kind) {
    case CONVERT_RELIEF:
	code = Tk_GetRelief(interp, string, &value);
	break;
    case CONVERT_JUSTIFY: {
	Tk_Justify justify = TK_JUSTIFY_LEFT;
	code = Tk_GetJustify(interp, string, &justify);
	value = justify;
	break;
    }
    case CONVERT_PIXELS:
    case CONVERT_SPACING:
	code = GetTagPixels(interp, textPtr->tkwin, string, &value);
	if (conv.kind == CONVERT_SPACING && value < 0) {
	    value = 0;
	}
	break;
    case CONVERT_BOOLEAN:
	code = Tcl_GetBoolean(interp, string, &value);
	break;
    case CONVERT_TABS:
	break;
    }
    if (code != TCL_OK) {
	return TCL_ERROR;
    }
    tagPtr->*conv.valueField = value;
    return TCL_OK;
}

/*
 * ConfigureTag --
 *	Apply option/value words to a tag: Tk_SetOptions, then the
 *	conversions in order. A failure stops there with the routine's
 *	message; the options converted before it stay set and those not
 *	converted get their old values back. On every path the widget's
 *	selection options follow its "sel" tag, the tag's display flags are
 *	recomputed and, unless the tag is new, its ranges are redrawn.
 */

static int
ConfigureTag(Tcl_Interp *interp, TkText *textPtr, TkTextTag *tagPtr,
	int objc, Tcl_Obj *const objv[], int isNew)
{
    TagOldValues oldValues(tagPtr);
    int code = Tk_SetOptions(interp, reinterpret_cast<char *>(tagPtr),
	    tagPtr->optionTable, objc, objv, textPtr->tkwin, nullptr, nullptr);

    /*
     * When Tk_SetOptions failed, the options before the bad one are set
     * and are converted like any others; its message is the one to keep.
     */

    TkTextObjRef setMessagePtr((code != TCL_OK)
	    ? Tcl_GetObjResult(interp) : nullptr);
    for (int i = 0; i < NUM_TAG_CONVERSIONS; i++) {
	if (ConvertTagOption(interp, textPtr, tagPtr, tagConversions[i])
		!= TCL_OK) {
	    oldValues.Restore(interp, textPtr, tagPtr, i);
	    if (setMessagePtr.get() != nullptr) {
		Tcl_SetObjResult(interp, setMessagePtr.get());
	    }
	    code = TCL_ERROR;
	    break;
	}
    }
    if (tagPtr->borderWidth < 0) {
	tagPtr->borderWidth = 0;
    }

    /*
     * The widget shares these values with its "sel" tag, which owns them:
     * Tk_SetOptions has just freed the old ones, so the widget must take
     * the new ones even when the configure failed.
     */

    if (tagPtr == textPtr->selTagPtr) {
	textPtr->selBorder = tagPtr->border;
	textPtr->selBorderWidth = tagPtr->borderWidth;
	textPtr->selBorderWidthPtr = tagPtr->borderWidthPtr;
	textPtr->selFgColorPtr = tagPtr->fgColor;
    }
    TkTextUpdateTagFlags(tagPtr);
    if (!isNew) {
	RedrawTagViews(textPtr, nullptr, nullptr, tagPtr, 1);
    }
    return code;
}

/*
 * ----------------------------------------------------------------------
 * The selection.
 * ----------------------------------------------------------------------
 */

/*
 * TkTextLostSelection --
 *	Tk's call when another client took the PRIMARY selection. The "sel"
 *	tag stays as it is, so the text stays highlighted. Changes:
 *	GOT_SELECTION, cleared before <<Selection>> goes out so that a
 *	binding selecting text claims the selection anew.
 */

void
TkTextLostSelection(ClientData clientData) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);
    TextHold hold(textPtr);

    textPtr->flags &= ~GOT_SELECTION;
    TkTextSelectionEvent(textPtr);
}

/*
 * ----------------------------------------------------------------------
 * Tag bindings and the tags under the pointer.
 * ----------------------------------------------------------------------
 */

/*
 * TagBindEvent --
 *	Hand eventPtr to the bindings of numTags tags (a NULL entry stands
 *	for no tag). The names are taken before any script runs, so the
 *	scripts may delete tags or destroy the widget.
 */

static void
TagBindEvent(TkText *textPtr, XEvent *eventPtr, int numTags,
	TkTextTag **tagArrayPtr)
{
    ClientData nameSpace[TAG_BIND_INLINE];
    std::vector<ClientData> moreNames;
    ClientData *namePtrs = nameSpace;

    if (numTags > TAG_BIND_INLINE) {
	moreNames.resize(numTags);
	namePtrs = moreNames.data();
    }
    for (int i = 0; i < numTags; i++) {
	namePtrs[i] = (tagArrayPtr[i] != nullptr)
		? (ClientData) tagArrayPtr[i]->name : nullptr;
    }
    Tk_BindEvent(textPtr->sharedTextPtr->bindingTable, eventPtr,
	    textPtr->tkwin, numTags, namePtrs);
}

/*
 * CanDispatch --
 *	Whether events may go to tag bindings: the document has bindings and
 *	the widget is alive.
 */

static bool
CanDispatch(const TkText *textPtr)
{
    return !TkTextDisplayGone(textPtr)
	    && textPtr->sharedTextPtr->bindingTable != nullptr;
}

/*
 * RememberPickEvent --
 *	Keep eventPtr as the widget's pickEvent. A motion or button release
 *	is kept as the EnterNotify at its position, so that a later re-pick
 *	can send Enter from it.
 */

static void
RememberPickEvent(TkText *textPtr, const XEvent *eventPtr)
{
    auto asEnter = [textPtr](const auto &source) {
	XCrossingEvent &enter = textPtr->pickEvent.xcrossing;

	memset(&textPtr->pickEvent, 0, sizeof(XEvent));
	enter.type = EnterNotify;
	enter.serial = source.serial;
	enter.display = source.display;
	enter.window = source.window;
	enter.root = source.root;
	enter.subwindow = source.subwindow;
	enter.time = source.time;
	enter.x = source.x;
	enter.y = source.y;
	enter.x_root = source.x_root;
	enter.y_root = source.y_root;
	enter.mode = NotifyNormal;
	enter.same_screen = source.same_screen;
	enter.focus = False;
	enter.state = source.state;
    };

    switch (eventPtr->type) {
    case MotionNotify:
	asEnter(eventPtr->xmotion);
	break;
    case ButtonRelease:
	asEnter(eventPtr->xbutton);
	break;
    default:
	textPtr->pickEvent = *eventPtr;
	break;
    }
}

/*
 * TkTextPickCurrent --
 *	Find the character under the pointer of eventPtr: the "current" mark
 *	moves there, the tags left get a Leave event and the tags entered an
 *	Enter. Frozen while a button is down, unless a grab ends. Changes:
 *	pickEvent, the tags under the pointer, "current"; bindings run, which
 *	may destroy the widget.
 */

void
TkTextPickCurrent(TkText *textPtr, XEvent *eventPtr)
{
    if (TkTextDisplayGone(textPtr)) {
	return;
    }
    if (textPtr->flags & BUTTON_DOWN) {
	if ((eventPtr->type != EnterNotify && eventPtr->type != LeaveNotify)
		|| (eventPtr->xcrossing.mode != NotifyGrab
		&& eventPtr->xcrossing.mode != NotifyUngrab)) {
	    return;
	}
	textPtr->flags &= ~BUTTON_DOWN;
    }
    TextHold hold(textPtr);

    if (eventPtr != &textPtr->pickEvent) {
	RememberPickEvent(textPtr, eventPtr);
    }

    TkTextTag **newArrayPtr = nullptr;
    int numNewTags = 0;
    if (textPtr->pickEvent.type != LeaveNotify) {
	TkTextIndex index;
	int nearby = 0;
	TkTextPixelIndex(textPtr, textPtr->pickEvent.xcrossing.x,
		textPtr->pickEvent.xcrossing.y, &index, &nearby);
	if (!nearby) {
	    TagInfo info;
	    TkTextTag **tagPtrs = TkBTreeGetTags(&index, textPtr, &info);
	    if (tagPtrs != nullptr) {
		numNewTags = info.numTags;
		newArrayPtr = reinterpret_cast<TkTextTag **>(
			ckalloc(numNewTags * sizeof(TkTextTag *)));
		memcpy(newArrayPtr, tagPtrs, numNewTags * sizeof(TkTextTag *));
	    }
	    TkTextFreeTagInfo(&info);
	}
    }
    SortTags(textPtr->numCurTags, textPtr->curTagArrayPtr);
    SortTags(numNewTags, newArrayPtr);

    /* Tags in both arrays are neither left nor entered. */
    int numOldTags = textPtr->numCurTags;
    TkTextTag **oldArrayPtr = textPtr->curTagArrayPtr;
    std::vector<TkTextTag *> entering(newArrayPtr, newArrayPtr + numNewTags);
    for (int i = 0; i < numOldTags; i++) {
	for (int j = 0; j < numNewTags; j++) {
	    if (oldArrayPtr[i] == entering[j]) {
		oldArrayPtr[i] = nullptr;
		entering[j] = nullptr;
	    }
	}
    }
    textPtr->numCurTags = numNewTags;
    textPtr->curTagArrayPtr = newArrayPtr;

    if (numOldTags > 0 && CanDispatch(textPtr)) {
	XEvent event = textPtr->pickEvent;
	event.type = LeaveNotify;
	TagBindEvent(textPtr, &event, numOldTags, oldArrayPtr);
    }

    /* Deleting tags may have emptied the array without freeing it. */
    if (oldArrayPtr != nullptr) {
	ckfree(oldArrayPtr);
    }
    if (TkTextDisplayGone(textPtr)) {
	return;
    }

    /* The Leave scripts may have changed the text under the pointer. */
    TkTextIndex index;
    int nearby = 0;
    TkTextPixelIndex(textPtr, textPtr->pickEvent.xcrossing.x,
	    textPtr->pickEvent.xcrossing.y, &index, &nearby);
    TkTextSetMark(textPtr, "current", &index);

    /*
     * The tags entered come from the widget's own array, which deleting a
     * tag keeps current: a Leave script may have deleted one of them.
     */

    if (numNewTags == 0 || nearby || !CanDispatch(textPtr)) {
	return;
    }
    std::vector<TkTextTag *> entered;
    for (int i = 0; i < textPtr->numCurTags; i++) {
	TkTextTag *tagPtr = textPtr->curTagArrayPtr[i];
	for (TkTextTag *enteringPtr : entering) {
	    if (enteringPtr == tagPtr) {
		entered.push_back(tagPtr);
		break;
	    }
	}
    }
    if (!entered.empty()) {
	XEvent event = textPtr->pickEvent;
	event.type = EnterNotify;
	TagBindEvent(textPtr, &event, static_cast<int>(entered.size()),
		entered.data());
    }
}

/*
 * ButtonStateMask --
 *	The state bit of a pointer button; 0 for buttons past the fifth.
 */

static unsigned int
ButtonStateMask(unsigned int button)
{
    switch (button) {
    case Button1:
	return Button1Mask;
    case Button2:
	return Button2Mask;
    case Button3:
	return Button3Mask;
    case Button4:
	return Button4Mask;
    case Button5:
	return Button5Mask;
    default:
	return 0;
    }
}

/*
 * TkTextBindProc --
 *	Event handler for pointer, button, key and virtual events: keeps the
 *	tags under the pointer up to date and hands the events to their
 *	bindings. While a button is held the tags under the pointer stay
 *	those of the press. Changes: BUTTON_DOWN, and see TkTextPickCurrent;
 *	bindings run, which may destroy the widget (the record is held).
 */

void
TkTextBindProc(ClientData clientData, XEvent *eventPtr) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);
    TextHold hold(textPtr);
    unsigned int releasedMask = 0;
    bool repick = false;

    switch (eventPtr->type) {
    case ButtonPress:
	textPtr->flags |= BUTTON_DOWN;
	break;
    case ButtonRelease:
	releasedMask = ButtonStateMask(eventPtr->xbutton.button);
	if ((eventPtr->xbutton.state & ALL_BUTTONS) == releasedMask) {
	    textPtr->flags &= ~BUTTON_DOWN;
	    repick = true;
	}
	break;
    case EnterNotify:
    case LeaveNotify:
	if (eventPtr->xcrossing.state & ALL_BUTTONS) {
	    textPtr->flags |= BUTTON_DOWN;
	} else {
	    textPtr->flags &= ~BUTTON_DOWN;
	}
	TkTextPickCurrent(textPtr, eventPtr);
	return;
    case MotionNotify:
	if (eventPtr->xmotion.state & ALL_BUTTONS) {
	    textPtr->flags |= BUTTON_DOWN;
	} else {
	    textPtr->flags &= ~BUTTON_DOWN;
	}
	TkTextPickCurrent(textPtr, eventPtr);
	break;
    default:
	break;
    }

    if (textPtr->numCurTags > 0 && CanDispatch(textPtr)) {
	TagBindEvent(textPtr, eventPtr, textPtr->numCurTags,
		textPtr->curTagArrayPtr);
    }
    if (repick) {
	XEvent event = *eventPtr;
	event.xbutton.state &= ~releasedMask;
	TkTextPickCurrent(textPtr, &event);
    }
}

/*
 * ----------------------------------------------------------------------
 * The tag subcommand.
 * ----------------------------------------------------------------------
 */

/*
 * WidgetEnds --
 *	The widget's first position and the start of its final line, the
 *	bounds of every search over the widget's text.
 */

static void
WidgetEnds(TkText *textPtr, TkTextIndex *firstPtr, TkTextIndex *lastPtr)
{
    TkTextBTree tree = textPtr->sharedTextPtr->tree;

    TkTextMakeByteIndex(tree, textPtr, 0, 0, firstPtr);
    TkTextMakeByteIndex(tree, textPtr, TkBTreeNumLines(tree, textPtr), 0,
	    lastPtr);
}

/*
 * AppendPrintedIndex --
 *	Append the index in line.char form, relative to the widget, to the
 *	list listPtr.
 */

static void
AppendPrintedIndex(TkText *textPtr, Tcl_Obj *listPtr,
	const TkTextIndex *indexPtr)
{
    char buffer[TK_POS_CHARS];
    int length = TkTextPrintIndex(textPtr, indexPtr, buffer);

    Tcl_ListObjAppendElement(nullptr, listPtr,
	    Tcl_NewStringObj(buffer, length));
}

/*
 * SetRangeResult --
 *	Make the two indices, in line.char form, the result.
 */

static void
SetRangeResult(TkText *textPtr, Tcl_Interp *interp,
	const TkTextIndex *startPtr, const TkTextIndex *endPtr)
{
    Tcl_Obj *listPtr = Tcl_NewObj();

    AppendPrintedIndex(textPtr, listPtr, startPtr);
    AppendPrintedIndex(textPtr, listPtr, endPtr);
    Tcl_SetObjResult(interp, listPtr);
}

/*
 * TagAddOrRemove --
 *	"tag add|remove tagName index1 ?index2 index1 index2 ...?": the tag
 *	is created first, then the pairs are done one by one, each parsed
 *	only when its turn comes, so that an index may name the ranges the
 *	pairs before it made. A last single index stands for one index
 *	position; the first pair that is not increasing ends the command, a
 *	bad index fails it with the pairs before it done. Changes: the tag
 *	(created if needed) over the pairs; for the "sel" tag
 *	abortSelections, the PRIMARY claim when adding, and one <<Selection>>
 *	once the pairs are done.
 */

static int
TagAddOrRemove(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[], int add)
{
    const char *tagName = Tcl_GetString(objv[3]);
    TkTextCreateTag(textPtr, tagName, nullptr);

    int code = TCL_OK;
    bool selChanged = false;
    for (int i = 4; i < objc; i += 2) {
	TkTextIndex index1, index2;
	if (TkTextGetObjIndex(interp, textPtr, objv[i], &index1) != TCL_OK
		|| (i + 1 < objc && TkTextGetObjIndex(interp, textPtr,
		objv[i + 1], &index2) != TCL_OK)) {
	    code = TCL_ERROR;
	    break;
	}
	if (TkTextDisplayGone(textPtr)) {
	    /* Parsing a pixel index laid the text out, running scripts. */
	    return TCL_OK;
	}
	if (i + 1 >= objc) {
	    TkTextIndexForwChars(textPtr, &index1, 1, &index2, COUNT_INDICES);
	}
	if (TkTextIndexCmp(&index1, &index2) >= 0) {
	    break;
	}

	/* Looked up again: scripts run by the parsing may delete it. */
	TkTextTag *tagPtr = TkTextCreateTag(textPtr, tagName, nullptr);
	if (tagPtr->affectsDisplay) {
	    RedrawTagViews(textPtr, &index1, &index2, tagPtr, !add);
	} else {
	    TkTextEventuallyRepick(textPtr);
	}
	if (TkBTreeTag(&index1, &index2, tagPtr, add)
		&& tagPtr == textPtr->selTagPtr) {
	    selChanged = true;
	}
    }

    if (selChanged) {
	textPtr->abortSelections = 1;
	if (add && textPtr->exportSelection
		&& !(textPtr->flags & GOT_SELECTION)) {
	    Tk_OwnSelection(textPtr->tkwin, XA_PRIMARY, TkTextLostSelection,
		    textPtr);
	    textPtr->flags |= GOT_SELECTION;
	}

	/* Taking the selection may have run another owner's scripts; the
	 * event's scripts must not replace the error of a bad index. */
	Tcl_InterpState state = Tcl_SaveInterpState(interp, code);
	TkTextSelectionEvent(textPtr);
	code = Tcl_RestoreInterpState(interp, state);
    }
    return code;
}

/*
 * TagAddCmd --
 *	"tag add": see TagAddOrRemove.
 */

static int
TagAddCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return TagAddOrRemove(textPtr, interp, objc, objv, 1);
}

/*
 * TagRemoveCmd --
 *	"tag remove": see TagAddOrRemove.
 */

static int
TagRemoveCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return TagAddOrRemove(textPtr, interp, objc, objv, 0);
}

/*
 * TagBindCmd --
 *	"tag bind tagName ?sequence? ?command?": with a command, create
 *	("+" appends, empty deletes) a binding of the tag, which is created
 *	if needed, in the document's binding table (created on first use);
 *	with a sequence only, its script; with neither, the bound sequences.
 *	A failing command leaves no binding, but the tag stays created.
 */

static int
TagBindCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextTag *tagPtr = TkTextCreateTag(textPtr, Tcl_GetString(objv[3]),
	    nullptr);

    if (sharedTextPtr->bindingTable == nullptr) {
	sharedTextPtr->bindingTable = Tk_CreateBindingTable(interp);
    }
    Tk_BindingTable table = sharedTextPtr->bindingTable;
    ClientData object = (ClientData) tagPtr->name;
    int code = TCL_OK;

    if (objc == 6) {
	const char *sequence = Tcl_GetString(objv[4]);
	const char *command = Tcl_GetString(objv[5]);
	if (command[0] == '\0') {
	    code = Tk_DeleteBinding(interp, table, object, sequence);
	} else {
	    int append = (command[0] == '+');
	    unsigned long mask = Tk_CreateBinding(interp, table, object,
		    sequence, command + append, append);
	    if (mask == 0) {
		code = TCL_ERROR;
	    } else if (mask & ~TAG_BINDABLE_EVENTS) {
		Tk_DeleteBinding(interp, table, object, sequence);
		Tcl_SetObjResult(interp, Tcl_NewStringObj("requested illegal "
			"events; only key, button, motion, enter, leave, and "
			"virtual events may be used", -1));
		code = TCL_ERROR;
	    }
	}
    } else if (objc == 5) {
	Tcl_ResetResult(interp);
	const char *script = Tk_GetBinding(interp, table, object,
		Tcl_GetString(objv[4]));
	if (script != nullptr) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(script, -1));
	} else if (Tcl_GetString(Tcl_GetObjResult(interp))[0] != '\0') {
	    code = TCL_ERROR;
	}
    } else {
	Tk_GetAllBindings(interp, table, object);
    }

    return code;
}

/*
 * TkTextQueryOption --
 *	"cget name option" (cget) or "configure name ?option?" of a
 *	tag, image or window whose option record is recordPtr: the value, or
 *	the descriptions of one or every option, as the result.
 */

int
TkTextQueryOption(Tcl_Interp *interp, TkText *textPtr, void *recordPtr,
	Tk_OptionTable optionTable, bool cget, int objc,
	Tcl_Obj *const objv[])
{
    char *record = static_cast<char *>(recordPtr);
    Tcl_Obj *objPtr = cget
	    ? Tk_GetOptionValue(interp, record, optionTable, objv[4],
		    textPtr->tkwin)
	    : Tk_GetOptionInfo(interp, record, optionTable,
		    (objc == 5) ? objv[4] : nullptr, textPtr->tkwin);
    if (objPtr == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, objPtr);
    return TCL_OK;
}

/*
 * TagCgetCmd --
 *	"tag cget tagName option".
 */

static int
TagCgetCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkTextTag *tagPtr = FindTag(interp, textPtr, objv[3]);
    if (tagPtr == nullptr) {
	return TCL_ERROR;
    }
    return TkTextQueryOption(interp, textPtr, tagPtr, tagPtr->optionTable,
	    true, objc, objv);
}

/*
 * TagConfigureCmd --
 *	"tag configure tagName ?option? ?value? ?option value ...?": the
 *	option information, or a change of options (see ConfigureTag). The
 *	tag is created if needed.
 */

static int
TagConfigureCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    int isNew;
    TkTextTag *tagPtr = TkTextCreateTag(textPtr, Tcl_GetString(objv[3]),
	    &isNew);

    if (objc <= 5) {
	return TkTextQueryOption(interp, textPtr, tagPtr, tagPtr->optionTable,
		false, objc, objv);
    }
    return ConfigureTag(interp, textPtr, tagPtr, objc - 4, objv + 4, isNew);
}

/*
 * TagDeleteCmd --
 *	"tag delete tagName ?tagName ...?": names of no tag, the widget's
 *	"sel" tag and the lexer's style tags are passed over.
 */

static int
TagDeleteCmd(TkText *textPtr, Tcl_Interp * /*interp*/, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    for (int i = 3; i < objc; i++) {
	/* "sel" tags are not in the table. */
	Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&sharedTextPtr->tagTable,
		Tcl_GetString(objv[i]));
	if (hPtr == nullptr) {
	    continue;
	}
	TkTextTag *tagPtr = static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr));
	if (TkTextIsStyleTag(sharedTextPtr->lexerPtr, tagPtr)) {
	    continue;
	}
	if (tagPtr->affectsDisplay) {
	    TkTextRedrawTag(sharedTextPtr, nullptr, nullptr, tagPtr, 1);
	}
	DeleteTableTag(textPtr, tagPtr);
    }
    return TCL_OK;
}

/*
 * TagLowerOrRaise --
 *	"tag lower tagName ?belowThis?" and "tag raise tagName ?aboveThis?":
 *	directly below or above the other tag, else to the bottom or top.
 *	Changes: priorities; redraws the tag's ranges.
 */

static int
TagLowerOrRaise(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[], int raise)
{
    TkTextTag *tagPtr = FindTag(interp, textPtr, objv[3]);
    if (tagPtr == nullptr) {
	return TCL_ERROR;
    }
    int prio;
    if (objc == 5) {
	TkTextTag *otherPtr = FindTag(interp, textPtr, objv[4]);
	if (otherPtr == nullptr) {
	    return TCL_ERROR;
	}
	prio = otherPtr->priority;
	if (raise && otherPtr->priority < tagPtr->priority) {
	    prio++;
	} else if (!raise && tagPtr->priority < otherPtr->priority) {
	    prio--;
	}
    } else {
	prio = raise ? textPtr->sharedTextPtr->numTags - 1 : 0;
    }
    ChangeTagPriority(textPtr, tagPtr, prio);
    RedrawTagViews(textPtr, nullptr, nullptr, tagPtr, 1);
    return TCL_OK;
}

/*
 * TagLowerCmd --
 *	"tag lower": see TagLowerOrRaise.
 */

static int
TagLowerCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return TagLowerOrRaise(textPtr, interp, objc, objv, 0);
}

/*
 * TagRaiseCmd --
 *	"tag raise": see TagLowerOrRaise.
 */

static int
TagRaiseCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    return TagLowerOrRaise(textPtr, interp, objc, objv, 1);
}

/*
 * SetNamesResult --
 *	Make the names of numTags tags, sorted by priority in place, the
 *	result.
 */

static void
SetNamesResult(Tcl_Interp *interp, int numTags, TkTextTag **tagArrayPtr)
{
    Tcl_Obj *listPtr = Tcl_NewObj();

    SortTags(numTags, tagArrayPtr);
    for (int i = 0; i < numTags; i++) {
	Tcl_ListObjAppendElement(nullptr, listPtr,
		Tcl_NewStringObj(tagArrayPtr[i]->name, -1));
    }
    Tcl_SetObjResult(interp, listPtr);
}

/*
 * TagNamesCmd --
 *	"tag names ?index?": the document's tags and the widget's "sel" tag,
 *	or the tags on at the index for this widget, by increasing priority.
 */

static int
TagNamesCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc == 4) {
	TkTextIndex index;
	if (TkTextGetObjIndex(interp, textPtr, objv[3], &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	TagInfo info;
	TkTextTag **tagPtrs = TkBTreeGetTags(&index, textPtr, &info);
	if (tagPtrs != nullptr) {
	    SetNamesResult(interp, info.numTags, tagPtrs);
	}
	TkTextFreeTagInfo(&info);
	return TCL_OK;
    }

    Tcl_HashTable *tablePtr = &textPtr->sharedTextPtr->tagTable;
    std::vector<TkTextTag *> tags;
    Tcl_HashSearch search;

    tags.reserve(tablePtr->numEntries + 1);
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(tablePtr, &search);
	    hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	tags.push_back(static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr)));
    }
    tags.push_back(textPtr->selTagPtr);
    SetNamesResult(interp, static_cast<int>(tags.size()), tags.data());
    return TCL_OK;
}

/*
 * ToggleOnAt --
 *	Whether a toggle-on of tagPtr stands exactly at the index.
 */

static bool
ToggleOnAt(const TkTextIndex *indexPtr, const TkTextTag *tagPtr)
{
    int offset = 0;

    for (TkTextSegment *segPtr = indexPtr->linePtr->segPtr;
	    segPtr != nullptr && offset <= indexPtr->byteIndex;
	    segPtr = segPtr->nextPtr) {
	if (offset == indexPtr->byteIndex
		&& segPtr->typePtr == &tkTextToggleOnType
		&& segPtr->body.toggle.tagPtr == tagPtr) {
	    return true;
	}
	offset += segPtr->size;
    }
    return false;
}

/*
 * TagNextrangeCmd --
 *	"tag nextrange tagName index1 ?index2?": the first range of the tag
 *	that starts at or after index1 and before index2 (default: the
 *	widget's end); a range holding index1 without starting there is
 *	passed over. Empty for an undefined tag or no such range.
 */

static int
TagNextrangeCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkTextTag *tagPtr = FindTag(nullptr, textPtr, objv[3]);
    if (tagPtr == nullptr) {
	return TCL_OK;
    }
    TkTextIndex first, last, index1, index2;
    WidgetEnds(textPtr, &first, &last);
    if (TkTextGetObjIndex(interp, textPtr, objv[4], &index1) != TCL_OK) {
	return TCL_ERROR;
    }
    index2 = last;
    if (objc == 6
	    && TkTextGetObjIndex(interp, textPtr, objv[5], &index2) != TCL_OK) {
	return TCL_ERROR;
    }

    /* The search runs to the widget's end: a range may end past index2. */
    TkTextSearch search;
    TkTextIndex start;
    TkBTreeStartSearch(&index1, &last, tagPtr, &search);
    bool tagged = TkBTreeCharTagged(&index1, tagPtr) != 0;
    if (tagged && ToggleOnAt(&index1, tagPtr)) {
	start = index1;
    } else {
	if (tagged && !TkBTreeNextTag(&search)) {
	    return TCL_OK;
	}
	if (!TkBTreeNextTag(&search)) {
	    return TCL_OK;
	}
	start = search.curIndex;
    }

    /* A range running past the widget's last line ends at its end. */
    TkTextIndex end = last;
    if (TkBTreeNextTag(&search)) {
	end = search.curIndex;
    }
    if (TkTextIndexCmp(&start, &index2) < 0) {
	SetRangeResult(textPtr, interp, &start, &end);
    }
    return TCL_OK;
}

/*
 * TagPrevrangeCmd --
 *	"tag prevrange tagName index1 ?index2?": the last range of the tag
 *	that starts before index1 and at or after index2 (default: the
 *	widget's first position). With a -startline, a range begun above the
 *	widget's lines counts from the widget's first position when index2
 *	is that position. Empty for an undefined tag or no such range.
 */

static int
TagPrevrangeCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkTextTag *tagPtr = FindTag(nullptr, textPtr, objv[3]);
    if (tagPtr == nullptr) {
	return TCL_OK;
    }
    TkTextIndex first, last, index1, index2;
    WidgetEnds(textPtr, &first, &last);
    if (TkTextGetObjIndex(interp, textPtr, objv[4], &index1) != TCL_OK) {
	return TCL_ERROR;
    }
    index2 = first;
    if (objc == 6
	    && TkTextGetObjIndex(interp, textPtr, objv[5], &index2) != TCL_OK) {
	return TCL_ERROR;
    }
    bool atWidgetStart = textPtr->start != nullptr
	    && TkTextIndexCmp(&index2, &first) == 0;

    /*
     * Only toggles before index1 count; at the document's first position
     * the search cannot step back and would report one standing there.
     */

    TkTextSearch search;
    TkBTreeStartSearchBack(&index1, &index2, tagPtr, &search);
    if (!TkBTreePrevTag(&search)
	    || TkTextIndexCmp(&search.curIndex, &index1) >= 0) {
	/* A range begun above the widget's lines may still hold index2. */
	if (atWidgetStart && TkBTreeCharTagged(&index2, tagPtr)
		&& TkTextIndexCmp(&index2, &index1) < 0) {
	    SetRangeResult(textPtr, interp, &index2, &index1);
	}
	return TCL_OK;
    }

    TkTextIndex start, end;
    if (search.segPtr->typePtr == &tkTextToggleOnType) {
	/* index1 lies inside the range: its end comes after index1. */
	TkTextIndex toggle = search.curIndex;
	start = toggle;
	if (textPtr->start != nullptr && TkTextIndexCmp(&start, &first) < 0) {
	    if (TkTextIndexCmp(&first, &index1) >= 0) {
		return TCL_OK;
	    }
	    start = first;
	}
	TkTextSearch forward;
	TkBTreeStartSearch(&toggle, &last, tagPtr, &forward);
	end = last;
	if (TkBTreeNextTag(&forward)) {
	    end = forward.curIndex;
	}
    } else {
	end = search.curIndex;
	bool startFound = TkBTreePrevTag(&search) != 0;
	if (startFound) {
	    start = search.curIndex;
	}
	if (!startFound || TkTextIndexCmp(&start, &index2) < 0) {
	    if (!atWidgetStart) {
		return TCL_OK;
	    }
	    start = index2;
	}
    }
    SetRangeResult(textPtr, interp, &start, &end);
    return TCL_OK;
}

/*
 * TagRangesCmd --
 *	"tag ranges tagName": the start and end of every range of the tag
 *	within the widget's lines, a range still open at the widget's end
 *	ending there. Empty for an undefined tag.
 */

static int
TagRangesCmd(TkText *textPtr, Tcl_Interp *interp, int /*objc*/,
	Tcl_Obj *const objv[])
{
    TkTextTag *tagPtr = FindTag(nullptr, textPtr, objv[3]);
    if (tagPtr == nullptr) {
	return TCL_OK;
    }
    TkTextIndex first, last;
    WidgetEnds(textPtr, &first, &last);
    if (TkTextIndexCmp(&first, &last) >= 0) {
	return TCL_OK;
    }

    Tcl_Obj *listPtr = Tcl_NewObj();
    int count = 0;
    if (TkBTreeCharTagged(&first, tagPtr)) {
	Tcl_ListObjAppendElement(nullptr, listPtr,
		TkTextNewIndexObj(textPtr, &first));
	count++;
    }
    TkTextSearch search;
    TkBTreeStartSearch(&first, &last, tagPtr, &search);
    while (TkBTreeNextTag(&search)) {
	Tcl_ListObjAppendElement(nullptr, listPtr,
		TkTextNewIndexObj(textPtr, &search.curIndex));
	count++;
    }
    if (count % 2 == 1) {
	Tcl_ListObjAppendElement(nullptr, listPtr,
		TkTextNewIndexObj(textPtr, &last));
    }
    Tcl_SetObjResult(interp, listPtr);
    return TCL_OK;
}

typedef int TagSubcommandProc(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]);

/* One row of the tag subcommand table. */
struct TagSubcommand {
    const char *name;		/* First: read by Tcl_GetIndexFromObjStruct. */
    int minWords, maxWords;	/* Whole command; maxWords -1: no limit. */
    int usageWords;		/* Leading words Tcl_WrongNumArgs keeps. */
    const char *usage;		/* For Tcl_WrongNumArgs. */
    TagSubcommandProc *proc;	/* Handler; gets the full word vector. */
};

/* In the order the lookup error lists them. */
static const TagSubcommand tagSubcommands[] = {
    {"add",	  5, -1, 3, "tagName index1 ?index2 index1 index2 ...?",
	TagAddCmd},
    {"bind",	  4, 6,  3, "tagName ?sequence? ?command?", TagBindCmd},
    {"cget",	  5, 5,  1, "tag cget tagName option", TagCgetCmd},
    {"configure", 4, -1, 3, "tagName ?option? ?value? ?option value ...?",
	TagConfigureCmd},
    {"delete",	  4, -1, 3, "tagName ?tagName ...?", TagDeleteCmd},
    {"lower",	  4, 5,  3, "tagName ?belowThis?", TagLowerCmd},
    {"names",	  3, 4,  3, "?index?", TagNamesCmd},
    {"nextrange", 5, 6,  3, "tagName index1 ?index2?", TagNextrangeCmd},
    {"prevrange", 5, 6,  3, "tagName index1 ?index2?", TagPrevrangeCmd},
    {"raise",	  4, 5,  3, "tagName ?aboveThis?", TagRaiseCmd},
    {"ranges",	  4, 4,  3, "tagName", TagRangesCmd},
    {"remove",	  5, -1, 3, "tagName index1 ?index2 index1 index2 ...?",
	TagRemoveCmd},
    {nullptr,	  0, 0,  0, nullptr, nullptr}
};
static_assert(sizeof(tagSubcommands) / sizeof(tagSubcommands[0]) == 13,
	"the tag subcommand has 12 options");

/*
 * TkTextTagCmd --
 *	The "tag" subcommand: objv[0] is the widget, objv[1] "tag", objv[2]
 *	the option. Checks the word count and runs the option's handler.
 */

int
TkTextTagCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], tagSubcommands,
	    sizeof(TagSubcommand), "tag option", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    const TagSubcommand &cmd = tagSubcommands[index];
    if (objc < cmd.minWords || (cmd.maxWords >= 0 && objc > cmd.maxWords)) {
	Tcl_WrongNumArgs(interp, cmd.usageWords, objv, cmd.usage);
	return TCL_ERROR;
    }
    return cmd.proc(textPtr, interp, objc, objv);
}
