/*
 * btree_test.cpp --
 *
 *	The line tree driven without widgets: shape and rebalancing, line
 *	and pixel lookups, clients and their slots, visibility, insertion
 *	and deletion, and a long random edit run checked against a plain
 *	model of lines with the tree checking itself after every step.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <random>

#include "btree_fixture.h"

namespace {

/* Numbers of the children of a node: line counts of its leaves etc. */
std::vector<int>
ChildLines(Node *nodePtr)
{
    // A level-0 node holds lines, not nodes, so it yields an empty vector; that is why the
    // one-leaf case in SplitAndCollapse expects {}. For a level-1 root the result is the size of
    // each leaf, in document order.
    std::vector<int> counts;
    if (nodePtr->level == 0) {
	return counts;
    }
    for (Node *childPtr = nodePtr->children.nodePtr; childPtr != nullptr;
	    childPtr = childPtr->nextPtr) {
	counts.push_back(childPtr->numLines);
    }
    return counts;
}

// Document-wide number of a line, with -1 standing for "no line", so that a lookup that finds
// nothing can sit in a table of expected numbers like any other result.
int
LineNumber(TkTextLine *linePtr)
{
    return linePtr == nullptr ? -1 : TkBTreeLinesTo(nullptr, linePtr);
}

/* Hides or shows a line for a client, as folding does. */
void
SetHidden(TkText *textPtr, TkTextLine *linePtr, bool hidden)
{
    // The slot index comes from pixelReference, so the client must have been added with a
    // non-negative height; one added with a negative height has pixelReference -1 and no slot to
    // index.
    LineClientData &data = linePtr->clientData[textPtr->pixelReference];
    // Leaving early when the state already matches makes the XOR below a real change, so
    // TkBTreeVisibilityChanged is told of a line once per change, after the flag has its new
    // value.
    if (((data.flags & LINE_HIDDEN) != 0) == hidden) {
	return;
    }
    data.flags ^= LINE_HIDDEN;
    TkBTreeVisibilityChanged(textPtr, linePtr);
}

/* ------------------------------------------------------------------ */

TEST(BTreeCreate, NewDocumentHasTwoLines)
{
    BTreeDoc doc;
    TkBTreeCheck(doc.tree());
    // Two ways of counting run through these tests: TkBTreeNumLines without a client leaves out
    // the final line and gives 1 here, while doc.NumLines() reads the root's count, final line
    // included, and would give 2.
    EXPECT_EQ(TkBTreeNumLines(doc.tree(), nullptr), 1);
    EXPECT_EQ(doc.tree()->rootPtr->level, 0);
    EXPECT_EQ(doc.LineText(0), "\n");
    EXPECT_EQ(doc.LineText(1), "\n");
    EXPECT_EQ(BTreeDoc::LineStyles(doc.Line(0)),
	    std::vector<unsigned char>{TEXT_NO_STYLE});
    EXPECT_EQ(TkBTreeEpoch(doc.tree()), 0);
}

/* Inserting k newlines at once into a new document splits its leaf. */
TEST(BTreeShape, SplitAndCollapse)
{
    // A new document has two lines, so k newlines make k + 2. The expected leaves come from
    // cutting off 6 lines at a time while more than 12 remain: 30 newlines give 32 lines, cut as
    // 6, 6, 6, 6 with 8 left over, and 13 newlines give 15 lines, cut as 6 with 9 left over.
    struct Case {
	int newlines;
	int rootLevel;
	std::vector<int> leaves;
    };
    const Case cases[] = {
	{10, 0, {}},			/* 12 lines fit one leaf. */
	{11, 1, {6, 7}},
	{13, 1, {6, 9}},
	{30, 1, {6, 6, 6, 6, 8}},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.newlines);
	// Declared before the document, so it is destroyed after it and the self-check stays on while
	// the tree is taken down.
	BTreeDebugScope debug;
	BTreeDoc doc;
	doc.Insert(0, 0, std::string((std::size_t) c.newlines, '\n').c_str());
	Node *rootPtr = doc.tree()->rootPtr;
	EXPECT_EQ(rootPtr->level, c.rootLevel);
	EXPECT_EQ(ChildLines(rootPtr), c.leaves);
	EXPECT_EQ(TkBTreeNumLines(doc.tree(), nullptr), c.newlines + 1);

	doc.Delete(0, 0, c.newlines, 0);
	rootPtr = doc.tree()->rootPtr;
	EXPECT_EQ(rootPtr->level, 0);
	EXPECT_EQ(rootPtr->numChildren, 2);
	EXPECT_EQ(TkBTreeNumLines(doc.tree(), nullptr), 1);
    }
}

// Grows the tree one line at a time, with every seventh insertion at the top and the others near
// the middle, so that splits happen in different places. Before step i there are i + 1 content
// lines, which keeps i / 2 a valid line number.
TEST(BTreeShape, LineByLineGrowthKeepsFanOut)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    for (int i = 0; i < 400; i++) {
	doc.Insert(i % 7 == 0 ? 0 : i / 2, 0, "x\n");
    }
    EXPECT_GE(doc.tree()->rootPtr->level, 2);
    EXPECT_EQ(TkBTreeNumLines(doc.tree(), nullptr), 401);
    // Looking a line up by number and counting back from the line must agree; the pair goes down
    // through the node counts and up again, so a wrong count at some level shows as a shifted
    // number.
    for (int i = 0; i < doc.NumLines(); i++) {
	ASSERT_EQ(LineNumber(doc.Line(i)), i);
    }
}

/* ------------------------------------------------------------------ */

