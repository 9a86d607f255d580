/*
 * tkTextBTree.cpp --
 *
 *	The line tree of a document: lines hang from leaf nodes, every node
 *	keeps line, pixel and visible-line sums for each client, so finding a
 *	line or a pixel offset walks one path from the root. Lines are chains
 *	of segments; this file owns the character segments, the editing
 *	primitives (insert, delete, link, unlink) and the consistency checker.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <vector>

/* Source name carried by the assertion reports of this file. */

/*
 * Per-client sums. Most documents have one to a few widgets, so the sums
 * live inline and only crowds of peers cost an allocation. Sums are wide:
 * pixel totals of a huge document may pass the range of int on the way.
 */
class ClientSums {
public:
    explicit ClientSums(int numClients) : sumPtr(inlineSums) {
	if (numClients > INLINE_CLIENTS) {
	    allocated.assign((std::size_t) numClients, 0);
	    sumPtr = allocated.data();
	} else {
	    for (long long &sum : inlineSums) {
		sum = 0;
	    }
	}
    }
    ClientSums(const ClientSums &) = delete;
    ClientSums &operator=(const ClientSums &) = delete;
    long long &operator[](int i) { return sumPtr[i]; }
private:
    static constexpr int INLINE_CLIENTS = 5;
    long long inlineSums[INLINE_CLIENTS];
    std::vector<long long> allocated;
    long long *sumPtr;
};

static TkTextSegment *CharCleanupProc(TkTextSegment *segPtr,
	TkTextLine *linePtr);
static void CharCheckProc(TkTextSegment *segPtr, TkTextLine *linePtr);
static int CharDeleteProc(TkTextSegment *segPtr, TkTextLine *linePtr,
	int treeGone);
static TkTextSegment *CharSplitProc(TkTextSegment *segPtr, int index);
static void CheckNodeConsistency(Node *nodePtr, int references);
static void DestroyNode(Node *nodePtr);
static void FreeNode(Node *nodePtr);
static void FreeSummaries(Summary *summaryPtr);
static TkTextLine *FinalLine(BTree *treePtr);
static TkTextSegment *NewCharSegment(const char *chars,
	const unsigned char *styles, int size);
static TkTextLine *NewLine(Node *parentPtr, int references);
static Node *NewNode(Node *parentPtr, int level, int references);
static void RebalanceNode(BTree *treePtr, Node *nodePtr);
static void RecountNode(TkTextBTree tree, Node *nodePtr);
static void RemoveClientData(BTree *treePtr, Node *nodePtr,
	int overwriteRef);
static void RemoveLine(BTree *treePtr, TkTextLine *linePtr,
	TkTextLine *replacementPtr, int discardEmpty);
static TkTextSegment *SplitSeg(TkTextIndex *indexPtr);
static void SetClientLineData(BTree *treePtr, int defaultHeight,
	Node *nodePtr, TkTextLine *startLinePtr, TkTextLine *endLinePtr,
	int ref, int newReferences, int *inRangePtr);
static void UpdateStartEndRefs(BTree *treePtr, TkText *textPtr,
	int action);

const TkTextSegType tkTextCharType = {
    "character",		/* name */
    0,				/* leftGravity */
    CharSplitProc,		/* splitProc */
    CharDeleteProc,		/* deleteProc */
    CharCleanupProc,		/* cleanupProc */
    nullptr,			/* lineChangeProc */
    TkTextCharLayoutProc,	/* layoutProc */
    CharCheckProc		/* checkProc */
};

int tkBTreeDebug = 0;

/* Action bits of UpdateStartEndRefs. */
enum : int {
    START_END_ADD = 1,
    START_END_REMOVE = 2
};

/*
 * ----------------------------------------------------------------------
 * Small helpers.
 * ----------------------------------------------------------------------
 */

/*
 * ResizeBlock --
 *	Gives a Tcl block the new size, keeping its head; size 0 frees it
 *	and answers NULL, so that empty per-client arrays hold no memory.
 */
static void *
ResizeBlock(void *blockPtr, std::size_t size)
{
    if (size == 0) {
	if (blockPtr != nullptr) {
	    ckfree(blockPtr);
	}
	return nullptr;
    }
    return ckrealloc(blockPtr, size);
}

/*
 * ResizeClientArray --
 *	Gives a per-client array newSize bytes, keeping its head. Arrays of a
 *	tree with one client live in inline space of their node or line (an
 *	array of oldSize bytes may be there now); larger ones are blocks of
 *	their own, and an empty one is NULL.
 */
static void *
ResizeClientArray(void *arrayPtr, void *inlinePtr, std::size_t inlineSize,
	std::size_t oldSize, std::size_t newSize)
{
    bool isInline = (arrayPtr == inlinePtr);
    std::size_t keep = (oldSize < newSize) ? oldSize : newSize;
    void *resultPtr;

    if (arrayPtr == nullptr) {
	keep = 0;
    }
    if (newSize == 0) {
	resultPtr = nullptr;
    } else if (newSize <= inlineSize) {
	resultPtr = inlinePtr;
	if (!isInline && keep > 0) {
	    memcpy(inlinePtr, arrayPtr, keep);
	}
    } else if (isInline || arrayPtr == nullptr) {
	resultPtr = ckalloc(newSize);
	if (keep > 0) {
	    memcpy(resultPtr, arrayPtr, keep);
	}
	return resultPtr;
    } else {
	return ckrealloc(arrayPtr, newSize);
    }
    if (arrayPtr != nullptr && !isInline) {
	ckfree(arrayPtr);
    }
    return resultPtr;
}

/*
 * AllocRecord --
 *	Lines and nodes come from malloc, like character segments: Tcl's
 *	allocator would round them up to the next power of two.
 */
static void *
AllocRecord(std::size_t size)
{
    void *blockPtr = malloc(size);
    if (blockPtr == nullptr) {
	Tcl_Panic("unable to alloc %lu bytes", (unsigned long) size);
    }
    return blockPtr;
}

/*
 * ResizeNodeArrays --
 *	Gives both per-client arrays of a node newReferences entries.
 */
static void
ResizeNodeArrays(Node *nodePtr, int oldReferences, int newReferences)
{
    nodePtr->numLinesVisible = static_cast<int *>(ResizeClientArray(
	    nodePtr->numLinesVisible, &nodePtr->visibleSpace, sizeof(int),
	    sizeof(int) * (std::size_t) oldReferences,
	    sizeof(int) * (std::size_t) newReferences));
    nodePtr->numPixels = static_cast<long long *>(ResizeClientArray(
	    nodePtr->numPixels, &nodePtr->pixelSpace, sizeof(long long),
	    sizeof(long long) * (std::size_t) oldReferences,
	    sizeof(long long) * (std::size_t) newReferences));
}

/*
 * NewNode --
 *	Allocates an empty node with zeroed per-client arrays of references
 *	entries. Changes nothing in the tree: the caller links it.
 */
static Node *
NewNode(Node *parentPtr, int level, int references)
{
    Node *nodePtr = static_cast<Node *>(AllocRecord(sizeof(Node)));
    nodePtr->parentPtr = parentPtr;
    nodePtr->nextPtr = nullptr;
    nodePtr->summaryPtr = nullptr;
    nodePtr->level = level;
    nodePtr->children.nodePtr = nullptr;
    nodePtr->numChildren = 0;
    nodePtr->numLines = 0;
    nodePtr->numLinesVisible = nullptr;
    nodePtr->numPixels = nullptr;
    ResizeNodeArrays(nodePtr, 0, references);
    if (references > 0) {
	memset(nodePtr->numLinesVisible, 0,
		sizeof(int) * (std::size_t) references);
	memset(nodePtr->numPixels, 0,
		sizeof(long long) * (std::size_t) references);
    }
    return nodePtr;
}

/*
 * FreeNode --
 *	Frees one node record with its summaries and per-client arrays; its
 *	children and its place in the parent are the caller's business.
 */
static void
FreeNode(Node *nodePtr)
{
    FreeSummaries(nodePtr->summaryPtr);
    ResizeNodeArrays(nodePtr, 0, 0);
    free(nodePtr);
}

/*
 * NewLine --
 *	Allocates a line without segments under parentPtr, with a zeroed
 *	per-client array of references entries. The caller links it.
 */
static TkTextLine *
NewLine(Node *parentPtr, int references)
{
    TkTextLine *linePtr = static_cast<TkTextLine *>(
	    AllocRecord(sizeof(TkTextLine)));
    std::size_t size = sizeof(LineClientData) * (std::size_t) references;

    linePtr->parentPtr = parentPtr;
    linePtr->nextPtr = nullptr;
    linePtr->segPtr = nullptr;
    linePtr->clientData = static_cast<LineClientData *>(ResizeClientArray(
	    nullptr, &linePtr->clientSpace, sizeof(LineClientData), 0, size));
    if (references > 0) {
	memset(linePtr->clientData, 0, size);
    }
    linePtr->markerBits = 0;
    linePtr->lineState = 0;
    linePtr->foldLevel = 0;
    return linePtr;
}

/*
 * ResizeLineArray, FreeLine --
 *	Give a line's per-client array newReferences entries; free a line
 *	whose segments are gone.
 */
static void
ResizeLineArray(TkTextLine *linePtr, int oldReferences, int newReferences)
{
    linePtr->clientData = static_cast<LineClientData *>(ResizeClientArray(
	    linePtr->clientData, &linePtr->clientSpace, sizeof(LineClientData),
	    sizeof(LineClientData) * (std::size_t) oldReferences,
	    sizeof(LineClientData) * (std::size_t) newReferences));
}

static void
FreeLine(TkTextLine *linePtr)
{
    ResizeLineArray(linePtr, 0, 0);
    free(linePtr);
}

/*
 * AllocCharSegment, FreeCharSegment --
 *	Character segments come from malloc, not Tcl's allocator: that one
 *	rounds blocks up to a power of two, and a typical line of source with
 *	its style bytes lands just above 128 bytes, which would nearly double
 *	the memory of a loaded file.
 */
static TkTextSegment *
AllocCharSegment(int size)
{
    void *blockPtr = malloc(TkTextCharSegSize(size));
    if (blockPtr == nullptr) {
	Tcl_Panic("unable to alloc %lu bytes",
		(unsigned long) TkTextCharSegSize(size));
    }
    return static_cast<TkTextSegment *>(blockPtr);
}

static void
FreeCharSegment(TkTextSegment *segPtr)
{
    free(segPtr);
}

