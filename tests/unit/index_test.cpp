/*
 * index_test.cpp --
 *
 *	Indices driven without windows: characters that Tcl scripts cannot
 *	produce (four-byte and broken UTF-8), embedded objects, lines hidden
 *	for one client, nested elide tags, positions outside a client's line
 *	range and a client whose range holds no line, and the "textindex"
 *	cache with its widget references. The tree checks itself after every
 *	change.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include "btree_fixture.h"
#include "unit.h"

namespace {

/* A position printed for a client, or for the document with NULL. */
std::string
Pos(const TkText *textPtr, const TkTextIndex &index)
{
    // The return statement copies this local array into a std::string, so the printed text
    // outlives the call. With a client given, lines are numbered from the start of that client's
    // own range, so a position above the range prints with a line number below 1.
    char buffer[TK_POS_CHARS];
    TkTextPrintIndex(textPtr, &index, buffer);
    return buffer;
}

/* Document position "line.char" (line from 0) for a client. */
TkTextIndex
CharIndex(BTreeDoc &doc, TkText *textPtr, int line, int charIndex)
{
    // The struct starts out uninitialised, so textPtr is filled in by hand with the same client
    // that the call below receives.
    TkTextIndex index;
    index.textPtr = textPtr;
    TkTextMakeCharIndex(doc.tree(), textPtr, line, charIndex, &index);
    return index;
}

/* What the parser makes of a string for a client, or its message. */
std::string
Parse(TkText *textPtr, const char *string)
{
    TkTextIndex index;
    index.textPtr = textPtr;
    // On failure the message is fetched at once from the interpreter that did the parsing, before
    // a later command can replace its result. The "error: " prefix keeps a failed parse from being
    // mistaken for a position in a comparison.
    if (TkTextGetIndex(UnitInterp(), textPtr, string, &index) != TCL_OK) {
	return std::string("error: ") + Tcl_GetStringResult(UnitInterp());
    }
    return Pos(textPtr, index);
}

// The index comes in by value and then serves as both source and destination of the move. The
// caller's position stays as it was, so a test can start many moves from one variable, and each
// call also checks that the two arguments may be the same index.
std::string
Forw(const TkText *textPtr, TkTextIndex index, int count, int type)
{
    TkTextIndexForwChars(textPtr, &index, count, &index, type);
    return Pos(textPtr, index);
}

// Counterpart of Forw, with the same by-value index. Both drop the status that the move returns;
// the range tests read that status from the byte-wise functions instead.
std::string
Back(const TkText *textPtr, TkTextIndex index, int count, int type)
{
    TkTextIndexBackChars(textPtr, &index, count, &index, type);
    return Pos(textPtr, index);
}

/* An elide tag over a span of one line. */
TkTextTag *
ElideTag(BTreeDoc &doc, const char *name, int elide, int line, int byte1,
	int byte2)
{
    // No option parsing runs here, so the option's string and its parsed value are both set by
    // hand and have to agree. The span excludes byte2: 2 to 8 covers bytes 2 to 7. Of two
    // overlapping tags, the one made later decides, so the order of the calls to this function
    // matters.
    TkTextTag *tagPtr = doc.MakeTag(name);
    tagPtr->elideString = const_cast<char *>(elide ? "1" : "0");
    tagPtr->elide = elide;
    TkTextIndex index1 = doc.Index(line, byte1);
    TkTextIndex index2 = doc.Index(line, byte2);
    TkBTreeTag(&index1, &index2, tagPtr, 1);
    return tagPtr;
}

/* The client's own selection tag, with -elide 0, over a span of line 0. */
struct SelectionTag {
    // The braces zero every field not set below, which leaves the parsed elide value at 0 to match
    // the string "0". The tree and the client are handed the address of this member, so the object
    // must stay in place while they use it.
    TkTextTag tag{};
    SelectionTag(BTreeDoc &doc, TkText *textPtr, int byte1, int byte2) {
	tag.name = "sel";
	tag.textPtr = textPtr;
	// Taking the old count as the priority puts this tag above every tag counted so far, and the
	// increment keeps the count right for the next one. A tag that the selection is meant to
	// override must therefore be made first.
	tag.priority = doc.shared()->numTags++;
	tag.wrapMode = TEXT_WRAPMODE_NULL;
	tag.tabStyle = TK_TEXT_TABSTYLE_NONE;
	tag.elideString = const_cast<char *>("0");
	// This pointer is how the client knows which tag is its selection. Without it the tag would be
	// an ordinary one with a high priority, and the focus could make no difference to it.
	textPtr->selTagPtr = &tag;
	TkTextIndex index1 = doc.Index(0, byte1);
	TkTextIndex index2 = doc.Index(0, byte2);
	TkBTreeTag(&index1, &index2, &tag, 1);
    }
};