TEST(BTreeLines, FindLineAndLinesTo)
{
    BTreeDoc doc;
    FillLines(doc, 10);			/* Lines 0-10, final line 11. */
    TkText *rangePtr = doc.AddClient(10, 3, 7);
    TkText *startOnlyPtr = doc.AddClient(10, 3, -1);
    TkText *endOnlyPtr = doc.AddClient(10, -1, 7);

    struct Case {
	const TkText *textPtr;
	int lineIndex;
	int expect;			/* Document line, -1: none. */
    };
    const Case cases[] = {
	{nullptr, -1, -1}, {nullptr, 0, 0}, {nullptr, 11, 11},
	{nullptr, 12, -1}, {nullptr, INT_MAX, -1},
	{rangePtr, -1, -1}, {rangePtr, 0, 3}, {rangePtr, 4, 7},
	{rangePtr, 5, -1},
	{startOnlyPtr, 0, 3}, {startOnlyPtr, 8, 11}, {startOnlyPtr, 9, -1},
	{endOnlyPtr, 0, 0}, {endOnlyPtr, 7, 7}, {endOnlyPtr, 8, -1},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(testing::Message() << c.textPtr << " " << c.lineIndex);
	EXPECT_EQ(LineNumber(TkBTreeFindLine(doc.tree(), c.textPtr,
		c.lineIndex)), c.expect);
    }
    EXPECT_EQ(TkBTreeFindLine(nullptr, rangePtr, 1), doc.Line(4));

    EXPECT_EQ(TkBTreeNumLines(doc.tree(), nullptr), 11);
    EXPECT_EQ(TkBTreeNumLines(doc.tree(), rangePtr), 4);
    EXPECT_EQ(TkBTreeNumLines(doc.tree(), startOnlyPtr), 8);
    EXPECT_EQ(TkBTreeNumLines(doc.tree(), endOnlyPtr), 7);

    EXPECT_EQ(TkBTreeLinesTo(rangePtr, doc.Line(1)), -2);
    EXPECT_EQ(TkBTreeLinesTo(rangePtr, doc.Line(7)), 4);
    EXPECT_EQ(TkBTreeLinesTo(endOnlyPtr, doc.Line(9)), 9);

    // A client's walk ends at its own boundary lines, though the document goes on; the same steps
    // without a client cross them and stop at the first and the final line.
    EXPECT_EQ(TkBTreeNextLine(rangePtr, doc.Line(7)), nullptr);
    EXPECT_EQ(TkBTreeNextLine(nullptr, doc.Line(7)), doc.Line(8));
    EXPECT_EQ(TkBTreePreviousLine(rangePtr, doc.Line(3)), nullptr);
    EXPECT_EQ(TkBTreePreviousLine(nullptr, doc.Line(3)), doc.Line(2));
    EXPECT_EQ(TkBTreeNextLine(nullptr, doc.Line(11)), nullptr);
    EXPECT_EQ(TkBTreePreviousLine(nullptr, doc.Line(0)), nullptr);
}

/* A line deleted while a client's marker bit is set on it goes quietly. */
TEST(BTreeLines, DeleteLineWithMarkerBits)
{
    BTreeDoc doc;
    FillLines(doc, 4);
    doc.Line(2)->markerBits = 0x10000;
    doc.Delete(1, 0, 3, 0);
    EXPECT_EQ(TkBTreeNumLines(doc.tree(), nullptr), 3);
    TkBTreeCheck(doc.tree());
}

/* Next and previous line across leaves and levels, against numbers. */
TEST(BTreeLines, NeighboursAcrossNodes)
{
    BTreeDoc doc;
    for (int i = 0; i < 300; i++) {
	doc.Insert(i / 3, 0, "a\n");
    }
    ASSERT_GE(doc.tree()->rootPtr->level, 2);
    for (int i = 0; i < doc.NumLines(); i++) {
	TkTextLine *linePtr = doc.Line(i);
	// doc.Line gives NULL for -1 and for a number past the end, so the first and the last pass of
	// the loop also check that the walk stops at the document's edges.
	ASSERT_EQ(TkBTreeNextLine(nullptr, linePtr), doc.Line(i + 1));
	ASSERT_EQ(TkBTreePreviousLine(nullptr, linePtr), doc.Line(i - 1));
    }
}

/* ------------------------------------------------------------------ */

TEST(BTreeClients, SlotOfLeavingClientIsRefilled)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 20);
    TkText *aPtr = doc.AddClient(10);
    TkText *bPtr = doc.AddClient(20, 2, 15);
    TkText *cPtr = doc.AddClient(30, 5, -1);
    // AddClient alone leaves the peers list empty. The list is filled here because removing one
    // client below changes the record of another, cPtr, which is not passed to the call.
    doc.LinkPeers();
    TkBTreeSetLineHeight(cPtr, doc.Line(9), 77, 0);
    ASSERT_EQ(cPtr->pixelReference, 2);

    int total = TkBTreeNumPixels(doc.tree(), cPtr);
    int pixelsTo = TkBTreePixelsTo(cPtr, doc.Line(12));
    int offset;
    TkTextLine *foundPtr = TkBTreeFindPixelLine(doc.tree(), cPtr, 130,
	    &offset);
    EXPECT_EQ(total, 16 * 30 + 47);	/* Lines 5..20 in range. */

    // Slots stay dense: the client in the highest slot, cPtr, moves from 2 into the freed slot 0,
    // and bPtr keeps slot 1. A pixelReference saved before a removal may therefore be stale after
    // it.
    doc.RemoveClient(aPtr);
    EXPECT_EQ(doc.tree()->pixelReferences, 2);
    EXPECT_EQ(doc.tree()->clients, 2);
    EXPECT_EQ(cPtr->pixelReference, 0);
    EXPECT_EQ(bPtr->pixelReference, 1);
    TkBTreeCheck(doc.tree());

    int offset2;
    EXPECT_EQ(TkBTreeNumPixels(doc.tree(), cPtr), total);
    EXPECT_EQ(TkBTreePixelsTo(cPtr, doc.Line(12)), pixelsTo);
    EXPECT_EQ(TkBTreeFindPixelLine(doc.tree(), cPtr, 130, &offset2),
	    foundPtr);
    EXPECT_EQ(offset2, offset);
    // The height must have moved along with the client: slot 0 of each line was aPtr's until the
    // removal and now carries cPtr's values.
    EXPECT_EQ(doc.Line(9)->clientData[0].height, 77);
    EXPECT_EQ(TkBTreeNumPixels(doc.tree(), bPtr), 13 * 20);

    /* The highest slot leaving needs no move. */
    doc.RemoveClient(bPtr);
    EXPECT_EQ(cPtr->pixelReference, 0);
    // aPtr had no boundary lines and bPtr's two left with it, so what remains is cPtr's start
    // line.
    EXPECT_EQ(doc.tree()->startEndCount, 1);
    EXPECT_EQ(TkBTreeNumPixels(doc.tree(), cPtr), total);
    TkBTreeCheck(doc.tree());
}

