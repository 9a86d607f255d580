/*
 * tkTextLineMarker.cpp --
 *
 *	Line markers shown in the symbol margins. A widget keeps its markers
 *	by name and, per symbol margin, a table from line to marker; both are
 *	created with the widget and emptied with it. A marker counts the
 *	placements that name it, and a line's per-widget flag bit of a symbol
 *	margin is set exactly while that margin's table has an entry for the
 *	line; the line's markerBits is the OR of those bits over the peers.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <cstddef>
#include <unordered_map>
#include <vector>


/* Text markers are measured up to this many pixels: no margin is wider,
 * and a huge -text must not make measuring cost its whole length. */
constexpr int MAX_MARKER_TEXT_WIDTH = 32767;

static const Tk_OptionSpec lineMarkerOptionSpecs[] = {
    {TK_OPTION_BITMAP, "-bitmap", "bitmap", "Bitmap", nullptr, -1,
	offsetof(TkTextLineMarker, bitmap), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-image", "image", "Image", nullptr, -1,
	offsetof(TkTextLineMarker, imageName), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_STRING, "-text", "text", "Text", nullptr,
	offsetof(TkTextLineMarker, textPtr), -1, TK_OPTION_NULL_OK, nullptr,
	0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr,
	0}
};

/* The margin names a "set" may give, in kind order; the last four are
 * the symbol margins. */
static const char *const marginNames[] = {
    "number", "fold", "marker1", "marker2", "marker3", "marker4", nullptr
};
static_assert(sizeof(marginNames) / sizeof(marginNames[0])
	== TEXT_NUM_MARGINS + 1, "marginNames lists every margin");
constexpr int FIRST_MARKER_MARGIN = TEXT_NUM_MARGINS
	- TEXT_NUM_MARKER_MARGINS;

/* The per-widget flag bit of symbol margin i (0..3). */
static inline int
MarkerBit(int i)
{
    return 0x10000 << i;
}

/* The hash key of a line in a placement table. */
static inline const char *
LineKey(const TkTextLine *linePtr)
{
    return reinterpret_cast<const char *>(linePtr);
}

/* Set or clear a widget's flag bit of symbol margin i on a line. */
static void
SetLineBit(TkText *textPtr, TkTextLine *linePtr, int i, bool on)
{
    if (textPtr->pixelReference < 0) {
	return;
    }
    int &flags = linePtr->clientData[textPtr->pixelReference].flags;
    flags = on ? (flags | MarkerBit(i)) : (flags & ~MarkerBit(i));
}

/* Whether some widget of the document places a marker on the line in
 * symbol margin i. */
static bool
AnyPeerMarks(TkSharedText *sharedTextPtr, TkTextLine *linePtr, int i)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	if (peerPtr->pixelReference >= 0
		&& (linePtr->clientData[peerPtr->pixelReference].flags
		& MarkerBit(i))) {
	    return true;
	}
    }
    return false;
}

/* Bring bit i of the line's markerBits in step with the peers' flags;
 * answers whether it was set and is now cleared. */
static bool
UpdateMarkerBit(TkSharedText *sharedTextPtr, TkTextLine *linePtr, int i)
{
    if (AnyPeerMarks(sharedTextPtr, linePtr, i)) {
	linePtr->markerBits |= MarkerBit(i);
	return false;
    }
    bool wasSet = (linePtr->markerBits & MarkerBit(i)) != 0;
    linePtr->markerBits &= ~MarkerBit(i);
    return wasSet;
}

/* A placement loses its marker: one reference fewer. */
static void
DropPlacement(TkTextLineMarker *markerPtr)
{
    TEXT_ASSERT(markerPtr->refCount > 0);
    markerPtr->refCount--;
}

/* A marker's look changed: the margins measure markers again. */
static void
MarkersChanged(TkText *textPtr)
{
    textPtr->maxMarkerWidth = -1;
    if (textPtr->numAutoMarkerMargins > 0) {
	TkTextRelayoutMargins(textPtr);
    }
}

/*
 * TkTextLineMarkersInit --
 *	Create the empty marker tables of a new widget.
 */

void
TkTextLineMarkersInit(TkText *textPtr)
{
    Tcl_InitHashTable(&textPtr->markerTable, TCL_STRING_KEYS);
    for (Tcl_HashTable &table : textPtr->markerLineTables) {
	Tcl_InitHashTable(&table, TCL_ONE_WORD_KEYS);
    }
}

