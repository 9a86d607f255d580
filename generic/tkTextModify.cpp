/*
 * tkTextModify.cpp --
 *
 *	Changes to the text of a document: the insert, delete and replace
 *	subcommands, the operations behind them (also used by the undo replay
 *	with a document and no widget), the recording of every change for
 *	undo, the modified state, and reading a range back as a string. The
 *	text itself changes only through the tree's insert and delete
 *	operations; this file keeps the peers' views, the tags of inserted
 *	text, selections, the undo lists and the modified counter in step.
 *
 *	No script runs in the middle of a change. What a change owes the
 *	bindings (<<Selection>>, <<Modified>>) is collected in a TextPending
 *	and delivered when the entry point is done with the tree and with
 *	every index it holds, still before the subcommand returns.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <vector>

/* Peers whose view memo lives inside TextViewMemo; more allocate. */
constexpr int TEXT_MEMO_PEERS = 5;

/*
 * The virtual events one change owes its scripts, sent when the record
 * goes out of scope: <<Selection>> to every peer whose "sel" tag lost
 * characters (held meanwhile), then <<Modified>> to every peer when the
 * modified state may have changed. The interpreter's result survives the
 * bindings.
 */
class TextPending {
public:
    TextPending(Tcl_Interp *interp, TkSharedText *sharedTextPtr)
	    : interp(interp), sharedTextPtr(sharedTextPtr), modified(0) {}
    ~TextPending();
    TextPending(const TextPending &) = delete;
    TextPending &operator=(const TextPending &) = delete;
    void NoteModified() { modified = 1; }
    void NoteSelectionLost(TkText *peerPtr);
private:
    Tcl_Interp *interp;		/* Whose result the bindings must not
				 * disturb. */
    TkSharedText *sharedTextPtr;/* Its peers get <<Modified>>. */
    int modified;		/* <<Modified>> is due. */
    std::vector<TkText *> selPeers;	/* Held peers owed <<Selection>>. */
};

/*
 * Where each peer's view goes after one change, kept before the tree
 * changes: per peer, in the order of the peers chain, a document line and
 * a byte offset from its start, or no entry to leave the view alone.
 * Document lines stay valid whatever range a peer shows.
 */
class TextViewMemo {
public:
    explicit TextViewMemo(const TkSharedText *sharedTextPtr);
    TextViewMemo(const TextViewMemo &) = delete;
    TextViewMemo &operator=(const TextViewMemo &) = delete;
    void Keep(int peer, int docLine, int byteOffset);
    void Restore(const TkSharedText *sharedTextPtr) const;
private:
    struct Entry {
	int docLine;		/* Document line of the new top, -1: none. */
	int byteOffset;		/* Bytes from the line's start; may run
				 * into later lines. */
    };
    Entry space[TEXT_MEMO_PEERS];	/* The entries of up to
					 * TEXT_MEMO_PEERS peers. */
    std::vector<Entry> more;		/* The entries of more peers. */
    Entry *entryPtr;			/* space or more's data. */
};

/* One index pair of a multi-range delete. */
struct TextIndexPair {
    TkTextIndex index1;		/* Start. */
    TkTextIndex index2;		/* End, not included. */
};

/* A piece of the union of the pairs as document line and byte numbers,
 * which stay valid while the pieces after it are deleted. */
struct TextRangePos {
    int line1, byte1;		/* Start. */
    int line2, byte2;		/* End, not included. */
};

static int InsertPieces(TkSharedText *sharedTextPtr, TkText *textPtr,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	const TkTextIndex *indexPtr, int viewUpdate, TextPending *pendingPtr);
static int TextInsertCmd(TkSharedText *sharedTextPtr, Tcl_Interp *interp,
	int objc, Tcl_Obj *const objv[], const TkTextIndex *indexPtr,
	TextPending *pendingPtr);
static int TextInsertInWidget(TkText *textPtr, Tcl_Interp *interp,
	int objc, Tcl_Obj *const objv[], const TkTextIndex *indexPtr,
	int viewUpdate, TextPending *pendingPtr);
static void DeleteIndexRange(TkSharedText *sharedTextPtr, TkText *textPtr,
	const TkTextIndex *indexPtr1, const TkTextIndex *indexPtr2,
	int viewUpdate, int stepIndex1, TextPending *pendingPtr);
static int TextReplaceCmd(TkText *textPtr, Tcl_Interp *interp,
	const TkTextIndex *indexFromPtr, const TkTextIndex *indexToPtr,
	int objc, Tcl_Obj *const objv[], int viewUpdate,
	TextPending *pendingPtr);
static void TextPushUndoAction(TkSharedText *sharedTextPtr, TkText *textPtr,
	Tcl_Obj *undoString, int insert, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr);
static int TextUndoRedoCallback(Tcl_Interp *interp, ClientData clientData,
	Tcl_Obj *objPtr);
static int UpdateDirtyFlag(TkSharedText *sharedTextPtr);
static int TextIndexSortProc(const void *first, const void *second);
static void ForgetLinePointers(TkSharedText *sharedTextPtr);
static void RemoveTagsAt(TkTextIndex *indexPtr, TkTextIndex *index1Ptr,
	TkTextIndex *index2Ptr);

