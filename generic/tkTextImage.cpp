/*
 * tkTextImage.cpp --
 *
 *	Tk images placed in the text: one-byte segments of kind "image",
 *	shared by every peer through one image instance and named uniquely
 *	in the document's imageTable; the image subcommand; and the pieces
 *	embedded windows share with them (alignment, chunk filling, the
 *	index of a segment).
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

#include <cerrno>
#include <string>

static int	EmbImageDeleteProc(TkTextSegment *segPtr,
		    TkTextLine *linePtr, int treeGone);
static TkTextSegment *	EmbImageCleanupProc(TkTextSegment *segPtr,
		    TkTextLine *linePtr);
static int	EmbImageLayoutProc(TkText *textPtr, TkTextIndex *indexPtr,
		    TkTextSegment *segPtr, int offset, int maxX, int maxBytes,
		    int noCharsYet, TkWrapMode wrapMode,
		    TkTextDispChunk *chunkPtr);
static void	EmbImageCheckProc(TkTextSegment *segPtr, TkTextLine *linePtr);
static void	EmbImageBboxProc(TkText *textPtr, TkTextDispChunk *chunkPtr,
		    int index, int y, int lineHeight, int baseline, int *xPtr,
		    int *yPtr, int *widthPtr, int *heightPtr);
static void	EmbImageDisplayProc(TkText *textPtr,
		    TkTextDispChunk *chunkPtr, int x, int y, int lineHeight,
		    int baseline, Display *display, Drawable drawable,
		    int screenY);
static void	EmbImageUndisplayProc(TkText *textPtr,
		    TkTextDispChunk *chunkPtr);
static void	EmbImageProc(ClientData clientData, int x, int y, int width,
		    int height, int imageWidth, int imageHeight) noexcept;

const TkTextSegType tkTextEmbImageType = {
    "image",			/* name */
    0,				/* leftGravity */
    nullptr,			/* splitProc */
    EmbImageDeleteProc,		/* deleteProc */
    EmbImageCleanupProc,	/* cleanupProc */
    nullptr,			/* lineChangeProc */
    EmbImageLayoutProc,		/* layoutProc */
    EmbImageCheckProc		/* checkProc */
};

const char *const tkTextEmbAlignStrings[] = {
    "baseline", "bottom", "center", "top", nullptr
};

/* The -image option's bit in the change mask. */
constexpr int EMB_IMAGE_CHANGED = 0x1;

static const Tk_OptionSpec imageOptionSpecs[] = {
    {TK_OPTION_STRING_TABLE, "-align", nullptr, nullptr, "center", -1,
	offsetof(TkTextEmbImage, align), 0, tkTextEmbAlignStrings, 0},
    {TK_OPTION_PIXELS, "-padx", nullptr, nullptr, "0", -1,
	offsetof(TkTextEmbImage, padX), 0, nullptr, 0},
    {TK_OPTION_PIXELS, "-pady", nullptr, nullptr, "0", -1,
	offsetof(TkTextEmbImage, padY), 0, nullptr, 0},
    {TK_OPTION_STRING, "-image", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextEmbImage, imageString), TK_OPTION_NULL_OK, nullptr,
	EMB_IMAGE_CHANGED},
    {TK_OPTION_STRING, "-name", nullptr, nullptr, nullptr, -1,
	offsetof(TkTextEmbImage, imageName), TK_OPTION_NULL_OK, nullptr, 0},
    {TK_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0}
};

/*
 * ----------------------------------------------------------------------
 * Shared with embedded windows.
 * ----------------------------------------------------------------------
 */

/*
 * TkTextEmbCreateIndex --
 *	Parse the index where an object is to be created; an index on the
 *	widget's final (dummy) line moves to the end of the line before it.
 *	A widget whose line range holds no line refuses, as insert does.
 */
