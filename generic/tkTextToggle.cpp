/*
 * tkTextToggle.cpp --
 *
 *	Tags in the line tree: a tag is stored as toggle segments that switch
 *	it on and off, and every node keeps, for each tag toggling below it but
 *	not everywhere below its parent, the number of its toggles there. A tag
 *	also knows its root, the lowest node holding all of its toggles, so a
 *	tag used in one region costs nothing elsewhere in the tree. Here live
 *	the two toggle kinds, adding and removing tags over ranges, the toggle
 *	searches, the tags at a position and the elide test built on them.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

/*
 * A toggle takes a whole segment record: its body is smaller than a
 * mark's, but code that sees a TkTextSegment may assume the whole record.
 */
constexpr std::size_t TOGGLE_SEG_SIZE = sizeof(TkTextSegment);

static int		ToggleDeleteProc(TkTextSegment *segPtr,
			    TkTextLine *linePtr, int treeGone);
static TkTextSegment *	ToggleCleanupProc(TkTextSegment *segPtr,
			    TkTextLine *linePtr);
static void		ToggleLineChangeProc(TkTextSegment *segPtr,
			    TkTextLine *linePtr);
static void		ToggleCheckProc(TkTextSegment *segPtr,
			    TkTextLine *linePtr);

const TkTextSegType tkTextToggleOnType = {
    "toggleOn",			/* name */
    0,				/* leftGravity */
    nullptr,			/* splitProc */
    ToggleDeleteProc,		/* deleteProc */
    ToggleCleanupProc,		/* cleanupProc */
    ToggleLineChangeProc,	/* lineChangeProc */
    nullptr,			/* layoutProc */
    ToggleCheckProc		/* checkProc */
};

const TkTextSegType tkTextToggleOffType = {
    "toggleOff",		/* name */
    1,				/* leftGravity */
    nullptr,			/* splitProc */
    ToggleDeleteProc,		/* deleteProc */
    ToggleCleanupProc,		/* cleanupProc */
    ToggleLineChangeProc,	/* lineChangeProc */
    nullptr,			/* layoutProc */
    ToggleCheckProc		/* checkProc */
};

/* Whether segPtr is a toggle of any tag. */
static inline bool
IsToggle(const TkTextSegment *segPtr)
{
    return segPtr->typePtr == &tkTextToggleOnType
	    || segPtr->typePtr == &tkTextToggleOffType;
}

/* Whether segPtr is a toggle of tagPtr. */
static inline bool
IsToggleOf(const TkTextSegment *segPtr, const TkTextTag *tagPtr)
{
    return IsToggle(segPtr) && segPtr->body.toggle.tagPtr == tagPtr;
}

/* The node's summary for tagPtr, or NULL. */
static inline Summary *
FindSummary(const Node *nodePtr, const TkTextTag *tagPtr)
{
    for (Summary *summaryPtr = nodePtr->summaryPtr; summaryPtr != nullptr;
	    summaryPtr = summaryPtr->nextPtr) {
	if (summaryPtr->tagPtr == tagPtr) {
	    return summaryPtr;
	}
    }
    return nullptr;
}

/*
 * RemoveSummary --
 *	Unlink and free the node's summary for tagPtr, which must exist.
 */

static void
RemoveSummary(Node *nodePtr, const TkTextTag *tagPtr)
{
    Summary **linkPtr = &nodePtr->summaryPtr;

    while ((*linkPtr)->tagPtr != tagPtr) {
	linkPtr = &(*linkPtr)->nextPtr;
    }
    Summary *summaryPtr = *linkPtr;
    *linkPtr = summaryPtr->nextPtr;
    ckfree(summaryPtr);
}

/*
 * NewToggle --
 *	A fresh, unlinked toggle of tagPtr, not yet counted in the nodes.
 */

static TkTextSegment *
NewToggle(const TkTextSegType *typePtr, TkTextTag *tagPtr)
{
    TkTextSegment *segPtr = (TkTextSegment *) ckalloc(TOGGLE_SEG_SIZE);

    segPtr->typePtr = typePtr;
    segPtr->nextPtr = nullptr;
    segPtr->size = 0;
    segPtr->body.toggle.tagPtr = tagPtr;
    segPtr->body.toggle.inNodeCounts = 0;
    return segPtr;
}

/*
 * UnlinkToggle --
 *	Take segPtr out of the chain of linePtr without cleaning the line up,
 *	so that a search standing after it stays valid.
 */

static void
UnlinkToggle(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    if (linePtr->segPtr == segPtr) {
	linePtr->segPtr = segPtr->nextPtr;
	return;
    }
    TkTextSegment *prevPtr = linePtr->segPtr;
    while (prevPtr->nextPtr != segPtr) {
	prevPtr = prevPtr->nextPtr;
    }
    prevPtr->nextPtr = segPtr->nextPtr;
}

/*
 * ToggleDeleteProc --
 *	A toggle in a deleted range leaves the node counts and refuses to go,
 *	so that it ends up at the deletion point, where the line's cleanup
 *	cancels or recounts it. With the tree gone it is freed.
 */