/*
 * TkTextLineMarkersFree --
 *	A widget is being destroyed: its placements leave their lines and its
 *	markers are freed. Changes: the widget's marker bits and the lines'
 *	markerBits, the tables (deleted).
 */

void
TkTextLineMarkersFree(TkText *textPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;

    for (int i = 0; i < TEXT_NUM_MARKER_MARGINS; i++) {
	Tcl_HashTable &table = textPtr->markerLineTables[i];
	Tcl_HashSearch search;
	for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&table, &search);
		hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	    TkTextLine *linePtr = reinterpret_cast<TkTextLine *>(
		    Tcl_GetHashKey(&table, hPtr));
	    SetLineBit(textPtr, linePtr, i, false);
	    UpdateMarkerBit(sharedTextPtr, linePtr, i);
	}
    }

    Tcl_HashSearch search;
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&textPtr->markerTable,
	    &search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	TkTextFreeLineMarker(textPtr,
		static_cast<TkTextLineMarker *>(Tcl_GetHashValue(hPtr)));
    }
    Tcl_DeleteHashTable(&textPtr->markerTable);
    for (Tcl_HashTable &table : textPtr->markerLineTables) {
	Tcl_DeleteHashTable(&table);
    }
}

/*
 * TkTextLineRemoveMarkers --
 *	linePtr is about to be deleted: every peer's placements on it go.
 *	The tables are consulted, not the bits, so that no entry can outlive
 *	its line. Changes: the tables and the markers' counts; flags and
 *	margins are left, as the line goes away.
 */

void
TkTextLineRemoveMarkers(TkSharedText *sharedTextPtr, TkTextLine *linePtr)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	int flags = (peerPtr->pixelReference >= 0)
		? linePtr->clientData[peerPtr->pixelReference].flags : 0;
	for (int i = 0; i < TEXT_NUM_MARKER_MARGINS; i++) {
	    Tcl_HashTable &table = peerPtr->markerLineTables[i];
	    if (table.numEntries == 0) {
		continue;
	    }
	    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&table, LineKey(linePtr));
	    if (flags & MarkerBit(i)) {
		TEXT_ASSERT(hPtr != nullptr);
	    }
	    if (hPtr != nullptr) {
		DropPlacement(static_cast<TkTextLineMarker *>(
			Tcl_GetHashValue(hPtr)));
		Tcl_DeleteHashEntry(hPtr);
	    }
	}
    }
}

/*
 * TkTextLineTakeMarkers --
 *	A deletion keeps linePtr's record but none of its text: the line now
 *	holds what is left of fromPtr, which goes. In every peer, linePtr's
 *	placements go and fromPtr's move to it. Changes: the tables, the
 *	markers' counts, both lines' marker bits and markerBits.
 */

void
TkTextLineTakeMarkers(TkSharedText *sharedTextPtr, TkTextLine *linePtr,
	TkTextLine *fromPtr)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	bool changed = false;
	for (int i = 0; i < TEXT_NUM_MARKER_MARGINS; i++) {
	    Tcl_HashTable &table = peerPtr->markerLineTables[i];
	    if (table.numEntries == 0) {
		continue;
	    }
	    Tcl_HashEntry *fromHPtr = Tcl_FindHashEntry(&table,
		    LineKey(fromPtr));
	    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&table, LineKey(linePtr));
	    if (hPtr == nullptr && fromHPtr == nullptr) {
		continue;
	    }
	    changed = true;
	    if (hPtr != nullptr) {
		DropPlacement(static_cast<TkTextLineMarker *>(
			Tcl_GetHashValue(hPtr)));
		Tcl_DeleteHashEntry(hPtr);
		SetLineBit(peerPtr, linePtr, i, false);
	    }
	    if (fromHPtr != nullptr) {
		ClientData markerPtr = Tcl_GetHashValue(fromHPtr);
		int isNew;
		Tcl_DeleteHashEntry(fromHPtr);
		SetLineBit(peerPtr, fromPtr, i, false);
		Tcl_SetHashValue(Tcl_CreateHashEntry(&table, LineKey(linePtr),
			&isNew), markerPtr);
		SetLineBit(peerPtr, linePtr, i, true);
	    }
	}
	if (changed) {
	    TkTextRedrawLineMargins(peerPtr, linePtr);
	}
    }
    for (int i = 0; i < TEXT_NUM_MARKER_MARGINS; i++) {
	UpdateMarkerBit(sharedTextPtr, linePtr, i);
	UpdateMarkerBit(sharedTextPtr, fromPtr, i);
    }
}

