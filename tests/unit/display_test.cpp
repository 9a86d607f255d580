/*
 * display_test.cpp --
 *
 *	The display's records where scripts cannot look: styles shared
 *	through the style table and released with the lines that use them,
 *	recycled display lines and chunks, chunks that never mix lexer
 *	styles or split a character, CharInfo pointers kept right when a
 *	line's character buffer moves, and the fallback of a widget record
 *	without a display.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "btree_fixture.h"
#include "unit.h"
#include "unit_widget.h"

namespace {

/* A widget .t showing text, drawn; destroyed at the end of the test. */
class DisplayWidget : public ::testing::Test {
protected:
    void SetUp() override {
	UnitEval("destroy .t; orlo .t -width 20 -height 8 -font {{DejaVu Sans Mono} 12}"
		" -borderwidth 0 -highlightthickness 0 -padx 0 -pady 0;"
		" pack .t; .t debug 1");
    }
    void TearDown() override {
	UnitEval(".t debug 0; destroy .t");
    }
    TkText *Text() {
	return UnitWidget(".t");
    }
};

/* The number of records on a free list linked through nextPtr. */
template <typename Record>
int
Count(const Record *recordPtr)
{
    int count = 0;
    for (; recordPtr != nullptr; recordPtr = recordPtr->nextPtr) {
	count++;
    }
    return count;
}

/* Every style referred to by a chunk on screen. */
std::set<TextStyle *>
StylesOnScreen(TkText *textPtr)
{
    std::set<TextStyle *> styles;
    for (DLine *dlPtr = textPtr->dInfoPtr->dLinePtr; dlPtr != nullptr;
	    dlPtr = dlPtr->nextPtr) {
	for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
		chunkPtr = chunkPtr->nextPtr) {
	    styles.insert(chunkPtr->stylePtr);
	}
    }
    return styles;
}

TEST_F(DisplayWidget, StylesAreSharedAndCountTheirChunks)
{
    UnitEval(".t insert end \"plain red plain\\nred again\\nplain\" {};"
	    " .t tag configure red -foreground red;"
	    " .t tag add red 1.6 1.9 2.0 2.3; update");
    TkText *textPtr = Text();
    std::set<TextStyle *> styles = StylesOnScreen(textPtr);

    /* Plain text and red text: two values, two styles, no others. */
    EXPECT_EQ(styles.size(), 2u);
    EXPECT_EQ(textPtr->dInfoPtr->styleTable.numEntries, 2);
    int references = 0;
    for (DLine *dlPtr = textPtr->dInfoPtr->dLinePtr; dlPtr != nullptr;
	    dlPtr = dlPtr->nextPtr) {
	for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
		chunkPtr = chunkPtr->nextPtr) {
	    references++;
	}
    }
    int counted = 0;
    for (TextStyle *stylePtr : styles) {
	counted += stylePtr->refCount;
    }
    EXPECT_EQ(counted, references);
}

TEST_F(DisplayWidget, StylesGoWithTheLastLineUsingThem)
{
    UnitEval(".t insert end [string repeat \"line\\n\" 100];"
	    " .t tag configure a -foreground blue -background yellow"
	    " -relief raised -borderwidth 1;"
	    " .t tag add a 3.0 4.0; update");
    TkText *textPtr = Text();
    EXPECT_EQ(textPtr->dInfoPtr->styleTable.numEntries, 2);
    UnitEval(".t yview 50; update");
    EXPECT_EQ(textPtr->dInfoPtr->styleTable.numEntries, 1);
    for (int i = 0; i < 50; i++) {
	UnitEval(".t yview scroll -1 units; .t configure -spacing1 [expr {"
		+ std::to_string(i) + " % 3}]; update");
    }
    EXPECT_LE(textPtr->dInfoPtr->styleTable.numEntries, 2);
    EXPECT_EQ(StylesOnScreen(textPtr).size(),
	    static_cast<std::size_t>(textPtr->dInfoPtr->styleTable.numEntries));
}

TEST_F(DisplayWidget, RecordsAreRecycled)
{
    UnitEval(".t insert end [string repeat \"some words of text\\n\" 200];"
	    " .t configure -wrap word; update");
    TkText *textPtr = Text();
    TextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int onScreen = Count(dInfoPtr->dLinePtr);
    for (int i = 0; i < 100; i++) {
	UnitEval(".t yview scroll 1 units; update");
    }

    /* Lines in use and lines free stay within a few screens' worth. */
    int lines = Count(dInfoPtr->dLinePtr) + Count(dInfoPtr->freeDLines);
    EXPECT_LE(lines, 4 * onScreen + 4);
    EXPECT_LE(Count(dInfoPtr->freeChunks), 8 * (onScreen + 4));
}