static int
ToggleDeleteProc(TkTextSegment *segPtr, TkTextLine *linePtr, int treeGone)
{
    if (treeGone) {
	ckfree(segPtr);
	return 0;
    }
    if (segPtr->body.toggle.inNodeCounts) {
	TkBTreeChangeNodeToggleCount(linePtr->parentPtr,
		segPtr->body.toggle.tagPtr, -1);
	segPtr->body.toggle.inNodeCounts = 0;
    }
    return 1;
}

/*
 * ToggleCleanupProc --
 *	Run after the line changed. A "toggleOff" followed, across zero-size
 *	segments only, by a "toggleOn" of its tag cancels with it: both are
 *	freed and the segment after the off is answered. Any other toggle is
 *	counted in the nodes of linePtr's leaf if it is not yet.
 */

static TkTextSegment *
ToggleCleanupProc(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    TkTextTag *tagPtr = segPtr->body.toggle.tagPtr;

    if (segPtr->typePtr == &tkTextToggleOffType) {
	TkTextSegment *prevPtr = segPtr;

	for (TkTextSegment *onPtr = segPtr->nextPtr;
		onPtr != nullptr && onPtr->size == 0;
		prevPtr = onPtr, onPtr = onPtr->nextPtr) {
	    if (onPtr->typePtr != &tkTextToggleOnType
		    || onPtr->body.toggle.tagPtr != tagPtr) {
		continue;
	    }
	    int counted = segPtr->body.toggle.inNodeCounts
		    + onPtr->body.toggle.inNodeCounts;
	    if (counted != 0) {
		TkBTreeChangeNodeToggleCount(linePtr->parentPtr, tagPtr,
			-counted);
	    }
	    prevPtr->nextPtr = onPtr->nextPtr;
	    ckfree(onPtr);
	    TkTextSegment *nextPtr = segPtr->nextPtr;
	    ckfree(segPtr);
	    return nextPtr;
	}
    }
    if (!segPtr->body.toggle.inNodeCounts) {
	TkBTreeChangeNodeToggleCount(linePtr->parentPtr, tagPtr, 1);
	segPtr->body.toggle.inNodeCounts = 1;
    }
    return segPtr;
}

/*
 * ToggleLineChangeProc --
 *	The toggle moves to another line: it leaves the counts of linePtr's
 *	leaf; the cleanup of its new line counts it again.
 */

static void
ToggleLineChangeProc(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    if (segPtr->body.toggle.inNodeCounts) {
	TkBTreeChangeNodeToggleCount(linePtr->parentPtr,
		segPtr->body.toggle.tagPtr, -1);
	segPtr->body.toggle.inNodeCounts = 0;
    }
}

/*
 * ToggleCheckProc --
 *	Consistency check of one toggle: zero size, counted, and summarised
 *	in its leaf exactly when the leaf is not the tag's root.
 */

static void
ToggleCheckProc(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    if (segPtr->size != 0) {
	Tcl_Panic("ToggleCheckProc: segment had non-zero size");
    }
    if (!segPtr->body.toggle.inNodeCounts) {
	Tcl_Panic("ToggleCheckProc: toggle counts not updated in nodes");
    }
    TkTextTag *tagPtr = segPtr->body.toggle.tagPtr;
    Node *leafPtr = linePtr->parentPtr;
    Summary *summaryPtr = FindSummary(leafPtr, tagPtr);

    if (tagPtr->tagRootPtr == leafPtr) {
	if (summaryPtr != nullptr) {
	    Tcl_Panic("ToggleCheckProc: tag present in root node summary");
	}
    } else if (summaryPtr == nullptr) {
	Tcl_Panic("ToggleCheckProc: tag not present in node");
    }
}

/*
 * TkBTreeChangeNodeToggleCount --
 *	Add delta to the toggles of tagPtr counted in leaf nodePtr.
 *	Changes: the tag's toggleCount, the summaries from the leaf up to the
 *	tag's root, and the root itself, which moves up when a toggle appears
 *	outside its subtree and down when one child holds all toggles again.
 */