/*
 * TkTextCheckLineMarkers --
 *	Part of the tree's consistency check: in every peer, a line's marker
 *	bit of a symbol margin is set exactly when the margin's table has an
 *	entry for the line (so no entry outlives its line), every marker
 *	counts its entries, and markerBits is the OR of the peers' bits.
 *	Returns only if all is well; any finding is a panic.
 */

void
TkTextCheckLineMarkers(TkSharedText *sharedTextPtr)
{
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	std::unordered_map<const TkTextLineMarker *, int> counts;
	Tcl_HashSearch search;
	for (Tcl_HashTable &table : peerPtr->markerLineTables) {
	    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&table, &search);
		    hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
		counts[static_cast<TkTextLineMarker *>(
			Tcl_GetHashValue(hPtr))]++;
	    }
	}
	for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&peerPtr->markerTable,
		&search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	    const TkTextLineMarker *markerPtr =
		    static_cast<TkTextLineMarker *>(Tcl_GetHashValue(hPtr));
	    auto it = counts.find(markerPtr);
	    int placed = (it == counts.end()) ? 0 : it->second;
	    if (markerPtr->refCount != placed) {
		Tcl_Panic("TkTextCheckLineMarkers: marker \"%s\" counts %d "
			"placements, the tables hold %d", markerPtr->name,
			markerPtr->refCount, placed);
	    }
	}
    }

    std::vector<int> numMarked;
    for (TkTextLine *linePtr = TkBTreeFindLine(sharedTextPtr->tree, nullptr,
	    0); linePtr != nullptr; linePtr = TkBTreeNextLine(nullptr, linePtr)) {
	int bits = 0;
	std::size_t slot = 0;
	for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
		peerPtr = peerPtr->next, slot++) {
	    if (numMarked.size() <= slot) {
		numMarked.resize(slot + 1, 0);
	    }
	    int flags = (peerPtr->pixelReference >= 0)
		    ? linePtr->clientData[peerPtr->pixelReference].flags : 0;
	    bits |= flags & LINE_MARKER_BITS;
	    for (int i = 0; i < TEXT_NUM_MARKER_MARGINS; i++) {
		if (!(flags & MarkerBit(i))) {
		    continue;
		}
		numMarked[slot]++;
		if (TkTextLineMarkerAt(peerPtr, i, linePtr) == nullptr) {
		    Tcl_Panic("TkTextCheckLineMarkers: line %d has a marker "
			    "bit for margin %d but no placement",
			    TkBTreeLinesTo(nullptr, linePtr) + 1, i);
		}
	    }
	}
	if (bits != linePtr->markerBits) {
	    Tcl_Panic("TkTextCheckLineMarkers: line %d has markerBits 0x%x, "
		    "its widgets 0x%x", TkBTreeLinesTo(nullptr, linePtr) + 1,
		    linePtr->markerBits, bits);
	}
    }
    std::size_t slot = 0;
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next, slot++) {
	int numEntries = 0;
	for (const Tcl_HashTable &table : peerPtr->markerLineTables) {
	    numEntries += table.numEntries;
	}
	int marked = (slot < numMarked.size()) ? numMarked[slot] : 0;
	if (numEntries != marked) {
	    Tcl_Panic("TkTextCheckLineMarkers: %d placements but %d marker "
		    "bits", numEntries, marked);
	}
    }
}

/*
 * TkTextGetLineMarker --
 *	Find the widget's marker named by nameObj; an error names it when
 *	there is none.
 */

int
TkTextGetLineMarker(TkText *textPtr, Tcl_Obj *nameObj,
	TkTextLineMarker **markerPtrPtr)
{
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&textPtr->markerTable,
	    Tcl_GetString(nameObj));
    if (hPtr == nullptr) {
	Tcl_SetObjResult(textPtr->interp, Tcl_ObjPrintf(
		"line marker \"%s\" doesn't exist", Tcl_GetString(nameObj)));
	return TCL_ERROR;
    }
    *markerPtrPtr = static_cast<TkTextLineMarker *>(Tcl_GetHashValue(hPtr));
    return TCL_OK;
}