// LINE_HIDDEN goes into the line's slot for this one client, picked by pixelReference, and the
// tree is told afterwards, when the flag is already in place. Slots of other clients are left
// alone, so the line still shows there.
void
HideLine(BTreeDoc &doc, TkText *textPtr, int line)
{
    doc.Line(line)->clientData[textPtr->pixelReference].flags |= LINE_HIDDEN;
    TkBTreeVisibilityChanged(textPtr, doc.Line(line));
}

/* ------------------------------------------------------------------ */

/*
 * "a", an emoji in four bytes, "b", a lead byte cut short, a stray
 * continuation byte, "c", another stray byte, 0xFF, NUL in Tcl's two
 * bytes, "d": eleven characters with the newline.
 */
const char brokenLine[] =
	"a\xF0\x9F\x98\x80" "b\xE4\xB8" "c\x80\xFF\xC0\x80" "d\n";
// Byte offset at which each character begins, indexed by character number. The emoji makes the
// step from 1 to 5 and the two-byte NUL the step from 11 to 13; each broken byte counts as a
// character of its own. Character 9, the "d", is thus at byte 13.
const int brokenStarts[] = {0, 1, 5, 6, 7, 8, 9, 10, 11, 13, 14};

// Each character is reached in three ways, by number, forward from the start and backward from the
// newline, and all must agree. For character 3 at byte 6 the backward walk takes 10 - 3 = 7 steps
// from byte 14: 13, 11, 10, 9, 8, 7, 6.
TEST(TkTextIndexChars, EveryCharacterPrintsBackItsNumber)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, brokenLine);
    const int numChars = sizeof(brokenStarts) / sizeof(brokenStarts[0]);
    TkTextIndex start = doc.Index(0, 0);
    TkTextIndex newline = doc.Index(0, 14);

    for (int k = 0; k < numChars; k++) {
	SCOPED_TRACE(k);
	TkTextIndex index = CharIndex(doc, nullptr, 0, k);
	EXPECT_EQ(index.byteIndex, brokenStarts[k]);
	EXPECT_EQ(Pos(nullptr, index), "1." + std::to_string(k));
	EXPECT_EQ(Forw(nullptr, start, k, COUNT_INDICES), Pos(nullptr, index));
	EXPECT_EQ(Back(nullptr, newline, numChars - 1 - k, COUNT_INDICES),
		Pos(nullptr, index));
	EXPECT_EQ(TkTextIndexCount(nullptr, &start, &index, COUNT_CHARS), k);
    }
}

TEST(TkTextIndexChars, ByteIndexMovesToTheNextCharacter)
{
    BTreeDoc doc;
    doc.Insert(0, 0, brokenLine);
    // One entry for each requested byte, 0 to 16. Bytes 2 to 4 lie inside the emoji and move on to
    // 5, and byte 12 is the second half of the NUL and moves to 13. Bytes 15 and 16 lie past the
    // 15-byte line and are held at its newline, 14.
    const int expect[] = {0, 1, 5, 5, 5, 5, 6, 7, 8, 9, 10, 11, 13, 13, 14,
	14, 14};
    for (int b = 0; b < (int) (sizeof(expect) / sizeof(expect[0])); b++) {
	TkTextIndex index;
	TkTextMakeByteIndex(doc.tree(), nullptr, 0, b, &index);
	EXPECT_EQ(index.byteIndex, expect[b]) << "byte " << b;
    }
}

TEST(TkTextIndexChars, WordsStopAtBrokenBytesAndEmoji)
{
    BTreeDoc doc;
    // Counted in characters: x 0, é 1, y 2, the emoji 3, z 4, 中 5, the lone 0xE4 6, the blank 7.
    // The expected positions below are these numbers, not byte offsets.
    doc.Insert(0, 0, "x\xC3\xA9y\xF0\x9F\x98\x80z\xE4\xB8\xAD\xE4 q\n");
    TkText *textPtr = doc.AddClient(10);

    /* "xéy" is a word, the emoji is not; "z中" is, and so is the lone
     * 0xE4, taken as the Latin-1 letter it stands for. */
    EXPECT_EQ(Parse(textPtr, "1.1 wordend"), "1.3");
    EXPECT_EQ(Parse(textPtr, "1.2 wordstart"), "1.0");
    // From the emoji, which belongs to no word, wordend still advances by one character while
    // wordstart stays where it is.
    EXPECT_EQ(Parse(textPtr, "1.3 wordend"), "1.4");
    EXPECT_EQ(Parse(textPtr, "1.3 wordstart"), "1.3");
    EXPECT_EQ(Parse(textPtr, "1.5 wordstart"), "1.4");
    EXPECT_EQ(Parse(textPtr, "1.4 wordend"), "1.7");
}