/*
 * NewCharSegment --
 *	Builds an unlinked character segment of size bytes in one block.
 *	styles NULL gives every byte TEXT_NO_STYLE.
 */
static TkTextSegment *
NewCharSegment(const char *chars, const unsigned char *styles, int size)
{
    TkTextSegment *segPtr = AllocCharSegment(size);

    segPtr->typePtr = &tkTextCharType;
    segPtr->nextPtr = nullptr;
    segPtr->size = size;
    memcpy(TkTextSegChars(segPtr), chars, (std::size_t) size);
    TkTextSegChars(segPtr)[size] = '\0';
    if (styles != nullptr) {
	memcpy(TkTextSegStyles(segPtr), styles, (std::size_t) size);
    } else {
	memset(TkTextSegStyles(segPtr), TEXT_NO_STYLE, (std::size_t) size);
    }
    TkTextSegStyles(segPtr)[size] = TEXT_NO_STYLE;
    return segPtr;
}

/* The document's final line: the last line of the last leaf. */
static TkTextLine *
FinalLine(BTree *treePtr)
{
    Node *nodePtr = treePtr->rootPtr;

    while (nodePtr->level > 0) {
	for (nodePtr = nodePtr->children.nodePtr; nodePtr->nextPtr != nullptr;
		nodePtr = nodePtr->nextPtr) {
	}
    }
    TkTextLine *linePtr = nodePtr->children.linePtr;
    while (linePtr->nextPtr != nullptr) {
	linePtr = linePtr->nextPtr;
    }
    return linePtr;
}

/* Whether a segment is a tag toggle of either direction. */
static bool
IsToggle(const TkTextSegment *segPtr)
{
    return segPtr->typePtr == &tkTextToggleOnType
	    || segPtr->typePtr == &tkTextToggleOffType;
}

/*
 * TkBTreeAddToSummary --
 *	Adds count to the node's summary for tagPtr, creating the summary at
 *	the head of the node's list when there is none.
 */
void
TkBTreeAddToSummary(Node *nodePtr, TkTextTag *tagPtr, int count)
{
    Summary *summaryPtr;

    for (summaryPtr = nodePtr->summaryPtr; summaryPtr != nullptr;
	    summaryPtr = summaryPtr->nextPtr) {
	if (summaryPtr->tagPtr == tagPtr) {
	    summaryPtr->toggleCount += count;
	    return;
	}
    }
    summaryPtr = (Summary *) ckalloc(sizeof(Summary));
    summaryPtr->tagPtr = tagPtr;
    summaryPtr->toggleCount = count;
    summaryPtr->nextPtr = nodePtr->summaryPtr;
    nodePtr->summaryPtr = summaryPtr;
}

/*
 * ----------------------------------------------------------------------
 * Creating and destroying the tree; clients.
 * ----------------------------------------------------------------------
 */

/*
 * TkBTreeCreate --
 *	Makes the tree of a new document: one leaf holding two lines, each a
 *	single "\n". The tree has no clients yet.
 */
TkTextBTree
TkBTreeCreate(TkSharedText *sharedTextPtr)
{
    Node *rootPtr = NewNode(nullptr, 0, 0);
    TkTextLine *linePtr = NewLine(rootPtr, 0);
    TkTextLine *line2Ptr = NewLine(rootPtr, 0);

    rootPtr->children.linePtr = linePtr;
    rootPtr->numChildren = 2;
    rootPtr->numLines = 2;
    linePtr->nextPtr = line2Ptr;
    linePtr->segPtr = NewCharSegment("\n", nullptr, 1);
    line2Ptr->segPtr = NewCharSegment("\n", nullptr, 1);

    BTree *treePtr = (BTree *) ckalloc(sizeof(BTree));
    treePtr->rootPtr = rootPtr;
    treePtr->clients = 0;
    treePtr->pixelReferences = 0;
    treePtr->stateEpoch = 0;
    treePtr->sharedTextPtr = sharedTextPtr;
    treePtr->startEndCount = 0;
    treePtr->startEnd = nullptr;
    treePtr->startEndRef = nullptr;
    return treePtr;
}

/*
 * TkBTreeDestroy --
 *	Frees the whole tree: nodes, lines, per-client data, and every
 *	segment through its deleteProc with the tree-gone flag set.
 */
void
TkBTreeDestroy(TkTextBTree tree)
{
    DestroyNode(tree->rootPtr);
    if (tree->startEnd != nullptr) {
	ckfree(tree->startEnd);
    }
    if (tree->startEndRef != nullptr) {
	ckfree(tree->startEndRef);
    }
    ckfree(tree);
}

/*
 * DestroyNode --
 *	Frees a subtree: its lines, their segments (unlinked one by one, so
 *	a deleteProc never sees freed neighbours), summaries and arrays.
 */
static void
DestroyNode(Node *nodePtr)
{
    if (nodePtr->level == 0) {
	TkTextLine *linePtr;

	while ((linePtr = nodePtr->children.linePtr) != nullptr) {
	    TkTextSegment *segPtr;

	    nodePtr->children.linePtr = linePtr->nextPtr;
	    while ((segPtr = linePtr->segPtr) != nullptr) {
		linePtr->segPtr = segPtr->nextPtr;
		segPtr->typePtr->deleteProc(segPtr, linePtr, 1);
	    }
	    FreeLine(linePtr);
	}
    } else {
	Node *childPtr;

	while ((childPtr = nodePtr->children.nodePtr) != nullptr) {
	    nodePtr->children.nodePtr = childPtr->nextPtr;
	    DestroyNode(childPtr);
	}
    }
    FreeNode(nodePtr);
}

/* Frees a list of tag summaries. */
static void
FreeSummaries(Summary *summaryPtr)
{
    while (summaryPtr != nullptr) {
	Summary *nextPtr = summaryPtr->nextPtr;

	ckfree(summaryPtr);
	summaryPtr = nextPtr;
    }
}

/*
 * TkBTreeAddClient --
 *	Registers a widget with the tree. With a default height >= 0 the
 *	widget gets the next per-client slot (every per-client array grows by
 *	one); a negative height registers it without per-client data.
 *	Changes: textPtr->pixelReference, the client counts, the start/end
 *	tables.
 */
void
TkBTreeAddClient(TkTextBTree tree, TkText *textPtr, int defaultHeight)
{
    if (tree == nullptr) {
	Tcl_Panic("NULL treePtr in TkBTreeAddClient");
    }
    if (textPtr->start != nullptr || textPtr->end != nullptr) {
	UpdateStartEndRefs(tree, textPtr, START_END_ADD);
    }
    if (defaultHeight < 0) {
	textPtr->pixelReference = -1;
	tree->clients++;
	return;
    }

    int ref = tree->pixelReferences;
    int inRange = textPtr->start == nullptr;
    TkTextLine *endLinePtr = textPtr->end;

    if (endLinePtr == nullptr) {
	endLinePtr = FinalLine(tree);
    }
    SetClientLineData(tree, defaultHeight, tree->rootPtr, textPtr->start,
	    endLinePtr, ref, ref + 1, &inRange);
    textPtr->pixelReference = ref;
    tree->pixelReferences++;
    tree->clients++;
}

/*
 * TkBTreeSetClientRange --
 *	Re-initialises a widget's slot after its start or end line changed:
 *	start/end tables updated, heights reset to the default inside the new
 *	range and 0 outside, all fold flags of the slot cleared; marker
 *	placements and their bits stay.
 */
void
TkBTreeSetClientRange(TkText *textPtr, int defaultHeight)
{
    BTree *treePtr = textPtr->sharedTextPtr->tree;

    UpdateStartEndRefs(treePtr, textPtr, START_END_REMOVE | START_END_ADD);
    if (textPtr->pixelReference < 0) {
	return;
    }

    int inRange = textPtr->start == nullptr;
    TkTextLine *endLinePtr = textPtr->end;

    if (endLinePtr == nullptr) {
	endLinePtr = FinalLine(treePtr);
    }
    SetClientLineData(treePtr, defaultHeight, treePtr->rootPtr,
	    textPtr->start, endLinePtr, textPtr->pixelReference,
	    treePtr->pixelReferences, &inRange);
    textPtr->numFoldedLines = 0;
}

/*
 * UpdateStartEndRefs --
 *	Keeps the tables of start and end lines in step with a widget:
 *	START_END_REMOVE drops its entries (done first), START_END_ADD
 *	enters its current start and end lines.
 */
static void
UpdateStartEndRefs(BTree *treePtr, TkText *textPtr, int action)
{
    if (action & START_END_REMOVE) {
	int count = 0;

	for (int i = 0; i < treePtr->startEndCount; i++) {
	    if (treePtr->startEndRef[i] != textPtr) {
		treePtr->startEnd[count] = treePtr->startEnd[i];
		treePtr->startEndRef[count] = treePtr->startEndRef[i];
		count++;
	    }
	}
	treePtr->startEndCount = count;
	treePtr->startEnd = (TkTextLine **) ResizeBlock(treePtr->startEnd,
		sizeof(TkTextLine *) * (std::size_t) count);
	treePtr->startEndRef = (TkText **) ResizeBlock(treePtr->startEndRef,
		sizeof(TkText *) * (std::size_t) count);
    }
    if (action & START_END_ADD) {
	int added = (textPtr->start != nullptr) + (textPtr->end != nullptr);

	if (added == 0) {
	    return;
	}

	int count = treePtr->startEndCount + added;

	treePtr->startEnd = (TkTextLine **) ResizeBlock(treePtr->startEnd,
		sizeof(TkTextLine *) * (std::size_t) count);
	treePtr->startEndRef = (TkText **) ResizeBlock(treePtr->startEndRef,
		sizeof(TkText *) * (std::size_t) count);
	if (textPtr->start != nullptr) {
	    treePtr->startEnd[treePtr->startEndCount] = textPtr->start;
	    treePtr->startEndRef[treePtr->startEndCount] = textPtr;
	    treePtr->startEndCount++;
	}
	if (textPtr->end != nullptr) {
	    treePtr->startEnd[treePtr->startEndCount] = textPtr->end;
	    treePtr->startEndRef[treePtr->startEndCount] = textPtr;
	    treePtr->startEndCount++;
	}
    }
}

/*
 * SetClientLineData --
 *	Fills slot ref of every line and node below nodePtr, in document
 *	order: lines from the start line up to (not including) the end line
 *	get defaultHeight and epoch 0, the others height 0 and epoch 1; the
 *	flags are cleared but for the marker bits of an existing slot. When newReferences differs from the tree's
 *	pixelReferences every per-client array is first resized to it.
 *	*inRangePtr carries the in-range state across the walk.
 */