TEST_F(DisplayWidget, ScrollingCopiesTheLinesThatStay)
{
    UnitEval(".t insert end [string repeat \"line\\n\" 50]; update");
    TextDInfo *dInfoPtr = Text()->dInfoPtr;
    int redisplays = dInfoPtr->numRedisplays;
    int copies = dInfoPtr->numCopies;
    int drawn = dInfoPtr->numLinesDrawn;
    UnitEval(".t yview scroll 3 units; update");

    /* One redisplay, one copy of the five lines that stay, three lines
     * drawn at the bottom. */
    EXPECT_EQ(dInfoPtr->numRedisplays - redisplays, 1);
    EXPECT_EQ(dInfoPtr->numCopies - copies, 1);
    EXPECT_EQ(dInfoPtr->numLinesDrawn - drawn, 3);
}

TEST_F(DisplayWidget, ChunksNeverMixLexerStyles)
{
    /* Every style has a look of its own here. */
    UnitEval(".t insert end \"int x = 12; /* c\\u00e9 */ x\";"
	    " .t lexer set cpp; .t lexer keywords 2 int;"
	    " foreach s [.t lexer stylenames] {"
	    "     .t tag configure $s -foreground #102030"
	    " }; update");
    TkText *textPtr = Text();
    DLine *dlPtr = textPtr->dInfoPtr->dLinePtr;
    ASSERT_NE(dlPtr, nullptr);
    TkTextIndex index = dlPtr->index;
    int chunks = 0;
    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
	    chunkPtr = chunkPtr->nextPtr) {
	std::set<std::string> styles;
	for (int i = 0; i < chunkPtr->numBytes; i++) {
	    TkTextIndex byteIndex = index;
	    byteIndex.byteIndex += i;
	    TkTextTag *tagPtr = TkTextGetStyleTag(
		    textPtr->sharedTextPtr->lexerPtr, &byteIndex);
	    styles.insert(tagPtr ? tagPtr->name : "");
	}
	EXPECT_LE(styles.size(), 1u) << "chunk at byte " << index.byteIndex;
	if (chunkPtr->displayProc != nullptr
		&& chunkPtr->displayProc != TkTextInsertDisplayProc) {
	    const CharInfo *ciPtr = static_cast<CharInfo *>(
		    chunkPtr->clientData);
	    /* No chunk starts inside a character. */
	    EXPECT_NE(static_cast<unsigned char>(ciPtr->chars[0]) & 0xC0, 0x80);
	    chunks++;
	}
	index.byteIndex += chunkPtr->numBytes;
    }
    EXPECT_GT(chunks, 6);
    UnitEval(".t lexer set {}");
}

/* The text of each character chunk of the widget's first display line. */
static std::vector<std::string>
FirstLineChunks(TkText *textPtr)
{
    std::vector<std::string> texts;
    for (TkTextDispChunk *chunkPtr = textPtr->dInfoPtr->dLinePtr->chunkPtr;
	    chunkPtr != nullptr; chunkPtr = chunkPtr->nextPtr) {
	if (chunkPtr->displayProc != nullptr
		&& chunkPtr->displayProc != TkTextInsertDisplayProc) {
	    const CharInfo *ciPtr = static_cast<CharInfo *>(
		    chunkPtr->clientData);
	    texts.emplace_back(ciPtr->chars, ciPtr->numBytes);
	}
    }
    return texts;
}

TEST_F(DisplayWidget, StylesWithoutALookShareAChunk)
{
    /* Only numbers have a look: the runs around them join, each up to and
     * including its first tab (the rest wraps in the narrow widget). */
    UnitEval(".t insert end \"int x = 12; y\\u00e9 += 3\\tz;\";"
	    " .t lexer set cpp; .t tag configure number -foreground red;"
	    " update");
    std::vector<std::string> expected = {"int x = ", "12", "; y\xc3\xa9 += ",
	    "3", "\t"};
    EXPECT_EQ(FirstLineChunks(Text()), expected);
    UnitEval(".t tag configure number -foreground {}; update");
    expected = {"int x = 12; y\xc3\xa9 += 3\t"};
    EXPECT_EQ(FirstLineChunks(Text()), expected);
    UnitEval(".t lexer set {}");
}