/* Only a position between the two halves of a surrogate pair moves, also
 * when the halves lie in two segments; broken and lone halves stay. */
TEST(TkTextIndexChars, WholeCharLeavesNoHalfPair)
{
    // The back field is the byte expected with direction 0 and forward the one with direction 1,
    // both starting from byteIndex.
    struct Case {
	const char *first, *second;	/* Inserted one after the other. */
	int byteIndex, back, forward;
    };
    // ED A0 BD is a high surrogate and ED B8 80 a low one, so after "a" the pair fills bytes 1 to
    // 6 and byte 4 is its middle: 1 going back, 7 going forward. Later rows keep byte 4 or 3 in
    // place because the halves are in the wrong order, have an "x" between them, or the high half
    // is cut short. In the last row a euro sign comes before the low half, whose bytes are
    // themselves split between the two inserts.
    const Case cases[] = {
	{"a\xED\xA0\xBD\xED\xB8\x80", "b\n", 4, 1, 7},
	{"a\xED\xA0\xBD", "\xED\xB8\x80" "b\n", 4, 1, 7},
	{"a\xED\xA0\xBD\xED\xB8\x80", "b\n", 1, 1, 1},
	{"a\xED\xA0\xBD\xED\xB8\x80", "b\n", 7, 7, 7},
	{"a\xED\xB8\x80\xED\xA0\xBD", "b\n", 4, 4, 4},
	{"a\xED\xA0\xBDx", "\xED\xB8\x80\n", 4, 4, 4},
	{"a\xED\xA0", "\xED\xB8\x80\n", 3, 3, 3},
	{"\xED\xB8\x80", "\n", 0, 0, 0},
	{"a\xE2\x82\xAC\xED\xB8", "\x80\n", 4, 4, 4},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.byteIndex);
	BTreeDebugScope debug;
	BTreeDoc doc;
	doc.Insert(0, 0, c.first);
	// The second string goes in exactly where the first one ends, so the division between the two
	// strings of a row decides where the inserts meet.
	doc.Insert(0, (int) strlen(c.first), c.second);
	TkTextIndex index = doc.Index(0, c.byteIndex);
	TkTextIndexWholeChar(&index, 0);
	EXPECT_EQ(index.byteIndex, c.back);
	// The first call changed the index in place, so it is made afresh for the other direction.
	index = doc.Index(0, c.byteIndex);
	TkTextIndexWholeChar(&index, 1);
	EXPECT_EQ(index.byteIndex, c.forward);
    }
}

TEST(TkTextIndexMove, EmbeddedObjectCountsAsOneIndex)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "abcdefghij\n");
    // The object takes index 4 and pushes "efghij" up by one, which puts the newline at byte 11
    // instead of 10.
    LinkEmbedded(doc, 0, 4);
    TkText *textPtr = doc.AddClient(10);
    TkTextIndex from = CharIndex(doc, textPtr, 0, 2);
    TkTextIndex start = doc.Index(0, 0);
    TkTextIndex newline = doc.Index(0, 11);

    // From "c" at 2, five indices are c, d, the object, e and f, which ends at 7. Five characters
    // leave the object out and take g as well, which ends at 8. The two backward moves retrace the
    // same stretches.
    EXPECT_EQ(Forw(textPtr, from, 5, COUNT_INDICES), "1.7");
    EXPECT_EQ(Forw(textPtr, from, 5, COUNT_CHARS), "1.8");
    EXPECT_EQ(Back(textPtr, CharIndex(doc, textPtr, 0, 7), 5,
	    COUNT_INDICES), "1.2");
    EXPECT_EQ(Back(textPtr, CharIndex(doc, textPtr, 0, 8), 5, COUNT_CHARS),
	    "1.2");
    EXPECT_EQ(TkTextIndexCount(textPtr, &start, &newline, COUNT_INDICES), 11);
    EXPECT_EQ(TkTextIndexCount(textPtr, &start, &newline, COUNT_CHARS), 10);
    EXPECT_EQ(Pos(textPtr, CharIndex(doc, textPtr, 0, 5)), "1.5");
    EXPECT_EQ(CharIndex(doc, textPtr, 0, 4).byteIndex, 4);
    EXPECT_EQ(CharIndex(doc, textPtr, 0, 5).byteIndex, 5);

    /* The object is part of the word around it. */
    EXPECT_EQ(Parse(textPtr, "1.1 wordend"), "1.11");
    EXPECT_EQ(Parse(textPtr, "1.8 wordstart"), "1.0");
}