static TextRangePos RangePos(const TextIndexPair *pairPtr);
static Tcl_Obj *PrintedIndexObj(const TkText *textPtr,
	const TkTextIndex *indexPtr);

/*
 * TextPending::NoteSelectionLost --
 *	Owe peerPtr a <<Selection>>; holds the peer until it is sent.
 */

void
TextPending::NoteSelectionLost(TkText *peerPtr)
{
    for (TkText *heldPtr : selPeers) {
	if (heldPtr == peerPtr) {
	    return;
	}
    }
    peerPtr->refCount++;
    selPeers.push_back(peerPtr);
}

/*
 * TextPending::~TextPending --
 *	Send what is due. Every receiver is held before the first binding
 *	runs, since a binding may destroy widgets and, with the last one,
 *	the document.
 */

TextPending::~TextPending()
{
    if (!modified && selPeers.empty()) {
	return;
    }
    std::vector<TkText *> modifiedPeers;
    if (modified) {
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next) {
	    peerPtr->refCount++;
	    modifiedPeers.push_back(peerPtr);
	}
    }
    Tcl_InterpState savedState = Tcl_SaveInterpState(interp, TCL_OK);
    for (TkText *peerPtr : selPeers) {
	TkTextSelectionEvent(peerPtr);
    }
    for (TkText *peerPtr : modifiedPeers) {
	TkTextModifiedEvent(peerPtr);
    }
    Tcl_RestoreInterpState(interp, savedState);
    for (TkText *peerPtr : selPeers) {
	TkTextRelease(peerPtr);
    }
    for (TkText *peerPtr : modifiedPeers) {
	TkTextRelease(peerPtr);
    }
}

/*
 * TextViewMemo::TextViewMemo --
 *	Room for one entry per peer of the document, none kept yet.
 */

TextViewMemo::TextViewMemo(const TkSharedText *sharedTextPtr)
	: entryPtr(space)
{
    int numPeers = 0;

    for (const TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	numPeers++;
    }
    if (numPeers > TEXT_MEMO_PEERS) {
	more.resize((std::size_t) numPeers);
	entryPtr = more.data();
    }
    for (int i = 0; i < numPeers; i++) {
	entryPtr[i].docLine = -1;
    }
}

/*
 * TextViewMemo::Keep --
 *	Note that peer number peer is to show byteOffset bytes after the start
 *	of document line docLine at its top.
 */

void
TextViewMemo::Keep(int peer, int docLine, int byteOffset)
{
    entryPtr[peer].docLine = docLine;
    entryPtr[peer].byteOffset = byteOffset;
}

/*
 * TextViewMemo::Restore --
 *	Set the view of every peer with an entry to its noted top. Changes:
 *	those peers' topIndex and view.
 */

void
TextViewMemo::Restore(const TkSharedText *sharedTextPtr) const
{
    int i = 0;

    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next, i++) {
	const Entry &entry = entryPtr[i];

	if (entry.docLine < 0) {
	    continue;
	}
	TkTextIndex topIndex;
	topIndex.textPtr = peerPtr;
	TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, entry.docLine, 0,
		&topIndex);
	TkTextIndexForwBytes(peerPtr, &topIndex, entry.byteOffset, &topIndex);
	TkTextSetYView(peerPtr, &topIndex, 0);
    }
}

/*
 * TkTextInsertCmd --
 *	"insert index chars ?tagList chars tagList ...?". A disabled widget
 *	ignores it.
 */

int
TkTextInsertCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (textPtr->state != TEXT_STATE_NORMAL) {
	return TCL_OK;
    }
    const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
	    objv[2]);
    if (indexPtr == nullptr) {
	return TCL_ERROR;
    }
    TkTextIndex index = *indexPtr;
    TextPending pending(interp, textPtr->sharedTextPtr);
    return TextInsertInWidget(textPtr, interp, objc - 3, objv + 3, &index, 1,
	    &pending);
}

/*
 * TkTextDeleteCmd --
 *	"delete index1 ?index2 ...?". More than one pair is deleted as their
 *	union: all indices are parsed first, the pairs are joined into the
 *	pieces of their union, and the pieces go from the end of the text
 *	backwards, each located again by line and byte, since the deletion
 *	after it may have removed the line its indices pointed into. Fold
 *	highlights and margins' active lines are forgotten even when the
 *	widget is disabled.
 */