static void
SetClientLineData(BTree *treePtr, int defaultHeight, Node *nodePtr,
	TkTextLine *startLinePtr, TkTextLine *endLinePtr, int ref,
	int newReferences, int *inRangePtr)
{
    bool resize = newReferences != treePtr->pixelReferences;
    long long pixels = 0;

    if (nodePtr->level == 0) {
	for (TkTextLine *linePtr = nodePtr->children.linePtr;
		linePtr != nullptr; linePtr = linePtr->nextPtr) {
	    if (!*inRangePtr && linePtr == startLinePtr) {
		*inRangePtr = 1;
	    }
	    if (*inRangePtr && linePtr == endLinePtr) {
		*inRangePtr = 0;
	    }
	    if (resize) {
		ResizeLineArray(linePtr, treePtr->pixelReferences,
			newReferences);
	    }

	    LineClientData &data = linePtr->clientData[ref];

	    data.height = *inRangePtr ? defaultHeight : 0;
	    data.epoch = *inRangePtr ? 0 : 1;

	    /* Marker placements outlive a range change; a new slot has
	     * none. */
	    data.flags = resize ? 0 : (data.flags & LINE_MARKER_BITS);
	    pixels += data.height;
	}
    } else {
	for (Node *childPtr = nodePtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    SetClientLineData(treePtr, defaultHeight, childPtr, startLinePtr,
		    endLinePtr, ref, newReferences, inRangePtr);
	    pixels += childPtr->numPixels[ref];
	}
    }
    if (resize) {
	ResizeNodeArrays(nodePtr, treePtr->pixelReferences, newReferences);
    }
    nodePtr->numPixels[ref] = pixels;
    nodePtr->numLinesVisible[ref] = nodePtr->numLines;
}

/*
 * TkBTreeRemoveClient --
 *	Unregisters a widget; the last client takes the tree with it. The
 *	widget's slot is refilled from the highest slot, whose widget is
 *	renumbered, so that slots stay dense.
 */
void
TkBTreeRemoveClient(TkTextBTree tree, TkText *textPtr)
{
    if (tree->clients == 1) {
	TkBTreeDestroy(tree);
	return;
    }
    if (textPtr->pixelReference == -1) {
	tree->clients--;
    } else {
	int last = tree->pixelReferences - 1;

	if (textPtr->pixelReference == last) {
	    RemoveClientData(tree, tree->rootPtr, -1);
	} else {
	    TkText *movedPtr;

	    RemoveClientData(tree, tree->rootPtr, textPtr->pixelReference);
	    for (movedPtr = tree->sharedTextPtr->peers; movedPtr != nullptr;
		    movedPtr = movedPtr->next) {
		if (movedPtr->pixelReference == last) {
		    break;
		}
	    }
	    if (movedPtr == nullptr) {
		Tcl_Panic("Couldn't find text widget with correct reference");
	    }
	    movedPtr->pixelReference = textPtr->pixelReference;
	}
	tree->pixelReferences--;
	tree->clients--;
    }
    if (textPtr->start != nullptr || textPtr->end != nullptr) {
	UpdateStartEndRefs(tree, textPtr, START_END_REMOVE);
    }
}

/*
 * RemoveClientData --
 *	Drops the highest slot of every per-client array below nodePtr,
 *	after copying it into overwriteRef unless that is -1.
 */
static void
RemoveClientData(BTree *treePtr, Node *nodePtr, int overwriteRef)
{
    int last = treePtr->pixelReferences - 1;

    if (overwriteRef != -1) {
	nodePtr->numPixels[overwriteRef] = nodePtr->numPixels[last];
	nodePtr->numLinesVisible[overwriteRef] = nodePtr->numLinesVisible[last];
    }
    ResizeNodeArrays(nodePtr, last + 1, last);
    if (nodePtr->level == 0) {
	for (TkTextLine *linePtr = nodePtr->children.linePtr;
		linePtr != nullptr; linePtr = linePtr->nextPtr) {
	    if (overwriteRef != -1) {
		linePtr->clientData[overwriteRef] = linePtr->clientData[last];
	    }
	    ResizeLineArray(linePtr, last + 1, last);
	}
    } else {
	for (Node *childPtr = nodePtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    RemoveClientData(treePtr, childPtr, overwriteRef);
	}
    }
}

/* The tree's state epoch: it grows with every change of the text. */
int
TkBTreeEpoch(TkTextBTree tree)
{
    return tree->stateEpoch;
}

/*
 * ----------------------------------------------------------------------
 * Lines by number.
 * ----------------------------------------------------------------------
 */

/*
 * TkBTreeNumLines --
 *	Lines of the widget's range (the whole document without a widget),
 *	not counting the final line or the widget's end line.
 */
int
TkBTreeNumLines(TkTextBTree tree, const TkText *textPtr)
{
    int count;

    if (textPtr != nullptr && textPtr->end != nullptr) {
	count = TkBTreeLinesTo(nullptr, textPtr->end);
    } else {
	count = tree->rootPtr->numLines - 1;
    }
    if (textPtr != nullptr && textPtr->start != nullptr) {
	count -= TkBTreeLinesTo(nullptr, textPtr->start);
    }
    return count;
}

/*
 * TkBTreeFindLine --
 *	The line with number lineIndex, counted from the widget's start line
 *	(from the document's first line without a widget); NULL when out of
 *	range. The widget's end line and the final line can be named.
 */
TkTextLine *
TkBTreeFindLine(TkTextBTree tree, const TkText *textPtr, int lineIndex)
{
    if (tree == nullptr) {
	tree = textPtr->sharedTextPtr->tree;
    }

    Node *nodePtr = tree->rootPtr;

    if (lineIndex < 0 || lineIndex >= nodePtr->numLines) {
	return nullptr;
    }
    if (textPtr != nullptr) {
	if (textPtr->start != nullptr) {
	    long long wide = (long long) lineIndex
		    + TkBTreeLinesTo(nullptr, textPtr->start);

	    if (wide >= nodePtr->numLines) {
		return nullptr;
	    }
	    lineIndex = (int) wide;
	}
	if (textPtr->end != nullptr
		&& lineIndex > TkBTreeLinesTo(nullptr, textPtr->end)) {
	    return nullptr;
	}
    }

    while (nodePtr->level != 0) {
	for (nodePtr = nodePtr->children.nodePtr;
		nodePtr != nullptr && nodePtr->numLines <= lineIndex;
		nodePtr = nodePtr->nextPtr) {
	    lineIndex -= nodePtr->numLines;
	}
	if (nodePtr == nullptr) {
	    Tcl_Panic("TkBTreeFindLine ran out of nodes");
	}
    }

    TkTextLine *linePtr = nodePtr->children.linePtr;

    for (; lineIndex > 0 && linePtr != nullptr; lineIndex--) {
	linePtr = linePtr->nextPtr;
    }
    if (linePtr == nullptr) {
	Tcl_Panic("TkBTreeFindLine ran out of lines");
    }
    return linePtr;
}

/*
 * TkBTreeLinesTo --
 *	The number of a line: lines before it in the document, minus those
 *	before the widget's start line when a widget with one is given
 *	(negative for lines before its range).
 */
int
TkBTreeLinesTo(const TkText *textPtr, TkTextLine *linePtr)
{
    Node *nodePtr = linePtr->parentPtr;
    int index = 0;

    for (TkTextLine *linePtr2 = nodePtr->children.linePtr;
	    linePtr2 != linePtr; linePtr2 = linePtr2->nextPtr) {
	if (linePtr2 == nullptr) {
	    Tcl_Panic("TkBTreeLinesTo couldn't find line");
	}
	index++;
    }
    for (Node *parentPtr = nodePtr->parentPtr; parentPtr != nullptr;
	    nodePtr = parentPtr, parentPtr = parentPtr->parentPtr) {
	for (Node *nodePtr2 = parentPtr->children.nodePtr;
		nodePtr2 != nodePtr; nodePtr2 = nodePtr2->nextPtr) {
	    if (nodePtr2 == nullptr) {
		Tcl_Panic("TkBTreeLinesTo couldn't find node");
	    }
	    index += nodePtr2->numLines;
	}
    }
    if (textPtr != nullptr && textPtr->start != nullptr) {
	index -= TkBTreeLinesTo(nullptr, textPtr->start);
    }
    return index;
}

/*
 * TkBTreeNextLine --
 *	The line after linePtr in the document; NULL after the final line or
 *	after the given widget's end line.
 */
TkTextLine *
TkBTreeNextLine(const TkText *textPtr, TkTextLine *linePtr)
{
    if (textPtr != nullptr && textPtr->end == linePtr) {
	return nullptr;
    }
    if (linePtr->nextPtr != nullptr) {
	return linePtr->nextPtr;
    }

    Node *nodePtr = linePtr->parentPtr;

    while (nodePtr->nextPtr == nullptr) {
	nodePtr = nodePtr->parentPtr;
	if (nodePtr == nullptr) {
	    return nullptr;
	}
    }
    for (nodePtr = nodePtr->nextPtr; nodePtr->level > 0;
	    nodePtr = nodePtr->children.nodePtr) {
    }
    return nodePtr->children.linePtr;
}

/*
 * TkBTreePreviousLine --
 *	The line before linePtr in the document; NULL for the first line or
 *	for the given widget's start line.
 */
TkTextLine *
TkBTreePreviousLine(const TkText *textPtr, TkTextLine *linePtr)
{
    if (textPtr != nullptr && textPtr->start == linePtr) {
	return nullptr;
    }

    Node *nodePtr = linePtr->parentPtr;

    if (nodePtr->children.linePtr != linePtr) {
	TkTextLine *prevPtr;

	for (prevPtr = nodePtr->children.linePtr; prevPtr->nextPtr != linePtr;
		prevPtr = prevPtr->nextPtr) {
	    if (prevPtr->nextPtr == nullptr) {
		Tcl_Panic("TkBTreePreviousLine ran out of lines");
	    }
	}
	return prevPtr;
    }

    Node *parentPtr;

    for (;;) {
	parentPtr = nodePtr->parentPtr;
	if (parentPtr == nullptr) {
	    return nullptr;
	}
	if (parentPtr->children.nodePtr != nodePtr) {
	    break;
	}
	nodePtr = parentPtr;
    }

    Node *prevNodePtr;

    for (prevNodePtr = parentPtr->children.nodePtr;
	    prevNodePtr->nextPtr != nodePtr; prevNodePtr = prevNodePtr->nextPtr) {
    }
    while (prevNodePtr->level > 0) {
	for (prevNodePtr = prevNodePtr->children.nodePtr;
		prevNodePtr->nextPtr != nullptr;
		prevNodePtr = prevNodePtr->nextPtr) {
	}
    }

    TkTextLine *prevPtr = prevNodePtr->children.linePtr;

    while (prevPtr->nextPtr != nullptr) {
	prevPtr = prevPtr->nextPtr;
    }
    return prevPtr;
}