TEST(TkTextIndexMove, DisplayKindsPassHiddenLines)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "a\nbb\nccc\nd\n");
    TkText *textPtr = doc.AddClient(10);
    HideLine(doc, textPtr, 1);
    HideLine(doc, textPtr, 2);
    TkTextIndex start = doc.Index(0, 0);
    TkTextIndex line4 = doc.Index(3, 0);

    EXPECT_EQ(Forw(textPtr, start, 2, COUNT_DISPLAY_CHARS), "4.0");
    EXPECT_EQ(Forw(textPtr, start, 2, COUNT_CHARS), "2.0");
    EXPECT_EQ(Forw(textPtr, doc.Index(1, 1), 0, COUNT_DISPLAY_INDICES),
	    "4.0");
    EXPECT_EQ(Back(textPtr, line4, 1, COUNT_DISPLAY_CHARS), "1.1");
    EXPECT_EQ(Back(textPtr, line4, 1, COUNT_CHARS), "3.3");

    /* Back by none from hidden text: just after the shown newline. */
    EXPECT_EQ(Back(textPtr, doc.Index(2, 1), 0, COUNT_DISPLAY_CHARS), "2.0");
    EXPECT_EQ(TkTextIndexCount(textPtr, &start, &line4, COUNT_DISPLAY_CHARS),
	    2);
    EXPECT_EQ(TkTextIndexCount(textPtr, &start, &line4, COUNT_CHARS), 9);

    /* Other clients see every line. */
    TkText *otherPtr = doc.AddClient(10);
    EXPECT_EQ(Forw(otherPtr, start, 2, COUNT_DISPLAY_CHARS), "2.0");

    // The same rules through the parser. A display modifier that starts in hidden text first moves
    // to shown text: from 2.1 to 4.0, and then the word "d" ends at 4.1. The last rows cover
    // abbreviated and joined spellings, such as "d c", "any c" and "displayi".
    const struct {
	const char *string, *expect;
    } cases[] = {
	{"1.0 +1 display lines", "4.0"},
	{"1.0 +1 lines", "2.0"},
	{"4.0 -1 display lines", "1.0"},
	{"4.0 -1 displaylines", "1.0"},
	{"2.1 +0 display chars", "4.0"},
	{"2.1 display wordend", "4.1"},
	{"2.1 wordend", "2.2"},
	{"3.2 display wordstart", "4.0"},
	{"3.2 wordstart", "3.0"},
	{"1.0 + 2 d c", "4.0"},
	{"1.0 + 2 any c", "2.0"},
	{"1.0 + 2 displayi", "4.0"},
    };
    for (const auto &c : cases) {
	EXPECT_EQ(Parse(textPtr, c.string), c.expect) << c.string;
    }
}

TEST(TkTextIndexMove, NestedElideTags)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "0123456789\n");
    TkText *textPtr = doc.AddClient(10);
    // The outer tag has to be made first: the inner one then has the higher priority and can show
    // bytes 4 and 5 again.
    ElideTag(doc, "outer", 1, 0, 2, 8);
    ElideTag(doc, "inner", 0, 0, 4, 6);
    TkTextIndex start = doc.Index(0, 0);
    TkTextIndex newline = doc.Index(0, 10);

    /* 2-3 and 6-7 are hidden by the outer tag, 4-5 shown by the inner. */
    EXPECT_EQ(Forw(textPtr, start, 3, COUNT_DISPLAY_CHARS), "1.5");
    EXPECT_EQ(Forw(textPtr, start, 4, COUNT_DISPLAY_CHARS), "1.8");
    EXPECT_EQ(Forw(textPtr, doc.Index(0, 2), 0, COUNT_DISPLAY_CHARS), "1.4");
    EXPECT_EQ(Forw(textPtr, doc.Index(0, 6), 1, COUNT_DISPLAY_CHARS), "1.9");
    EXPECT_EQ(Back(textPtr, newline, 3, COUNT_DISPLAY_CHARS), "1.5");
    EXPECT_EQ(Back(textPtr, newline, 5, COUNT_DISPLAY_CHARS), "1.1");
    EXPECT_EQ(Back(textPtr, doc.Index(0, 7), 1, COUNT_DISPLAY_CHARS), "1.5");
    EXPECT_EQ(TkTextIndexCount(textPtr, &start, &newline,
	    COUNT_DISPLAY_CHARS), 6);
    TkTextIndex inside = doc.Index(0, 3);
    EXPECT_EQ(TkTextIndexCount(textPtr, &inside, &newline,
	    COUNT_DISPLAY_INDICES), 4);
    EXPECT_EQ(Forw(textPtr, start, 4, COUNT_CHARS), "1.4");
}