int
TkTextDeleteCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    ForgetLinePointers(sharedTextPtr);
    if (textPtr->state != TEXT_STATE_NORMAL) {
	return TCL_OK;
    }

    if (objc <= 4) {
	TkTextIndex index1, index2;
	if (TkTextGetObjIndex(interp, textPtr, objv[2], &index1) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (objc == 4 && TkTextGetObjIndex(interp, textPtr, objv[3], &index2)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	TextPending pending(interp, sharedTextPtr);
	DeleteIndexRange(nullptr, textPtr, &index1,
		(objc == 4) ? &index2 : nullptr, 1, 1, &pending);
	return TCL_OK;
    }

    int numIndices = objc - 2;
    std::vector<TextIndexPair> pairs((std::size_t) (numIndices + 1) / 2);
    for (int i = 0; i < numIndices; i++) {
	TextIndexPair &pair = pairs[(std::size_t) i / 2];
	TkTextIndex *indexPtr = (i % 2 == 0) ? &pair.index1 : &pair.index2;
	if (TkTextGetObjIndex(interp, textPtr, objv[i + 2], indexPtr)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (numIndices % 2 == 1) {
	TextIndexPair &last = pairs.back();
	TkTextIndexForwChars(textPtr, &last.index1, 1, &last.index2,
		COUNT_INDICES);
    }
    qsort(pairs.data(), pairs.size(), sizeof(TextIndexPair),
	    TextIndexSortProc);

    /*
     * Walking from the end backwards, a pair that overlaps or touches the
     * piece of the union being built extends it. Touching pairs must join
     * too: deleted apart, the final-newline rule would treat the one that
     * reaches the end differently from the whole.
     */

    std::vector<TextRangePos> ranges;
    TextIndexPair *piecePtr = nullptr;
    for (TextIndexPair &pair : pairs) {
	if (TkTextIndexCmp(&pair.index1, &pair.index2) >= 0) {
	    continue;
	}
	if (piecePtr != nullptr
		&& TkTextIndexCmp(&pair.index2, &piecePtr->index1) >= 0) {
	    if (TkTextIndexCmp(&pair.index1, &piecePtr->index1) < 0) {
		piecePtr->index1 = pair.index1;
	    }
	    continue;
	}
	if (piecePtr != nullptr) {
	    ranges.push_back(RangePos(piecePtr));
	}
	piecePtr = &pair;
    }
    if (piecePtr != nullptr) {
	ranges.push_back(RangePos(piecePtr));
    }
    TextPending pending(interp, sharedTextPtr);
    for (const TextRangePos &range : ranges) {
	TkTextIndex index1, index2;
	index1.textPtr = index2.textPtr = textPtr;
	TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, range.line1,
		range.byte1, &index1);
	TkTextMakeByteIndex(sharedTextPtr->tree, nullptr, range.line2,
		range.byte2, &index2);
	DeleteIndexRange(nullptr, textPtr, &index1, &index2, 1, 1, &pending);
    }
    return TCL_OK;
}

/*
 * TkTextReplaceCmd --
 *	"replace index1 index2 chars ?tagList chars tagList ...?": one undo
 *	group that deletes the range and inserts at its start. An insertion
 *	cursor inside the range keeps its character offset from index1 (at
 *	most the end of the new text), and the view keeps its top line and
 *	byte.
 */

int
TkTextReplaceCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextIndex index1, index2;

    if (TkTextGetObjIndex(interp, textPtr, objv[2], &index1) != TCL_OK
	    || TkTextGetObjIndex(interp, textPtr, objv[3], &index2) != TCL_OK) {
	return TCL_ERROR;
    }
    if (TkTextIndexCmp(&index1, &index2) > 0) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"Index \"%s\" before \"%s\" in the text",
		Tcl_GetString(objv[3]), Tcl_GetString(objv[2])));
	return TCL_ERROR;
    }
    if (textPtr->state != TEXT_STATE_NORMAL) {
	return TCL_OK;
    }
    if (TkBTreeNumLines(sharedTextPtr->tree, textPtr) == 0) {
	return TkTextEmptyRangeError(interp, textPtr);
    }
    if (TkTextIndexCmp(&index1, &index2) < 0) {
	/* The new text goes where the whole deleted characters were. */
	TkTextIndexWholeChar(&index1, 0);
	TkTextIndexWholeChar(&index2, 1);
    }

    int topLine = TkBTreeLinesTo(textPtr, textPtr->topIndex.linePtr);
    int topByte = textPtr->topIndex.byteIndex;
    TextPending pending(interp, sharedTextPtr);
    TkTextIndex insertIndex;
    int code;

    TkTextMarkSegToIndex(textPtr, textPtr->insertMarkPtr, &insertIndex);
    if (TkTextIndexCmp(&index1, &insertIndex) < 0
	    && TkTextIndexCmp(&insertIndex, &index2) < 0) {
	int offset = TkTextIndexCountSigned(textPtr, &index1, &insertIndex,
		COUNT_INDICES);
	int numChars = 0;
	for (int j = 4; j < objc; j += 2) {
	    int length = Tcl_GetCharLength(objv[j]);
	    numChars = (length > INT_MAX - numChars) ? INT_MAX
		    : numChars + length;
	}
	if (offset > numChars) {
	    offset = numChars;
	}
	code = TextReplaceCmd(textPtr, interp, &index1, &index2, objc, objv, 0,
		&pending);
	if (code == TCL_OK) {
	    TkTextSegment *markPtr = textPtr->insertMarkPtr;
	    TkTextIndexForwChars(textPtr, &index1, offset, &insertIndex,
		    COUNT_INDICES);
	    TkBTreeUnlinkSegment(markPtr, markPtr->body.mark.linePtr);
	    TkBTreeLinkSegment(markPtr, &insertIndex);
	}
    } else {
	code = TextReplaceCmd(textPtr, interp, &index1, &index2, objc, objv, 1,
		&pending);
    }
    if (code == TCL_OK) {
	TkTextIndex topIndex;
	topIndex.textPtr = textPtr;
	TkTextMakeByteIndex(sharedTextPtr->tree, textPtr, topLine, topByte,
		&topIndex);
	TkTextSetYView(textPtr, &topIndex, -2);
    }
    return code;
}