/*
 * ----------------------------------------------------------------------
 * Pixel heights.
 * ----------------------------------------------------------------------
 */

/* The widget's total height: the root's pixel count in its slot. */
long long
TkBTreeNumPixels(TkTextBTree tree, const TkText *textPtr)
{
    return tree->rootPtr->numPixels[textPtr->pixelReference];
}

/*
 * TkBTreeFindPixelLine --
 *	The line at pixel offset pixels of the widget and, in *pixelOffset
 *	(when not NULL), the offset within that line; NULL out of range.
 *	Nodes whose total equals the remaining offset are passed, lines whose
 *	height equals it are taken, so an offset on a line's bottom edge
 *	answers that line.
 */
TkTextLine *
TkBTreeFindPixelLine(TkTextBTree tree, const TkText *textPtr,
	long long pixels, int *pixelOffset)
{
    int ref = textPtr->pixelReference;
    Node *nodePtr = tree->rootPtr;

    if (pixels < 0 || pixels > nodePtr->numPixels[ref]) {
	return nullptr;
    }
    if (nodePtr->numPixels[ref] == 0) {
	Tcl_Panic("TkBTreeFindPixelLine called with empty window");
    }
    while (nodePtr->level != 0) {
	for (nodePtr = nodePtr->children.nodePtr;
		nodePtr != nullptr && nodePtr->numPixels[ref] <= pixels;
		nodePtr = nodePtr->nextPtr) {
	    pixels -= nodePtr->numPixels[ref];
	}
	if (nodePtr == nullptr) {
	    Tcl_Panic("TkBTreeFindPixelLine ran out of nodes");
	}
    }

    TkTextLine *linePtr;

    for (linePtr = nodePtr->children.linePtr;
	    linePtr != nullptr && linePtr->clientData[ref].height < pixels;
	    linePtr = linePtr->nextPtr) {
	pixels -= linePtr->clientData[ref].height;
    }
    if (linePtr == nullptr) {
	Tcl_Panic("TkBTreeFindPixelLine ran out of lines");
    }
    if (pixelOffset != nullptr) {
	*pixelOffset = static_cast<int>(pixels);
    }
    return linePtr;
}

/*
 * TkBTreePixelsTo --
 *	Pixel offset of the top of linePtr for the widget: the heights of all
 *	lines before it (lines outside the widget's range count 0).
 */
long long
TkBTreePixelsTo(const TkText *textPtr, TkTextLine *linePtr)
{
    int ref = textPtr->pixelReference;
    Node *nodePtr = linePtr->parentPtr;
    long long index = 0;

    for (TkTextLine *linePtr2 = nodePtr->children.linePtr;
	    linePtr2 != linePtr; linePtr2 = linePtr2->nextPtr) {
	if (linePtr2 == nullptr) {
	    Tcl_Panic("TkBTreePixelsTo couldn't find line");
	}
	index += linePtr2->clientData[ref].height;
    }
    for (Node *parentPtr = nodePtr->parentPtr; parentPtr != nullptr;
	    nodePtr = parentPtr, parentPtr = parentPtr->parentPtr) {
	for (Node *nodePtr2 = parentPtr->children.nodePtr;
		nodePtr2 != nodePtr; nodePtr2 = nodePtr2->nextPtr) {
	    if (nodePtr2 == nullptr) {
		Tcl_Panic("TkBTreePixelsTo couldn't find node");
	    }
	    index += nodePtr2->numPixels[ref];
	}
    }
    return index;
}

/* Sets one line's height in slot ref and corrects the sums above it. */
static void
AdjustLineHeight(TkTextLine *linePtr, int ref, int newPixelHeight)
{
    long long delta = (long long) newPixelHeight
	    - linePtr->clientData[ref].height;

    for (Node *nodePtr = linePtr->parentPtr; nodePtr != nullptr;
	    nodePtr = nodePtr->parentPtr) {
	nodePtr->numPixels[ref] += delta;
    }
    linePtr->clientData[ref].height = newPixelHeight;
}

/*
 * TkBTreeSetLineHeight --
 *	Gives linePtr a new height for the widget and height 0 to the
 *	mergedLines lines after it (shown within its display lines). Answers
 *	the widget's new total height. The epochs are the caller's.
 */
long long
TkBTreeSetLineHeight(TkText *textPtr, TkTextLine *linePtr,
	int newPixelHeight, int mergedLines)
{
    int ref = textPtr->pixelReference;

    AdjustLineHeight(linePtr, ref, newPixelHeight);
    for (int i = 0; i < mergedLines; i++) {
	linePtr = TkBTreeNextLine(textPtr, linePtr);
	if (linePtr == nullptr) {
	    break;
	}
	AdjustLineHeight(linePtr, ref, 0);
    }
    return textPtr->sharedTextPtr->tree->rootPtr->numPixels[ref];
}

/*
 * ----------------------------------------------------------------------
 * Visibility.
 * ----------------------------------------------------------------------
 */

/* Whether the line is shown (not hidden by a fold) in the widget. */
int
TkTextIsLineVisible(const TkText *textPtr, TkTextLine *linePtr)
{
    return !(linePtr->clientData[textPtr->pixelReference].flags & LINE_HIDDEN);
}

/*
 * TkBTreeVisibilityChanged --
 *	Counts a flip of LINE_HIDDEN on linePtr (already made by the caller)
 *	into the visible-line sums of its leaf and every ancestor.
 */
void
TkBTreeVisibilityChanged(const TkText *textPtr, TkTextLine *linePtr)
{
    int ref = textPtr->pixelReference;
    int delta = TkTextIsLineVisible(textPtr, linePtr) ? 1 : -1;

    for (Node *nodePtr = linePtr->parentPtr; nodePtr != nullptr;
	    nodePtr = nodePtr->parentPtr) {
	nodePtr->numLinesVisible[ref] += delta;
    }
}

/*
 * TkBTreeNextVisibleLine --
 *	The first line after linePtr that the widget shows, or NULL; the
 *	visible-line sums let it skip hidden subtrees whole. The widget's
 *	line range is not applied.
 */
TkTextLine *
TkBTreeNextVisibleLine(const TkText *textPtr, TkTextLine *linePtr)
{
    int ref = textPtr->pixelReference;

    for (TkTextLine *nextPtr = linePtr->nextPtr; nextPtr != nullptr;
	    nextPtr = nextPtr->nextPtr) {
	if (TkTextIsLineVisible(textPtr, nextPtr)) {
	    return nextPtr;
	}
    }

    Node *nodePtr = linePtr->parentPtr;
    Node *siblingPtr = nullptr;

    while (siblingPtr == nullptr) {
	for (siblingPtr = nodePtr->nextPtr; siblingPtr != nullptr
		&& siblingPtr->numLinesVisible[ref] <= 0;
		siblingPtr = siblingPtr->nextPtr) {
	}
	nodePtr = nodePtr->parentPtr;
	if (siblingPtr == nullptr && nodePtr == nullptr) {
	    return nullptr;
	}
    }
    nodePtr = siblingPtr;
    while (nodePtr->level > 0) {
	for (nodePtr = nodePtr->children.nodePtr;
		nodePtr != nullptr && nodePtr->numLinesVisible[ref] <= 0;
		nodePtr = nodePtr->nextPtr) {
	}
	TEXT_ASSERT(nodePtr != nullptr && nodePtr->numLinesVisible[ref] > 0);
    }
    TEXT_ASSERT(nodePtr != nullptr && nodePtr->level == 0
	    && nodePtr->numLinesVisible[ref] > 0);

    TkTextLine *visPtr;

    for (visPtr = nodePtr->children.linePtr; visPtr != nullptr
	    && !TkTextIsLineVisible(textPtr, visPtr); visPtr = visPtr->nextPtr) {
    }
    TEXT_ASSERT(visPtr != nullptr);
    return visPtr;
}

/*
 * TkBTreePreviousVisibleLine --
 *	The last line before linePtr that the widget shows, or NULL. The
 *	widget's line range is not applied.
 */
TkTextLine *
TkBTreePreviousVisibleLine(const TkText *textPtr, TkTextLine *linePtr)
{
    int ref = textPtr->pixelReference;
    Node *nodePtr = linePtr->parentPtr;
    TkTextLine *prevVisPtr = nullptr;

    if (nodePtr->numLinesVisible[ref] > 0) {
	for (TkTextLine *prevPtr = nodePtr->children.linePtr;
		prevPtr != linePtr; prevPtr = prevPtr->nextPtr) {
	    if (TkTextIsLineVisible(textPtr, prevPtr)) {
		prevVisPtr = prevPtr;
	    }
	}
	if (prevVisPtr != nullptr) {
	    return prevVisPtr;
	}
    }

    Node *nodePrevPtr = nullptr;

    while (nodePrevPtr == nullptr) {
	Node *parentPtr = nodePtr->parentPtr;

	if (parentPtr == nullptr) {
	    return nullptr;
	}
	for (Node *siblingPtr = parentPtr->children.nodePtr;
		siblingPtr != nodePtr; siblingPtr = siblingPtr->nextPtr) {
	    if (siblingPtr->numLinesVisible[ref] > 0) {
		nodePrevPtr = siblingPtr;
	    }
	}
	nodePtr = parentPtr;
    }
    while (nodePrevPtr != nullptr && nodePrevPtr->level > 0) {
	Node *lastPtr = nullptr;

	for (Node *childPtr = nodePrevPtr->children.nodePtr;
		childPtr != nullptr; childPtr = childPtr->nextPtr) {
	    if (childPtr->numLinesVisible[ref] > 0) {
		lastPtr = childPtr;
	    }
	}
	nodePrevPtr = lastPtr;
    }
    TEXT_ASSERT(nodePrevPtr != nullptr && nodePrevPtr->level == 0);
    for (TkTextLine *prevPtr = nodePrevPtr->children.linePtr;
	    prevPtr != nullptr; prevPtr = prevPtr->nextPtr) {
	if (TkTextIsLineVisible(textPtr, prevPtr)) {
	    prevVisPtr = prevPtr;
	}
    }
    TEXT_ASSERT(prevVisPtr != nullptr);
    return prevVisPtr;
}