TEST(TkTextIndexMove, LowerPriorityDoesNotDecide)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "0123456789\n");
    TkText *textPtr = doc.AddClient(10);
    // The same spans as in NestedElideTags but made in the opposite order, so the outer tag now
    // has the higher priority and hides 2 to 7 in one stretch. What remains is 0, 1, 8 and 9, and
    // three steps back from the newline take 9, 8 and 1.
    ElideTag(doc, "inner", 0, 0, 4, 6);
    ElideTag(doc, "outer", 1, 0, 2, 8);
    TkTextIndex start = doc.Index(0, 0);
    TkTextIndex newline = doc.Index(0, 10);

    EXPECT_EQ(TkTextIndexCount(textPtr, &start, &newline,
	    COUNT_DISPLAY_CHARS), 4);
    EXPECT_EQ(Forw(textPtr, start, 2, COUNT_DISPLAY_CHARS), "1.8");
    EXPECT_EQ(Back(textPtr, newline, 3, COUNT_DISPLAY_CHARS), "1.1");
}

TEST(TkTextIndexMove, HiddenSelectionNeitherHidesNorPanics)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "0123456789\n");
    TkText *textPtr = doc.AddClient(10);
    ElideTag(doc, "low", 1, 0, 1, 9);
    SelectionTag sel(doc, textPtr, 3, 6);
    TkTextIndex start = doc.Index(0, 0);
    TkTextIndex newline = doc.Index(0, 10);

    /* Without the focus the selection (elide 0, above "low") does not
     * count: only 0 and 9 and the newline are shown. */
    EXPECT_EQ(TkTextIndexCount(textPtr, &start, &newline,
	    COUNT_DISPLAY_CHARS), 2);
    EXPECT_EQ(Forw(textPtr, doc.Index(0, 4), 1, COUNT_DISPLAY_CHARS), "1.10");
    EXPECT_EQ(Back(textPtr, doc.Index(0, 4), 1, COUNT_DISPLAY_CHARS), "1.0");

    // The flag is set directly, without a focus event. The selection now counts and shows 3 to 5
    // again, so the shown characters are 0, 3, 4, 5 and 9. Two steps from 4 take 4 and 5 and then
    // pass 6 to 8.
    textPtr->flags |= GOT_FOCUS;
    EXPECT_EQ(TkTextIndexCount(textPtr, &start, &newline,
	    COUNT_DISPLAY_CHARS), 5);
    EXPECT_EQ(Forw(textPtr, doc.Index(0, 4), 2, COUNT_DISPLAY_CHARS), "1.9");
    textPtr->flags &= ~GOT_FOCUS;
}

/* Lines "L0\n" .. "L9\n"; a client showing document lines 4-6 (widget
 * lines 1-3), its end line the document's line 7. */
class TkTextIndexRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
	std::string text;
	for (int i = 0; i < 10; i++) {
	    text += "L" + std::to_string(i) + "\n";
	}
	doc.Insert(0, 0, text.c_str());
	textPtr = doc.AddClient(10, 3, 6);
    }
    // Declared before doc, so it is constructed first and destroyed last, and the tree lives
    // wholly within the debug scope.
    BTreeDebugScope debug;
    BTreeDoc doc;
    TkText *textPtr;
};

TEST_F(TkTextIndexRangeTest, BackwardFromBeforeTheRangeStopsAtItsStart)
{
    // Four bytes lie before this position. A move by 5 runs out of text and answers the client's
    // start, which is further on than where the move began; a move by 1 stays in the document and
    // prints as line -1. The byte-wise function returns 1 when it was stopped and 0 when it went
    // the full way.
    TkTextIndex before = doc.Index(1, 1);
    TkTextIndex index;

    EXPECT_EQ(Back(textPtr, before, 5, COUNT_INDICES), "1.0");
    EXPECT_EQ(Back(textPtr, before, 5, COUNT_DISPLAY_INDICES), "1.0");
    EXPECT_EQ(TkTextIndexBackBytes(textPtr, &before, 5, &index), 1);
    EXPECT_EQ(Pos(textPtr, index), "1.0");
    EXPECT_EQ(Back(textPtr, before, 1, COUNT_INDICES), "-1.0");
    EXPECT_EQ(Back(textPtr, doc.Index(3, 2), 9, COUNT_INDICES), "1.0");
    EXPECT_EQ(TkTextIndexBackBytes(textPtr, &before, 1, &index), 0);
}