int
TkTextEmbCreateIndex(Tcl_Interp *interp, TkText *textPtr, Tcl_Obj *indexObj,
	TkTextIndex *indexPtr)
{
    if (TkTextGetObjIndex(interp, textPtr, indexObj, indexPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    TkTextBTree tree = textPtr->sharedTextPtr->tree;
    int numLines = TkBTreeNumLines(tree, textPtr);

    if (numLines == 0) {
	return TkTextEmptyRangeError(interp, textPtr);
    }
    if (TkBTreeLinesTo(textPtr, indexPtr->linePtr) == numLines) {
	TkTextMakeByteIndex(tree, textPtr, numLines - 1, TEXT_LINE_END,
		indexPtr);
    }
    return TCL_OK;
}

/*
 * TkTextEmbFindSegment --
 *	The segment of typePtr at the index word, or NULL with the error
 *	"no embedded <kind> at index" left in the interpreter.
 */
TkTextSegment *
TkTextEmbFindSegment(Tcl_Interp *interp, TkText *textPtr, Tcl_Obj *indexObj,
	const TkTextSegType *typePtr, const char *kind, TkTextIndex *indexPtr)
{
    if (TkTextGetObjIndex(interp, textPtr, indexObj, indexPtr) != TCL_OK) {
	return nullptr;
    }
    TkTextSegment *segPtr = TkTextIndexToSeg(indexPtr, nullptr);

    if (segPtr->typePtr != typePtr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		"no embedded %s at index \"%s\"", kind,
		Tcl_GetString(indexObj)));
	return nullptr;
    }
    return segPtr;
}

/*
 * TkTextEmbSegmentIndex --
 *	The document index of segPtr, which lies in linePtr.
 */
void
TkTextEmbSegmentIndex(TkSharedText *sharedTextPtr, TkTextSegment *segPtr,
	TkTextLine *linePtr, TkTextIndex *indexPtr)
{
    long long offset = 0;

    for (TkTextSegment *p = linePtr->segPtr; p != nullptr && p != segPtr;
	    p = p->nextPtr) {
	offset += p->size;
    }
    indexPtr->tree = sharedTextPtr->tree;
    indexPtr->linePtr = linePtr;
    indexPtr->byteIndex = TkTextClampInt(offset);
    indexPtr->textPtr = nullptr;
}

/*
 * TkTextEmbNamedIndex --
 *	The index of the embedded object of typePtr (image or window) that
 *	its table knows by name, for the index parser: 1 when it lies in the
 *	range of textPtr (which may be NULL: no widget, no index), else 0.
 */
int
TkTextEmbNamedIndex(TkText *textPtr, const TkTextSegType *typePtr,
	const char *name, TkTextIndex *indexPtr)
{
    if (textPtr == nullptr) {
	return 0;
    }
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    bool image = (typePtr == &tkTextEmbImageType);
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(image
	    ? &sharedTextPtr->imageTable : &sharedTextPtr->windowTable, name);

    if (hPtr == nullptr) {
	return 0;
    }
    TkTextSegment *segPtr = static_cast<TkTextSegment *>(
	    Tcl_GetHashValue(hPtr));
    TkTextLine *linePtr = image ? segPtr->body.ei->linePtr
	    : segPtr->body.ew->linePtr;

    if (!TkTextEmbLineInRange(textPtr, linePtr)) {
	return 0;
    }
    TkTextEmbSegmentIndex(sharedTextPtr, segPtr, linePtr, indexPtr);
    indexPtr->textPtr = textPtr;
    return 1;
}

/*
 * TkTextEmbChanged --
 *	The object's size or look changed: its line is laid out again and
 *	its height measured again, in one widget or (textPtr NULL) in every
 *	peer.
 */
void
TkTextEmbChanged(TkSharedText *sharedTextPtr, TkText *textPtr,
	TkTextSegment *segPtr, TkTextLine *linePtr)
{
    TkTextIndex index;

    TkTextEmbSegmentIndex(sharedTextPtr, segPtr, linePtr, &index);
    if (textPtr == nullptr) {
	TkTextChanged(sharedTextPtr, &index, &index);
	TkTextInvalidateLineMetrics(sharedTextPtr, linePtr, 0,
		TK_TEXT_INVALIDATE_ONLY);
    } else {
	TkTextChangedInWidget(textPtr, &index, &index);
	TkTextInvalidateLineMetricsInWidget(textPtr, linePtr, 0,
		TK_TEXT_INVALIDATE_ONLY);
    }
}

/*
 * TkTextEmbRemove --
 *	Take out again an object whose creation failed; the interpreter
 *	keeps the failure's message.
 */
void
TkTextEmbRemove(Tcl_Interp *interp, TkSharedText *sharedTextPtr,
	TkTextSegment *segPtr, TkTextLine *linePtr)
{
    TkTextIndex index, index2;

    TkTextEmbSegmentIndex(sharedTextPtr, segPtr, linePtr, &index);
    TkTextIndexForwBytes(nullptr, &index, 1, &index2);
    TkTextObjRef message(Tcl_GetObjResult(interp));
    TkTextChanged(sharedTextPtr, &index, &index2);
    TkBTreeDeleteRange(sharedTextPtr->tree, &index, &index2);
    Tcl_SetObjResult(interp, message.get());
}