/*
 * TkTextLineMarkerImageChanged --
 *	Tk's image-changed procedure of marker images (client data: the
 *	widget): the widest marker may have changed, and the drawn ones must
 *	show the image anew.
 */

void
TkTextLineMarkerImageChanged(ClientData clientData, int /*x*/, int /*y*/,
	int /*width*/, int /*height*/, int /*imageWidth*/,
	int /*imageHeight*/) noexcept
{
    TkText *textPtr = static_cast<TkText *>(clientData);
    MarkersChanged(textPtr);
    TkTextRedrawAllMargins(textPtr);
}

/*
 * TkTextConfigureLineMarker --
 *	Apply option/value words to a marker; on failure it keeps its previous
 *	configuration. Each success holds one image handle, for -image as it
 *	now stands. Changes: the options, the image, maxMarkerWidth; may
 *	relayout the margins.
 */

int
TkTextConfigureLineMarker(TkText *textPtr, TkTextLineMarker *markerPtr,
	int objc, Tcl_Obj *const objv[])
{
    Tcl_Interp *interp = textPtr->interp;
    Tk_SavedOptions savedOptions;

    if (Tk_SetOptions(interp, reinterpret_cast<char *>(markerPtr),
	    markerPtr->optionTable, objc, objv, textPtr->tkwin, &savedOptions,
	    nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    Tk_Image image = nullptr;
    if (markerPtr->imageName != nullptr) {
	image = Tk_GetImage(interp, textPtr->tkwin, markerPtr->imageName,
		TkTextLineMarkerImageChanged, textPtr);
	if (image == nullptr) {
	    Tk_RestoreSavedOptions(&savedOptions);
	    return TCL_ERROR;
	}
    }
    Tk_FreeSavedOptions(&savedOptions);
    if (markerPtr->image != nullptr) {
	Tk_FreeImage(markerPtr->image);
    }
    markerPtr->image = image;
    MarkersChanged(textPtr);
    return TCL_OK;
}

/*
 * TkTextFreeLineMarker --
 *	Free a marker's option values, image handle, name and record; NULL
 *	does nothing.
 */

void
TkTextFreeLineMarker(TkText *textPtr, TkTextLineMarker *markerPtr)
{
    if (markerPtr == nullptr) {
	return;
    }
    if (markerPtr->optionTable != nullptr) {
	Tk_FreeConfigOptions(reinterpret_cast<char *>(markerPtr),
		markerPtr->optionTable, textPtr->tkwin);
    }
    if (markerPtr->image != nullptr) {
	Tk_FreeImage(markerPtr->image);
    }
    ckfree(markerPtr->name);
    ckfree(reinterpret_cast<char *>(markerPtr));
}

/*
 * TkTextLineMarkerAt --
 *	The marker the widget places on the line in symbol margin markerIndex
 *	(0..3), or NULL.
 */

TkTextLineMarker *
TkTextLineMarkerAt(TkText *textPtr, int markerIndex, TkTextLine *linePtr)
{
    if (markerIndex < 0 || markerIndex >= TEXT_NUM_MARKER_MARGINS) {
	return nullptr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(
	    &textPtr->markerLineTables[markerIndex], LineKey(linePtr));
    return (hPtr == nullptr) ? nullptr
	    : static_cast<TkTextLineMarker *>(Tcl_GetHashValue(hPtr));
}

/* The bytes of a text marker that fit into maxPixels (none when it is not
 * positive) and their width. */
static int
FitMarkerText(TkText *textPtr, TkTextLineMarker *markerPtr, int maxPixels,
	const char **stringPtr, int *widthPtr)
{
    int length;
    *stringPtr = Tcl_GetStringFromObj(markerPtr->textPtr, &length);
    *widthPtr = 0;
    if (maxPixels <= 0 || length == 0) {
	return 0;
    }
    return Tk_MeasureChars(textPtr->tkfont, *stringPtr, length, maxPixels, 0,
	    widthPtr);
}

/*
 * TkTextLineMarkerWidth --
 *	The pixel width of a marker as the symbol margins measure it: its
 *	image, else its bitmap, else its text in the widget font (measured up
 *	to 32767 pixels); 0 for a marker without any.
 */

int
TkTextLineMarkerWidth(TkText *textPtr, TkTextLineMarker *markerPtr)
{
    int width = 0, height;
    if (markerPtr->image != nullptr) {
	Tk_SizeOfImage(markerPtr->image, &width, &height);
    } else if (markerPtr->bitmap != None) {
	Tk_SizeOfBitmap(textPtr->display, markerPtr->bitmap, &width, &height);
    } else if (markerPtr->textPtr != nullptr) {
	const char *string;
	FitMarkerText(textPtr, markerPtr, MAX_MARKER_TEXT_WIDTH, &string,
		&width);
    }
    return width;
}

/*
 * TkTextDrawLineMarker --
 *	Draw a marker into the margin cell x .. x + width - 1 of a display
 *	line of the given height whose top is drawable row 0: an image or a
 *	bitmap centred vertically, or the text that fits between the paddings
 *	at the baseline in gc. justify: 0 left, 1 right, 2 center.
 */

void
TkTextDrawLineMarker(TkText *textPtr, TkTextLineMarker *markerPtr,
	TkTextLine * /*linePtr*/, Drawable drawable, GC gc, int justify,
	int padX, int x, int width, int height, int baseline)
{
    int w = 0, h = 0, numBytes = 0;
    const char *string = nullptr;

    if (markerPtr->image != nullptr) {
	Tk_SizeOfImage(markerPtr->image, &w, &h);
    } else if (markerPtr->bitmap != None) {
	Tk_SizeOfBitmap(textPtr->display, markerPtr->bitmap, &w, &h);
    } else if (markerPtr->textPtr != nullptr) {
	int room = TkTextClampInt(static_cast<long long>(width)
		- 2 * static_cast<long long>(padX));
	numBytes = FitMarkerText(textPtr, markerPtr, room, &string, &w);
	if (numBytes == 0) {
	    return;
	}
	int length;
	Tcl_GetStringFromObj(markerPtr->textPtr, &length);
	if (numBytes < length) {
	    w = room;
	}
    } else {
	return;
    }

    long long left;
    switch (justify) {
    case TK_JUSTIFY_LEFT:
	left = static_cast<long long>(x) + padX;
	break;
    case TK_JUSTIFY_RIGHT:
	left = static_cast<long long>(x) + width - padX - w;
	break;
    case TK_JUSTIFY_CENTER:
	left = static_cast<long long>(x) + (static_cast<long long>(width) - w)
		/ 2;
	break;
    default:
	left = 0;
	break;
    }
    int xPos = TkTextClampInt(left);

    if (markerPtr->image != nullptr) {
	Tk_RedrawImage(markerPtr->image, 0, 0, w, h, drawable, xPos,
		(height - h) / 2);
    } else if (markerPtr->bitmap != None) {
	XGCValues gcValues;
	gcValues.clip_mask = markerPtr->bitmap;
	GC bitmapGC = Tk_GetGC(textPtr->tkwin, GCClipMask, &gcValues);
	int yPos = (height - h) / 2;
	XSetClipOrigin(textPtr->display, bitmapGC, xPos, yPos);
	XCopyPlane(textPtr->display, markerPtr->bitmap, drawable, bitmapGC,
		0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), xPos,
		yPos, 1);
	Tk_FreeGC(textPtr->display, bitmapGC);
    } else {
	Tk_DrawChars(textPtr->display, drawable, gc, textPtr->tkfont, string,
		numBytes, xPos, baseline);
    }
}

/*
 * ----------------------------------------------------------------------
 * The linemarker subcommand.
 * ----------------------------------------------------------------------
 */

/* "linemarker create name ?option value ...?". */
static int
LineMarkerCreateCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    const char *name = Tcl_GetString(objv[3]);
    if (*name == '\0') {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		"bad line marker name \"\"", -1));
	return TCL_ERROR;
    }
    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&textPtr->markerTable, name,
	    &isNew);
    if (!isNew) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"line marker \"%s\" already exists", name));
	return TCL_ERROR;
    }

    TkTextLineMarker *markerPtr = reinterpret_cast<TkTextLineMarker *>(
	    ckalloc(sizeof(TkTextLineMarker)));
    memset(markerPtr, 0, sizeof(TkTextLineMarker));
    markerPtr->name = static_cast<char *>(ckalloc(strlen(name) + 1));
    strcpy(markerPtr->name, name);
    markerPtr->optionTable = Tk_CreateOptionTable(interp,
	    lineMarkerOptionSpecs);
    if (Tk_InitOptions(interp, reinterpret_cast<char *>(markerPtr),
	    markerPtr->optionTable, textPtr->tkwin) != TCL_OK
	    || TkTextConfigureLineMarker(textPtr, markerPtr, objc - 4,
	    objv + 4) != TCL_OK) {
	TkTextFreeLineMarker(textPtr, markerPtr);
	Tcl_DeleteHashEntry(hPtr);
	return TCL_ERROR;
    }
    Tcl_SetHashValue(hPtr, markerPtr);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* "linemarker delete name": its placements go first. */