// A negative height makes a client that counts in clients and in the start/end table but takes no
// slot in the lines' clientData. Its removal must therefore leave the slot of the other client
// alone.
TEST(BTreeClients, ClientWithoutPixelData)
{
    BTreeDoc doc;
    TkText *aPtr = doc.AddClient(10);
    TkText *plainPtr = doc.AddClient(-1, 0, 1);
    EXPECT_EQ(plainPtr->pixelReference, -1);
    EXPECT_EQ(doc.tree()->clients, 2);
    EXPECT_EQ(doc.tree()->pixelReferences, 1);
    EXPECT_EQ(doc.tree()->startEndCount, 2);
    doc.RemoveClient(plainPtr);
    EXPECT_EQ(doc.tree()->clients, 1);
    EXPECT_EQ(doc.tree()->startEndCount, 0);
    EXPECT_EQ(aPtr->pixelReference, 0);
    doc.RemoveClient(aPtr);		/* The last one frees the tree. */
    // RemoveClient clears the document's tree pointer when the last client goes, which also keeps
    // BTreeDoc's destructor from destroying the tree a second time.
    EXPECT_EQ(doc.tree(), nullptr);
}

/* A peer added while another has folds sees everything visible. */
TEST(BTreeClients, NewPeerStartsFresh)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 30);
    TkText *aPtr = doc.AddClient(10);
    // Sixteen lines, 4 to 19, are folded for aPtr and overlap the first ten lines of the range
    // that bPtr gets below, so flags or zero heights copied from one slot to the other would show.
    for (int i = 4; i < 20; i++) {
	SetHidden(aPtr, doc.Line(i), true);
	TkBTreeSetLineHeight(aPtr, doc.Line(i), 0, 0);
    }
    TkText *bPtr = doc.AddClient(15, 10, 25);
    TkBTreeCheck(doc.tree());
    // For a client without an end line the visible count includes the final line, hence 32 lines
    // minus 16, whereas its pixel total does not.
    EXPECT_EQ(TkBTreeNumVisibleLines(doc.tree(), aPtr), 32 - 16);
    EXPECT_EQ(TkBTreeVisibleLinesTo(bPtr, doc.Line(25)), 15);
    EXPECT_EQ(TkBTreeNumPixels(doc.tree(), bPtr), 15 * 15);
    for (int i = 0; i < doc.NumLines(); i++) {
	const LineClientData &data =
		doc.Line(i)->clientData[bPtr->pixelReference];
	// The end line is out of range. Lines in range start with the default height and epoch 0;
	// those outside have height 0 and epoch 1, which keeps them out of the pixel total.
	bool inRange = i >= 10 && i < 25;
	ASSERT_EQ(data.height, inRange ? 15 : 0) << i;
	ASSERT_EQ(data.epoch, inRange ? 0 : 1) << i;
	ASSERT_EQ(data.flags, 0) << i;
    }

    /* A new range resets the client's slot, folds included. */
    aPtr->start = doc.Line(2);
    TkBTreeSetClientRange(aPtr, 12);
    EXPECT_EQ(TkBTreeNumVisibleLines(doc.tree(), aPtr), 32 - 2);
    EXPECT_EQ(TkBTreeNumPixels(doc.tree(), aPtr), 29 * 12);
    EXPECT_EQ(doc.tree()->startEndCount, 3);
    TkBTreeCheck(doc.tree());
}

/* ------------------------------------------------------------------ */

/* Pixel lookups at line edges and leaf boundaries (leaves of 6 and 9). */
TEST(BTreePixels, FindPixelLineEdges)
{
    BTreeDoc doc;
    // Thirteen newlines make 15 lines, 0 to 5 in the first leaf and 6 to 14 in the second. The
    // final line has no height for this client, so 14 lines of 10 pixels give 140. The assertions
    // below pin this shape because the table depends on the leaf boundary at y = 60.
    doc.Insert(0, 0, std::string(13, '\n').c_str());
    TkText *textPtr = doc.AddClient(10);
    ASSERT_EQ(ChildLines(doc.tree()->rootPtr), (std::vector<int>{6, 9}));
    ASSERT_EQ(TkBTreeNumPixels(doc.tree(), textPtr), 140);

    struct Case {
	int y;
	int line;			/* -1: none. */
	int offset;
    };
    const Case cases[] = {
	{-1, -1, 0},
	{0, 0, 0},
	{9, 0, 9},
	{10, 0, 10},			/* A line's bottom edge is its own. */
	{11, 1, 1},
	{59, 5, 9},
	{60, 6, 0},			/* A leaf's total enters the next. */
	{61, 6, 1},
	{139, 13, 9},
	{141, -1, 0},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.y);
	// A value that no row expects, so an offset left unset by a successful lookup fails the
	// comparison.
	int offset = -99;
	TkTextLine *linePtr = TkBTreeFindPixelLine(doc.tree(), textPtr, c.y,
		&offset);
	EXPECT_EQ(LineNumber(linePtr), c.line);
	if (linePtr != nullptr) {
	    EXPECT_EQ(offset, c.offset);
	    EXPECT_EQ(TkBTreePixelsTo(textPtr, linePtr), c.y - c.offset);
	}
    }
    EXPECT_EQ(TkBTreeFindPixelLine(doc.tree(), textPtr, 25, nullptr),
	    doc.Line(2));
}

// A display line can cover several document lines when their newlines are hidden: the first then
// carries the whole height and the merged ones get 0. The call returns the client's new pixel
// total, which the first comparison checks as 200 + 15 - 20 = 195.
TEST(BTreePixels, SetLineHeightWithMergedLines)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 40);
    TkText *textPtr = doc.AddClient(10, -1, 20);
    ASSERT_EQ(TkBTreeNumPixels(doc.tree(), textPtr), 200);

    EXPECT_EQ(TkBTreeSetLineHeight(textPtr, doc.Line(4), 25, 2), 200 + 15 - 20);
    EXPECT_EQ(doc.Line(4)->clientData[0].height, 25);
    EXPECT_EQ(doc.Line(5)->clientData[0].height, 0);
    EXPECT_EQ(doc.Line(6)->clientData[0].height, 0);
    EXPECT_EQ(doc.Line(7)->clientData[0].height, 10);
    EXPECT_EQ(TkBTreePixelsTo(textPtr, doc.Line(7)), 40 + 25);

    /* Merged lines stop at the client's end line. */
    EXPECT_EQ(TkBTreeSetLineHeight(textPtr, doc.Line(18), 30, 5),
	    195 + 20 - 10);
    EXPECT_EQ(doc.Line(19)->clientData[0].height, 0);
    EXPECT_EQ(doc.Line(20)->clientData[0].height, 0);
    TkBTreeCheck(doc.tree());
}