TEST_F(TkTextIndexRangeTest, BackwardFromBeyondTheRangeWalksIntoIt)
{
    TkTextIndex beyond = doc.Index(8, 1);
    TkTextIndex index;

    EXPECT_EQ(Back(textPtr, beyond, 10, COUNT_INDICES), "3.0");
    EXPECT_EQ(Back(textPtr, beyond, 10, COUNT_DISPLAY_CHARS), "3.0");
    EXPECT_EQ(TkTextIndexBackBytes(textPtr, &beyond, 10, &index), 0);
    EXPECT_EQ(Pos(textPtr, index), "3.0");
    EXPECT_EQ(Back(textPtr, beyond, 100, COUNT_INDICES), "1.0");
}

TEST_F(TkTextIndexRangeTest, ForwardStopsAtTheStartOfTheEndLine)
{
    TkTextIndex first = doc.Index(3, 0);
    TkTextIndex index;

    EXPECT_EQ(Forw(textPtr, first, 100, COUNT_INDICES), "4.0");
    EXPECT_EQ(Forw(textPtr, first, 9, COUNT_INDICES), "4.0");
    EXPECT_EQ(Forw(textPtr, doc.Index(6, 0), 1, COUNT_INDICES), "4.0");
    EXPECT_EQ(Forw(textPtr, first, 100, COUNT_DISPLAY_CHARS), "4.0");
    EXPECT_EQ(TkTextIndexForwBytes(textPtr, &first, 100, &index), 1);
    EXPECT_EQ(Pos(textPtr, index), "4.0");
    // Nine bytes lead exactly to 4.0, so the full way was gone and the status is 0, although the
    // position is the same as for the move by 100 that was cut off.
    EXPECT_EQ(TkTextIndexForwBytes(textPtr, &first, 9, &index), 0);
    EXPECT_EQ(Pos(textPtr, index), "4.0");
    EXPECT_EQ(Parse(textPtr, "end +3c"), "4.0");
    EXPECT_EQ(Parse(textPtr, "end lineend"), "4.0");
    EXPECT_EQ(Parse(textPtr, "end wordend"), "4.0");
    EXPECT_EQ(Parse(textPtr, "3.1 +1 lines"), "4.0");
    EXPECT_EQ(Parse(textPtr, "4.2"), "4.0");
}

TEST_F(TkTextIndexRangeTest, CountStopsAtTheRangeEnd)
{
    TkTextIndex first = doc.Index(3, 0);
    TkTextIndex beyond = doc.Index(8, 1);
    TkTextIndex before = doc.Index(1, 1);

    // Up to the second position there are 16 bytes, but counting ends with the nine of the range.
    // Text before the range does count, as the 5 below shows, and a first position behind the
    // second gives 0 instead of a negative number.
    EXPECT_EQ(TkTextIndexCount(textPtr, &first, &beyond, COUNT_INDICES), 9);
    EXPECT_EQ(TkTextIndexCount(textPtr, &first, &beyond,
	    COUNT_DISPLAY_CHARS), 9);
    EXPECT_EQ(TkTextIndexCount(textPtr, &before, &first, COUNT_INDICES), 5);
    EXPECT_EQ(TkTextIndexCount(textPtr, &beyond, &first, COUNT_INDICES), 0);
    EXPECT_EQ(TkTextIndexCount(textPtr, &first, &first, COUNT_INDICES), 0);
}

TEST(TkTextIndexRange, EmptyRangeAnswersItsOnlyPosition)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "L0\nL1\nL2\nL3\n");
    // Start and end are the same line, so the client shows nothing and 1.0 is its one position.
    // The strings cover numbers out of range, offsets in both directions, line and word modifiers,
    // their display forms and a pixel position.
    TkText *textPtr = doc.AddClient(10, 2, 2);
    const char *strings[] = {"1.0", "end", "5.7", "-3.2", "0.0", "1.end",
	"1.0 +5c", "end -5c", "1.0 lineend", "1.0 wordend", "1.0 wordstart",
	"1.0 +3 lines", "1.0 -3 lines", "1.0 +1 display lines",
	"1.0 -1 display lines", "1.0 display lineend", "1.0 display linestart",
	"@3,4", "end +2 display chars", "end -2 display indices",
	"1.0 display wordend", "1.0 any wordstart"};
    for (const char *string : strings) {
	EXPECT_EQ(Parse(textPtr, string), "1.0") << string;
    }

    // Three bytes of the document lie between these two positions, but none of them belongs to the
    // client.
    TkTextIndex first = doc.Index(2, 0), last = doc.Index(3, 0);
    EXPECT_EQ(TkTextIndexCount(textPtr, &first, &last, COUNT_INDICES), 0);
    TkTextIndex index;
    EXPECT_EQ(TkTextMakePixelIndex(textPtr, 40, &index), 0);
    EXPECT_EQ(Pos(textPtr, index), "1.0");
}