/*
 * TkTextGetText --
 *	The characters from index1Ptr up to index2Ptr as a new object, empty
 *	unless index1Ptr is before index2Ptr. Embedded objects contribute
 *	nothing; with visibleOnly, neither do lines hidden in textPtr nor
 *	elided characters.
 */

Tcl_Obj *
TkTextGetText(const TkText *textPtr, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr, int visibleOnly)
{
    Tcl_Obj *resultPtr = Tcl_NewObj();

    if (TkTextIndexCmp(index1Ptr, index2Ptr) >= 0) {
	return resultPtr;
    }
    if (textPtr == nullptr) {
	visibleOnly = 0;
    }
    TkTextIndex index = *index1Ptr;
    index.textPtr = const_cast<TkText *>(textPtr);
    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(&index, &offset);
    int lineShown = !visibleOnly || TkTextIsLineVisible(textPtr,
	    index.linePtr);

    while (segPtr != nullptr) {
	int segEnd = index.byteIndex - offset + segPtr->size;
	int last = (index.linePtr == index2Ptr->linePtr)
		? index2Ptr->byteIndex : INT_MAX;
	if (segPtr->typePtr == &tkTextCharType && lineShown) {
	    int count = ((segEnd < last) ? segEnd : last) - index.byteIndex;
	    if (count > 0 && (!visibleOnly
		    || !TkTextIsElided(textPtr, &index, nullptr))) {
		Tcl_AppendToObj(resultPtr, TkTextSegChars(segPtr) + offset,
			count);
	    }
	}
	if (segEnd >= last) {
	    break;
	}
	index.byteIndex = segEnd;
	offset = 0;
	segPtr = segPtr->nextPtr;
	if (segPtr == nullptr) {
	    index.linePtr = TkBTreeNextLine(nullptr, index.linePtr);
	    if (index.linePtr == nullptr) {
		break;
	    }
	    index.byteIndex = 0;
	    segPtr = index.linePtr->segPtr;
	    lineShown = !visibleOnly || TkTextIsLineVisible(textPtr,
		    index.linePtr);
	}
    }
    return resultPtr;
}

/*
 * TextInsertCmd --
 *	Insert the chars/tag-list pairs of objv at indexPtr, a document
 *	index, for the undo replay (InsertPieces with no calling widget).
 */

static int
TextInsertCmd(TkSharedText *sharedTextPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[], const TkTextIndex *indexPtr,
	TextPending *pendingPtr)
{
    return InsertPieces(sharedTextPtr, nullptr, interp, objc, objv, indexPtr,
	    1, pendingPtr);
}

/*
 * TextInsertInWidget --
 *	Insert the chars/tag-list pairs of objv at indexPtr, an index of
 *	textPtr, whose own view moves only with viewUpdate 1.
 */

static int
TextInsertInWidget(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[], const TkTextIndex *indexPtr, int viewUpdate,
	TextPending *pendingPtr)
{
    return InsertPieces(textPtr->sharedTextPtr, textPtr, interp, objc, objv,
	    indexPtr, viewUpdate, pendingPtr);
}

/*
 * InsertPieces --
 *	Insert the chars/tag-list pairs of objv at indexPtr, each piece after
 *	the one before. Text never goes on the final (dummy) line: an index
 *	there moves to the end of the line before. A tag list replaces the
 *	tags the new characters inherited by the listed ones; a malformed
 *	list fails after the characters before it went in. textPtr is the
 *	calling widget, whose range bounds indexPtr and whose view stays
 *	with viewUpdate 0, or NULL for the whole document. Changes: the
 *	text, the undo lists, the modified state, peers' views and
 *	abortSelections.
 */