/* ------------------------------------------------------------------ */

TEST(BTreeVisibility, SearchesAgainstBruteForce)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 250);
    // This client takes slot 0 and textPtr slot 1. It is given the opposite of every state below,
    // so a search that read the wrong slot would give wrong answers.
    TkText *otherPtr = doc.AddClient(10);
    TkText *textPtr = doc.AddClient(10);
    ASSERT_GE(doc.tree()->rootPtr->level, 2);
    int n = doc.NumLines();
    std::vector<TkTextLine *> lines;
    for (int i = 0; i < n; i++) {
	// The line pointers are collected once: visibility changes add and remove no lines, so they
	// hold for all rounds.
	lines.push_back(doc.Line(i));
    }

    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 12; round++) {
	/* Runs of hidden lines, long enough to empty whole nodes. */
	int density = round % 4;
	// Density 0 makes every line visible again, and densities 1 to 3 hide a fresh line with a
	// chance of one to three in four. Two times in three a line instead copies the state that its
	// predecessor was just given in this round, which is what stretches the states into runs.
	for (int i = 0; i < n; i++) {
	    bool hidden = density > 0 && (random() % 4) < (unsigned) density;
	    if (i > 0 && random() % 3) {
		hidden = !TkTextIsLineVisible(textPtr, lines[i - 1]);
	    }
	    SetHidden(textPtr, lines[i], hidden);
	    SetHidden(otherPtr, lines[i], !hidden);
	}
	TkBTreeCheck(doc.tree());
	int visibleBefore = 0;
	for (int i = 0; i < n; i++) {
	    // The expected neighbours come from a plain scan over the array that asks for each line's
	    // own flag and so does not depend on the counts kept in the nodes.
	    TkTextLine *nextPtr = nullptr, *prevPtr = nullptr;
	    for (int j = i + 1; j < n && nextPtr == nullptr; j++) {
		if (TkTextIsLineVisible(textPtr, lines[j])) {
		    nextPtr = lines[j];
		}
	    }
	    for (int j = i - 1; j >= 0 && prevPtr == nullptr; j--) {
		if (TkTextIsLineVisible(textPtr, lines[j])) {
		    prevPtr = lines[j];
		}
	    }
	    ASSERT_EQ(TkBTreeNextVisibleLine(textPtr, lines[i]), nextPtr)
		    << "round " << round << " line " << i;
	    ASSERT_EQ(TkBTreePreviousVisibleLine(textPtr, lines[i]), prevPtr)
		    << "round " << round << " line " << i;
	    // Compared before line i itself is added, since TkBTreeVisibleLinesTo counts the visible
	    // lines in front of the given one.
	    ASSERT_EQ(TkBTreeVisibleLinesTo(textPtr, lines[i]), visibleBefore);
	    visibleBefore += TkTextIsLineVisible(textPtr, lines[i]);
	}
	EXPECT_EQ(TkBTreeNumVisibleLines(doc.tree(), textPtr), visibleBefore);
    }
}

TEST(BTreeVisibility, AllHiddenAfterALine)
{
    BTreeDoc doc;
    FillLines(doc, 100);
    TkText *textPtr = doc.AddClient(10);
    for (int i = 41; i < doc.NumLines(); i++) {
	SetHidden(textPtr, doc.Line(i), true);
    }
    EXPECT_EQ(TkBTreeNextVisibleLine(textPtr, doc.Line(40)), nullptr);
    EXPECT_EQ(TkBTreeNextVisibleLine(textPtr, doc.Line(39)), doc.Line(40));
    EXPECT_EQ(TkBTreePreviousVisibleLine(textPtr, doc.Line(0)), nullptr);
    EXPECT_EQ(TkBTreePreviousVisibleLine(textPtr, doc.Line(90)),
	    doc.Line(40));
}

/* Without an end line the final line counts; with one, the count stops. */
TEST(BTreeVisibility, NumVisibleLinesWithAndWithoutEnd)
{
    BTreeDoc doc;
    FillLines(doc, 20);			/* 22 lines. */
    TkText *wholePtr = doc.AddClient(10);
    TkText *rangePtr = doc.AddClient(10, 5, 15);
    TkText *startPtr = doc.AddClient(10, 5, -1);
    TkText *endPtr = doc.AddClient(10, -1, 15);
    for (TkText *textPtr : {wholePtr, rangePtr, startPtr, endPtr}) {
	SetHidden(textPtr, doc.Line(3), true);
	SetHidden(textPtr, doc.Line(7), true);
	SetHidden(textPtr, doc.Line(8), true);
    }
    EXPECT_EQ(TkBTreeNumVisibleLines(doc.tree(), wholePtr), 22 - 3);
    EXPECT_EQ(TkBTreeNumVisibleLines(doc.tree(), endPtr), 15 - 3);
    EXPECT_EQ(TkBTreeNumVisibleLines(doc.tree(), startPtr), 17 - 2);
    /* Lines 5..14 with 7 and 8 hidden: the start counts only once. */
    EXPECT_EQ(TkBTreeNumVisibleLines(doc.tree(), rangePtr), 10 - 2);
    EXPECT_EQ(TkBTreeVisibleLinesTo(rangePtr, doc.Line(10)), 3);
    EXPECT_EQ(TkBTreeVisibleLinesTo(rangePtr, doc.Line(5)), 4);
}

/* ------------------------------------------------------------------ */