void
TkBTreeChangeNodeToggleCount(Node *nodePtr, TkTextTag *tagPtr, int delta)
{
    tagPtr->toggleCount += delta;
    if (tagPtr->tagRootPtr == nullptr) {
	tagPtr->tagRootPtr = nodePtr;
	return;
    }

    for (; nodePtr != tagPtr->tagRootPtr; nodePtr = nodePtr->parentPtr) {
	Summary *summaryPtr = FindSummary(nodePtr, tagPtr);

	if (summaryPtr != nullptr) {
	    summaryPtr->toggleCount += delta;
	    if (summaryPtr->toggleCount > 0
		    && summaryPtr->toggleCount < tagPtr->toggleCount) {
		continue;
	    }
	    if (summaryPtr->toggleCount != 0) {
		Tcl_Panic("ChangeNodeToggleCount: bad toggle count (%d) max (%d)",
			summaryPtr->toggleCount, tagPtr->toggleCount);
	    }
	    RemoveSummary(nodePtr, tagPtr);
	    continue;
	}

	/*
	 * A node at the root's level that is not the root lies beside it:
	 * the root's subtree no longer holds every toggle. The old root
	 * becomes an ordinary summarised node and the root moves up; the
	 * loop keeps moving it until it covers nodePtr too.
	 */

	if (nodePtr->level == tagPtr->tagRootPtr->level) {
	    Node *rootPtr = tagPtr->tagRootPtr;

	    TkBTreeAddToSummary(rootPtr, tagPtr, tagPtr->toggleCount - delta);
	    tagPtr->tagRootPtr = rootPtr->parentPtr;
	}
	TkBTreeAddToSummary(nodePtr, tagPtr, delta);
    }

    if (delta >= 0) {
	return;
    }
    if (tagPtr->toggleCount == 0) {
	tagPtr->tagRootPtr = nullptr;
	return;
    }

    /*
     * Removals may leave every toggle below one child of the root: that
     * child, whose summary then holds the whole count, becomes the root.
     */

    Node *rootPtr = tagPtr->tagRootPtr;
    while (rootPtr->level > 0) {
	Node *childPtr;
	for (childPtr = rootPtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    Summary *summaryPtr = FindSummary(childPtr, tagPtr);
	    if (summaryPtr != nullptr
		    && summaryPtr->toggleCount == tagPtr->toggleCount) {
		break;
	    }
	}
	if (childPtr == nullptr) {
	    break;
	}
	RemoveSummary(childPtr, tagPtr);
	rootPtr = childPtr;
    }
    tagPtr->tagRootPtr = rootPtr;
}

/*
 * TkBTreeTag --
 *	Add (add nonzero) or remove tagPtr over [index1Ptr, index2Ptr).
 *	Answers whether any toggle changed. Changes: toggles in the range
 *	and at its two ends, node counts and tag root, the tree's stateEpoch
 *	when something changed. Both indices stay valid.
 */

int
TkBTreeTag(TkTextIndex *index1Ptr, TkTextIndex *index2Ptr,
	TkTextTag *tagPtr, int add)
{
    TkTextBTree tree = index1Ptr->tree;
    TkTextLine *cleanupLinePtr = nullptr;
    int changed = 0;

    /*
     * "tagged" is the state the text had before this call at the place
     * the search has reached. Past the range that old state must hold
     * again, which may need a toggle at the range's end.
     */

    int tagged = TkBTreeCharTagged(index1Ptr, tagPtr);
    if ((add != 0) != (tagged != 0)) {
	TkBTreeSpliceSegment(NewToggle(
		add ? &tkTextToggleOnType : &tkTextToggleOffType, tagPtr),
		index1Ptr);
	cleanupLinePtr = index1Ptr->linePtr;
	changed = 1;
    }

    /*
     * Removing a counted toggle changes the summaries the search walks
     * by, so the search starts afresh; every toggle removed so far is gone
     * and the new start lands on the next one.
     */

    TkTextSearch search;
    TkBTreeStartSearch(index1Ptr, index2Ptr, tagPtr, &search);
    while (TkBTreeNextTag(&search)) {
	TkTextSegment *segPtr = search.segPtr;
	TkTextLine *linePtr = search.curIndex.linePtr;

	/*
	 * A toggle at the range's end that already leaves the state the
	 * range gets (an off when adding, an on when removing) would only be
	 * removed and made again below; it stays, and nothing changed.
	 */

	if (linePtr == index2Ptr->linePtr
		&& search.curIndex.byteIndex == index2Ptr->byteIndex
		&& (segPtr->typePtr == &tkTextToggleOffType) == (add != 0)) {
	    break;
	}
	changed = 1;
	tagged = !tagged;
	if (linePtr != cleanupLinePtr) {
	    if (cleanupLinePtr != nullptr) {
		TkTextCleanupLine(cleanupLinePtr);
	    }
	    cleanupLinePtr = linePtr;
	}
	UnlinkToggle(segPtr, linePtr);
	if (segPtr->body.toggle.inNodeCounts) {
	    TkBTreeChangeNodeToggleCount(linePtr->parentPtr, tagPtr, -1);
	    TkBTreeStartSearch(index1Ptr, index2Ptr, tagPtr, &search);
	}
	ckfree(segPtr);
    }

    if ((add != 0) == (tagged == 0)) {
	TkBTreeSpliceSegment(NewToggle(
		add ? &tkTextToggleOffType : &tkTextToggleOnType, tagPtr),
		index2Ptr);
	changed = 1;
    }

    if (changed) {
	if (cleanupLinePtr != nullptr) {
	    TkTextCleanupLine(cleanupLinePtr);
	}
	if (index2Ptr->linePtr != cleanupLinePtr) {
	    TkTextCleanupLine(index2Ptr->linePtr);
	}
	tree->stateEpoch++;
    }
    if (tkBTreeDebug) {
	TkBTreeCheck(tree);
    }
    return changed;
}

/*
 * TkBTreeCharTagged --
 *	Whether the character at indexPtr carries tagPtr: the last toggle of
 *	the tag at or before the position decides, one found in the leaf by
 *	its kind, otherwise by the parity of the earlier siblings' summaries.
 */