static int
LineMarkerDeleteCmd(TkText *textPtr, Tcl_Interp *interp,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextLineMarker *markerPtr;

    if (TkTextGetLineMarker(textPtr, objv[3], &markerPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    for (int i = 0; i < TEXT_NUM_MARKER_MARGINS && markerPtr->refCount > 0;
	    i++) {
	Tcl_HashTable &table = textPtr->markerLineTables[i];
	std::vector<Tcl_HashEntry *> entries;
	Tcl_HashSearch search;
	for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&table, &search);
		hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	    if (Tcl_GetHashValue(hPtr) == markerPtr) {
		entries.push_back(hPtr);
	    }
	}
	for (Tcl_HashEntry *hPtr : entries) {
	    TkTextLine *linePtr = reinterpret_cast<TkTextLine *>(
		    Tcl_GetHashKey(&table, hPtr));
	    SetLineBit(textPtr, linePtr, i, false);
	    DropPlacement(markerPtr);
	    UpdateMarkerBit(sharedTextPtr, linePtr, i);
	    TkTextRedrawLineMargins(textPtr, linePtr);
	    Tcl_DeleteHashEntry(hPtr);
	}
    }
    TEXT_ASSERT(markerPtr->refCount == 0);
    Tcl_DeleteHashEntry(Tcl_FindHashEntry(&textPtr->markerTable,
	    markerPtr->name));
    TkTextFreeLineMarker(textPtr, markerPtr);
    MarkersChanged(textPtr);
    if (tkBTreeDebug) {
	TkBTreeCheck(sharedTextPtr->tree);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* Place markerPtr on the line in symbol margin i, or remove the
 * placement there with markerPtr NULL. */
static void
PlaceLineMarker(TkText *textPtr, TkTextLine *linePtr, int i,
	TkTextLineMarker *markerPtr)
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    Tcl_HashTable &table = textPtr->markerLineTables[i];

    if (markerPtr == nullptr) {
	Tcl_HashEntry *hPtr = Tcl_FindHashEntry(&table, LineKey(linePtr));
	if (hPtr == nullptr) {
	    return;
	}
	DropPlacement(static_cast<TkTextLineMarker *>(Tcl_GetHashValue(hPtr)));
	SetLineBit(textPtr, linePtr, i, false);
	for (int m = 0; m < TEXT_NUM_MARKER_MARGINS; m++) {
	    if ((linePtr->markerBits & MarkerBit(m))
		    && UpdateMarkerBit(sharedTextPtr, linePtr, m)) {
		TkTextDebug("MARKERS: line %d has no more markers in margin %d",
			TkBTreeLinesTo(nullptr, linePtr) + 1, m);
	    }
	}
	TkTextRedrawLineMargins(textPtr, linePtr);
	Tcl_DeleteHashEntry(hPtr);
	return;
    }

    int isNew;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&table, LineKey(linePtr),
	    &isNew);
    if (!isNew) {
	TkTextLineMarker *oldPtr = static_cast<TkTextLineMarker *>(
		Tcl_GetHashValue(hPtr));
	if (oldPtr == markerPtr) {
	    return;
	}
	DropPlacement(oldPtr);
    }
    Tcl_SetHashValue(hPtr, markerPtr);
    markerPtr->refCount++;
    SetLineBit(textPtr, linePtr, i, true);
    linePtr->markerBits |= MarkerBit(i);
    TkTextRedrawLineMargins(textPtr, linePtr);
}