TEST(BTreeInsert, SplitLineAtByte)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "xy");
    TkText *aPtr = doc.AddClient(10);
    TkText *bPtr = doc.AddClient(17);
    TkBTreeSetLineHeight(aPtr, doc.Line(0), 33, 0);
    doc.Line(0)->clientData[0].epoch = 5;
    SetHidden(bPtr, doc.Line(0), true);
    int epoch = TkBTreeEpoch(doc.tree());

    TkTextIndex index = doc.Index(0, 1);
    TkTextLine *firstPtr = index.linePtr;
    TkBTreeInsertString(doc.tree(), &index, "a\nb");
    // The caller's index is left as it was: it still names the first line and byte 1, not the end
    // of the inserted text.
    EXPECT_EQ(index.linePtr, firstPtr);
    EXPECT_EQ(index.byteIndex, 1);
    EXPECT_EQ(doc.Describe(0), "xa\n");
    EXPECT_EQ(doc.Describe(1), "by\n");
    EXPECT_EQ(TkBTreeEpoch(doc.tree()), epoch + 1);

    TkTextLine *newPtr = doc.Line(1);
    // The new line takes over each client's height from the line that was split, as an estimate,
    // but starts with epoch 0 and without the hidden flag. A fold on the first line therefore does
    // not spread to text pasted into it.
    EXPECT_EQ(newPtr->clientData[0].height, 33);
    EXPECT_EQ(newPtr->clientData[1].height, 17);
    EXPECT_EQ(newPtr->clientData[0].epoch, 0);
    EXPECT_TRUE(TkTextIsLineVisible(bPtr, newPtr));
    EXPECT_FALSE(TkTextIsLineVisible(bPtr, firstPtr));
    EXPECT_EQ(TkBTreeNumPixels(doc.tree(), aPtr), 66);
    // The new line and the final line; the first line is still folded.
    EXPECT_EQ(TkBTreeNumVisibleLines(doc.tree(), bPtr), 2);
    // The length includes the newline: "xa" plus one.
    EXPECT_EQ(TkBTreeLineLength(firstPtr), 3);
}

// An empty insertion must leave no empty segment behind, yet it still counts as a change, so
// indices cached under the old epoch become stale.
TEST(BTreeInsert, EmptyStringOnlyBumpsEpoch)
{
    BTreeDoc doc;
    doc.Insert(0, 0, "abc");
    int epoch = TkBTreeEpoch(doc.tree());
    doc.Insert(0, 1, "");
    EXPECT_EQ(TkBTreeEpoch(doc.tree()), epoch + 1);
    EXPECT_EQ(doc.Describe(0), "abc\n");
    EXPECT_EQ(doc.NumLines(), 2);
    TkBTreeCheck(doc.tree());
}

/* Text at a left-gravity mark goes after it, at a right one before. */
TEST(BTreeInsert, MarkGravity)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "ab");
    // Marks have size 0, so both stand at byte 1, and so does every insertion below. The text has
    // to go between them, which the tree decides by gravity and not by byte offset.
    doc.MakeMark("left", true, 0, 1);
    doc.MakeMark("right", false, 0, 1);
    EXPECT_EQ(doc.Describe(0), "a{L:left}{R:right}b\n");
    doc.Insert(0, 1, "XY");
    EXPECT_EQ(doc.Describe(0), "a{L:left}XY{R:right}b\n");
    // What follows the insertion point goes to the new line, the earlier text "XY" and the
    // right-gravity mark included; the left-gravity mark stays behind on the first line.
    doc.Insert(0, 1, "1\n2");
    EXPECT_EQ(doc.Describe(0), "a{L:left}1\n");
    EXPECT_EQ(doc.Describe(1), "2XY{R:right}b\n");
}

/* Bytes of every length, NUL as Tcl writes it and invalid UTF-8 pass
 * through; style bytes stay with their characters. */
TEST(BTreeInsert, BytesAndStylesSurviveSplitAndMerge)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
	    "\xC0\x80\xFF\xFE\x80z";
    doc.Insert(0, 0, text.c_str());
    EXPECT_EQ(doc.LineText(0), text + "\n");

    /* Colour the line as a lexer would: style byte = position. */
    TkTextSegment *segPtr = doc.Line(0)->segPtr;
    // The loop below colours this segment and no other, so the test needs the whole line, newline
    // included, to be in one.
    ASSERT_EQ(segPtr->nextPtr, nullptr);
    for (int i = 0; i < segPtr->size; i++) {
	TkTextSegStyles(segPtr)[i] = (unsigned char) i;
    }
    std::vector<unsigned char> styles = BTreeDoc::LineStyles(doc.Line(0));

    doc.Insert(0, 3, "\xE2\x82\xAC");
    std::vector<unsigned char> expect = styles;
    // The inserted bytes arrive without a style, and the style bytes behind them shift by three
    // together with their characters.
    expect.insert(expect.begin() + 3, 3, TEXT_NO_STYLE);
    EXPECT_EQ(BTreeDoc::LineStyles(doc.Line(0)), expect);
    // The pieces made by splitting the segment at byte 3 must have been joined again.
    EXPECT_EQ(doc.Line(0)->segPtr->nextPtr, nullptr);

    doc.Insert(0, 9, "\n");		/* Before the emoji. */
    EXPECT_EQ(doc.LineText(0), text.substr(0, 3) + "\xE2\x82\xAC"
	    + text.substr(3, 3) + "\n");
    EXPECT_EQ(doc.LineText(1), text.substr(6) + "\n");
    // These two deletions undo the insertions in reverse order: first the added newline, which
    // joins the lines, then the three bytes put in at offset 3. Text, styles and the single
    // segment must all come back as they were.
    doc.Delete(0, 9, 1, 0);
    doc.Delete(0, 3, 0, 6);
    EXPECT_EQ(doc.LineText(0), text + "\n");
    EXPECT_EQ(BTreeDoc::LineStyles(doc.Line(0)), styles);
    EXPECT_EQ(doc.Line(0)->segPtr->nextPtr, nullptr);
}

/* ------------------------------------------------------------------ */