static int
InsertPieces(TkSharedText *sharedTextPtr, TkText *textPtr,
	Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	const TkTextIndex *indexPtr, int viewUpdate, TextPending *pendingPtr)
{
    TkTextBTree tree = sharedTextPtr->tree;
    if (TkBTreeNumLines(tree, textPtr) == 0) {
	return TkTextEmptyRangeError(interp, textPtr);
    }
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	TkTextSetFoldHighlight(peerPtr, nullptr);
    }

    TkTextIndex index = *indexPtr;
    for (int j = 0; j < objc; j += 2) {
	int length;
	const char *string = Tcl_GetStringFromObj(objv[j], &length);
	int numLines = TkBTreeNumLines(tree, textPtr);

	if (TkBTreeLinesTo(textPtr, index.linePtr) == numLines) {
	    TkTextMakeByteIndex(tree, textPtr, numLines - 1,
		    TEXT_LINE_END, &index);
	}

	/*
	 * A peer whose top line takes the text keeps its first visible
	 * character at the top: its byte offset grows by the new bytes when
	 * they go before it (and may then run into a later line).
	 */

	TextViewMemo memo(sharedTextPtr);
	int docLine = TkBTreeLinesTo(nullptr, index.linePtr);
	int i = 0;
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next, i++) {
	    int topByte = peerPtr->topIndex.byteIndex;
	    if (peerPtr->topIndex.linePtr == index.linePtr
		    && (peerPtr != textPtr || viewUpdate)) {
		memo.Keep(i, docLine, (index.byteIndex < topByte)
			? topByte + length : topByte);
	    }
	}

	TkTextChanged(sharedTextPtr, &index, &index);
	sharedTextPtr->stateEpoch++;
	TkBTreeInsertString(tree, &index, string);

	TkTextIndex index2;
	TkTextIndexForwBytes(nullptr, &index, length, &index2);
	if (length > 0) {
	    if (TkTextRecordsUndo(sharedTextPtr)) {
		if (sharedTextPtr->autoSeparators
			&& sharedTextPtr->lastEditMode != EDIT_INSERT) {
		    TkUndoInsertUndoSeparator(sharedTextPtr->undoStack);
		}
		sharedTextPtr->lastEditMode = EDIT_INSERT;
		TextPushUndoAction(sharedTextPtr, textPtr, objv[j], 1, &index,
			&index2);
	    }
	    if (UpdateDirtyFlag(sharedTextPtr)) {
		pendingPtr->NoteModified();
	    }
	}

	memo.Restore(sharedTextPtr);
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next) {
	    peerPtr->abortSelections = 1;
	}

	if (j + 1 < objc) {
	    if (length > 0) {
		RemoveTagsAt(&index, &index, &index2);
	    }
	    int numTags;
	    Tcl_Obj **tagNames;
	    if (Tcl_ListObjGetElements(interp, objv[j + 1], &numTags, &tagNames)
		    != TCL_OK) {
		return TCL_ERROR;
	    }
	    TkText *tagTextPtr = (textPtr != nullptr) ? textPtr
		    : sharedTextPtr->peers;
	    for (int k = 0; k < numTags; k++) {
		TkTextTag *tagPtr = TkTextCreateTag(tagTextPtr,
			Tcl_GetString(tagNames[k]), nullptr);
		if (length > 0) {
		    TkBTreeTag(&index, &index2, tagPtr, 1);
		}
	    }
	    index = index2;
	}
    }
    return TCL_OK;
}

/*
 * DeleteIndexRange --
 *	Delete from indexPtr1 up to indexPtr2 (NULL: one index position).
 *	The final newline always survives: a range reaching the dummy line
 *	ends one character earlier, and with stepIndex1 one starting at the
 *	beginning of a line also starts a character earlier, so that whole
 *	lines go; the surviving newline loses its tags. Exactly one of
 *	sharedTextPtr and textPtr is given. With viewUpdate 0 the calling
 *	widget's view is left alone unless its top line goes. Changes: the
 *	text, tags, the undo lists, the modified state, peers' views and
 *	abortSelections; <<Selection>> becomes due for peers whose selection
 *	lost characters.
 */