int
TkBTreeCharTagged(const TkTextIndex *indexPtr, TkTextTag *tagPtr)
{
    if (tagPtr->tagRootPtr == nullptr) {
	return 0;
    }

    TkTextLine *linePtr = indexPtr->linePtr;
    const TkTextSegment *toggleSegPtr = nullptr;
    int offset = 0;

    for (const TkTextSegment *segPtr = linePtr->segPtr;
	    segPtr != nullptr && offset + segPtr->size <= indexPtr->byteIndex;
	    segPtr = segPtr->nextPtr) {
	if (IsToggleOf(segPtr, tagPtr)) {
	    toggleSegPtr = segPtr;
	}
	offset += segPtr->size;
    }

    Node *nodePtr = linePtr->parentPtr;
    if (toggleSegPtr == nullptr) {
	for (TkTextLine *prevPtr = nodePtr->children.linePtr;
		prevPtr != linePtr; prevPtr = prevPtr->nextPtr) {
	    for (const TkTextSegment *segPtr = prevPtr->segPtr;
		    segPtr != nullptr; segPtr = segPtr->nextPtr) {
		if (IsToggleOf(segPtr, tagPtr)) {
		    toggleSegPtr = segPtr;
		}
	    }
	}
    }
    if (toggleSegPtr != nullptr) {
	return toggleSegPtr->typePtr == &tkTextToggleOnType;
    }

    int toggles = 0;
    for (; nodePtr != tagPtr->tagRootPtr && nodePtr->parentPtr != nullptr;
	    nodePtr = nodePtr->parentPtr) {
	for (Node *siblingPtr = nodePtr->parentPtr->children.nodePtr;
		siblingPtr != nodePtr; siblingPtr = siblingPtr->nextPtr) {
	    Summary *summaryPtr = FindSummary(siblingPtr, tagPtr);
	    if (summaryPtr != nullptr) {
		toggles += summaryPtr->toggleCount;
	    }
	}
    }
    return toggles & 1;
}

/*
 * FirstToggleLeaf, LastToggleLeaf --
 *	From nodePtr, descend through the first (last) child holding a summary
 *	for the tag down to a leaf. When linesLeftPtr is given, the lines of
 *	the children passed over are subtracted from it.
 */

static Node *
FirstToggleLeaf(Node *nodePtr, const TkTextTag *tagPtr, int *linesLeftPtr)
{
    while (nodePtr->level > 0) {
	Node *childPtr;
	for (childPtr = nodePtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    if (FindSummary(childPtr, tagPtr) != nullptr) {
		break;
	    }
	    if (linesLeftPtr != nullptr) {
		*linesLeftPtr -= childPtr->numLines;
	    }
	}
	if (childPtr == nullptr) {
	    Tcl_Panic("TkBTreeNextTag found incorrect tag summary info.");
	}
	nodePtr = childPtr;
    }
    return nodePtr;
}

static Node *
LastToggleLeaf(Node *nodePtr, const TkTextTag *tagPtr, int *linesLeftPtr)
{
    while (nodePtr->level > 0) {
	Node *lastPtr = nullptr;
	int linesAfter = 0;
	for (Node *childPtr = nodePtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    if (FindSummary(childPtr, tagPtr) != nullptr) {
		lastPtr = childPtr;
		linesAfter = 0;
	    } else {
		linesAfter += childPtr->numLines;
	    }
	}
	if (lastPtr == nullptr) {
	    Tcl_Panic("TkBTreePrevTag found incorrect tag summary info.");
	}
	if (linesLeftPtr != nullptr) {
	    *linesLeftPtr -= linesAfter;
	}
	nodePtr = lastPtr;
    }
    return nodePtr;
}

/*
 * ResetSearch --
 *	Start *searchPtr at indexPtr for tagPtr with nothing found yet.
 *	Answers whether the tag has toggles to look for.
 */

static bool
ResetSearch(TkTextSearch *searchPtr, const TkTextIndex *indexPtr,
	TkTextTag *tagPtr)
{
    searchPtr->curIndex = *indexPtr;
    searchPtr->segPtr = nullptr;
    searchPtr->nextPtr = nullptr;
    searchPtr->lastPtr = nullptr;
    searchPtr->tagPtr = tagPtr;
    searchPtr->linesLeft = 0;
    return tagPtr->tagRootPtr != nullptr;
}

/*
 * CountedToggleInLeaf --
 *	The first (or with last, the last) toggle of tagPtr in leafPtr that
 *	the node counts include, with its line and byte offset in
 *	*linePtrPtr and *offsetPtr; NULL (and *linePtrPtr NULL) when the leaf
 *	has none. Changes nothing.
 */

static TkTextSegment *
CountedToggleInLeaf(Node *leafPtr, TkTextTag *tagPtr, bool last,
	TkTextLine **linePtrPtr, int *offsetPtr)
{
    TkTextSegment *foundPtr = nullptr;
    *linePtrPtr = nullptr;
    *offsetPtr = 0;
    for (TkTextLine *linePtr = leafPtr->children.linePtr; linePtr != nullptr;
	    linePtr = linePtr->nextPtr) {
	int offset = 0;
	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    if (IsToggleOf(segPtr, tagPtr)
		    && segPtr->body.toggle.inNodeCounts) {
		foundPtr = segPtr;
		*linePtrPtr = linePtr;
		*offsetPtr = offset;
		if (!last) {
		    return foundPtr;
		}
	    }
	    offset += segPtr->size;
	}
    }
    return foundPtr;
}