TEST_F(DisplayWidget, StyleChangeStartsAOneCharacterChunk)
{
    UnitEval(".t insert end \"aaaa bbbb\"; .t tag configure t -underline 1;"
	    " .t tag add t 1.5 1.9; update");
    TkText *textPtr = Text();
    DLine *dlPtr = textPtr->dInfoPtr->dLinePtr;
    ASSERT_NE(dlPtr, nullptr);
    std::vector<int> sizes;
    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
	    chunkPtr = chunkPtr->nextPtr) {
	sizes.push_back(chunkPtr->numBytes);
    }

    /* Tag toggles end chunks; the insert mark adds one of no bytes. */
    EXPECT_EQ(sizes, (std::vector<int>{5, 4, 0, 1}));
}

TEST_F(DisplayWidget, CharInfosFollowTheMovingBuffer)
{
    /* A long line of many chunks grows its buffer many times over. */
    std::string script = ".t configure -wrap none; .t insert end \"";
    for (int i = 0; i < 300; i++) {
	script += "ab\\t";
    }
    script += "\"; update";
    UnitEval(script);
    TkText *textPtr = Text();
    DLine *dlPtr = textPtr->dInfoPtr->dLinePtr;
    ASSERT_NE(dlPtr, nullptr);
    const char *buffer = Tcl_DStringValue(&dlPtr->charBuffer);
    int chunks = 0;
    for (TkTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr != nullptr;
	    chunkPtr = chunkPtr->nextPtr) {
	if (chunkPtr->displayProc == nullptr
		|| chunkPtr->displayProc == TkTextInsertDisplayProc) {
	    continue;
	}
	const CharInfo *ciPtr = static_cast<CharInfo *>(chunkPtr->clientData);
	EXPECT_EQ(ciPtr->chars, buffer + ciPtr->offset);
	EXPECT_EQ(std::string(ciPtr->chars, chunkPtr->numBytes),
		(chunkPtr->nextPtr == nullptr) ? "\n" : "ab\t");
	chunks++;
    }
    /* One chunk per tab stop, and the newline's. */
    EXPECT_EQ(chunks, 301);
}

TEST_F(DisplayWidget, NarrowLinesTakeOneWholeCharacterEach)
{
    /*
     * "a", an emoji in four bytes, "b", a lead byte cut short, a stray
     * continuation byte, 0xFF, NUL in Tcl's two bytes: in a widget too
     * narrow for any character every display line takes one (the
     * last one with the newline), as the
     * index code steps over them.
     */
    UnitEval(".t configure -wrap char -width 0 -padx 0; .t insert end"
	    " [encoding convertfrom identity"
	    " \"a\\xF0\\x9F\\x98\\x80b\\xE4\\xB8c\\x80\\xFF\\xC0\\x80d\"];"
	    " update");
    TkText *textPtr = Text();
    const std::vector<int> expect = {0, 1, 5, 6, 7, 8, 9, 10, 11, 13};
    std::vector<int> got;
    TkTextIndex index = textPtr->topIndex;
    bool lineEnd = false;
    while (!lineEnd && got.size() < 20) {
	got.push_back(index.byteIndex);
	DLine *dlPtr = TkTextLayoutDLine(textPtr, &index);
	index.byteIndex += dlPtr->byteCount;
	lineEnd = (dlPtr->flags & LINE_END) != 0;
	TkTextFreeDLines(textPtr, dlPtr, nullptr, DLINE_FREE_TEMP);
    }
    /* The newline never starts a display line of its own. */
    EXPECT_EQ(got, expect);
    EXPECT_EQ(index.byteIndex, 15);
}

TEST(DisplayWithoutRecord, LogicalLinesAreDisplayLines)
{
    BTreeDoc doc;
    doc.Insert(0, 0, "abc\ndef\n");
    TkText *textPtr = doc.AddClient(10);
    textPtr->charWidth = 1;
    TkTextIndex index = doc.Index(0, 2);
    int xOffset = -1;
    TkTextFindDisplayLineEnd(textPtr, &index, 1, &xOffset);
    EXPECT_EQ(index.byteIndex, 3);
    EXPECT_EQ(xOffset, 2);
    index = doc.Index(1, 0);
    TkTextIndexOfX(textPtr, 2, &index);
    EXPECT_EQ(index.byteIndex, 2);
    TkTextIndexOfX(textPtr, 99, &index);
    EXPECT_EQ(index.byteIndex, 3);
    int x, y, w, h, base;
    EXPECT_EQ(TkTextIndexBbox(textPtr, &index, &x, &y, &w, &h, nullptr), -1);
    EXPECT_EQ(TkTextDLineInfo(textPtr, &index, &x, &y, &w, &h, &base), -1);
}

}  // namespace