static void
DeleteIndexRange(TkSharedText *sharedTextPtr, TkText *textPtr,
	const TkTextIndex *indexPtr1, const TkTextIndex *indexPtr2,
	int viewUpdate, int stepIndex1, TextPending *pendingPtr)
{
    if (sharedTextPtr == nullptr) {
	sharedTextPtr = textPtr->sharedTextPtr;
    }
    TkTextBTree tree = sharedTextPtr->tree;
    TkTextIndex index1 = *indexPtr1, index2;

    if (indexPtr2 == nullptr) {
	TkTextIndexForwChars(textPtr, &index1, 1, &index2, COUNT_INDICES);
    } else {
	index2 = *indexPtr2;
    }
    if (TkTextIndexCmp(&index1, &index2) >= 0) {
	return;
    }

    /* No deletion leaves half a surrogate pair behind. */
    TkTextIndexWholeChar(&index1, 0);
    TkTextIndexWholeChar(&index2, 1);

    int line1 = TkBTreeLinesTo(textPtr, index1.linePtr);
    int line2 = TkBTreeLinesTo(textPtr, index2.linePtr);
    if (line2 == TkBTreeNumLines(tree, textPtr)) {
	TkTextIndex oldIndex2 = index2;
	TkTextIndexBackChars(textPtr, &oldIndex2, 1, &index2, COUNT_INDICES);
	line2--;
	if (stepIndex1 && index1.byteIndex == 0 && line1 != 0) {
	    TkTextIndexBackChars(textPtr, &index1, 1, &index1, COUNT_INDICES);
	    line1--;
	}
	RemoveTagsAt(&index2, &index2, &oldIndex2);
    }

    if (line1 < line2) {
	Tcl_HashSearch search;
	for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedTextPtr->tagTable,
		&search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	    TkBTreeTag(&index1, &index2,
		    static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr)), 0);
	}
    }

    /*
     * A selection that loses characters is announced however many lines
     * go, so that whoever enables Cut on <<Selection>> hears of it.
     */

    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	if (TkBTreeTag(&index1, &index2, peerPtr->selTagPtr, 0)) {
	    pendingPtr->NoteSelectionLost(peerPtr);
	    peerPtr->abortSelections = 1;
	}
    }

    TkTextChanged(sharedTextPtr, &index1, &index2);

    /*
     * Each view whose top is in or just after the range is moved to where
     * its first character ends up: index1's line survives the deletion,
     * every later line of the range goes. A top on such a line must move
     * even with viewUpdate 0, or the widget would keep a freed line.
     */

    TextViewMemo memo(sharedTextPtr);
    int docLine1 = TkBTreeLinesTo(nullptr, index1.linePtr);
    int i = 0;
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next, i++) {
	const TkTextIndex &top = peerPtr->topIndex;
	int cmp1 = TkTextIndexCmp(&index1, &top);
	int cmp2 = TkTextIndexCmp(&index2, &top);
	int topByte;

	if (cmp2 >= 0 && cmp1 <= 0) {
	    topByte = index1.byteIndex;
	} else if (cmp2 >= 0 && index1.linePtr == top.linePtr) {
	    topByte = top.byteIndex;
	} else if (cmp2 < 0 && index2.linePtr == top.linePtr) {
	    topByte = index1.byteIndex + top.byteIndex - index2.byteIndex;
	} else {
	    continue;
	}
	if (peerPtr != textPtr || viewUpdate
		|| top.linePtr != index1.linePtr) {
	    memo.Keep(i, docLine1, topByte);
	}
    }

    if (TkTextIndexCmp(&index1, &index2) < 0) {
	if (TkTextRecordsUndo(sharedTextPtr)) {
	    if (sharedTextPtr->autoSeparators
		    && sharedTextPtr->lastEditMode != EDIT_DELETE) {
		TkUndoInsertUndoSeparator(sharedTextPtr->undoStack);
	    }
	    sharedTextPtr->lastEditMode = EDIT_DELETE;
	    TkTextObjRef textObj(TkTextGetText(textPtr, &index1, &index2, 0));
	    TextPushUndoAction(sharedTextPtr, textPtr, textObj.get(), 0,
		    &index1, &index2);
	}
	if (UpdateDirtyFlag(sharedTextPtr)) {
	    pendingPtr->NoteModified();
	}
	sharedTextPtr->stateEpoch++;
	TkBTreeDeleteRange(tree, &index1, &index2);
    }

    memo.Restore(sharedTextPtr);
    if (line1 >= line2) {
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next) {
	    peerPtr->abortSelections = 1;
	}
    }
}

/*
 * TextReplaceCmd --
 *	Delete [indexFromPtr, indexToPtr) and insert the chars/tag-list pairs
 *	of objv from objv[4] on at indexFromPtr, as one undo group. Only the
 *	end of the range obeys the dummy-line rule, so the start stays where
 *	the new text belongs. Answers the insertion's result.
 */

static int
TextReplaceCmd(TkText *textPtr, Tcl_Interp *interp,
	const TkTextIndex *indexFromPtr, const TkTextIndex *indexToPtr,
	int objc, Tcl_Obj *const objv[], int viewUpdate,
	TextPending *pendingPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    int origAutoSep = sharedTextPtr->autoSeparators;

    if (TkTextRecordsUndo(sharedTextPtr)) {
	sharedTextPtr->autoSeparators = 0;
	if (origAutoSep && sharedTextPtr->lastEditMode != EDIT_REPLACE) {
	    TkUndoInsertUndoSeparator(sharedTextPtr->undoStack);
	}
    }
    ForgetLinePointers(sharedTextPtr);
    DeleteIndexRange(nullptr, textPtr, indexFromPtr, indexToPtr, viewUpdate,
	    0, pendingPtr);
    int result = TextInsertInWidget(textPtr, interp, objc - 4, objv + 4,
	    indexFromPtr, viewUpdate, pendingPtr);
    if (TkTextRecordsUndo(sharedTextPtr)) {
	sharedTextPtr->lastEditMode = EDIT_REPLACE;
	sharedTextPtr->autoSeparators = origAutoSep;
    }
    return result;
}

/*
 * TextPushUndoAction --
 *	Record one insertion (insert 1) or deletion of undoString between the
 *	two indices. The change is recorded with document lines, so that any
 *	peer can replay it; the scripts that follow it run through the
 *	recording widget. Undoing an insertion leaves "insert" at its start,
 *	undoing a deletion after the restored text, and both scroll it into
 *	view. Tags of deleted text are not recorded. Changes: the undo list;
 *	the redo list is emptied.
 */