/*
 * TkBTreeVisibleLinesTo --
 *	Visible lines before linePtr for the widget, counted from its start
 *	line when it has one.
 */
int
TkBTreeVisibleLinesTo(const TkText *textPtr, TkTextLine *linePtr)
{
    int ref = textPtr->pixelReference;
    Node *nodePtr = linePtr->parentPtr;
    int index = 0;
    TkTextLine *linePtr2;

    for (linePtr2 = nodePtr->children.linePtr;
	    linePtr2 != nullptr && linePtr2 != linePtr;
	    linePtr2 = linePtr2->nextPtr) {
	if (TkTextIsLineVisible(textPtr, linePtr2)) {
	    index++;
	}
    }
    TEXT_ASSERT(linePtr2 != nullptr);
    for (Node *parentPtr = nodePtr->parentPtr; parentPtr != nullptr;
	    nodePtr = parentPtr, parentPtr = parentPtr->parentPtr) {
	Node *nodePtr2;

	for (nodePtr2 = parentPtr->children.nodePtr;
		nodePtr2 != nullptr && nodePtr2 != nodePtr;
		nodePtr2 = nodePtr2->nextPtr) {
	    index += nodePtr2->numLinesVisible[ref];
	}
	TEXT_ASSERT(nodePtr2 != nullptr);
    }
    if (textPtr->start != nullptr && linePtr != textPtr->start) {
	index -= TkBTreeVisibleLinesTo(textPtr, textPtr->start);
    }
    return index;
}

/*
 * TkBTreeNumVisibleLines --
 *	Visible lines of the widget's range. Without an end line the final
 *	line is counted; with one the count stops before it.
 */
int
TkBTreeNumVisibleLines(TkTextBTree tree, const TkText *textPtr)
{
    int count;

    /*
     * The count up to the end line is already relative to the start line,
     * so the start is subtracted only from the root's absolute count.
     */

    if (textPtr->end != nullptr) {
	count = TkBTreeVisibleLinesTo(textPtr, textPtr->end);
    } else {
	count = tree->rootPtr->numLinesVisible[textPtr->pixelReference];
	if (textPtr->start != nullptr) {
	    count -= TkBTreeVisibleLinesTo(textPtr, textPtr->start);
	}
    }
    return count;
}

/*
 * ----------------------------------------------------------------------
 * Keeping the tree balanced.
 * ----------------------------------------------------------------------
 */

/*
 * UnlinkChild --
 *	Take childPtr (a line or a node) out of the child list *firstPtrPtr.
 */

template <typename Child>
static void
UnlinkChild(Child **firstPtrPtr, Child *childPtr)
{
    if (*firstPtrPtr == childPtr) {
	*firstPtrPtr = childPtr->nextPtr;
	return;
    }
    Child *prevPtr = *firstPtrPtr;
    while (prevPtr->nextPtr != childPtr) {
	prevPtr = prevPtr->nextPtr;
    }
    prevPtr->nextPtr = childPtr->nextPtr;
}

/*
 * JoinChildren --
 *	Append the child list *otherPtrPtr (lines or nodes) to *firstPtrPtr;
 *	when the total is above MAX_CHILDREN, the children after the first
 *	half go back to *otherPtrPtr. Changes: both lists' links.
 */

template <typename Child>
static void
JoinChildren(Child **firstPtrPtr, Child **otherPtrPtr, int total, int half)
{
    if (*firstPtrPtr == nullptr) {
	*firstPtrPtr = *otherPtrPtr;
    } else {
	Child *lastPtr = *firstPtrPtr;

	while (lastPtr->nextPtr != nullptr) {
	    lastPtr = lastPtr->nextPtr;
	}
	lastPtr->nextPtr = *otherPtrPtr;
    }
    *otherPtrPtr = nullptr;
    if (total > MAX_CHILDREN) {
	Child *childPtr = *firstPtrPtr;

	for (int i = half - 1; i > 0; i--) {
	    childPtr = childPtr->nextPtr;
	}
	*otherPtrPtr = childPtr->nextPtr;
	childPtr->nextPtr = nullptr;
    }
}

/*
 * RebalanceNode --
 *	Restores the fan-out limits from nodePtr up to the root: nodes with
 *	too many children are split, nodes with too few merge with or borrow
 *	from a sibling, and the root grows or shrinks a level. A node with no
 *	children at all is fine here: it takes a sibling's children. Changes
 *	the shape of the tree, its root, and the counts and summaries of the
 *	nodes touched.
 */
static void
RebalanceNode(BTree *treePtr, Node *nodePtr)
{
    int references = treePtr->pixelReferences;

    for (; nodePtr != nullptr; nodePtr = nodePtr->parentPtr) {
	if (nodePtr->numChildren > MAX_CHILDREN) {
	    for (;;) {
		if (nodePtr->parentPtr == nullptr) {
		    Node *newRootPtr = NewNode(nullptr, nodePtr->level + 1,
			    references);

		    newRootPtr->children.nodePtr = nodePtr;
		    nodePtr->parentPtr = newRootPtr;
		    RecountNode(treePtr, newRootPtr);
		    treePtr->rootPtr = newRootPtr;
		}

		Node *newPtr = NewNode(nodePtr->parentPtr, nodePtr->level,
			references);

		newPtr->nextPtr = nodePtr->nextPtr;
		nodePtr->nextPtr = newPtr;
		if (nodePtr->level == 0) {
		    TkTextLine *linePtr = nodePtr->children.linePtr;

		    for (int i = MIN_CHILDREN - 1; i > 0; i--) {
			linePtr = linePtr->nextPtr;
		    }
		    newPtr->children.linePtr = linePtr->nextPtr;
		    linePtr->nextPtr = nullptr;
		} else {
		    Node *childPtr = nodePtr->children.nodePtr;

		    for (int i = MIN_CHILDREN - 1; i > 0; i--) {
			childPtr = childPtr->nextPtr;
		    }
		    newPtr->children.nodePtr = childPtr->nextPtr;
		    childPtr->nextPtr = nullptr;
		}
		newPtr->numChildren = nodePtr->numChildren - MIN_CHILDREN;
		RecountNode(treePtr, nodePtr);
		nodePtr->parentPtr->numChildren++;
		nodePtr = newPtr;
		if (nodePtr->numChildren <= MAX_CHILDREN) {
		    RecountNode(treePtr, nodePtr);
		    break;
		}
	    }
	}

	while (nodePtr->numChildren < MIN_CHILDREN) {
	    Node *parentPtr = nodePtr->parentPtr;

	    if (parentPtr == nullptr) {
		if (nodePtr->numChildren == 1 && nodePtr->level > 0) {
		    treePtr->rootPtr = nodePtr->children.nodePtr;
		    treePtr->rootPtr->parentPtr = nullptr;
		    FreeNode(nodePtr);
		}
		return;
	    }
	    if (parentPtr->numChildren < 2) {
		RebalanceNode(treePtr, parentPtr);
		continue;
	    }

	    /*
	     * Pair the node with its next sibling, or with the previous one
	     * at the end of the list; the earlier of the two keeps the
	     * joined children.
	     */

	    Node *otherPtr = nodePtr->nextPtr;

	    if (otherPtr == nullptr) {
		for (otherPtr = parentPtr->children.nodePtr;
			otherPtr->nextPtr != nodePtr;
			otherPtr = otherPtr->nextPtr) {
		}
		Node *swapPtr = otherPtr;

		otherPtr = nodePtr;
		nodePtr = swapPtr;
	    }

	    int total = nodePtr->numChildren + otherPtr->numChildren;
	    int half = total / 2;

	    if (nodePtr->level == 0) {
		JoinChildren(&nodePtr->children.linePtr,
			&otherPtr->children.linePtr, total, half);
	    } else {
		JoinChildren(&nodePtr->children.nodePtr,
			&otherPtr->children.nodePtr, total, half);
	    }
	    if (total > MAX_CHILDREN) {
		RecountNode(treePtr, nodePtr);
		RecountNode(treePtr, otherPtr);
	    } else {
		RecountNode(treePtr, nodePtr);
		nodePtr->nextPtr = otherPtr->nextPtr;
		parentPtr->numChildren--;
		FreeNode(otherPtr);
	    }
	}
    }
}

/*
 * RecountNode --
 *	Recomputes a node from its children: child and line counts, the
 *	per-client sums, the children's parent pointers and the node's tag
 *	summaries. A summary that now covers all of a tag's toggles is
 *	dropped and the node becomes the tag's root; one that covers part of
 *	them lifts a root standing at this node's level to the parent.
 */
static void
RecountNode(TkTextBTree tree, Node *nodePtr)
{
    int references = tree->pixelReferences;
    ClientSums pixels(references);

    for (Summary *summaryPtr = nodePtr->summaryPtr; summaryPtr != nullptr;
	    summaryPtr = summaryPtr->nextPtr) {
	summaryPtr->toggleCount = 0;
    }
    nodePtr->numChildren = 0;
    nodePtr->numLines = 0;
    for (int i = 0; i < references; i++) {
	nodePtr->numLinesVisible[i] = 0;
    }

    if (nodePtr->level == 0) {
	for (TkTextLine *linePtr = nodePtr->children.linePtr;
		linePtr != nullptr; linePtr = linePtr->nextPtr) {
	    nodePtr->numChildren++;
	    nodePtr->numLines++;
	    for (int i = 0; i < references; i++) {
		pixels[i] += linePtr->clientData[i].height;
		if (!(linePtr->clientData[i].flags & LINE_HIDDEN)) {
		    nodePtr->numLinesVisible[i]++;
		}
	    }
	    linePtr->parentPtr = nodePtr;
	    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		    segPtr = segPtr->nextPtr) {
		if (IsToggle(segPtr) && segPtr->body.toggle.inNodeCounts) {
		    TkBTreeAddToSummary(nodePtr, segPtr->body.toggle.tagPtr, 1);
		}
	    }
	}
    } else {
	for (Node *childPtr = nodePtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    nodePtr->numChildren++;
	    nodePtr->numLines += childPtr->numLines;
	    for (int i = 0; i < references; i++) {
		pixels[i] += childPtr->numPixels[i];
		nodePtr->numLinesVisible[i] += childPtr->numLinesVisible[i];
	    }
	    childPtr->parentPtr = nodePtr;
	    for (Summary *summaryPtr = childPtr->summaryPtr;
		    summaryPtr != nullptr; summaryPtr = summaryPtr->nextPtr) {
		TkBTreeAddToSummary(nodePtr, summaryPtr->tagPtr,
			summaryPtr->toggleCount);
	    }
	}
    }
    for (int i = 0; i < references; i++) {
	nodePtr->numPixels[i] = pixels[i];
    }

    Summary **linkPtr = &nodePtr->summaryPtr;

    while (*linkPtr != nullptr) {
	Summary *summaryPtr = *linkPtr;
	TkTextTag *tagPtr = summaryPtr->tagPtr;

	if (summaryPtr->toggleCount > 0
		&& summaryPtr->toggleCount < tagPtr->toggleCount) {
	    if (tagPtr->tagRootPtr != nullptr
		    && tagPtr->tagRootPtr->level == nodePtr->level) {
		tagPtr->tagRootPtr = nodePtr->parentPtr;
	    }
	    linkPtr = &summaryPtr->nextPtr;
	} else {
	    if (summaryPtr->toggleCount == tagPtr->toggleCount) {
		tagPtr->tagRootPtr = nodePtr;
	    }
	    *linkPtr = summaryPtr->nextPtr;
	    ckfree(summaryPtr);
	}
    }
}