TEST(BTreeDelete, AcrossLinesKeepsFirstLineData)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "abc\ndef\nghi");
    TkText *textPtr = doc.AddClient(10);
    TkBTreeSetLineHeight(textPtr, doc.Line(0), 33, 0);
    doc.Line(0)->clientData[0].epoch = 4;
    doc.Line(0)->lineState = 9;
    doc.Line(0)->foldLevel = 0x2001;
    TkBTreeSetLineHeight(textPtr, doc.Line(2), 44, 0);
    doc.MakeMark("r1", false, 0, 2);
    doc.MakeMark("l1", true, 1, 1);
    doc.MakeMark("r2", false, 1, 2);
    doc.MakeMark("l2", true, 2, 0);
    TkTextLine *firstPtr = doc.Line(0);
    int epoch = TkBTreeEpoch(doc.tree());

    doc.Delete(0, 1, 2, 1);
    // Marks inside a deleted range survive and gather at the deletion point: left-gravity ones
    // first, in document order, then right-gravity ones, with r2 of the later line in front of r1.
    // Text inserted there would go between l2 and r2.
    EXPECT_EQ(doc.Describe(0), "a{L:l1}{L:l2}{R:r2}{R:r1}hi\n");
    EXPECT_EQ(doc.Line(0), firstPtr);
    EXPECT_EQ(doc.NumLines(), 2);
    EXPECT_EQ(firstPtr->clientData[0].height, 33);
    EXPECT_EQ(firstPtr->clientData[0].epoch, 4);
    EXPECT_EQ(firstPtr->lineState, 9);
    EXPECT_EQ(firstPtr->foldLevel, 0x2001);
    EXPECT_EQ(TkBTreeNumPixels(doc.tree(), textPtr), 33);
    EXPECT_EQ(TkBTreeEpoch(doc.tree()), epoch + 1);
}

/* A client's start or end line that is deleted moves to a surviving
 * line: removed lines hand over to the next line, the merged last line
 * to the first line of the range. */
TEST(BTreeDelete, ClientRangeLinesMove)
{
    struct Case {
	int start, end;			/* Document lines, -1: none. */
	int line1, byte1, line2, byte2;
	int expectStart, expectEnd;	/* After the deletion. */
    };
    const Case cases[] = {
	{5, 12, 4, 1, 6, 1, 4, 10},	/* Start inside the range. */
	{6, 12, 4, 1, 6, 1, 4, 10},	/* Start was the last line. */
	{2, 6, 4, 0, 8, 0, 2, 4},	/* End inside. */
	{2, 9, 4, 0, 8, 0, 2, 5},	/* End after the range. */
	{4, 9, 4, 2, 5, 0, 4, 8},	/* First line keeps its role. */
	{5, 6, 3, 0, 7, 0, 3, 3},	/* Both inside. */
	{5, 9, 5, 0, 5, 2, 5, 9},	/* One line: nothing moves. */
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(testing::Message() << c.start << "-" << c.end << " del "
		<< c.line1 << "." << c.byte1 << " " << c.line2 << "."
		<< c.byte2);
	BTreeDebugScope debug;
	BTreeDoc doc;
	FillLines(doc, 20);
	TkText *textPtr = doc.AddClient(10, c.start, c.end);
	doc.Delete(c.line1, c.byte1, c.line2, c.byte2);
	EXPECT_EQ(LineNumber(textPtr->start), c.expectStart);
	EXPECT_EQ(LineNumber(textPtr->end), c.expectEnd);
	ASSERT_EQ(doc.tree()->startEndCount, 2);
	// The tree keeps its own table of boundary lines beside the client's record. Both have to be
	// moved together, or the next deletion would look for a line that is gone.
	EXPECT_EQ(doc.tree()->startEnd[0], textPtr->start);
	EXPECT_EQ(doc.tree()->startEnd[1], textPtr->end);
	EXPECT_EQ(TkBTreeNumLines(doc.tree(), textPtr),
		c.expectEnd - c.expectStart);
    }
}

/*
 * A multi-line deletion whose last line is the last line of its leaf
 * empties that leaf; the leaf must stay for rebalancing (it then takes a
 * sibling's lines) and the first line's leaf must be looked up afresh.
 * Freeing the emptied leaf before rebalancing it corrupts the tree.
 */
TEST(BTreeDelete, LastLineEmptiesItsLeaf)
{
    struct Case {
	int newlines;
	int line1, byte1, line2;	/* line2: a leaf's last line. */
    };
    // The line numbers rest on the leaf sizes listed in SplitAndCollapse: 30 newlines give leaves
    // 0-5, 6-11, 12-17, 18-23 and 24-31, and 13 give 0-5 and 6-14.
    const Case cases[] = {
	{30, 2, 0, 11},			/* Leaves 0-5, 6-11, 12-17, ... */
	{30, 4, 0, 11},
	{30, 5, 0, 11},			/* First line ends the leaf before. */
	{30, 8, 0, 17},
	{30, 0, 0, 23},
	{13, 5, 0, 14},			/* Last line: the final line. */
	{30, 23, 0, 31},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(testing::Message() << c.newlines << ": " << c.line1
		<< "." << c.byte1 << " " << c.line2 << ".0");
	BTreeDebugScope debug;
	BTreeDoc doc;
	doc.Insert(0, 0, std::string((std::size_t) c.newlines, '\n').c_str());
	TkText *textPtr = doc.AddClient(10);
	TkTextLine *lastPtr = doc.Line(c.line2);
	// These assertions guard the set-up: the last line must end its leaf and the first line must
	// be in another one. If the split sizes change, the table fails here instead of passing
	// without testing the case.
	ASSERT_EQ(lastPtr->nextPtr, nullptr);
	ASSERT_NE(lastPtr->parentPtr, doc.Line(c.line1)->parentPtr);
	int lines = doc.NumLines();

	doc.Delete(c.line1, c.byte1, c.line2, 0);
	EXPECT_EQ(doc.NumLines(), lines - (c.line2 - c.line1));
	EXPECT_EQ(TkBTreeNumPixels(doc.tree(), textPtr),
		10 * (doc.NumLines() - 1) + (c.line2 == lines - 1 ? 10 : 0));
	TkBTreeCheck(doc.tree());
    }
}