static void
TextPushUndoAction(TkSharedText *sharedTextPtr, TkText *textPtr,
	Tcl_Obj *undoString, int insert, const TkTextIndex *index1Ptr,
	const TkTextIndex *index2Ptr)
{
    Tcl_Obj *index1Obj = PrintedIndexObj(nullptr, index1Ptr);
    Tcl_Obj *index2Obj = PrintedIndexObj(nullptr, index2Ptr);
    Tcl_Obj *insertList = Tcl_NewObj();
    Tcl_Obj *deleteList = Tcl_NewObj();

    Tcl_ListObjAppendElement(nullptr, insertList,
	    Tcl_NewStringObj("insert", -1));
    Tcl_ListObjAppendElement(nullptr, insertList, index1Obj);
    Tcl_ListObjAppendElement(nullptr, insertList, undoString);
    Tcl_ListObjAppendElement(nullptr, deleteList,
	    Tcl_NewStringObj("delete", -1));
    Tcl_ListObjAppendElement(nullptr, deleteList, index1Obj);
    Tcl_ListObjAppendElement(nullptr, deleteList, index2Obj);

    TkUndoSubAtom *insertAtom = TkUndoMakeSubAtom(TextUndoRedoCallback,
	    sharedTextPtr, insertList, nullptr);
    TkUndoSubAtom *deleteAtom = TkUndoMakeSubAtom(TextUndoRedoCallback,
	    sharedTextPtr, deleteList, nullptr);

    /*
     * The scripts run through the recording widget's command, which counts
     * lines from its own -startline.
     */

    if (textPtr != nullptr) {
	const char *pathName = Tk_PathName(textPtr->tkwin);
	Tcl_Obj *markSet1 = Tcl_NewObj();
	Tcl_Obj *markSet2 = Tcl_NewObj();
	Tcl_Obj *seeScript = Tcl_NewObj();
	Tcl_Obj *markWords[] = {
	    Tcl_NewStringObj(pathName, -1), Tcl_NewStringObj("mark", -1),
	    Tcl_NewStringObj("set", -1), Tcl_NewStringObj("insert", -1)
	};
	Tcl_ListObjReplace(nullptr, markSet1, 0, 0, 4, markWords);
	Tcl_ListObjAppendElement(nullptr, markSet1,
		PrintedIndexObj(textPtr, index1Ptr));
	Tcl_ListObjReplace(nullptr, markSet2, 0, 0, 4, markWords);
	Tcl_ListObjAppendElement(nullptr, markSet2,
		PrintedIndexObj(textPtr, index2Ptr));
	Tcl_ListObjAppendElement(nullptr, seeScript, markWords[0]);
	Tcl_ListObjAppendElement(nullptr, seeScript,
		Tcl_NewStringObj("see", -1));
	Tcl_ListObjAppendElement(nullptr, seeScript, markWords[3]);

	TkUndoMakeCmdSubAtom(nullptr, markSet2, insertAtom);
	TkUndoMakeCmdSubAtom(nullptr, seeScript, insertAtom);
	TkUndoMakeCmdSubAtom(nullptr, markSet1, deleteAtom);
	TkUndoMakeCmdSubAtom(nullptr, seeScript, deleteAtom);
    }
    if (insert) {
	TkUndoPushAction(sharedTextPtr->undoStack, insertAtom, deleteAtom);
    } else {
	TkUndoPushAction(sharedTextPtr->undoStack, deleteAtom, insertAtom);
    }
}

/*
 * TextUndoRedoCallback --
 *	The undo step that replays {insert index chars} or {delete index1
 *	index2} (document line numbers) on the document clientData: through
 *	the widget command of a peer in normal state that shows the whole
 *	document, else directly on the document. A document whose last
 *	widget is gone is only waiting to be freed and ignores the step.
 */