/*
 * TkBTreeStartSearch --
 *	Prepare a forward search for the toggles of tagPtr after index1Ptr
 *	up to and including those at index2Ptr. Toggles exactly at index1Ptr
 *	are not reported. Fills *searchPtr only.
 */

void
TkBTreeStartSearch(TkTextIndex *index1Ptr, TkTextIndex *index2Ptr,
	TkTextTag *tagPtr, TkTextSearch *searchPtr)
{
    if (!ResetSearch(searchPtr, index1Ptr, tagPtr)) {
	return;
    }

    /*
     * The tag's first counted toggle: the search may jump there when the
     * first index lies before it. An uncounted toggle in that leaf is one
     * TkBTreeTag just placed at its first index, which is never reported.
     */

    TkTextLine *toggleLinePtr;
    int toggleOffset;
    TkTextSegment *toggleSegPtr = CountedToggleInLeaf(
	    FirstToggleLeaf(tagPtr->tagRootPtr, tagPtr, nullptr), tagPtr,
	    false, &toggleLinePtr, &toggleOffset);
    if (toggleSegPtr == nullptr) {
	Tcl_Panic("TkBTreeNextTag found incorrect tag summary info.");
    }

    int startLine = TkBTreeLinesTo(nullptr, index1Ptr->linePtr);
    int toggleLine = (toggleLinePtr == index1Ptr->linePtr) ? startLine
	    : TkBTreeLinesTo(nullptr, toggleLinePtr);
    if (toggleLine > startLine || (toggleLine == startLine
	    && toggleOffset > index1Ptr->byteIndex)) {
	searchPtr->curIndex.linePtr = toggleLinePtr;
	searchPtr->curIndex.byteIndex = toggleOffset;
	searchPtr->nextPtr = toggleSegPtr;
	startLine = toggleLine;
    } else {
	int offset;
	searchPtr->nextPtr = TkTextIndexToSeg(index1Ptr, &offset);
	searchPtr->curIndex.byteIndex -= offset;
    }

    searchPtr->lastPtr = TkTextIndexToSeg(index2Ptr, nullptr);
    int lastLine = (index2Ptr->linePtr == searchPtr->curIndex.linePtr)
	    ? startLine : TkBTreeLinesTo(nullptr, index2Ptr->linePtr);
    searchPtr->linesLeft = lastLine - startLine + 1;
    if (searchPtr->linesLeft == 1
	    && searchPtr->curIndex.byteIndex >= index2Ptr->byteIndex) {
	searchPtr->linesLeft = 0;
    }
}

/*
 * TkBTreeNextTag --
 *	Advance a forward search to the next toggle of its tag. Answers 1 with
 *	segPtr and curIndex naming it, or 0 (segPtr NULL) when none is left.
 *	Subtrees without the tag are passed by their summaries.
 */

int
TkBTreeNextTag(TkTextSearch *searchPtr)
{
    TkTextTag *tagPtr = searchPtr->tagPtr;

    while (searchPtr->linesLeft > 0) {
	for (TkTextSegment *segPtr = searchPtr->nextPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    if (segPtr == searchPtr->lastPtr) {
		goto searchOver;
	    }
	    if (IsToggleOf(segPtr, tagPtr)) {
		searchPtr->segPtr = segPtr;
		searchPtr->nextPtr = segPtr->nextPtr;
		return 1;
	    }
	    searchPtr->curIndex.byteIndex += segPtr->size;
	}

	if (--searchPtr->linesLeft <= 0) {
	    break;
	}
	TkTextLine *linePtr = searchPtr->curIndex.linePtr->nextPtr;
	if (linePtr == nullptr) {
	    Node *nodePtr = searchPtr->curIndex.linePtr->parentPtr;
	    for (;;) {
		if (nodePtr == tagPtr->tagRootPtr) {
		    goto searchOver;
		}
		if (nodePtr->nextPtr == nullptr) {
		    nodePtr = nodePtr->parentPtr;
		    if (nodePtr == nullptr) {
			goto searchOver;
		    }
		    continue;
		}
		nodePtr = nodePtr->nextPtr;
		if (FindSummary(nodePtr, tagPtr) != nullptr) {
		    break;
		}
		searchPtr->linesLeft -= nodePtr->numLines;
		if (searchPtr->linesLeft <= 0) {
		    goto searchOver;
		}
	    }
	    nodePtr = FirstToggleLeaf(nodePtr, tagPtr, &searchPtr->linesLeft);
	    if (searchPtr->linesLeft <= 0) {
		break;
	    }
	    linePtr = nodePtr->children.linePtr;
	}
	searchPtr->curIndex.linePtr = linePtr;
	searchPtr->curIndex.byteIndex = 0;
	searchPtr->nextPtr = linePtr->segPtr;
    }

  searchOver:
    searchPtr->linesLeft = 0;
    searchPtr->segPtr = nullptr;
    return 0;
}