/*
 * TkTextEmbNames --
 *	"image names", "window names": every key of the table as the result.
 */
int
TkTextEmbNames(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	Tcl_HashTable *tablePtr)
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	return TCL_ERROR;
    }
    Tcl_HashSearch search;
    Tcl_Obj *resultObj = Tcl_NewObj();

    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(tablePtr, &search);
	    hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	Tcl_ListObjAppendElement(nullptr, resultObj, Tcl_NewStringObj(
		static_cast<const char *>(Tcl_GetHashKey(tablePtr, hPtr)), -1));
    }
    Tcl_SetObjResult(interp, resultObj);
    return TCL_OK;
}

/* Whether linePtr is one of the widget's lines that can hold text. */
int
TkTextEmbLineInRange(const TkText *textPtr, TkTextLine *linePtr)
{
    int lineIndex = TkBTreeLinesTo(textPtr, linePtr);

    return lineIndex >= 0
	    && lineIndex < TkBTreeNumLines(textPtr->sharedTextPtr->tree,
	    textPtr);
}

/* size + 2 * pad, kept within 0..TEXT_EMB_MAX_SIZE. */
int
TkTextEmbClampSize(int size, int pad)
{
    long long total = static_cast<long long>(size) + 2LL * pad;

    return static_cast<int>(std::max(0LL, std::min(total,
	    static_cast<long long>(TEXT_EMB_MAX_SIZE))));
}

/*
 * TkTextEmbFillChunk --
 *	The geometry of a one-byte object chunk: on the baseline it stands
 *	above it by height - padY; otherwise it only asks for its height.
 */
void
TkTextEmbFillChunk(TkTextDispChunk *chunkPtr, int align, int width,
	int height, int padY)
{
    chunkPtr->measureProc = nullptr;
    chunkPtr->numBytes = 1;
    if (align == TEXT_ALIGN_BASELINE) {
	chunkPtr->minAscent = std::max(0, height - padY);
	chunkPtr->minDescent = std::min(padY, height);
	chunkPtr->minHeight = 0;
    } else {
	chunkPtr->minAscent = 0;
	chunkPtr->minDescent = 0;
	chunkPtr->minHeight = height;
    }
    chunkPtr->width = width;
    chunkPtr->breakIndex = 1;
}

/* The top of an object height pixels tall in a line at y, by -align. */
int
TkTextEmbAlignY(int align, int y, int lineHeight, int baseline, int height,
	int padY)
{
    switch (align) {
    case TEXT_ALIGN_BASELINE:
	return y + baseline - height;
    case TEXT_ALIGN_BOTTOM:
	return y + lineHeight - height - padY;
    case TEXT_ALIGN_TOP:
	return y + padY;
    default:
	return y + (lineHeight - height) / 2;
    }
}

/*
 * ----------------------------------------------------------------------
 * The image subcommand.
 * ----------------------------------------------------------------------
 */

/*
 * UniqueName --
 *	The name to enter in imageTable for wanted: wanted itself when free,
 *	else wanted#N with N one above the largest such suffix in use, moved
 *	on until the name is free. Suffixes are read as decimal numbers that
 *	fit an int; anything else is not a suffix.
 */
static std::string
UniqueName(Tcl_HashTable *tablePtr, const char *wanted)
{
    if (Tcl_FindHashEntry(tablePtr, wanted) == nullptr) {
	return wanted;
    }
    std::size_t length = strlen(wanted);
    long long largest = 0;
    Tcl_HashSearch search;

    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(tablePtr, &search);
	    hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	const char *key = static_cast<const char *>(
		Tcl_GetHashKey(tablePtr, hPtr));
	if (strncmp(key, wanted, length) != 0 || key[length] != '#'
		|| !isdigit(static_cast<unsigned char>(key[length + 1]))) {
	    continue;
	}
	char *end;
	errno = 0;
	long long number = std::strtoll(key + length + 1, &end, 10);
	if (*end == '\0' && errno == 0 && number <= INT_MAX) {
	    largest = std::max(largest, number);
	}
    }
    for (long long number = largest + 1;; number++) {
	std::string name = std::string(wanted) + "#" + std::to_string(number);
	if (Tcl_FindHashEntry(tablePtr, name.c_str()) == nullptr) {
	    return name;
	}
    }
}