static int
TextUndoRedoCallback(Tcl_Interp *interp, ClientData clientData,
	Tcl_Obj *objPtr)
{
    static const char *const optionStrings[] = {"delete", "insert", nullptr};
    enum { OPTION_DELETE, OPTION_INSERT };
    TkSharedText *sharedTextPtr = static_cast<TkSharedText *>(clientData);
    int objc;
    Tcl_Obj **objv;

    if (Tcl_ListObjGetElements(interp, objPtr, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    if (sharedTextPtr->peers == nullptr) {
	return TCL_OK;
    }
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	if (peerPtr->start == nullptr && peerPtr->end == nullptr
		&& peerPtr->state == TEXT_STATE_NORMAL
		&& !TkTextDisplayGone(peerPtr)) {
	    TkTextObjRef cmdPtr(Tcl_NewObj());
	    Tcl_GetCommandFullName(interp, peerPtr->widgetCmd, cmdPtr.get());
	    Tcl_ListObjAppendList(nullptr, cmdPtr.get(), objPtr);
	    return Tcl_EvalObjEx(interp, cmdPtr.get(), TCL_EVAL_GLOBAL);
	}
    }

    int option;
    if (objc == 0) {
	Tcl_WrongNumArgs(interp, 0, nullptr, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[0], optionStrings, "option", 0,
	    &option) != TCL_OK) {
	return TCL_ERROR;
    }
    TextPending pending(interp, sharedTextPtr);
    if (option == OPTION_INSERT) {
	TkTextIndex index;
	if (objc < 3) {
	    Tcl_WrongNumArgs(interp, 1, objv,
		    "index chars ?tagList chars tagList ...?");
	    return TCL_ERROR;
	}
	index.textPtr = nullptr;
	if (TkTextSharedGetObjIndex(interp, sharedTextPtr, objv[1], &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	return TextInsertCmd(sharedTextPtr, interp, objc - 2, objv + 2,
		&index, &pending);
    }
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "index1 ?index2 ...?");
	return TCL_ERROR;
    }
    if (objc > 3) {
	return TCL_ERROR;
    }
    TkTextIndex index1, index2;
    index1.textPtr = index2.textPtr = nullptr;
    ForgetLinePointers(sharedTextPtr);
    if (TkTextSharedGetObjIndex(interp, sharedTextPtr, objv[1], &index1)
	    != TCL_OK || (objc == 3 && TkTextSharedGetObjIndex(interp,
	    sharedTextPtr, objv[2], &index2) != TCL_OK)) {
	return TCL_ERROR;
    }
    DeleteIndexRange(sharedTextPtr, nullptr, &index1,
	    (objc == 3) ? &index2 : nullptr, 1, 1, &pending);
    return TCL_OK;
}

/*
 * UpdateDirtyFlag --
 *	Count one change into the modified state, unless "edit modified 1"
 *	fixed it. Answers whether <<Modified>> is due: the document became
 *	modified or came back to its saved state. A new change made while
 *	undo has taken the document back beyond its saved state forks off
 *	the way to that state, which no undo or redo reaches again: the
 *	document then stays modified until "edit modified 0". Changes:
 *	isDirty, modifiedFixed.
 */

static int
UpdateDirtyFlag(TkSharedText *sharedTextPtr)
{
    if (sharedTextPtr->modifiedFixed) {
	return 0;
    }
    if (sharedTextPtr->isDirty < 0 && !sharedTextPtr->replaying) {
	sharedTextPtr->isDirty = 1;
	sharedTextPtr->modifiedFixed = 1;
	return 0;
    }
    int oldDirty = sharedTextPtr->isDirty;
    sharedTextPtr->isDirty = oldDirty + sharedTextPtr->dirtyIncrement;
    return oldDirty == 0 || sharedTextPtr->isDirty == 0;
}

/*
 * TextIndexSortProc --
 *	qsort order of TextIndexPairs: by end, the last first; for equal ends
 *	the later start first.
 */

static int
TextIndexSortProc(const void *first, const void *second)
{
    const TextIndexPair *pair1 = static_cast<const TextIndexPair *>(first);
    const TextIndexPair *pair2 = static_cast<const TextIndexPair *>(second);
    int cmp = TkTextIndexCmp(&pair2->index2, &pair1->index2);

    if (cmp == 0) {
	cmp = TkTextIndexCmp(&pair2->index1, &pair1->index1);
    }
    return cmp;
}

/*
 * ForgetLinePointers --
 *	Drop every peer's fold highlight and its margins' active line before
 *	lines may be deleted: both hold line pointers.
 */

static void
ForgetLinePointers(TkSharedText *sharedTextPtr)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	TkTextSetFoldHighlight(peerPtr, nullptr);
	TkTextMarginsForgetActiveLine(peerPtr);
    }
}

/*
 * RemoveTagsAt --
 *	Remove from [index1Ptr, index2Ptr) every tag on at indexPtr, the
 *	selections of all peers included.
 */

static void
RemoveTagsAt(TkTextIndex *indexPtr, TkTextIndex *index1Ptr,
	TkTextIndex *index2Ptr)
{
    TagInfo info;
    TkTextTag **tagPtrs = TkBTreeGetTags(indexPtr, nullptr, &info);

    for (int k = 0; k < info.numTags; k++) {
	TkBTreeTag(index1Ptr, index2Ptr, tagPtrs[k], 0);
    }
    TkTextFreeTagInfo(&info);
}

/*
 * TkTextEmptyRangeError --
 *	The error of an insertion into a widget whose -startline and
 *	-endline leave no line to hold text.
 */

int
TkTextEmptyRangeError(Tcl_Interp *interp, TkText *textPtr)
{
    Tcl_SetObjResult(interp, Tcl_ObjPrintf(
	    "can't insert into \"%s\": its line range holds no lines",
	    Tk_PathName(textPtr->tkwin)));
    return TCL_ERROR;
}

/*
 * PrintedIndexObj --
 *	A new string object holding the index as line.char, counted from
 *	textPtr's first line or, with textPtr NULL, the document's. Undo
 *	records keep no cached index: the lines they would point to may go.
 */

static Tcl_Obj *
PrintedIndexObj(const TkText *textPtr, const TkTextIndex *indexPtr)
{
    char buffer[TK_POS_CHARS];

    return Tcl_NewStringObj(buffer, TkTextPrintIndex(textPtr, indexPtr,
	    buffer));
}

/*
 * RangePos --
 *	A pair as document line and byte numbers.
 */

static TextRangePos
RangePos(const TextIndexPair *pairPtr)
{
    return {TkBTreeLinesTo(nullptr, pairPtr->index1.linePtr),
	    pairPtr->index1.byteIndex,
	    TkBTreeLinesTo(nullptr, pairPtr->index2.linePtr),
	    pairPtr->index2.byteIndex};
}