TEST(TkTextIndexObj, CacheHoldsTheWidgetAndFollowsTheEpoch)
{
    BTreeDoc doc;
    doc.Insert(0, 0, "abc\ndef");
    TkText *textPtr = doc.AddClient(10);
    Tcl_Interp *interp = UnitInterp();
    Tcl_Obj *objPtr = Tcl_NewStringObj("end -1c", -1);
    // A new Tcl object has a reference count of 0, so the test takes a reference of its own and
    // gives it back at the end.
    Tcl_IncrRefCount(objPtr);

    const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
	    objPtr);
    ASSERT_NE(indexPtr, nullptr);
    EXPECT_EQ(Pos(textPtr, *indexPtr), "2.3");
    // One reference is the client's own and the second belongs to the cached index. Getting the
    // same pointer again on the next line shows that the string was not parsed a second time.
    EXPECT_EQ(textPtr->refCount, 2);
    EXPECT_EQ(TkTextGetIndexFromObj(interp, textPtr, objPtr), indexPtr);

    /* A new epoch: parsed again, the old copy's reference dropped. */
    doc.Insert(1, 0, "xy\n");
    // The insert goes straight to the tree, so the test raises the epoch itself. Without that, the
    // cached 2.3 would still pass as current.
    doc.shared()->stateEpoch++;
    indexPtr = TkTextGetIndexFromObj(interp, textPtr, objPtr);
    EXPECT_EQ(Pos(textPtr, *indexPtr), "3.3");
    EXPECT_EQ(textPtr->refCount, 2);

    /* Duplicates hold a reference of their own. */
    Tcl_Obj *dupPtr = Tcl_DuplicateObj(objPtr);
    Tcl_IncrRefCount(dupPtr);
    EXPECT_EQ(textPtr->refCount, 3);
    EXPECT_EQ(Pos(textPtr, *TkTextGetIndexFromObj(interp, textPtr, dupPtr)),
	    "3.3");
    Tcl_DecrRefCount(dupPtr);
    EXPECT_EQ(textPtr->refCount, 2);

    /* Another client parses for itself; a failed parse keeps the value. */
    TkText *otherPtr = doc.AddClient(10, 1);
    EXPECT_EQ(Pos(otherPtr, *TkTextGetIndexFromObj(interp, otherPtr,
	    objPtr)), "2.3");
    EXPECT_EQ(textPtr->refCount, 1);
    EXPECT_EQ(otherPtr->refCount, 2);
    Tcl_Obj *badPtr = Tcl_NewStringObj("nowhere", -1);
    Tcl_IncrRefCount(badPtr);
    EXPECT_EQ(TkTextGetIndexFromObj(interp, textPtr, badPtr), nullptr);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "bad text index \"nowhere\"");
    Tcl_DecrRefCount(badPtr);

    Tcl_DecrRefCount(objPtr);
    EXPECT_EQ(otherPtr->refCount, 1);
}

TEST(TkTextIndexObj, NewObjectCachesAndConversionIsRefused)
{
    BTreeDoc doc;
    doc.Insert(0, 0, "abc\n");
    TkText *textPtr = doc.AddClient(10);
    Tcl_Interp *interp = UnitInterp();
    TkTextIndex index = doc.Index(0, 2);

    Tcl_Obj *objPtr = TkTextNewIndexObj(textPtr, &index);
    Tcl_IncrRefCount(objPtr);
    EXPECT_STREQ(Tcl_GetString(objPtr), "1.2");
    EXPECT_EQ(textPtr->refCount, 2);
    const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
	    objPtr);
    EXPECT_EQ(indexPtr->textPtr, textPtr);
    EXPECT_EQ(indexPtr->byteIndex, 2);

    const Tcl_ObjType *typePtr = objPtr->typePtr;
    EXPECT_STREQ(typePtr->name, "textindex");
    Tcl_Obj *plainPtr = Tcl_NewStringObj("1.0", -1);
    Tcl_IncrRefCount(plainPtr);
    Tcl_ResetResult(interp);
    // Tcl_ConvertToType has no argument for a client, and an index string has no meaning without
    // one, so the type refuses. The result is cleared beforehand so that the message compared
    // below must come from this call.
    EXPECT_EQ(Tcl_ConvertToType(interp, plainPtr, typePtr), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "can't convert value to "
	    "textindex except via TkTextGetIndexFromObj API");
    Tcl_DecrRefCount(plainPtr);

    Tcl_DecrRefCount(objPtr);
    EXPECT_EQ(textPtr->refCount, 1);
}