/*
 * EmbImageConfigure --
 *	Apply option words to an image; all or nothing. The first success
 *	names the image for good and leaves the name as the result.
 *	Changes: the options, the image instance, imageTable.
 */
static int
EmbImageConfigure(TkText *textPtr, TkTextEmbImage *eiPtr, int objc,
	Tcl_Obj *const objv[])
{
    Tcl_Interp *interp = textPtr->interp;
    Tk_SavedOptions saved;
    int mask = 0;

    if (Tk_SetOptions(interp, reinterpret_cast<char *>(eiPtr),
	    eiPtr->optionTable, objc, objv, textPtr->tkwin, &saved, &mask)
	    != TCL_OK) {
	return TCL_ERROR;
    }

    Tk_Image image = eiPtr->image;
    if (mask & EMB_IMAGE_CHANGED) {
	image = nullptr;
	if (eiPtr->imageString != nullptr) {
	    image = Tk_GetImage(interp, textPtr->tkwin, eiPtr->imageString,
		    EmbImageProc, eiPtr);
	    if (image == nullptr) {
		Tk_RestoreSavedOptions(&saved);
		return TCL_ERROR;
	    }
	}
    }

    if (eiPtr->name == nullptr) {
	const char *wanted = (eiPtr->imageName != nullptr) ? eiPtr->imageName
		: eiPtr->imageString;
	if (wanted == nullptr) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s%s%s",
		    "Either a \"-name\" ",
		    "or a \"-image\" argument must be provided ",
		    "to the \"image create\" subcommand."));
	    if (image != eiPtr->image && image != nullptr) {
		Tk_FreeImage(image);
	    }
	    Tk_RestoreSavedOptions(&saved);
	    return TCL_ERROR;
	}
	std::string name = UniqueName(&eiPtr->sharedTextPtr->imageTable,
		wanted);
	int isNew;
	Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(
		&eiPtr->sharedTextPtr->imageTable, name.c_str(), &isNew);
	Tcl_SetHashValue(hPtr, eiPtr->segPtr);
	eiPtr->name = static_cast<char *>(ckalloc(name.size() + 1));
	memcpy(eiPtr->name, name.c_str(), name.size() + 1);
	Tcl_SetObjResult(interp, Tcl_NewStringObj(eiPtr->name, -1));
    }
    Tk_FreeSavedOptions(&saved);
    if (image != eiPtr->image) {
	if (eiPtr->image != nullptr) {
	    Tk_FreeImage(eiPtr->image);
	}
	eiPtr->image = image;
    }
    eiPtr->padX = std::max(0, eiPtr->padX);
    eiPtr->padY = std::max(0, eiPtr->padY);
    return TCL_OK;
}

/*
 * ImageCreate --
 *	"image create index ?option value ...?": a new image segment at the
 *	index; on failure none is left behind.
 */