// Deletes a range that spans many complete leaves, then nearly everything that is left, so that
// the tree loses nodes on several levels and ends as a single leaf.
TEST(BTreeDelete, WholeLeaves)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 500);
    TkText *textPtr = doc.AddClient(10);
    doc.Delete(10, 1, 480, 1);
    EXPECT_EQ(TkBTreeNumLines(doc.tree(), nullptr), 501 - 470);
    EXPECT_EQ(doc.LineText(10), "l480\n");
    EXPECT_EQ(doc.LineText(11), "l481\n");
    EXPECT_EQ(TkBTreeNumPixels(doc.tree(), textPtr), 10 * 31);

    // NumLines() - 2 is the last content line, since the final line has the highest number.
    doc.Delete(0, 0, doc.NumLines() - 2, 0);
    EXPECT_EQ(doc.tree()->rootPtr->level, 0);
    EXPECT_EQ(doc.NumLines(), 2);
    EXPECT_EQ(doc.LineText(0), "\n");
}

/* ------------------------------------------------------------------ */

TEST(BTreeSegments, LinkAndUnlink)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    doc.Insert(0, 0, "abc\ndef");
    int epoch = TkBTreeEpoch(doc.tree());
    TkTextSegment *markPtr = doc.MakeMark("m", false, 1, 1);
    EXPECT_EQ(TkBTreeEpoch(doc.tree()), epoch + 1);
    EXPECT_EQ(doc.Describe(1), "d{R:m}ef\n");

    /* Looked for from an earlier line, found in a later one. */
    TkBTreeUnlinkSegment(markPtr, doc.Line(0));
    EXPECT_EQ(doc.Describe(1), "def\n");
    EXPECT_EQ(doc.Line(1)->segPtr->nextPtr, nullptr);
    EXPECT_EQ(TkBTreeEpoch(doc.tree()), epoch + 1);

    TkTextIndex index = doc.Index(1, 0);
    // Unlinking does not free the segment, so the same mark can be linked again. It ends the test
    // unlinked, and the destructor frees it through the mark table.
    TkBTreeLinkSegment(markPtr, &index);
    EXPECT_EQ(doc.Describe(1), "{R:m}def\n");
    TkBTreeUnlinkSegment(markPtr, doc.Line(1));
    EXPECT_EQ(doc.Describe(1), "def\n");
}

/* ------------------------------------------------------------------ */

/*
 * The text model: one string per line, newline included, and the
 * height of each line for each client.
 */
struct ModelLine {
    std::string text;
    // Indexed by the order in which the clients were added; the tree's own value is reached
    // through each client's pixelReference.
    std::vector<int> heights;
};

/* Byte offsets of the character starts of a line, its newline excluded. */
std::vector<int>
CharStarts(const std::string &line)
{
    std::vector<int> starts;
    for (int i = 0; i + 1 < (int) line.size(); i++) {
	// Bytes of the form 10xxxxxx continue a character and are skipped, so edits do not cut a
	// character in two.
	if (((unsigned char) line[i] & 0xC0) != 0x80) {
	    starts.push_back(i);
	}
    }
    // The newline's own offset is added as the last position, which allows edits at the end of a
    // line and keeps the result from being empty. A two-byte character and a newline give {0, 2};
    // a line must hold at least its newline.
    starts.push_back((int) line.size() - 1);
    return starts;
}

