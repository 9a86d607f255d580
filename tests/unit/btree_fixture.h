/*
 * btree_fixture.h --
 *
 *	A document without a window, for driving the line tree directly: a
 *	TkSharedText with its tree and tables, and fake widget records that
 *	are only tree clients (zeroed, with sharedTextPtr, pixelReference,
 *	start and end set). Tags and marks made here are plain records
 *	entered in the document's tables, enough for the tree, its toggles
 *	and the checker. No Tk call is made; the stub tables must be filled.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_BTREE_FIXTURE_H
#define ORLO_BTREE_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "orloInt.h"

class BTreeDoc {
public:
    BTreeDoc() : sharedPtr((TkSharedText *) ckalloc(sizeof(TkSharedText))) {
	memset(sharedPtr, 0, sizeof(TkSharedText));
	sharedPtr->refCount = 1;
	Tcl_InitHashTable(&sharedPtr->tagTable, TCL_STRING_KEYS);
	Tcl_InitHashTable(&sharedPtr->markTable, TCL_STRING_KEYS);
	Tcl_InitHashTable(&sharedPtr->windowTable, TCL_STRING_KEYS);
	Tcl_InitHashTable(&sharedPtr->imageTable, TCL_STRING_KEYS);
	sharedPtr->tree = TkBTreeCreate(sharedPtr);
    }

    ~BTreeDoc() {
	if (sharedPtr->tree != nullptr) {
	    TkBTreeDestroy(sharedPtr->tree);
	}

	/* Marks survive the tree's destruction; the mark table owns them. */
	Tcl_HashSearch search;
	for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedPtr->markTable,
		&search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	    ckfree(Tcl_GetHashValue(hPtr));
	}
	for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedPtr->tagTable,
		&search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	    ckfree(Tcl_GetHashValue(hPtr));
	}
	Tcl_DeleteHashTable(&sharedPtr->tagTable);
	Tcl_DeleteHashTable(&sharedPtr->markTable);
	Tcl_DeleteHashTable(&sharedPtr->windowTable);
	Tcl_DeleteHashTable(&sharedPtr->imageTable);
	ckfree(sharedPtr);
    }

    BTreeDoc(const BTreeDoc &) = delete;
    BTreeDoc &operator=(const BTreeDoc &) = delete;

    TkSharedText *shared() const { return sharedPtr; }
    TkTextBTree tree() const { return sharedPtr->tree; }

    /*
     * Registers a fake widget; startLine/endLine are document line numbers,
     * -1 for none. A negative height gives a client without per-client
     * data. The record is not chained into the peers list unless
     * LinkPeers is called, so edits run no per-peer hooks for it.
     */
    TkText *AddClient(int defaultHeight, int startLine = -1,
	    int endLine = -1) {
	clients.emplace_back(new TkText());
	TkText *textPtr = clients.back().get();
	textPtr->sharedTextPtr = sharedPtr;
	textPtr->pixelReference = -1;
	textPtr->refCount = 1;
	textPtr->start = startLine >= 0 ? Line(startLine) : nullptr;
	textPtr->end = endLine >= 0 ? Line(endLine) : nullptr;
	TkBTreeAddClient(tree(), textPtr, defaultHeight);
	return textPtr;
    }

    /* Unregisters a client; the last one takes the tree with it. */
    void RemoveClient(TkText *textPtr) {
	bool last = tree()->clients == 1;
	TkBTreeRemoveClient(tree(), textPtr);
	if (last) {
	    sharedPtr->tree = nullptr;
	}
	for (TkText **linkPtr = &sharedPtr->peers; *linkPtr != nullptr;
		linkPtr = &(*linkPtr)->next) {
	    if (*linkPtr == textPtr) {
		*linkPtr = textPtr->next;
		break;
	    }
	}
    }

    /* Chains every client into the peers list, newest first. */
    void LinkPeers() {
	sharedPtr->peers = nullptr;
	for (auto &client : clients) {
	    client->next = sharedPtr->peers;
	    sharedPtr->peers = client.get();
	}
    }

    /* Document line n (0-based), or NULL. */
    TkTextLine *Line(int n) const {
	return TkBTreeFindLine(tree(), nullptr, n);
    }

    int NumLines() const { return tree()->rootPtr->numLines; }

    TkTextIndex Index(int line, int byteIndex) const {
	TkTextIndex index;
	index.tree = tree();
	index.linePtr = Line(line);
	index.byteIndex = byteIndex;
	index.textPtr = nullptr;
	return index;
    }

    void Insert(int line, int byteIndex, const char *text) {
	TkTextIndex index = Index(line, byteIndex);
	TkBTreeInsertString(tree(), &index, text);
    }

    void Delete(int line1, int byte1, int line2, int byte2) {
	TkTextIndex index1 = Index(line1, byte1);
	TkTextIndex index2 = Index(line2, byte2);
	TkBTreeDeleteRange(tree(), &index1, &index2);
    }

    /* The character bytes of a line, newline included. */
    static std::string LineText(TkTextLine *linePtr) {
	std::string text;
	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    if (segPtr->typePtr == &tkTextCharType) {
		text.append(TkTextSegChars(segPtr), (std::size_t) segPtr->size);
	    }
	}
	return text;
    }
    std::string LineText(int n) const { return LineText(Line(n)); }

    /* The style bytes of a line's characters, one per byte. */
    static std::vector<unsigned char> LineStyles(TkTextLine *linePtr) {
	std::vector<unsigned char> styles;
	for (TkTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    if (segPtr->typePtr == &tkTextCharType) {
		styles.insert(styles.end(), TkTextSegStyles(segPtr),
			TkTextSegStyles(segPtr) + segPtr->size);
	    }
	}
	return styles;
    }

    /*
     * A line's chain spelled out: characters as they are, marks as
     * {L:name} or {R:name}, toggles as {+tag} and {-tag}, and "|" between
     * two adjacent character segments.
     */
    std::string Describe(int n) const {
	std::string text;
	bool lastWasChars = false;
	for (TkTextSegment *segPtr = Line(n)->segPtr; segPtr != nullptr;
		segPtr = segPtr->nextPtr) {
	    const TkTextSegType *typePtr = segPtr->typePtr;
	    bool isChars = typePtr == &tkTextCharType;
	    if (isChars) {
		if (lastWasChars) {
		    text += "|";
		}
		text.append(TkTextSegChars(segPtr), (std::size_t) segPtr->size);
	    } else if (typePtr == &tkTextLeftMarkType
		    || typePtr == &tkTextRightMarkType) {
		text += typePtr == &tkTextLeftMarkType ? "{L:" : "{R:";
		text += (const char *) Tcl_GetHashKey(&sharedPtr->markTable,
			segPtr->body.mark.hPtr);
		text += "}";
	    } else if (typePtr == &tkTextToggleOnType
		    || typePtr == &tkTextToggleOffType) {
		text += typePtr == &tkTextToggleOnType ? "{+" : "{-";
		text += segPtr->body.toggle.tagPtr->name;
		text += "}";
	    } else {
		text += "{";
		text += typePtr->name;
		text += "}";
	    }
	    lastWasChars = isChars;
	}
	return text;
    }

    /* A shared tag with no toggles and no display options. */
    TkTextTag *MakeTag(const char *name) {
	int isNew;
	Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&sharedPtr->tagTable, name,
		&isNew);
	TkTextTag *tagPtr = (TkTextTag *) ckalloc(sizeof(TkTextTag));
	memset(tagPtr, 0, sizeof(TkTextTag));
	tagPtr->name = (const char *) Tcl_GetHashKey(&sharedPtr->tagTable,
		hPtr);
	tagPtr->priority = sharedPtr->numTags++;
	tagPtr->wrapMode = TEXT_WRAPMODE_NULL;
	tagPtr->tabStyle = TK_TEXT_TABSTYLE_NONE;
	Tcl_SetHashValue(hPtr, tagPtr);
	return tagPtr;
    }

    /* A named mark of the given gravity, linked at line.byteIndex. */
    TkTextSegment *MakeMark(const char *name, bool leftGravity, int line,
	    int byteIndex) {
	int isNew;
	Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&sharedPtr->markTable, name,
		&isNew);
	TkTextSegment *markPtr = (TkTextSegment *)
		ckalloc(offsetof(TkTextSegment, body) + sizeof(TkTextMark));
	markPtr->typePtr = leftGravity ? &tkTextLeftMarkType
		: &tkTextRightMarkType;
	markPtr->nextPtr = nullptr;
	markPtr->size = 0;
	markPtr->body.mark.textPtr = nullptr;
	markPtr->body.mark.linePtr = nullptr;
	markPtr->body.mark.hPtr = hPtr;
	markPtr->body.mark.sharedTextPtr = sharedPtr;
	Tcl_SetHashValue(hPtr, markPtr);
	TkTextIndex index = Index(line, byteIndex);
	TkBTreeLinkSegment(markPtr, &index);
	return markPtr;
    }

    /*
     * Links a toggle of tagPtr at line.byteIndex; the line's cleanup counts
     * it (or cancels it against an adjacent opposite toggle and frees it).
     */
    void LinkToggle(TkTextTag *tagPtr, bool on, int line, int byteIndex) {
	TkTextSegment *segPtr = (TkTextSegment *)
		ckalloc(sizeof(TkTextSegment));
	segPtr->typePtr = on ? &tkTextToggleOnType : &tkTextToggleOffType;
	segPtr->nextPtr = nullptr;
	segPtr->size = 0;
	segPtr->body.toggle.tagPtr = tagPtr;
	segPtr->body.toggle.inNodeCounts = 0;
	TkTextIndex index = Index(line, byteIndex);
	TkBTreeLinkSegment(segPtr, &index);
    }