static int
ImageCreate(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    TkTextIndex index;

    if (TkTextEmbCreateIndex(interp, textPtr, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }

    TkTextEmbImage *eiPtr = reinterpret_cast<TkTextEmbImage *>(
	    ckalloc(sizeof(TkTextEmbImage)));
    memset(eiPtr, 0, sizeof(TkTextEmbImage));
    TkTextSegment *segPtr = reinterpret_cast<TkTextSegment *>(
	    ckalloc(sizeof(TkTextSegment)));
    segPtr->typePtr = &tkTextEmbImageType;
    segPtr->nextPtr = nullptr;
    segPtr->size = 1;
    segPtr->body.ei = eiPtr;
    eiPtr->sharedTextPtr = sharedTextPtr;
    eiPtr->segPtr = segPtr;
    eiPtr->linePtr = index.linePtr;
    eiPtr->align = TEXT_ALIGN_CENTER;
    eiPtr->optionTable = Tk_CreateOptionTable(interp, imageOptionSpecs);

    TkTextChanged(sharedTextPtr, &index, &index);
    TkBTreeLinkSegment(segPtr, &index);
    TkTextInvalidateLineMetrics(sharedTextPtr, index.linePtr, 0,
	    TK_TEXT_INVALIDATE_ONLY);
    if (EmbImageConfigure(textPtr, eiPtr, objc - 4, objv + 4) != TCL_OK) {
	TkTextEmbRemove(interp, sharedTextPtr, segPtr, eiPtr->linePtr);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * TkTextImageCmd --
 *	The image subcommand: cget, configure, create, names.
 */
int
TkTextImageCmd(TkText *textPtr, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    static const char *const options[] = {
	"cget", "configure", "create", "names", nullptr
    };
    enum { IMAGE_CGET, IMAGE_CONFIGURE, IMAGE_CREATE, IMAGE_NAMES };
    int option;

    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[2], options, "option", 0, &option)
	    != TCL_OK) {
	return TCL_ERROR;
    }

    TkTextIndex index;
    switch (option) {
    case IMAGE_CGET:
    case IMAGE_CONFIGURE: {
	bool cget = (option == IMAGE_CGET);
	if (cget ? (objc != 5) : (objc < 4)) {
	    Tcl_WrongNumArgs(interp, 3, objv,
		    cget ? "index option" : "index ?option value ...?");
	    return TCL_ERROR;
	}
	TkTextSegment *segPtr = TkTextEmbFindSegment(interp, textPtr, objv[3],
		&tkTextEmbImageType, "image", &index);
	if (segPtr == nullptr) {
	    return TCL_ERROR;
	}
	TkTextEmbImage *eiPtr = segPtr->body.ei;
	if (cget || objc <= 5) {
	    return TkTextQueryOption(interp, textPtr, eiPtr, eiPtr->optionTable,
		    cget, objc, objv);
	}
	TkTextEmbChanged(textPtr->sharedTextPtr, nullptr, segPtr,
		eiPtr->linePtr);
	return EmbImageConfigure(textPtr, eiPtr, objc - 4, objv + 4);
    }
    case IMAGE_CREATE:
	if (objc < 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "index ?option value ...?");
	    return TCL_ERROR;
	}
	return ImageCreate(textPtr, interp, objc, objv);
    default:
	return TkTextEmbNames(interp, objc, objv,
		&textPtr->sharedTextPtr->imageTable);
    }
}

/*
 * TkTextImageIndex --
 *	The index of the image called name, for the index parser: 1 when
 *	there is one in the widget's range, else 0.
 */
int
TkTextImageIndex(TkText *textPtr, const char *name, TkTextIndex *indexPtr)
{
    return TkTextEmbNamedIndex(textPtr, &tkTextEmbImageType, name, indexPtr);
}

/*
 * ----------------------------------------------------------------------
 * The segment procedures.
 * ----------------------------------------------------------------------
 */

/*
 * EmbImageProc --
 *	Tk's call when the image changed size or contents (or was deleted):
 *	the segment's line is laid out and measured again everywhere.
 */
static void
EmbImageProc(ClientData clientData, int /*x*/, int /*y*/, int /*width*/,
	int /*height*/, int /*imageWidth*/, int /*imageHeight*/) noexcept
{
    TkTextEmbImage *eiPtr = static_cast<TkTextEmbImage *>(clientData);

    TkTextEmbChanged(eiPtr->sharedTextPtr, nullptr, eiPtr->segPtr,
	    eiPtr->linePtr);
}

/*
 * EmbImageDeleteProc --
 *	Free an image segment: its name, its image instance, its options.
 *	Never refuses.
 */
static int
EmbImageDeleteProc(TkTextSegment *segPtr, TkTextLine * /*linePtr*/,
	int /*treeGone*/)
{
    TkTextEmbImage *eiPtr = segPtr->body.ei;

    if (eiPtr->name != nullptr) {
	Tcl_HashEntry *hPtr = Tcl_FindHashEntry(
		&eiPtr->sharedTextPtr->imageTable, eiPtr->name);
	if (hPtr != nullptr && Tcl_GetHashValue(hPtr) == segPtr) {
	    Tcl_DeleteHashEntry(hPtr);
	}
	ckfree(eiPtr->name);
    }
    if (eiPtr->image != nullptr) {
	Tk_FreeImage(eiPtr->image);
    }
    Tk_FreeConfigOptions(reinterpret_cast<char *>(eiPtr), eiPtr->optionTable,
	    nullptr);
    ckfree(eiPtr);
    ckfree(segPtr);
    return 0;
}

/* The segment moved to linePtr. */
static TkTextSegment *
EmbImageCleanupProc(TkTextSegment *segPtr, TkTextLine *linePtr)
{
    segPtr->body.ei->linePtr = linePtr;
    return segPtr;
}