/*
 * TkBTreeStartSearchBack --
 *	Prepare a backward search for the toggles of tagPtr standing from
 *	index2Ptr up to the position one index before index1Ptr, latest
 *	first. Fills *searchPtr only.
 */

void
TkBTreeStartSearchBack(TkTextIndex *index1Ptr, TkTextIndex *index2Ptr,
	TkTextTag *tagPtr, TkTextSearch *searchPtr)
{
    if (!ResetSearch(searchPtr, index1Ptr, tagPtr)) {
	return;
    }

    TkTextLine *toggleLinePtr;
    int toggleOffset;
    if (CountedToggleInLeaf(
	    LastToggleLeaf(tagPtr->tagRootPtr, tagPtr, nullptr), tagPtr, true,
	    &toggleLinePtr, &toggleOffset) == nullptr) {
	Tcl_Panic("TkBTreePrevTag found incorrect tag summary info.");
    }

    int laterLine = TkBTreeLinesTo(nullptr, index1Ptr->linePtr);
    int toggleLine = (toggleLinePtr == index1Ptr->linePtr) ? laterLine
	    : TkBTreeLinesTo(nullptr, toggleLinePtr);
    int startLine;
    if (laterLine > toggleLine || (laterLine == toggleLine
	    && index1Ptr->byteIndex > toggleOffset)) {
	searchPtr->curIndex.linePtr = toggleLinePtr;
	searchPtr->curIndex.byteIndex = toggleOffset;
	startLine = toggleLine;
    } else {
	TkTextIndexBackChars(nullptr, index1Ptr, 1, &searchPtr->curIndex,
		COUNT_INDICES);
	startLine = (searchPtr->curIndex.linePtr == index1Ptr->linePtr)
		? laterLine : laterLine - 1;
    }
    int startOffset = searchPtr->curIndex.byteIndex;
    int offset;
    searchPtr->nextPtr = TkTextIndexToSeg(&searchPtr->curIndex, &offset);
    searchPtr->curIndex.byteIndex -= offset;

    /*
     * The bound is the segment holding the position one index before the
     * earlier index: toggles standing before it are out of range.
     */

    int boundLine = 0;
    int boundOffset = -1;
    int earlierLine = TkBTreeLinesTo(nullptr, index2Ptr->linePtr);
    if (earlierLine > 0 || index2Ptr->byteIndex > 0) {
	TkTextIndex boundIndex;
	TkTextIndexBackChars(nullptr, index2Ptr, 1, &boundIndex,
		COUNT_INDICES);
	searchPtr->lastPtr = TkTextIndexToSeg(&boundIndex, nullptr);
	boundLine = (boundIndex.linePtr == index2Ptr->linePtr)
		? earlierLine : earlierLine - 1;
	boundOffset = boundIndex.byteIndex;
    }
    searchPtr->linesLeft = startLine - boundLine + 1;
    if (searchPtr->linesLeft == 1 && startOffset <= boundOffset) {
	searchPtr->linesLeft = 0;
    }
}

/*
 * TkBTreePrevTag --
 *	Move a backward search to the previous toggle of its tag. Answers 1
 *	with segPtr and curIndex naming it, or 0 (segPtr NULL) when none is
 *	left. Subtrees without the tag are passed by their summaries.
 */

int
TkBTreePrevTag(TkTextSearch *searchPtr)
{
    TkTextTag *tagPtr = searchPtr->tagPtr;
    TkTextLine *linePtr = searchPtr->curIndex.linePtr;
    TkTextSegment *boundPtr = searchPtr->nextPtr;

    while (searchPtr->linesLeft > 0) {
	TkTextSegment *foundPtr = nullptr;
	int foundOffset = 0, offset = 0;
	bool passedLast = false;

	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != boundPtr;
		segPtr = segPtr->nextPtr) {
	    if (segPtr == searchPtr->lastPtr) {
		foundPtr = nullptr;
		passedLast = true;
	    } else if (IsToggleOf(segPtr, tagPtr)) {
		foundPtr = segPtr;
		foundOffset = offset;
	    }
	    offset += segPtr->size;
	}
	if (foundPtr != nullptr && (searchPtr->linesLeft > 1
		|| searchPtr->lastPtr == nullptr || passedLast)) {
	    searchPtr->segPtr = foundPtr;
	    searchPtr->nextPtr = foundPtr;
	    searchPtr->curIndex.linePtr = linePtr;
	    searchPtr->curIndex.byteIndex = foundOffset;
	    return 1;
	}

	if (--searchPtr->linesLeft <= 0) {
	    break;
	}
	Node *nodePtr = linePtr->parentPtr;
	if (linePtr != nodePtr->children.linePtr) {
	    TkTextLine *prevPtr = nodePtr->children.linePtr;
	    while (prevPtr->nextPtr != linePtr) {
		prevPtr = prevPtr->nextPtr;
	    }
	    linePtr = prevPtr;
	} else {
	    Node *candPtr = nullptr;
	    for (;;) {
		if (nodePtr == tagPtr->tagRootPtr
			|| nodePtr->parentPtr == nullptr) {
		    goto searchOver;
		}
		int linesAfter = 0;
		for (Node *siblingPtr = nodePtr->parentPtr->children.nodePtr;
			siblingPtr != nodePtr;
			siblingPtr = siblingPtr->nextPtr) {
		    if (FindSummary(siblingPtr, tagPtr) != nullptr) {
			candPtr = siblingPtr;
			linesAfter = 0;
		    } else {
			linesAfter += siblingPtr->numLines;
		    }
		}
		searchPtr->linesLeft -= linesAfter;
		if (searchPtr->linesLeft <= 0) {
		    goto searchOver;
		}
		if (candPtr != nullptr) {
		    break;
		}
		nodePtr = nodePtr->parentPtr;
	    }
	    nodePtr = LastToggleLeaf(candPtr, tagPtr, &searchPtr->linesLeft);
	    if (searchPtr->linesLeft <= 0) {
		break;
	    }
	    linePtr = nodePtr->children.linePtr;
	    while (linePtr->nextPtr != nullptr) {
		linePtr = linePtr->nextPtr;
	    }
	}
	searchPtr->curIndex.linePtr = linePtr;
	boundPtr = nullptr;
    }

  searchOver:
    searchPtr->linesLeft = 0;
    searchPtr->segPtr = nullptr;
    return 0;
}