/*
 * ----------------------------------------------------------------------
 * Segments and editing.
 * ----------------------------------------------------------------------
 */

/*
 * SplitSeg --
 *	Makes a segment boundary at the index and answers the segment just
 *	before it, or NULL when material belongs at the head of the line.
 *	Material goes after zero-size left-gravity segments at the position
 *	and before right-gravity ones. May split a segment in two.
 */
static TkTextSegment *
SplitSeg(TkTextIndex *indexPtr)
{
    TkTextLine *linePtr = indexPtr->linePtr;
    int count = indexPtr->byteIndex;

    while (linePtr != nullptr && linePtr->segPtr != nullptr) {
	TkTextSegment *prevPtr = nullptr;

	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		prevPtr = segPtr, segPtr = segPtr->nextPtr) {
	    if (segPtr->size > count) {
		if (count == 0) {
		    return prevPtr;
		}
		segPtr = segPtr->typePtr->splitProc(segPtr, count);
		if (prevPtr == nullptr) {
		    linePtr->segPtr = segPtr;
		} else {
		    prevPtr->nextPtr = segPtr;
		}
		return segPtr;
	    }
	    if (segPtr->size == 0 && count == 0
		    && !segPtr->typePtr->leftGravity) {
		return prevPtr;
	    }
	    count -= segPtr->size;
	}

	/* An index past its line's end continues in the next line. */
	linePtr = TkBTreeNextLine(nullptr, linePtr);
    }
    Tcl_Panic("SplitSeg reached end of line!");
    return nullptr;
}

/*
 * TkTextCleanupLine --
 *	Runs the cleanup procedures of the line's segments until a pass
 *	changes nothing: adjacent character segments merge, toggles cancel
 *	or count themselves, marks learn their line.
 */
void
TkTextCleanupLine(TkTextLine *linePtr)
{
    bool changed;

    do {
	changed = false;
	for (TkTextSegment **segPtrPtr = &linePtr->segPtr;
		*segPtrPtr != nullptr; segPtrPtr = &(*segPtrPtr)->nextPtr) {
	    TkTextSegment *segPtr = *segPtrPtr;

	    if (segPtr->typePtr->cleanupProc != nullptr) {
		*segPtrPtr = segPtr->typePtr->cleanupProc(segPtr, linePtr);
		if (*segPtrPtr != segPtr) {
		    changed = true;
		}
		if (*segPtrPtr == nullptr) {
		    break;
		}
	    }
	}
    } while (changed);
}

/*
 * CharSplitProc --
 *	Splits a character segment before byte index into two fresh
 *	segments, style bytes travelling with their characters; frees the
 *	old one and answers the first half.
 */
static TkTextSegment *
CharSplitProc(TkTextSegment *segPtr, int index)
{
    TkTextSegment *firstPtr = NewCharSegment(TkTextSegChars(segPtr),
	    TkTextSegStyles(segPtr), index);
    TkTextSegment *secondPtr = NewCharSegment(TkTextSegChars(segPtr) + index,
	    TkTextSegStyles(segPtr) + index, segPtr->size - index);

    firstPtr->nextPtr = secondPtr;
    secondPtr->nextPtr = segPtr->nextPtr;
    FreeCharSegment(segPtr);
    return firstPtr;
}

/*
 * CharCleanupProc --
 *	Merges a character segment with a character segment right after it
 *	into one fresh segment; answers the segment now at its place.
 */
static TkTextSegment *
CharCleanupProc(TkTextSegment *segPtr, TkTextLine *)
{
    TkTextSegment *nextPtr = segPtr->nextPtr;

    if (nextPtr == nullptr || nextPtr->typePtr != &tkTextCharType) {
	return segPtr;
    }

    int size = segPtr->size + nextPtr->size;
    TkTextSegment *newPtr = AllocCharSegment(size);

    newPtr->typePtr = &tkTextCharType;
    newPtr->nextPtr = nextPtr->nextPtr;
    newPtr->size = size;
    memcpy(TkTextSegChars(newPtr), TkTextSegChars(segPtr),
	    (std::size_t) segPtr->size);
    memcpy(TkTextSegChars(newPtr) + segPtr->size, TkTextSegChars(nextPtr),
	    (std::size_t) nextPtr->size);
    TkTextSegChars(newPtr)[size] = '\0';
    memcpy(TkTextSegStyles(newPtr), TkTextSegStyles(segPtr),
	    (std::size_t) segPtr->size);
    memcpy(TkTextSegStyles(newPtr) + segPtr->size, TkTextSegStyles(nextPtr),
	    (std::size_t) nextPtr->size);
    TkTextSegStyles(newPtr)[size] = TEXT_NO_STYLE;
    FreeCharSegment(segPtr);
    FreeCharSegment(nextPtr);
    return newPtr;
}

/* Frees a character segment of a deleted range or a destroyed tree. */
static int
CharDeleteProc(TkTextSegment *segPtr, TkTextLine *, int)
{
    FreeCharSegment(segPtr);
    return 0;
}

/*
 * CharCheckProc --
 *	Consistency check of one character segment: positive size matching
 *	its bytes, merged with character neighbours, and a final newline if
 *	it ends the line.
 */
static void
CharCheckProc(TkTextSegment *segPtr, TkTextLine *)
{
    if (segPtr->size <= 0) {
	Tcl_Panic("CharCheckProc: segment has size <= 0");
    }
    if (strlen(TkTextSegChars(segPtr)) != (std::size_t) segPtr->size) {
	Tcl_Panic("CharCheckProc: segment has wrong size");
    }
    if (segPtr->nextPtr == nullptr) {
	if (TkTextSegChars(segPtr)[segPtr->size - 1] != '\n') {
	    Tcl_Panic("CharCheckProc: line doesn't end with newline");
	}
    } else if (segPtr->nextPtr->typePtr == &tkTextCharType) {
	Tcl_Panic("CharCheckProc: adjacent character segments weren't merged");
    }
}

/*
 * TkBTreeInsertString --
 *	Inserts UTF-8 text at indexPtr, starting a new line after each "\n";
 *	the index still names the first inserted byte. New lines take the
 *	height of the line they were split from, with epoch 0, in every
 *	client. Changes: stateEpoch, line and pixel counts up the tree, the
 *	markers and fold state that follow text pushed down from a line's
 *	start; tells every peer's display, the lexer engine and the margins.
 */
void
TkBTreeInsertString(TkTextBTree tree, TkTextIndex *indexPtr,
	const char *string)
{
    int references = tree->pixelReferences;
    ClientSums addedPixels(references);
    TkSharedText *sharedTextPtr = tree->sharedTextPtr;

    tree->stateEpoch++;

    TkTextSegment *prevPtr = SplitSeg(indexPtr);
    TkTextLine *linePtr = indexPtr->linePtr;
    TkTextLine *curLinePtr = linePtr;
    int newLines = 0;
    const char *eol;

    for (; *string != '\0'; string = eol) {
	for (eol = string; *eol != '\0' && *eol != '\n'; eol++) {
	}
	if (*eol == '\n') {
	    eol++;
	}

	TkTextSegment *segPtr = NewCharSegment(string, nullptr,
		(int) (eol - string));

	if (prevPtr == nullptr) {
	    segPtr->nextPtr = curLinePtr->segPtr;
	    curLinePtr->segPtr = segPtr;
	} else {
	    segPtr->nextPtr = prevPtr->nextPtr;
	    prevPtr->nextPtr = segPtr;
	}
	if (eol[-1] != '\n') {
	    break;
	}

	TkTextLine *newLinePtr = NewLine(curLinePtr->parentPtr, references);

	newLinePtr->nextPtr = curLinePtr->nextPtr;
	curLinePtr->nextPtr = newLinePtr;
	newLinePtr->segPtr = segPtr->nextPtr;
	segPtr->nextPtr = nullptr;
	for (int i = 0; i < references; i++) {
	    newLinePtr->clientData[i].height = curLinePtr->clientData[i].height;
	    addedPixels[i] += curLinePtr->clientData[i].height;
	}
	curLinePtr = newLinePtr;
	prevPtr = nullptr;
	newLines++;
    }

    TkTextLexLinesInserted(sharedTextPtr, TkBTreeLinesTo(nullptr, linePtr),
	    newLines);

    TkTextCleanupLine(linePtr);
    if (curLinePtr != linePtr) {
	TkTextCleanupLine(curLinePtr);
    }

    for (Node *nodePtr = linePtr->parentPtr; nodePtr != nullptr;
	    nodePtr = nodePtr->parentPtr) {
	nodePtr->numLines += newLines;
	for (int i = 0; i < references; i++) {
	    nodePtr->numPixels[i] += addedPixels[i];
	    nodePtr->numLinesVisible[i] += newLines;
	}
    }

    Node *leafPtr = linePtr->parentPtr;

    leafPtr->numChildren += newLines;
    if (leafPtr->numChildren > MAX_CHILDREN) {
	RebalanceNode(tree, leafPtr);
    }

    /* Newlines inserted at a line's start push its text down to the last
     * new line, which takes its markers and fold state. */
    if (indexPtr->byteIndex == 0 && curLinePtr != linePtr) {
	TkTextLineTakeMarkers(sharedTextPtr, curLinePtr, linePtr);
	TkTextLineTakeFoldState(sharedTextPtr, curLinePtr, linePtr);
    }

    /* Only now do the counts hold the new lines, which the range needs. */
    TkTextInvalidateLineMetrics(sharedTextPtr, linePtr, newLines,
	    TK_TEXT_INVALIDATE_INSERT);
    if (tkBTreeDebug) {
	TkBTreeCheck(tree);
    }
    if (newLines > 0) {
	for (TkText *textPtr = sharedTextPtr->peers; textPtr != nullptr;
		textPtr = textPtr->next) {
	    TkTextMarginLineCountChanged(textPtr, newLines);
	}
    }
}