// Applies each random edit to the tree and to a vector of strings and compares the two in full
// after every step, for one, two and three clients.
TEST(BTreeRandom, EditsAgainstModel)
{
    static const char *const pieces[] = {
	"a", "xyz", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
	"\xC0\x80", "\n", "\n\n", "q\nr", "\n\xF0\x9F\x98\x80\n",
    };
    const int heights[] = {13, 7, 21};

    for (int numClients = 1; numClients <= 3; numClients++) {
	SCOPED_TRACE(numClients);
	BTreeDebugScope debug;
	BTreeDoc doc;
	std::vector<TkText *> clients;
	for (int i = 0; i < numClients; i++) {
	    clients.push_back(doc.AddClient(heights[i]));
	}

	/* Clients have no end line: the final line is out of range. */
	std::vector<ModelLine> model(2);
	for (ModelLine &line : model) {
	    line.text = "\n";
	    line.heights.assign((std::size_t) numClients, 0);
	}
	for (int i = 0; i < numClients; i++) {
	    model[0].heights[i] = heights[i];
	}

	/*
	 * Growing and shrinking phases alternate, so that the tree gains and
	 * loses levels; long pastes and long deletions split and empty
	 * several leaves at once.
	 */

	std::mt19937 random(1000 + numClients);
	TkTextTag *tags[] = {doc.MakeTag("t0"), doc.MakeTag("t1"),
		doc.MakeTag("t2")};
	for (int step = 0; step < 3200; step++) {
	    // The last model entry is the document's final line. Leaving it out of the random choices
	    // keeps insertions and deletions in front of it.
	    int contentLines = (int) model.size() - 1;
	    unsigned action = random() % 10;
	    // Steps 0-799 and 1600-2399 grow the document; the other two blocks of 800 shrink it.
	    bool growing = (step / 800) % 2 == 0;

	    /*
	     * Tagged ranges and marks ride along: they move between lines
	     * and leaves, survive deletions and keep the tag summaries busy
	     * while nodes split and merge.
	     */

	    if (step % 40 == 0) {
		int line1 = (int) (random() % contentLines);
		// The divisor is at least 1, as line1 is below contentLines, and line2 falls between line1
		// and the last content line.
		int line2 = line1 + (int) (random() % (contentLines - line1));
		std::vector<int> starts1 = CharStarts(model[line1].text);
		std::vector<int> starts2 = CharStarts(model[line2].text);
		int byte1 = starts1[random() % starts1.size()];
		int byte2 = starts2[random() % starts2.size()];
		if (line1 == line2 && byte2 < byte1) {
		    std::swap(byte1, byte2);
		}
		TkTextTag *tagPtr = tags[random() % 3];

		/* Half a pair is not consistent: check after the second. */
		tkBTreeDebug = 0;
		// Toggles have size 0, so linking the first does not shift the byte offset of the second,
		// and the model's text needs no change.
		doc.LinkToggle(tagPtr, false, line2, byte2);
		tkBTreeDebug = 1;
		doc.LinkToggle(tagPtr, true, line1, byte1);
	    }
	    if (step % 300 == 0) {
		int line = (int) (random() % contentLines);
		std::vector<int> starts = CharStarts(model[line].text);
		// The step number keeps the names distinct. MakeMark stores its segment under the name, so
		// a repeated name would replace the earlier entry and its segment would no longer be
		// freed.
		doc.MakeMark(("m" + std::to_string(step)).c_str(),
			random() % 2 == 0, line, starts[random() % starts.size()]);
	    }

	    // While growing, 8 actions in 10 insert, 1 deletes and 1 sets a height; while shrinking it
	    // is 3, 6 and 1. With fewer than three content lines an insertion is forced, so the
	    // document cannot run empty.
	    if (action < (growing ? 8u : 3u) || contentLines < 3) {
		int line = (int) (random() % contentLines);
		std::vector<int> starts = CharStarts(model[line].text);
		int byteIndex = starts[random() % starts.size()];
		std::string text;
		unsigned numPieces = random() % 6 == 0 ? random() % 60 + 1
			: random() % 4 + 1;
		for (unsigned n = numPieces; n > 0; n--) {
		    text += pieces[random() % (sizeof(pieces) / sizeof(*pieces))];
		}
		doc.Insert(line, byteIndex, text.c_str());

		// The model does what the tree should: cut the line at the insertion point, end a line at
		// each newline, and hang the cut-off tail on the last one. "1\n2" put at byte 1 of "ab\n"
		// gives "a1\n" and "2b\n". New lines get a copy of the split line's heights. Lines are
		// reached by index because model.insert may move the elements.
		std::string tail = model[line].text.substr((std::size_t) byteIndex);
		model[line].text.resize((std::size_t) byteIndex);
		std::vector<int> lineHeights = model[line].heights;
		std::size_t pos = 0, nl;
		int at = line;
		while ((nl = text.find('\n', pos)) != std::string::npos) {
		    model[at].text += text.substr(pos, nl + 1 - pos);
		    model.insert(model.begin() + at + 1,
			    ModelLine{"", lineHeights});
		    at++;
		    pos = nl + 1;
		}
		model[at].text += text.substr(pos) + tail;
	    } else if (action < 9) {
		int line1 = (int) (random() % contentLines);
		// A long deletion of up to 59 further lines is tried one time in ten while growing and
		// every second time while shrinking. The upper bound keeps the final line out of the
		// range.
		int line2 = std::min(contentLines - 1,
			line1 + (int) (random() % (growing ? 10 : 2) == 0
			? random() % 60
			: random() % 3));
		std::vector<int> starts1 = CharStarts(model[line1].text);
		std::vector<int> starts2 = CharStarts(model[line2].text);
		int byte1 = starts1[random() % starts1.size()];
		int byte2 = starts2[random() % starts2.size()];
		if (line1 == line2 && byte2 < byte1) {
		    std::swap(byte1, byte2);
		}
		doc.Delete(line1, byte1, line2, byte2);

		// The first line keeps its heights and takes the tail of the last one; the lines after it,
		// up to line2, go. With line1 equal to line2 the erased range is empty and just the text
		// changes.
		model[line1].text = model[line1].text.substr(0,
			(std::size_t) byte1)
			+ model[line2].text.substr((std::size_t) byte2);
		model.erase(model.begin() + line1 + 1,
			model.begin() + line2 + 1);
	    } else {
		int line = (int) (random() % contentLines);
		int client = (int) (random() % numClients);
		int height = (int) (random() % 50);
		int merged = random() % 5 == 0 ? 1 : 0;
		TkBTreeSetLineHeight(clients[client], doc.Line(line), height,
			merged);
		model[line].heights[client] = height;
		if (merged) {
		    // Entry line + 1 exists even for the last content line: it is then the final line,
		    // whose height is 0 already.
		    model[line + 1].heights[client] = 0;
		}
	    }

	    // Checked before the walk, which goes through the tree's lines by the model's count and
	    // would run past the last line if the tree had fewer.
	    ASSERT_EQ(doc.NumLines(), (int) model.size()) << "step " << step;
	    std::vector<long long> totals((std::size_t) numClients, 0);
	    TkTextLine *linePtr = doc.Line(0);
	    for (std::size_t i = 0; i < model.size(); i++) {
		ASSERT_EQ(BTreeDoc::LineText(linePtr), model[i].text)
			<< "step " << step << " line " << i;
		for (int c = 0; c < numClients; c++) {
		    ASSERT_EQ(linePtr->clientData[
			    clients[c]->pixelReference].height,
			    model[i].heights[c]) << "step " << step;
		    totals[c] += model[i].heights[c];
		}
		// The walk uses the line links instead of looking each number up, so every step also tests
		// that neighbours are still connected across leaves.
		linePtr = TkBTreeNextLine(nullptr, linePtr);
	    }
	    for (int c = 0; c < numClients; c++) {
		ASSERT_EQ(TkBTreeNumPixels(doc.tree(), clients[c]), totals[c]);
	    }
	    if (step % 97 == 0) {
		int line = (int) (random() % model.size());
		ASSERT_EQ(LineNumber(doc.Line(line)), line);
	    }
	}
    }
}

/* ------------------------------------------------------------------ */

class BTreeCheckDeathTest : public testing::Test {
protected:
    void SetUp() override {
	// In this style googletest starts the test program afresh for the child that is to die,
	// instead of running the statement straight after a fork.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// MakeTag zeroes the record, so the tag has no root node; a toggle count set by hand then
// contradicts it, and the checker must panic with the tag's name and count.
TEST_F(BTreeCheckDeathTest, TagWithTogglesButNoRoot)
{
    BTreeDoc doc;
    TkTextTag *tagPtr = doc.MakeTag("ghost");
    tagPtr->toggleCount = 2;
    EXPECT_DEATH(TkBTreeCheck(doc.tree()),
	    "TkBTreeCheck found \"ghost\" with toggles \\(2\\) but no root");
    // The panic happened in the child process. Here the record is still wrong and is put right
    // before the document is destroyed.
    tagPtr->toggleCount = 0;
}

// The message gives the lines counted, 2 for a new document, and then the number stored in the
// node, raised here to 3.
TEST_F(BTreeCheckDeathTest, WrongLineCount)
{
    BTreeDoc doc;
    doc.tree()->rootPtr->numLines++;
    EXPECT_DEATH(TkBTreeCheck(doc.tree()),
	    "CheckNodeConsistency: mismatch in numLines \\(2 3\\)");
    doc.tree()->rootPtr->numLines--;
}

} // namespace