/*
 * CountTogglesBefore --
 *	Hand count(tagPtr, n) the toggles that lie before linePtr: one for
 *	each toggle of the earlier lines of its leaf, and the odd counts of
 *	every earlier sibling on the path to the root.
 */

template <typename CountProc>
static void
CountTogglesBefore(TkTextLine *linePtr, CountProc count)
{
    Node *nodePtr = linePtr->parentPtr;
    for (TkTextLine *prevPtr = nodePtr->children.linePtr; prevPtr != linePtr;
	    prevPtr = prevPtr->nextPtr) {
	for (TkTextSegment *segPtr = prevPtr->segPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    if (IsToggle(segPtr)) {
		count(segPtr->body.toggle.tagPtr, 1);
	    }
	}
    }
    for (; nodePtr->parentPtr != nullptr; nodePtr = nodePtr->parentPtr) {
	for (Node *siblingPtr = nodePtr->parentPtr->children.nodePtr;
		siblingPtr != nodePtr; siblingPtr = siblingPtr->nextPtr) {
	    for (Summary *summaryPtr = siblingPtr->summaryPtr;
		    summaryPtr != nullptr; summaryPtr = summaryPtr->nextPtr) {
		if (summaryPtr->toggleCount & 1) {
		    count(summaryPtr->tagPtr, summaryPtr->toggleCount);
		}
	    }
	}
    }
}

/*
 * CountTag --
 *	Add count toggles of tagPtr to the TagInfo, appending the tag when it
 *	is new there and doubling both arrays when they are full.
 */

static void
CountTag(TagInfo *infoPtr, TkTextTag *tagPtr, int count)
{
    for (int i = 0; i < infoPtr->numTags; i++) {
	if (infoPtr->tagPtrs[i] == tagPtr) {
	    infoPtr->counts[i] += count;
	    return;
	}
    }
    if (infoPtr->numTags == infoPtr->arraySize) {
	infoPtr->arraySize *= 2;
	infoPtr->tagPtrs = infoPtr->tagSpace.Grow(infoPtr->arraySize);
	infoPtr->counts = infoPtr->countSpace.Grow(infoPtr->arraySize);
    }
    infoPtr->tagPtrs[infoPtr->numTags] = tagPtr;
    infoPtr->counts[infoPtr->numTags] = count;
    infoPtr->numTags++;
}

/*
 * TkBTreeGetTags --
 *	Collect the tags on at indexPtr into *infoPtr, in the order first met;
 *	with a widget, tags private to another widget are left out. Answers
 *	infoPtr->tagPtrs (numTags entries) or NULL when no tag is on. The
 *	caller releases the record with TkTextFreeTagInfo.
 */

TkTextTag **
TkBTreeGetTags(const TkTextIndex *indexPtr, const TkText *textPtr,
	TagInfo *infoPtr)
{
    infoPtr->numTags = 0;
    infoPtr->arraySize = TEXT_INLINE_TAGS;
    infoPtr->tagPtrs = infoPtr->tagSpace.Data();
    infoPtr->counts = infoPtr->countSpace.Data();

    TkTextLine *linePtr = indexPtr->linePtr;
    int offset = 0;
    for (TkTextSegment *segPtr = linePtr->segPtr;
	    segPtr != nullptr && offset + segPtr->size <= indexPtr->byteIndex;
	    segPtr = segPtr->nextPtr) {
	if (IsToggle(segPtr)) {
	    CountTag(infoPtr, segPtr->body.toggle.tagPtr, 1);
	}
	offset += segPtr->size;
    }

    /* A lexer's style tag is on exactly where the style byte says. */
    if (textPtr != nullptr && textPtr->sharedTextPtr->lexerPtr != nullptr) {
	TkTextTag *styleTagPtr = TkTextGetStyleTag(
		textPtr->sharedTextPtr->lexerPtr, indexPtr);
	if (styleTagPtr != nullptr) {
	    CountTag(infoPtr, styleTagPtr, 1);
	}
    }

    CountTogglesBefore(linePtr, [infoPtr](TkTextTag *tagPtr, int count) {
	CountTag(infoPtr, tagPtr, count);
    });

    int numOn = 0;
    for (int i = 0; i < infoPtr->numTags; i++) {
	TkTextTag *tagPtr = infoPtr->tagPtrs[i];
	if ((infoPtr->counts[i] & 1) && (textPtr == nullptr
		|| tagPtr->textPtr == nullptr || tagPtr->textPtr == textPtr)) {
	    infoPtr->tagPtrs[numOn] = tagPtr;
	    infoPtr->counts[numOn] = infoPtr->counts[i];
	    numOn++;
	}
    }
    infoPtr->numTags = numOn;
    return numOn ? infoPtr->tagPtrs : nullptr;
}