/*
 * RemoveLine --
 *	Takes a line out of its leaf during a deletion: subtracts it from the
 *	counts up to the root, hands its start/end duties to replacementPtr,
 *	drops its line markers, and frees it (its segments are gone already).
 *	With discardEmpty, nodes left without children are unlinked and
 *	freed, upward.
 */
static void
RemoveLine(BTree *treePtr, TkTextLine *linePtr, TkTextLine *replacementPtr,
	int discardEmpty)
{
    int references = treePtr->pixelReferences;
    Node *leafPtr = linePtr->parentPtr;

    UnlinkChild(&leafPtr->children.linePtr, linePtr);
    for (Node *nodePtr = leafPtr; nodePtr != nullptr;
	    nodePtr = nodePtr->parentPtr) {
	nodePtr->numLines--;
	for (int i = 0; i < references; i++) {
	    nodePtr->numPixels[i] -= linePtr->clientData[i].height;
	    if (!(linePtr->clientData[i].flags & LINE_HIDDEN)) {
		nodePtr->numLinesVisible[i]--;
	    }
	}
    }
    leafPtr->numChildren--;

    for (int i = 0; i < treePtr->startEndCount; i++) {
	if (treePtr->startEnd[i] == linePtr) {
	    TkText *textPtr = treePtr->startEndRef[i];

	    treePtr->startEnd[i] = replacementPtr;
	    if (textPtr->start == linePtr) {
		textPtr->start = replacementPtr;
	    }
	    if (textPtr->end == linePtr) {
		textPtr->end = replacementPtr;
	    }
	}
    }
    for (TkText *peerPtr = treePtr->sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	if (peerPtr->pixelReference >= 0 && (linePtr->clientData[
		peerPtr->pixelReference].flags & LINE_FOLDED)) {
	    peerPtr->numFoldedLines--;
	}
    }
    TkTextLineRemoveMarkers(treePtr->sharedTextPtr, linePtr);
    FreeLine(linePtr);

    if (!discardEmpty) {
	return;
    }

    Node *nodePtr = leafPtr;

    while (nodePtr->numChildren == 0) {
	Node *parentPtr = nodePtr->parentPtr;

	UnlinkChild(&parentPtr->children.nodePtr, nodePtr);
	parentPtr->numChildren--;
	FreeNode(nodePtr);
	nodePtr = parentPtr;
    }
}

/*
 * TkBTreeDeleteRange --
 *	Deletes from index1Ptr up to, not including, index2Ptr. Segments that
 *	refuse deletion (toggles, marks) survive at the deletion point; the
 *	first line keeps its per-client data, the lines removed lose theirs.
 *	Changes: stateEpoch, the lines and counts of the tree, start and end
 *	lines of widgets; tells the display, the lexer engine and margins.
 */
void
TkBTreeDeleteRange(TkTextBTree tree, TkTextIndex *index1Ptr,
	TkTextIndex *index2Ptr)
{
    TkSharedText *sharedTextPtr = tree->sharedTextPtr;
    TkTextLine *firstLinePtr = index1Ptr->linePtr;
    TkTextLine *lastLinePtr = index2Ptr->linePtr;

    tree->stateEpoch++;

    /* When no text of the first line survives, the line left is what
     * remains of the last one: it takes the last line's markers, fold
     * flag and visibility. */
    if (index1Ptr->byteIndex == 0 && lastLinePtr != firstLinePtr) {
	TkTextLineTakeMarkers(sharedTextPtr, firstLinePtr, lastLinePtr);
	TkTextLineTakeFoldState(sharedTextPtr, firstLinePtr, lastLinePtr);
    }

    TkTextSegment *lastPtr = SplitSeg(index2Ptr);

    lastPtr = lastPtr != nullptr ? lastPtr->nextPtr : lastLinePtr->segPtr;

    TkTextSegment *prevPtr = SplitSeg(index1Ptr);
    TkTextSegment *segPtr;

    if (prevPtr != nullptr) {
	segPtr = prevPtr->nextPtr;
	prevPtr->nextPtr = lastPtr;
    } else {
	segPtr = firstLinePtr->segPtr;
	firstLinePtr->segPtr = lastPtr;
    }

    TkTextLine *curLinePtr = firstLinePtr;
    int deletedLines = 0;

    while (segPtr != lastPtr) {
	if (segPtr == nullptr) {
	    TkTextLine *nextLinePtr = TkBTreeNextLine(nullptr, curLinePtr);

	    if (curLinePtr != firstLinePtr) {
		RemoveLine(tree, curLinePtr, nextLinePtr, 1);
		deletedLines++;
	    }
	    curLinePtr = nextLinePtr;
	    segPtr = curLinePtr->segPtr;
	    continue;
	}

	TkTextSegment *nextPtr = segPtr->nextPtr;

	if (segPtr->typePtr->deleteProc(segPtr, curLinePtr, 0) != 0) {
	    if (prevPtr == nullptr) {
		segPtr->nextPtr = firstLinePtr->segPtr;
		firstLinePtr->segPtr = segPtr;
	    } else {
		segPtr->nextPtr = prevPtr->nextPtr;
		prevPtr->nextPtr = segPtr;
	    }
	    if (segPtr->typePtr->leftGravity) {
		prevPtr = segPtr;
	    }
	}
	segPtr = nextPtr;
    }

    if (lastLinePtr != firstLinePtr) {
	/*
	 * The last line's leaf is kept even when this empties it: it is the
	 * node to rebalance, and rebalancing lets an empty node take its
	 * sibling's children.
	 */

	Node *lastLeafPtr = lastLinePtr->parentPtr;

	for (segPtr = lastPtr; segPtr != nullptr; segPtr = segPtr->nextPtr) {
	    if (segPtr->typePtr->lineChangeProc != nullptr) {
		segPtr->typePtr->lineChangeProc(segPtr, lastLinePtr);
	    }
	}
	RemoveLine(tree, lastLinePtr, firstLinePtr, 0);
	deletedLines++;
	RebalanceNode(tree, lastLeafPtr);
    }

    TkTextCleanupLine(firstLinePtr);
    if (TkBTreeNextLine(nullptr, firstLinePtr) != nullptr) {
	TkTextInvalidateLineMetrics(sharedTextPtr, firstLinePtr,
		deletedLines, TK_TEXT_INVALIDATE_DELETE);
    }

    /* Rebalancing above may have moved the first line to another leaf. */
    RebalanceNode(tree, firstLinePtr->parentPtr);
    if (tkBTreeDebug) {
	TkBTreeCheck(tree);
    }
    TkTextLexLinesDeleted(sharedTextPtr, TkBTreeLinesTo(nullptr,
	    firstLinePtr));
    if (deletedLines > 0) {
	for (TkText *textPtr = sharedTextPtr->peers; textPtr != nullptr;
		textPtr = textPtr->next) {
	    TkTextMarginLineCountChanged(textPtr, deletedLines);
	}
    }
}

/*
 * TkBTreeSpliceSegment --
 *	Puts segPtr into the chain at the index, splitting a segment there;
 *	the line is not cleaned up, so the caller decides when it is counted.
 */
void
TkBTreeSpliceSegment(TkTextSegment *segPtr, TkTextIndex *indexPtr)
{
    TkTextSegment *prevPtr = SplitSeg(indexPtr);

    if (prevPtr == nullptr) {
	segPtr->nextPtr = indexPtr->linePtr->segPtr;
	indexPtr->linePtr->segPtr = segPtr;
    } else {
	segPtr->nextPtr = prevPtr->nextPtr;
	prevPtr->nextPtr = segPtr;
    }
}

/*
 * TkBTreeLinkSegment --
 *	Links a built segment (toggle, mark, image, window) at the index and
 *	cleans the line up. Changes: stateEpoch.
 */
void
TkBTreeLinkSegment(TkTextSegment *segPtr, TkTextIndex *indexPtr)
{
    TkBTreeSpliceSegment(segPtr, indexPtr);
    TkTextCleanupLine(indexPtr->linePtr);
    if (tkBTreeDebug) {
	TkBTreeCheck(indexPtr->tree);
    }
    indexPtr->tree->stateEpoch++;
}

/*
 * TkBTreeUnlinkSegment --
 *	Takes a segment out of its chain without freeing it; it is looked for
 *	from linePtr on, in case it has moved to a later line. The line where
 *	it was is cleaned up.
 */
void
TkBTreeUnlinkSegment(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    TkTextSegment **segPtrPtr = &linePtr->segPtr;

    while (*segPtrPtr != segPtr) {
	if (*segPtrPtr == nullptr) {
	    linePtr = TkBTreeNextLine(nullptr, linePtr);
	    if (linePtr == nullptr) {
		return;
	    }
	    segPtrPtr = &linePtr->segPtr;
	} else {
	    segPtrPtr = &(*segPtrPtr)->nextPtr;
	}
    }
    *segPtrPtr = segPtr->nextPtr;
    TkTextCleanupLine(linePtr);
}

/* Bytes of a line: the sum of its segments' sizes. */
int
TkBTreeLineLength(TkTextLine *linePtr)
{
    long long length = 0;

    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	length += segPtr->size;
    }
    return TkTextClampInt(length);
}

/*
 * ----------------------------------------------------------------------
 * The consistency checker.
 * ----------------------------------------------------------------------
 */

/*
 * ChildToggles --
 *	The toggles of tagPtr that a node's children hold: the counts in the
 *	children's summaries, or the toggle segments of a leaf's lines.
 */
static int
ChildToggles(const Node *nodePtr, const TkTextTag *tagPtr)
{
    int count = 0;

    if (nodePtr->level > 0) {
	for (Node *childPtr = nodePtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    for (Summary *summaryPtr = childPtr->summaryPtr;
		    summaryPtr != nullptr; summaryPtr = summaryPtr->nextPtr) {
		if (summaryPtr->tagPtr == tagPtr) {
		    count += summaryPtr->toggleCount;
		}
	    }
	}
	return count;
    }
    for (TkTextLine *linePtr = nodePtr->children.linePtr; linePtr != nullptr;
	    linePtr = linePtr->nextPtr) {
	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    if (IsToggle(segPtr) && segPtr->body.toggle.tagPtr == tagPtr) {
		count++;
	    }
	}
    }
    return count;
}