/* "linemarker set line ?margin? ?name?". */
static int
LineMarkerSetCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkTextIndex index;
    if (TkTextGetObjIndex(interp, textPtr, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextLine *linePtr = index.linePtr;

    if (objc == 4) {
	Tcl_ResetResult(interp);
	for (int i = 0; i < TEXT_NUM_MARKER_MARGINS; i++) {
	    TkTextLineMarker *markerPtr = TkTextLineMarkerAt(textPtr, i,
		    linePtr);
	    if (markerPtr != nullptr) {
		Tcl_AppendElement(interp, marginNames[FIRST_MARKER_MARGIN + i]);
		Tcl_AppendElement(interp, markerPtr->name);
	    }
	}
	return TCL_OK;
    }

    int margin;
    if (Tcl_GetIndexFromObj(interp, objv[4], marginNames, "margin name", 0,
	    &margin) != TCL_OK) {
	return TCL_ERROR;
    }
    if (margin < FIRST_MARKER_MARGIN) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"margin \"%s\" is not a symbol margin",
		Tcl_GetString(objv[4])));
	return TCL_ERROR;
    }
    int i = margin - FIRST_MARKER_MARGIN;

    if (objc == 5) {
	TkTextLineMarker *markerPtr = TkTextLineMarkerAt(textPtr, i, linePtr);
	Tcl_SetObjResult(interp, Tcl_NewStringObj(
		(markerPtr != nullptr) ? markerPtr->name : "", -1));
	return TCL_OK;
    }

    TkTextLineMarker *markerPtr = nullptr;
    if (*Tcl_GetString(objv[5]) != '\0'
	    && TkTextGetLineMarker(textPtr, objv[5], &markerPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    PlaceLineMarker(textPtr, linePtr, i, markerPtr);
    if (tkBTreeDebug) {
	TkBTreeCheck(textPtr->sharedTextPtr->tree);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/*
 * TkTextLineMarkerCmd --
 *	The "linemarker" subcommand: cget, configure, create, delete, names
 *	and set.
 */

int
TkTextLineMarkerCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const options[] = {
	"cget", "configure", "create", "delete", "names", "set", nullptr
    };
    enum { LM_CGET, LM_CONFIGURE, LM_CREATE, LM_DELETE, LM_NAMES, LM_SET };
    int index;

    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[2], options, "option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }

    TkTextLineMarker *markerPtr;
    switch (index) {
    case LM_CGET: {
	if (objc != 5) {
	    Tcl_WrongNumArgs(interp, 3, objv, "name option");
	    return TCL_ERROR;
	}
	if (TkTextGetLineMarker(textPtr, objv[3], &markerPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_Obj *valuePtr = Tk_GetOptionValue(interp,
		reinterpret_cast<char *>(markerPtr), markerPtr->optionTable,
		objv[4], textPtr->tkwin);
	if (valuePtr == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, valuePtr);
	return TCL_OK;
    }
    case LM_CONFIGURE: {
	if (objc < 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "name ?option value ...?");
	    return TCL_ERROR;
	}
	if (TkTextGetLineMarker(textPtr, objv[3], &markerPtr) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (objc <= 5) {
	    Tcl_Obj *infoPtr = Tk_GetOptionInfo(interp,
		    reinterpret_cast<char *>(markerPtr), markerPtr->optionTable,
		    (objc == 5) ? objv[4] : nullptr, textPtr->tkwin);
	    if (infoPtr == nullptr) {
		return TCL_ERROR;
	    }
	    Tcl_SetObjResult(interp, infoPtr);
	    return TCL_OK;
	}
	if (TkTextConfigureLineMarker(textPtr, markerPtr, objc - 4, objv + 4)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	if (markerPtr->refCount > 0) {
	    TkTextRedrawAllMargins(textPtr);
	}
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    case LM_CREATE:
	if (objc < 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "name ?option value ...?");
	    return TCL_ERROR;
	}
	return LineMarkerCreateCmd(textPtr, interp, objc, objv);
    case LM_DELETE:
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "name");
	    return TCL_ERROR;
	}
	return LineMarkerDeleteCmd(textPtr, interp, objv);
    case LM_NAMES: {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	    return TCL_ERROR;
	}
	Tcl_ResetResult(interp);
	Tcl_HashSearch search;
	for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&textPtr->markerTable,
		&search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	    Tcl_AppendElement(interp, static_cast<TkTextLineMarker *>(
		    Tcl_GetHashValue(hPtr))->name);
	}
	return TCL_OK;
    }
    default:
	if (objc < 4 || objc > 6) {
	    Tcl_WrongNumArgs(interp, 3, objv, "line ?margin? ?name?");
	    return TCL_ERROR;
	}
	return LineMarkerSetCmd(textPtr, interp, objc, objv);
    }
}