/*
 * TkTextFreeTagInfo --
 *	Release the arrays of a TagInfo if they outgrew the inline space.
 */

void
TkTextFreeTagInfo(TagInfo *infoPtr)
{
    infoPtr->tagPtrs = infoPtr->tagSpace.Release();
    infoPtr->counts = infoPtr->countSpace.Release();
    infoPtr->arraySize = TEXT_INLINE_TAGS;
}

/*
 * Count toggles of an elide tag into the per-priority arrays. A peer's
 * selection tag keeps its priority while the document renumbers its own
 * tags, so a priority beyond the document's count is passed over.
 */
static inline void
CountElideToggles(TkTextElideInfo *infoPtr, TkTextTag *tagPtr, int count)
{
    if (tagPtr->elideString != nullptr
	    && tagPtr->priority < infoPtr->numTags) {
	infoPtr->tagCnts[tagPtr->priority] += count;
	infoPtr->tagPtrs[tagPtr->priority] = tagPtr;
    }
}

/*
 * TkTextIsElided --
 *	Whether the character at indexPtr is elided for textPtr: among the
 *	elide tags on there, the one of highest priority decides. The widget's
 *	own selection tag does not count while its selection is not shown
 *	(no focus, no inactive selection background). With infoPtr given, the
 *	per-priority counts, the segment holding the index and its start are
 *	kept there for movement to update; release it with
 *	TkTextFreeElideInfo.
 */

int
TkTextIsElided(const TkText *textPtr, const TkTextIndex *indexPtr,
	TkTextElideInfo *infoPtr)
{
    TkTextElideInfo localInfo;
    TkTextElideInfo *elidePtr = (infoPtr != nullptr) ? infoPtr : &localInfo;
    int numTags = indexPtr->tree->sharedTextPtr->numTags;

    elidePtr->numTags = numTags;
    elidePtr->elide = 0;
    elidePtr->elidePriority = -1;
    elidePtr->tagCnts = elidePtr->deftagCnts.Grow(numTags);
    elidePtr->tagPtrs = elidePtr->deftagPtrs.Grow(numTags);
    std::memset(elidePtr->tagCnts, 0, numTags * sizeof(int));
    std::memset(elidePtr->tagPtrs, 0, numTags * sizeof(TkTextTag *));

    TkTextLine *linePtr = indexPtr->linePtr;
    TkTextSegment *segPtr = linePtr->segPtr;
    int offset = 0;
    for (; offset + segPtr->size <= indexPtr->byteIndex;
	    segPtr = segPtr->nextPtr) {
	if (IsToggle(segPtr)) {
	    CountElideToggles(elidePtr, segPtr->body.toggle.tagPtr, 1);
	}
	offset += segPtr->size;
    }
    elidePtr->segPtr = segPtr;
    elidePtr->segOffset = offset;

    CountTogglesBefore(linePtr, [elidePtr](TkTextTag *tagPtr, int count) {
	CountElideToggles(elidePtr, tagPtr, count);
    });

    /*
     * A selection that is not shown must not hide or show text either.
     */

    bool selHidden = textPtr != nullptr && !(textPtr->flags & GOT_FOCUS)
	    && textPtr->inactiveSelBorder == nullptr;
    for (int priority = numTags - 1; priority >= 0; priority--) {
	if (!(elidePtr->tagCnts[priority] & 1)) {
	    continue;
	}
	TkTextTag *tagPtr = elidePtr->tagPtrs[priority];
	if (selHidden && tagPtr == textPtr->selTagPtr) {
	    continue;
	}
	elidePtr->elidePriority = priority;
	elidePtr->elide = tagPtr->elide;
	break;
    }

    int elide = elidePtr->elide;
    if (infoPtr == nullptr) {
	TkTextFreeElideInfo(&localInfo);
    }
    return elide;
}

/*
 * TkTextFreeElideInfo --
 *	Release the per-priority arrays of an elide record if they were
 *	allocated for more than the inline number of tags.
 */

void
TkTextFreeElideInfo(TkTextElideInfo *infoPtr)
{
    infoPtr->tagCnts = infoPtr->deftagCnts.Release();
    infoPtr->tagPtrs = infoPtr->deftagPtrs.Release();
}