/*
 * CheckFoldedCounts --
 *	Verifies each widget's count of its folded lines.
 */
static void
CheckFoldedCounts(BTree *treePtr)
{
    for (TkText *peerPtr = treePtr->sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	int ref = peerPtr->pixelReference;
	int count = 0;
	if (ref >= 0) {
	    for (TkTextLine *linePtr = TkBTreeFindLine(treePtr, nullptr, 0);
		    linePtr != nullptr;
		    linePtr = TkBTreeNextLine(nullptr, linePtr)) {
		count += (linePtr->clientData[ref].flags & LINE_FOLDED) != 0;
	    }
	}
	if (count != peerPtr->numFoldedLines) {
	    Tcl_Panic("TkBTreeCheck: %d folded lines counted, %d kept",
		    count, peerPtr->numFoldedLines);
	}
    }
}

/*
 * TkBTreeCheck --
 *	Verifies the whole tree: every tag's root and toggle count, every
 *	node's counts and summaries, every line's segments, the line markers'
 *	placements and bits, and the final line. Returns only if all is well; any finding is a panic.
 */
void
TkBTreeCheck(TkTextBTree tree)
{
    Tcl_HashSearch search;

    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(
	    &tree->sharedTextPtr->tagTable, &search); hPtr != nullptr;
	    hPtr = Tcl_NextHashEntry(&search)) {
	TkTextTag *tagPtr = (TkTextTag *) Tcl_GetHashValue(hPtr);
	Node *nodePtr = tagPtr->tagRootPtr;

	if (nodePtr == nullptr) {
	    if (tagPtr->toggleCount != 0) {
		Tcl_Panic("TkBTreeCheck found \"%s\" with toggles (%d) but no root",
			tagPtr->name, tagPtr->toggleCount);
	    }
	    continue;
	}
	if (tagPtr->toggleCount == 0) {
	    Tcl_Panic("TkBTreeCheck found root for \"%s\" with no toggles",
		    tagPtr->name);
	}
	if (tagPtr->toggleCount & 1) {
	    Tcl_Panic("TkBTreeCheck found odd toggle count for \"%s\" (%d)",
		    tagPtr->name, tagPtr->toggleCount);
	}
	for (Summary *summaryPtr = nodePtr->summaryPtr; summaryPtr != nullptr;
		summaryPtr = summaryPtr->nextPtr) {
	    if (summaryPtr->tagPtr == tagPtr) {
		Tcl_Panic("TkBTreeCheck found root node with summary info");
	    }
	}

	int count = ChildToggles(nodePtr, tagPtr);
	if (count != tagPtr->toggleCount) {
	    Tcl_Panic("TkBTreeCheck toggleCount (%d) wrong for \"%s\" should be (%d)",
		    tagPtr->toggleCount, tagPtr->name, count);
	}
    }

    CheckNodeConsistency(tree->rootPtr, tree->pixelReferences);
    CheckFoldedCounts(tree);
    TkTextCheckLineMarkers(tree->sharedTextPtr);
    if (tree->rootPtr->numLines < 2) {
	Tcl_Panic("TkBTreeCheck: less than 2 lines in tree");
    }

    /*
     * Before the final newline only the closing toggles of tags and marks
     * may stand.
     */

    TkTextSegment *segPtr = FinalLine(tree)->segPtr;

    while (segPtr->typePtr == &tkTextToggleOffType
	    || segPtr->typePtr == &tkTextLeftMarkType
	    || segPtr->typePtr == &tkTextRightMarkType) {
	segPtr = segPtr->nextPtr;
    }
    if (segPtr->typePtr != &tkTextCharType) {
	Tcl_Panic("TkBTreeCheck: last line has bogus segment type");
    }
    if (segPtr->nextPtr != nullptr) {
	Tcl_Panic("TkBTreeCheck: last line has too many segments");
    }
    if (segPtr->size != 1) {
	Tcl_Panic("TkBTreeCheck: last line has wrong # characters: %d",
		segPtr->size);
    }
    if (TkTextSegChars(segPtr)[0] != '\n' || TkTextSegChars(segPtr)[1] != '\0') {
	Tcl_Panic("TkBTreeCheck: last line had bad value: %s",
		TkTextSegChars(segPtr));
    }
}

/*
 * CheckNodeConsistency --
 *	Verifies a subtree: fan-out, parent pointers and levels, the line,
 *	pixel and visible-line sums of the references slots, the segments of
 *	every line, and the node's tag summaries. Panics on any finding.
 */
static void
CheckNodeConsistency(Node *nodePtr, int references)
{
    int minChildren;

    if (nodePtr->parentPtr != nullptr) {
	minChildren = MIN_CHILDREN;
    } else if (nodePtr->level > 0) {
	minChildren = 2;
    } else {
	minChildren = 1;
    }
    if (nodePtr->numChildren < minChildren
	    || nodePtr->numChildren > MAX_CHILDREN) {
	Tcl_Panic("CheckNodeConsistency: bad child count (%d)",
		nodePtr->numChildren);
    }

    int numChildren = 0;
    long long numLines = 0;
    ClientSums numPixels(references);
    ClientSums numLinesVisible(references);

    if (nodePtr->level == 0) {
	for (TkTextLine *linePtr = nodePtr->children.linePtr;
		linePtr != nullptr; linePtr = linePtr->nextPtr) {
	    if (linePtr->parentPtr != nodePtr) {
		Tcl_Panic("CheckNodeConsistency: line doesn't point to parent");
	    }
	    if (linePtr->segPtr == nullptr) {
		Tcl_Panic("CheckNodeConsistency: line has no segments");
	    }
	    for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		    segPtr = segPtr->nextPtr) {
		TkTextSegment *nextPtr = segPtr->nextPtr;

		if (segPtr->typePtr->checkProc != nullptr) {
		    segPtr->typePtr->checkProc(segPtr, linePtr);
		}
		if (segPtr->size == 0 && !segPtr->typePtr->leftGravity
			&& nextPtr != nullptr && nextPtr->size == 0
			&& nextPtr->typePtr->leftGravity) {
		    Tcl_Panic("CheckNodeConsistency: wrong segment order for gravity");
		}
		if (nextPtr == nullptr && segPtr->typePtr != &tkTextCharType) {
		    Tcl_Panic("CheckNodeConsistency: line ended with wrong type");
		}
	    }
	    numChildren++;
	    numLines++;
	    for (int i = 0; i < references; i++) {
		numPixels[i] += linePtr->clientData[i].height;
		if (!(linePtr->clientData[i].flags & LINE_HIDDEN)) {
		    numLinesVisible[i]++;
		}
	    }
	}
    } else {
	for (Node *childPtr = nodePtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    if (childPtr->parentPtr != nodePtr) {
		Tcl_Panic("CheckNodeConsistency: node doesn't point to parent");
	    }
	    if (childPtr->level != nodePtr->level - 1) {
		Tcl_Panic("CheckNodeConsistency: level mismatch (%d %d)",
			nodePtr->level, childPtr->level);
	    }
	    CheckNodeConsistency(childPtr, references);
	    for (Summary *summaryPtr = childPtr->summaryPtr;
		    summaryPtr != nullptr; summaryPtr = summaryPtr->nextPtr) {
		if (summaryPtr->tagPtr->tagRootPtr == nodePtr) {
		    continue;
		}

		Summary *summaryPtr2;

		for (summaryPtr2 = nodePtr->summaryPtr; summaryPtr2 != nullptr
			&& summaryPtr2->tagPtr != summaryPtr->tagPtr;
			summaryPtr2 = summaryPtr2->nextPtr) {
		}
		if (summaryPtr2 == nullptr) {
		    Tcl_Panic("CheckNodeConsistency: node tag \"%s\" not %s",
			    summaryPtr->tagPtr->name,
			    "present in parent summaries");
		}
	    }
	    numChildren++;
	    numLines += childPtr->numLines;
	    for (int i = 0; i < references; i++) {
		numPixels[i] += childPtr->numPixels[i];
		numLinesVisible[i] += childPtr->numLinesVisible[i];
	    }
	}
    }

    if (numChildren != nodePtr->numChildren) {
	Tcl_Panic("CheckNodeConsistency: mismatch in numChildren (%d %d)",
		numChildren, nodePtr->numChildren);
    }
    if (numLines != nodePtr->numLines) {
	Tcl_Panic("CheckNodeConsistency: mismatch in numLines (%d %d)",
		TkTextClampInt(numLines), nodePtr->numLines);
    }
    for (int i = 0; i < references; i++) {
	if (numPixels[i] != nodePtr->numPixels[i]) {
	    Tcl_Panic("CheckNodeConsistency: mismatch in numPixels (%lld %lld) for widget (%d)",
		    numPixels[i], nodePtr->numPixels[i], i);
	}
	if (numLinesVisible[i] != nodePtr->numLinesVisible[i]) {
	    Tcl_Panic("CheckNodeConsistency: mismatch in numLinesVisible (%d %d)",
		    TkTextClampInt(numLinesVisible[i]), nodePtr->numLinesVisible[i]);
	}
    }

    for (Summary *summaryPtr = nodePtr->summaryPtr; summaryPtr != nullptr;
	    summaryPtr = summaryPtr->nextPtr) {
	TkTextTag *tagPtr = summaryPtr->tagPtr;

	if (summaryPtr->toggleCount == tagPtr->toggleCount) {
	    Tcl_Panic("CheckNodeConsistency: found unpruned root for \"%s\"",
		    tagPtr->name);
	}

	int toggleCount = ChildToggles(nodePtr, tagPtr);
	if (toggleCount != summaryPtr->toggleCount) {
	    Tcl_Panic("CheckNodeConsistency: mismatch in toggleCount (%d %d)",
		    toggleCount, summaryPtr->toggleCount);
	}
	for (Summary *summaryPtr2 = summaryPtr->nextPtr;
		summaryPtr2 != nullptr; summaryPtr2 = summaryPtr2->nextPtr) {
	    if (summaryPtr2->tagPtr == tagPtr) {
		Tcl_Panic("CheckNodeConsistency: duplicated node tag: %s",
			tagPtr->name);
	    }
	}
    }
}