private:
    TkSharedText *sharedPtr;
    std::vector<std::unique_ptr<TkText>> clients;
};

/* n content lines "l0\n" .. "l<n-1>\n" before the final line. */
inline void
FillLines(BTreeDoc &doc, int n)
{
    std::string text;
    for (int i = 0; i < n; i++) {
	text += "l" + std::to_string(i) + "\n";
    }
    doc.Insert(0, 0, text.c_str());
}

/* Turns the tree's self-check after every edit on for one scope. */
class BTreeDebugScope {
public:
    BTreeDebugScope() : saved(tkBTreeDebug) { tkBTreeDebug = 1; }
    ~BTreeDebugScope() { tkBTreeDebug = saved; }
    BTreeDebugScope(const BTreeDebugScope &) = delete;
    BTreeDebugScope &operator=(const BTreeDebugScope &) = delete;
private:
    int saved;
};

/* A one-byte segment standing for an embedded image or window. */
inline int
EmbeddedDeleteProc(TkTextSegment *segPtr, TkTextLine *, int)
{
    ckfree(segPtr);
    return 0;
}

inline const TkTextSegType embeddedType = {
    "image",			/* name */
    0,				/* leftGravity */
    nullptr,			/* splitProc */
    EmbeddedDeleteProc,		/* deleteProc */
    nullptr,			/* cleanupProc */
    nullptr,			/* lineChangeProc */
    nullptr,			/* layoutProc */
    nullptr			/* checkProc */
};

inline void
LinkEmbedded(BTreeDoc &doc, int line, int byteIndex)
{
    TkTextSegment *segPtr = (TkTextSegment *) ckalloc(sizeof(TkTextSegment));
    segPtr->typePtr = &embeddedType;
    segPtr->nextPtr = nullptr;
    segPtr->size = 1;
    TkTextIndex index = doc.Index(line, byteIndex);
    TkBTreeLinkSegment(segPtr, &index);
}

#endif /* ORLO_BTREE_FIXTURE_H */