TEST(TkTextIndexObj, PositionsOutsideAPeerAreNotCached)
{
    BTreeDoc doc;
    doc.Insert(0, 0, "a\nb\nc\nd\n");
    TkText *textPtr = doc.AddClient(10, 2, 3);
    Tcl_Interp *interp = UnitInterp();
    const struct {
	int line, byte;
	const char *printed;
	bool cached;
    } cases[] = {
	{0, 0, "-1.0", false}, {2, 1, "1.1", true}, {3, 0, "2.0", true},
	{3, 1, "2.1", false},
    };
    for (const auto &c : cases) {
	TkTextIndex index = doc.Index(c.line, c.byte);
	EXPECT_EQ(TkTextIndexInWidget(textPtr, &index), c.cached)
		<< c.printed;
	Tcl_Obj *objPtr = TkTextNewIndexObj(textPtr, &index);
	Tcl_IncrRefCount(objPtr);
	EXPECT_STREQ(Tcl_GetString(objPtr), c.printed);
	// A NULL type means a plain string object. If a position outside the range were cached, the
	// object would stand for one place until its cache was dropped and for another once its string
	// was parsed again.
	EXPECT_EQ(objPtr->typePtr != nullptr, c.cached) << c.printed;

	/* The object means what its string means to the peer. */
	TkTextIndex fresh;
	ASSERT_EQ(TkTextGetIndex(interp, textPtr, c.printed, &fresh), TCL_OK)
		<< c.printed;
	const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
		objPtr);
	ASSERT_NE(indexPtr, nullptr) << c.printed;
	EXPECT_EQ(TkTextIndexCmp(indexPtr, &fresh), 0) << c.printed;
	Tcl_DecrRefCount(objPtr);
    }
}

TEST(TkTextIndexObj, OnlyTextBasedFormsAreKept)
{
    BTreeDoc doc;
    doc.Insert(0, 0, "abc\n");
    TkText *textPtr = doc.AddClient(10);
    doc.MakeMark("m", false, 0, 1);
    Tcl_Interp *interp = UnitInterp();
    const struct {
	const char *string;
	bool cached;
    } cases[] = {
	{"1.2", true}, {"1.end -1c", true}, {"end", true},
	{"e +1 display lines", true}, {"m", false}, {"m +1c", false},
	{"@0,0", false},
    };
    for (const auto &c : cases) {
	Tcl_Obj *objPtr = Tcl_NewStringObj(c.string, -1);
	Tcl_IncrRefCount(objPtr);
	const TkTextIndex *indexPtr = TkTextGetIndexFromObj(interp, textPtr,
		objPtr);
	ASSERT_NE(indexPtr, nullptr) << c.string;
	// The textPtr of the index tells the two cases apart: it names the client when the object
	// holds the index, and is something else when the index was merely computed for this call.
	EXPECT_EQ(indexPtr->textPtr == textPtr, c.cached) << c.string;
	Tcl_DecrRefCount(objPtr);
	EXPECT_EQ(textPtr->refCount, 1);
    }

    /* Moving a mark leaves the text's epoch alone: parsed every time. */
    Tcl_Obj *objPtr = Tcl_NewStringObj("m +1c", -1);
    Tcl_IncrRefCount(objPtr);
    EXPECT_EQ(Pos(textPtr, *TkTextGetIndexFromObj(interp, textPtr, objPtr)),
	    "1.2");
    TkTextSegment *markPtr = static_cast<TkTextSegment *>(Tcl_GetHashValue(
	    Tcl_FindHashEntry(&doc.shared()->markTable, "m")));
    // The mark moves from byte 1 to byte 0 without any change to the epoch, so a cached "m +1c"
    // would still answer 1.2.
    TkBTreeUnlinkSegment(markPtr, doc.Line(0));
    TkTextIndex index = doc.Index(0, 0);
    TkBTreeLinkSegment(markPtr, &index);
    EXPECT_EQ(Pos(textPtr, *TkTextGetIndexFromObj(interp, textPtr, objPtr)),
	    "1.1");
    Tcl_DecrRefCount(objPtr);
}

} // namespace