/*
 * EmbImageLayoutProc --
 *	One chunk for the image with its padding; 0 when it does not fit
 *	and may go to the next display line.
 */
static int
EmbImageLayoutProc(TkText * /*textPtr*/, TkTextIndex * /*indexPtr*/,
	TkTextSegment *segPtr, int offset, int maxX, int /*maxBytes*/,
	int noCharsYet, TkWrapMode wrapMode, TkTextDispChunk *chunkPtr)
{
    TkTextEmbImage *eiPtr = segPtr->body.ei;

    if (offset != 0) {
	Tcl_Panic("Non-zero offset in EmbImageLayoutProc");
    }
    int width = 0, height = 0;
    if (eiPtr->image != nullptr) {
	Tk_SizeOfImage(eiPtr->image, &width, &height);
    }
    width = TkTextEmbClampSize(width, eiPtr->padX);
    height = TkTextEmbClampSize(height, eiPtr->padY);
    if (width > maxX - chunkPtr->x && !noCharsYet
	    && wrapMode != TEXT_WRAPMODE_NONE) {
	return 0;
    }
    chunkPtr->displayProc = EmbImageDisplayProc;
    chunkPtr->undisplayProc = EmbImageUndisplayProc;
    chunkPtr->bboxProc = EmbImageBboxProc;
    chunkPtr->clientData = segPtr;
    TkTextEmbFillChunk(chunkPtr, eiPtr->align, width, height,
	    std::min(eiPtr->padY, height));
    eiPtr->chunkCount++;
    return 1;
}

/* A chunk of the image is discarded. */
static void
EmbImageUndisplayProc(TkText * /*textPtr*/, TkTextDispChunk *chunkPtr)
{
    static_cast<TkTextSegment *>(chunkPtr->clientData)->body.ei->chunkCount--;
}

/*
 * EmbImageBboxProc --
 *	The image's box within a line at y, without its padding.
 */
static void
EmbImageBboxProc(TkText * /*textPtr*/, TkTextDispChunk *chunkPtr,
	int /*index*/, int y, int lineHeight, int baseline, int *xPtr,
	int *yPtr, int *widthPtr, int *heightPtr)
{
    TkTextEmbImage *eiPtr =
	    static_cast<TkTextSegment *>(chunkPtr->clientData)->body.ei;
    int width = 0, height = 0;

    if (eiPtr->image != nullptr) {
	Tk_SizeOfImage(eiPtr->image, &width, &height);
    }
    *widthPtr = std::min(width, TEXT_EMB_MAX_SIZE);
    *heightPtr = std::min(height, TEXT_EMB_MAX_SIZE);
    *xPtr = TkTextClampInt(static_cast<long long>(chunkPtr->x) + eiPtr->padX);
    *yPtr = TkTextEmbAlignY(eiPtr->align, y, lineHeight, baseline,
	    *heightPtr, eiPtr->padY);
}

/*
 * EmbImageDisplayProc --
 *	Draw the whole image into the line's drawable.
 */
static void
EmbImageDisplayProc(TkText *textPtr, TkTextDispChunk *chunkPtr, int x, int y,
	int lineHeight, int baseline, Display * /*display*/,
	Drawable drawable, int /*screenY*/)
{
    TkTextEmbImage *eiPtr =
	    static_cast<TkTextSegment *>(chunkPtr->clientData)->body.ei;

    if (eiPtr->image == nullptr || drawable == None
	    || static_cast<long long>(x) + chunkPtr->width <= 0) {
	return;
    }
    int boxX, boxY, width, height;
    EmbImageBboxProc(textPtr, chunkPtr, 0, y, lineHeight, baseline, &boxX,
	    &boxY, &width, &height);
    Tk_RedrawImage(eiPtr->image, 0, 0, width, height, drawable,
	    TkTextClampInt(static_cast<long long>(boxX) + x - chunkPtr->x),
	    boxY);
}

/* The checker's view of an image segment. */
static void
EmbImageCheckProc(TkTextSegment *segPtr, TkTextLine * /*linePtr*/)
{
    if (segPtr->nextPtr == nullptr) {
	Tcl_Panic("EmbImageCheckProc: embedded image is last segment in line");
    }
    if (segPtr->size != 1) {
	Tcl_Panic("EmbImageCheckProc: embedded image has size %d",
		segPtr->size);
    }
}
