/*
 * toggle_test.cpp --
 *
 *	Tags in the line tree, driven without widgets: adding and removing
 *	ranges, what edits do to toggles, tag roots moving with the toggles,
 *	the forward and backward toggle searches, the tags at a position and
 *	the elide decision. The tree checks itself after every change.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <algorithm>

#include "btree_fixture.h"

namespace {

/* A position as "line.byte", lines counted from 1. */
std::string
Pos(const TkTextIndex &index)
{
    // TkBTreeLinesTo counts from 0, so 1 is added here while bytes stay zero-based. Tables give
    // positions as zero-based lines and expected strings as one-based: doc.Index(0, 2) prints as
    // "1.2" and doc.Index(1, 0) as "2.0".
    return std::to_string(TkBTreeLinesTo(nullptr, index.linePtr) + 1) + "."
	    + std::to_string(index.byteIndex);
}

/* A range of a table, in document lines (from 0) and bytes. */
struct Span {
    // The end is exclusive: {0, 2, 0, 5} covers bytes 2, 3 and 4 of the first line and puts the
    // off toggle at byte 5. A span with equal ends is empty.
    int line1, byte1, line2, byte2;
};

/* Adds or removes the tag over the span; answers TkBTreeTag's answer. */
int
Tag(BTreeDoc &doc, TkTextTag *tagPtr, const Span &span, bool add = true)
{
    // Both indices are built from line and byte right before the call, so none is carried over
    // from before an earlier change to the tree.
    TkTextIndex index1 = doc.Index(span.line1, span.byte1);
    TkTextIndex index2 = doc.Index(span.line2, span.byte2);
    return TkBTreeTag(&index1, &index2, tagPtr, add);
}

/* Start of the final line: where searches over the whole text end. */
TkTextIndex
EndIndex(BTreeDoc &doc)
{
    return doc.Index(doc.NumLines() - 1, 0);
}

/*
 * The toggles a search reports, as "+1.2 -1.5" (on, off): a forward one
 * from index1 to index2, or a backward one from index1 back to index2,
 * latest toggle first.
 */
std::string
Search(TkTextTag *tagPtr, TkTextIndex index1, TkTextIndex index2,
	bool forward)
{
    std::string out;
    TkTextSearch search;
    if (forward) {
	TkBTreeStartSearch(&index1, &index2, tagPtr, &search);
    } else {
	TkBTreeStartSearchBack(&index1, &index2, tagPtr, &search);
    }
    // The step function has to match the start function chosen above, since both work on the same
    // search record. The loop ends when the step answers 0, and by then segPtr must have been
    // cleared, which is checked after the loop.
    while (forward ? TkBTreeNextTag(&search) : TkBTreePrevTag(&search)) {
	// This expectation is non-fatal: a toggle of a foreign tag fails the test but still lands in
	// the string, so the mismatch shown by the caller contains it.
	EXPECT_EQ(search.segPtr->body.toggle.tagPtr, tagPtr);
	out += out.empty() ? "" : " ";
	out += search.segPtr->typePtr == &tkTextToggleOnType ? "+" : "-";
	out += Pos(search.curIndex);
    }
    EXPECT_EQ(search.segPtr, nullptr);
    return out;
}

/* The toggles a forward search reports between two positions. */
std::string
Forward(TkTextTag *tagPtr, TkTextIndex index1, TkTextIndex index2)
{
    return Search(tagPtr, index1, index2, true);
}

/* The same for a backward search, latest toggle first. */
std::string
Backward(TkTextTag *tagPtr, TkTextIndex later, TkTextIndex earlier)
{
    // The later position comes first here, the reverse of Forward. Swapping the two would ask for
    // a search whose end lies behind its start.
    return Search(tagPtr, later, earlier, false);
}

/*
 * The ranges of a tag over the whole document, "1.2-1.5 2.0-2.3", read
 * the way scripts read them: the first character, then the toggles.
 */
std::string
Ranges(BTreeDoc &doc, TkTextTag *tagPtr)
{
    TkTextIndex first = doc.Index(0, 0);
    TkTextIndex last = EndIndex(doc);
    std::vector<std::string> positions;
    // A forward search leaves out a toggle at its own start index, so a range beginning at 1.0
    // would show up with its end alone. Asking whether the first character is tagged supplies that
    // missing start.
    if (TkBTreeCharTagged(&first, tagPtr)) {
	positions.push_back(Pos(first));
    }
    TkTextSearch search;
    TkBTreeStartSearch(&first, &last, tagPtr, &search);
    while (TkBTreeNextTag(&search)) {
	bool on = search.segPtr->typePtr == &tkTextToggleOnType;
	// An even number of positions means no range is open, so the next toggle must be an on; an odd
	// number means the next must be an off. With the first character tagged the list already holds
	// one entry, and the first toggle found has to be an off.
	EXPECT_EQ(on, positions.size() % 2 == 0) << "toggles alternate";
	positions.push_back(Pos(search.curIndex));
    }
    std::string out;
    for (std::size_t i = 0; i < positions.size(); i += 2) {
	out += out.empty() ? "" : " ";
	// Positions are taken in pairs, start then end. A range still open when the search finishes
	// prints "?" as its end, so a lost off toggle appears in the comparison and nothing is read
	// past the vector.
	out += positions[i] + "-"
		+ (i + 1 < positions.size() ? positions[i + 1] : "?");
    }
    return out;
}

/* Two lines of ten characters each. */
void
FillTwoLines(BTreeDoc &doc)
{
    // Letters match their offsets, which helps when reading the tables: on the first line "c" is
    // byte 2 and "j" byte 9, and byte 10 is the newline. On the second line "k" is byte 0.
    doc.Insert(0, 0, "abcdefghij\nklmnopqrst\n");
}

/* Lowest node holding both leaves. */
Node *
CommonAncestor(Node *aPtr, Node *bPtr)
{
    // Levels grow towards the root, so the lower node climbs first until both are equally high;
    // then both climb in step until they meet. The nodes must belong to the same tree. If both are
    // the same leaf, that leaf is the answer.
    while (aPtr->level < bPtr->level) {
	aPtr = aPtr->parentPtr;
    }
    while (bPtr->level < aPtr->level) {
	bPtr = bPtr->parentPtr;
    }
    while (aPtr != bPtr) {
	aPtr = aPtr->parentPtr;
	bPtr = bPtr->parentPtr;
    }
    return aPtr;
}

/* A tag private to one widget, kept out of the tag table like "sel". */
struct PrivateTag {
    // The braces value-initialise the tag, so the fields the constructor leaves alone, such as the
    // toggle count, the root pointer and the elide string, do not hold indeterminate values.
    TkTextTag tag{};
    PrivateTag(TkSharedText *sharedPtr, TkText *ownerPtr) {
	tag.name = "sel";
	tag.textPtr = ownerPtr;
	// Taking the current tag count as priority and then raising the count gives the tag a number
	// above the tags made before it, and keeps arrays sized by numTags and indexed by priority
	// large enough.
	tag.priority = sharedPtr->numTags++;
	tag.wrapMode = TEXT_WRAPMODE_NULL;
	tag.tabStyle = TK_TEXT_TABSTYLE_NONE;
    }
};

/* ------------------------------------------------------------------ */

struct AddCase {
    const char *name;
    // These ranges are tagged in order before the one under test.
    std::vector<Span> existing;
    Span add;
    // Expected answer of TkBTreeTag for the added span; it also decides whether the tree's epoch
    // has to move.
    int changed;
    const char *ranges;
    // In this notation {+t} is an on toggle of tag t and {-t} an off toggle, shown between the
    // text segments they separate.
    const char *line0;		/* Chain of line 0 afterwards. */
};

// Whatever the overlap, one range must remain, with no toggle left inside it. For the first case
// the range 2-5 gets 5-8 added: the off at byte 5 goes, a new off lands at byte 8, and "cdefgh"
// becomes one segment again.
TEST(TkBTreeTag, AddMergesAndReportsChanges)
{
    const AddCase cases[] = {
	{"touches the end of a range", {{0, 2, 0, 5}}, {0, 5, 0, 8}, 1,
	    "1.2-1.8", "ab{+t}cdefgh{-t}ij\n"},
	{"touches the start of a range", {{0, 5, 0, 8}}, {0, 2, 0, 5}, 1,
	    "1.2-1.8", "ab{+t}cdefgh{-t}ij\n"},
	{"fills the gap of two ranges", {{0, 2, 0, 4}, {0, 6, 0, 8}},
	    {0, 4, 0, 6}, 1, "1.2-1.8", "ab{+t}cdefgh{-t}ij\n"},
	{"overlaps a start", {{0, 4, 0, 8}}, {0, 2, 0, 6}, 1,
	    "1.2-1.8", "ab{+t}cdefgh{-t}ij\n"},
	{"swallows two ranges", {{0, 3, 0, 4}, {0, 6, 0, 7}}, {0, 2, 0, 8},
	    1, "1.2-1.8", "ab{+t}cdefgh{-t}ij\n"},
	{"touches a range on the next line", {{1, 0, 1, 3}}, {0, 7, 1, 0},
	    1, "1.7-2.3", "abcdefg{+t}hij\n"},
	{"lies inside a range", {{0, 2, 0, 8}}, {0, 3, 0, 5}, 0,
	    "1.2-1.8", "ab{+t}cdefgh{-t}ij\n"},
	{"ends where the range ends", {{0, 2, 0, 8}}, {0, 4, 0, 8}, 0,
	    "1.2-1.8", "ab{+t}cdefgh{-t}ij\n"},
	{"starts where the range starts", {{0, 2, 0, 8}}, {0, 2, 0, 5}, 0,
	    "1.2-1.8", "ab{+t}cdefgh{-t}ij\n"},
    };
    for (const AddCase &c : cases) {
	SCOPED_TRACE(c.name);
	BTreeDebugScope debug;
	BTreeDoc doc;
	FillTwoLines(doc);
	TkTextTag *tagPtr = doc.MakeTag("t");
	for (const Span &span : c.existing) {
	    Tag(doc, tagPtr, span);
	}
	// The epoch is read after the existing ranges are in place, so the comparison below concerns
	// just the add under test. An add inside a range must answer 0 and leave the epoch alone.
	int epoch = TkBTreeEpoch(doc.tree());
	EXPECT_EQ(Tag(doc, tagPtr, c.add), c.changed);
	EXPECT_EQ(TkBTreeEpoch(doc.tree()) != epoch, c.changed != 0);
	EXPECT_EQ(Ranges(doc, tagPtr), c.ranges);
	EXPECT_EQ(doc.Describe(0), c.line0);
	// The count also covers a toggle that the first line's description cannot show, as in the case
	// whose range ends on the second line.
	EXPECT_EQ(tagPtr->toggleCount, 2);
    }
}

/* The off toggle lands before the on at the same place and they cancel. */
TEST(TkBTreeTag, EmptyRangeLeavesNoToggle)
{
    // With bytes 0 to 2 tagged, these offsets stand at the on toggle, inside the range, at the off
    // toggle, in untagged text and on the newline. None may disturb the existing range.
    for (int byteIndex : {0, 1, 2, 5, 10}) {
	SCOPED_TRACE(byteIndex);
	BTreeDebugScope debug;
	BTreeDoc doc;
	FillTwoLines(doc);
	TkTextTag *tagPtr = doc.MakeTag("t");
	TkTextTag *emptyPtr = doc.MakeTag("e");
	Tag(doc, tagPtr, {0, 0, 0, 2});
	Tag(doc, tagPtr, {0, byteIndex, 0, byteIndex});
	Tag(doc, emptyPtr, {0, byteIndex, 0, byteIndex});
	EXPECT_EQ(doc.Describe(0), "{+t}ab{-t}cdefghij\n");
	EXPECT_EQ(tagPtr->toggleCount, 2);
	EXPECT_EQ(emptyPtr->toggleCount, 0);
	// A tag with no toggles has no root node, so a pair that cancels has to take the root back as
	// well as the count.
	EXPECT_EQ(emptyPtr->tagRootPtr, nullptr);
    }
}

TEST(TkBTreeTag, RemoveFromTheMiddleSplits)
{
    // Removing the middle adds an off and an on: {0, 2, 1, 5} without {0, 8, 1, 0} gets an off at
    // 1.8 and an on at 2.0. Sharing one end with the range just moves that end, and a span
    // reaching beyond both ends leaves nothing.
    const struct {
	Span tagged, removed;
	const char *ranges;
    } cases[] = {
	{{0, 2, 0, 8}, {0, 4, 0, 6}, "1.2-1.4 1.6-1.8"},
	{{0, 2, 1, 5}, {0, 8, 1, 2}, "1.2-1.8 2.2-2.5"},
	{{0, 2, 1, 5}, {0, 8, 1, 0}, "1.2-1.8 2.0-2.5"},
	{{0, 2, 0, 8}, {0, 2, 0, 6}, "1.6-1.8"},
	{{0, 2, 0, 8}, {0, 4, 0, 8}, "1.2-1.4"},
	{{0, 2, 0, 8}, {0, 0, 1, 0}, ""},
    };
    for (const auto &c : cases) {
	SCOPED_TRACE(c.ranges);
	BTreeDebugScope debug;
	BTreeDoc doc;
	FillTwoLines(doc);
	TkTextTag *tagPtr = doc.MakeTag("t");
	Tag(doc, tagPtr, c.tagged);
	EXPECT_EQ(Tag(doc, tagPtr, c.removed, false), 1);
	EXPECT_EQ(Ranges(doc, tagPtr), c.ranges);
    }
}

TEST(TkBTreeTag, RemoveWhereAbsentChangesNothing)
{
    // The neighbouring ranges matter: the removal has to tell "between toggles" from "inside a
    // range". As ends are exclusive, removing bytes 2 to 5 must not touch a range that starts at
    // byte 5, nor may removing from byte 4 touch one that ends there.
    const struct {
	const char *name;
	std::vector<Span> existing;
	Span removed;
	const char *ranges;
    } cases[] = {
	{"tag without toggles", {}, {0, 2, 0, 5}, ""},
	{"between two ranges", {{0, 0, 0, 1}, {0, 7, 0, 9}}, {0, 3, 0, 5},
	    "1.0-1.1 1.7-1.9"},
	{"ending where a range starts", {{0, 0, 0, 1}, {0, 5, 0, 8}},
	    {0, 2, 0, 5}, "1.0-1.1 1.5-1.8"},
	{"starting where a range ends", {{0, 2, 0, 4}}, {0, 4, 0, 6},
	    "1.2-1.4"},
	{"across lines up to a range", {{0, 0, 0, 1}, {1, 4, 1, 6}},
	    {0, 5, 1, 4}, "1.0-1.1 2.4-2.6"},
    };
    for (const auto &c : cases) {
	SCOPED_TRACE(c.name);
	BTreeDebugScope debug;
	BTreeDoc doc;
	FillTwoLines(doc);
	TkTextTag *tagPtr = doc.MakeTag("t");
	for (const Span &span : c.existing) {
	    Tag(doc, tagPtr, span);
	}
	// Reading the epoch after the setup shows that a removal finding nothing to remove is no
	// change at all, not one that is made and then undone.
	int epoch = TkBTreeEpoch(doc.tree());
	EXPECT_EQ(Tag(doc, tagPtr, c.removed, false), 0);
	EXPECT_EQ(TkBTreeEpoch(doc.tree()), epoch);
	EXPECT_EQ(Ranges(doc, tagPtr), c.ranges);
    }
}

/* ------------------------------------------------------------------ */

TEST(TkBTreeCharTagged, AroundToggles)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillTwoLines(doc);
    doc.Insert(2, 0, "uvwxyz\n");
    TkTextTag *tagPtr = doc.MakeTag("t");
    Tag(doc, tagPtr, {0, 2, 0, 5});
    // This range runs from byte 9 of the first line to byte 1 of the third, so the middle line is
    // tagged throughout without holding a toggle. Its answers have to come from the line before.
    Tag(doc, tagPtr, {0, 9, 2, 1});

    // The character at an on toggle is tagged and the one at an off toggle is not: byte 2 answers
    // 1, byte 5 answers 0. Byte 10 is the newline, which is tagged like any other character.
    const struct {
	int line, byteIndex, tagged;
    } cases[] = {
	{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 4, 1}, {0, 5, 0}, {0, 8, 0},
	{0, 9, 1}, {0, 10, 1}, {1, 0, 1}, {1, 10, 1}, {2, 0, 1}, {2, 1, 0},
	{3, 0, 0},
    };
    for (const auto &c : cases) {
	TkTextIndex index = doc.Index(c.line, c.byteIndex);
	EXPECT_EQ(TkBTreeCharTagged(&index, tagPtr), c.tagged)
		<< Pos(index);
    }
}

/* Summaries answer for characters far from any toggle. */
TEST(TkBTreeCharTagged, AcrossLeaves)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 3000);
    TkTextTag *tagPtr = doc.MakeTag("t");
    Tag(doc, tagPtr, {100, 1, 2500, 1});
    ASSERT_GT(tagPtr->tagRootPtr->level, 1);

    const struct {
	int line, byteIndex, tagged;
    } cases[] = {
	{0, 0, 0}, {99, 2, 0}, {100, 0, 0}, {100, 1, 1}, {101, 0, 1},
	{1500, 2, 1}, {2500, 0, 1}, {2500, 1, 0}, {2501, 0, 0}, {3000, 0, 0},
    };
    for (const auto &c : cases) {
	TkTextIndex index = doc.Index(c.line, c.byteIndex);
	EXPECT_EQ(TkBTreeCharTagged(&index, tagPtr), c.tagged)
		<< Pos(index);
    }
}

/* ------------------------------------------------------------------ */

TEST(ToggleSegments, DeletionMovesOrCancelsToggles)
{
    // A toggle whose text is deleted moves to the deletion point, unless its partner lands there
    // too and both vanish. For "only its start", tagging 3-8 and deleting 1-5 puts the on at byte
    // 1, and the off drops by four bytes from 8 to 4. For "its start from another line", the
    // second line joins at byte 5 from its byte 2 on, so the off at byte 5 ends up at 5 + 3 = 8.
    const struct {
	const char *name;
	Span tagged, deleted;
	const char *line0, *ranges;
    } cases[] = {
	{"whole range inside", {0, 3, 0, 5}, {0, 2, 0, 6},
	    "abghij\n", ""},
	{"exactly the range", {0, 3, 0, 5}, {0, 3, 0, 5},
	    "abcfghij\n", ""},
	{"whole range across lines", {0, 8, 1, 3}, {0, 5, 1, 6},
	    "abcdeqrst\n", ""},
	{"only its start", {0, 3, 0, 8}, {0, 1, 0, 5},
	    "a{+t}fgh{-t}ij\n", "1.1-1.4"},
	{"only its end", {0, 3, 0, 8}, {0, 5, 0, 9},
	    "abc{+t}de{-t}j\n", "1.3-1.5"},
	{"its start from another line", {0, 8, 1, 5}, {0, 5, 1, 2},
	    "abcde{+t}mno{-t}pqrst\n", "1.5-1.8"},
	{"its end into another line", {0, 2, 0, 8}, {0, 5, 1, 2},
	    "ab{+t}cde{-t}mnopqrst\n", "1.2-1.5"},
    };
    for (const auto &c : cases) {
	SCOPED_TRACE(c.name);
	BTreeDebugScope debug;
	BTreeDoc doc;
	FillTwoLines(doc);
	TkTextTag *tagPtr = doc.MakeTag("t");
	Tag(doc, tagPtr, c.tagged);
	doc.Delete(c.deleted.line1, c.deleted.byte1, c.deleted.line2,
		c.deleted.byte2);
	EXPECT_EQ(doc.Describe(0), c.line0);
	EXPECT_EQ(Ranges(doc, tagPtr), c.ranges);
	// An empty expectation means the range is gone, and then neither toggles nor a root may stay
	// behind; Ranges alone would not notice a stale root.
	if (c.ranges[0] == '\0') {
	    EXPECT_EQ(tagPtr->toggleCount, 0);
	    EXPECT_EQ(tagPtr->tagRootPtr, nullptr);
	}
    }
}

/* Toggles carried into another leaf leave the counts of the old one. */
TEST(ToggleSegments, DeletionAcrossLeaves)
{
    const struct {
	Span tagged, deleted;
	const char *ranges;
    } cases[] = {
	{{150, 1, 160, 2}, {20, 1, 155, 0}, "21.1-26.2"},
	{{150, 1, 170, 2}, {20, 1, 170, 1}, "21.1-21.2"},
	{{20, 2, 170, 2}, {21, 0, 170, 0}, "21.2-22.2"},
	{{150, 1, 151, 1}, {20, 1, 170, 1}, ""},
    };
    for (const auto &c : cases) {
	SCOPED_TRACE(c.ranges);
	BTreeDebugScope debug;
	BTreeDoc doc;
	FillLines(doc, 200);
	TkTextTag *tagPtr = doc.MakeTag("t");
	Tag(doc, tagPtr, c.tagged);
	// If both ends shared a leaf, no toggle would have to change nodes and the case would miss its
	// point, so the layout is asserted first.
	ASSERT_NE(doc.Line(c.deleted.line1)->parentPtr,
		doc.Line(c.deleted.line2)->parentPtr);
	doc.Delete(c.deleted.line1, c.deleted.byte1, c.deleted.line2,
		c.deleted.byte2);
	EXPECT_EQ(Ranges(doc, tagPtr), c.ranges);
    }
}

/*
 * Off toggles keep text after them, on toggles before them: text put
 * between two ranges carries neither tag.
 */
TEST(ToggleSegments, InsertionAtToggles)
{
    // Offsets count bytes, not characters: the two characters inserted at the range start take 2 +
    // 4 = 6 bytes, moving 1.2 to 1.8. The pair C0 80 is Tcl's two-byte form of the null character.
    // The literal after it is split because "d" is a hex digit and would otherwise be read as part
    // of the escape.
    const struct {
	const char *name;
	int byteIndex;
	const char *text;
	const char *line0, *line1, *rangesA, *rangesB;
    } cases[] = {
	{"between two ranges", 4, "XY",
	    "ab{+a}cd{-a}XY{+b}ef{-b}ghij\n", "klmnopqrst\n",
	    "1.2-1.4", "1.6-1.8"},
	{"at a range start", 2, "\xC3\xA9\xF0\x9F\x98\x80",
	    "ab\xC3\xA9\xF0\x9F\x98\x80{+a}cd{-a}{+b}ef{-b}ghij\n",
	    "klmnopqrst\n", "1.8-1.10", "1.10-1.12"},
	{"inside a range", 3, "\xC0\x80",
	    "ab{+a}c\xC0\x80" "d{-a}{+b}ef{-b}ghij\n", "klmnopqrst\n",
	    "1.2-1.6", "1.6-1.8"},
	{"after the last range", 6, "\xE2\x82\xAC",
	    "ab{+a}cd{-a}{+b}ef{-b}\xE2\x82\xACghij\n", "klmnopqrst\n",
	    "1.2-1.4", "1.4-1.6"},
	{"newline between two ranges", 4, "X\nY",
	    "ab{+a}cd{-a}X\n", "Y{+b}ef{-b}ghij\n", "1.2-1.4", "2.1-2.3"},
	{"newline at a range start", 2, "\n",
	    "ab\n", "{+a}cd{-a}{+b}ef{-b}ghij\n", "2.0-2.2", "2.2-2.4"},
    };
    for (const auto &c : cases) {
	SCOPED_TRACE(c.name);
	BTreeDebugScope debug;
	BTreeDoc doc;
	FillTwoLines(doc);
	TkTextTag *aPtr = doc.MakeTag("a");
	TkTextTag *bPtr = doc.MakeTag("b");
	// The ranges share byte 4, where the off of one and the on of the other stand together. Text
	// inserted there has to go between them, and an inserted newline has to send the on toggle to
	// the new line while the off stays behind.
	Tag(doc, aPtr, {0, 2, 0, 4});
	Tag(doc, bPtr, {0, 4, 0, 6});
	doc.Insert(0, c.byteIndex, c.text);
	EXPECT_EQ(doc.Describe(0), c.line0);
	EXPECT_EQ(doc.Describe(1), c.line1);
	EXPECT_EQ(Ranges(doc, aPtr), c.rangesA);
	EXPECT_EQ(Ranges(doc, bPtr), c.rangesB);
    }
}

/* ------------------------------------------------------------------ */

/*
 * The root is the lowest node holding every toggle: it climbs as ranges
 * appear farther away and comes back down as they go again.
 */
TEST(TkBTreeChangeNodeToggleCount, RootFollowsToggles)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 4000);
    // With fewer levels there would be too little room for the root to climb from a leaf in steps.
    ASSERT_GE(doc.tree()->rootPtr->level, 2);
    TkTextTag *tagPtr = doc.MakeTag("t");
    // The first line is the fixed starting point; the later ones lie roughly farther and farther
    // away, with the last two near opposite ends of the text.
    const int lines[] = {1000, 1001, 1040, 1400, 3900, 10};
    std::vector<Node *> roots;

    for (int line : lines) {
	Tag(doc, tagPtr, {line, 0, line, 1});
	// The expected root is worked out apart from the tag code: start at the leaf of the first line
	// and fold in the leaf of each line tagged so far, stopping after the current one. A range
	// lies within one line, so both of its toggles are in that line's leaf.
	Node *expectPtr = doc.Line(lines[0])->parentPtr;
	for (int other : lines) {
	    expectPtr = CommonAncestor(expectPtr, doc.Line(other)->parentPtr);
	    if (other == line) {
		break;
	    }
	}
	EXPECT_EQ(tagPtr->tagRootPtr, expectPtr) << "after line " << line;
	roots.push_back(tagPtr->tagRootPtr);
    }
    EXPECT_EQ(roots.front()->level, 0);
    EXPECT_EQ(roots.back(), doc.tree()->rootPtr);

    // Ranges go in the reverse order of their adding. After lines[i] is removed, lines[0] to
    // lines[i - 1] remain tagged, the same set as when roots[i - 1] was recorded. Toggles add no
    // lines, so the recorded nodes still apply.
    for (int i = (int) roots.size() - 1; i > 0; i--) {
	Tag(doc, tagPtr, {lines[i], 0, lines[i], 1}, false);
	EXPECT_EQ(tagPtr->tagRootPtr, roots[i - 1]) << "removed " << lines[i];
    }
    // The last range is removed outside the loop because there is no earlier root to compare with:
    // the tag must end with no root at all.
    Tag(doc, tagPtr, {lines[0], 0, lines[0], 1}, false);
    EXPECT_EQ(tagPtr->tagRootPtr, nullptr);
    EXPECT_EQ(tagPtr->toggleCount, 0);
}

/* ------------------------------------------------------------------ */

struct SearchCase {
    Span bounds;		/* First and last index, or later and
				 * earlier for a backward search. */
    const char *toggles;
};

// A toggle at the first index is left out and one at the last index is included. From 1.2 the
// search starts with "-1.5", and up to 1.5 it still reports "-1.5". Equal bounds therefore report
// nothing.
TEST(TkBTreeNextTag, ReportsTogglesAfterFirstUpToLast)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillTwoLines(doc);
    TkTextTag *tagPtr = doc.MakeTag("t");
    TkTextTag *otherPtr = doc.MakeTag("o");
    Tag(doc, tagPtr, {0, 2, 0, 5});
    Tag(doc, tagPtr, {0, 7, 1, 3});
    // Toggles of a second tag lie among those searched for, at 1.1 and 1.9, and must be passed
    // over.
    Tag(doc, otherPtr, {0, 1, 0, 9});

    const SearchCase cases[] = {
	{{0, 0, 2, 0}, "+1.2 -1.5 +1.7 -2.3"},
	{{0, 2, 2, 0}, "-1.5 +1.7 -2.3"},
	{{0, 0, 0, 5}, "+1.2 -1.5"},
	{{0, 3, 0, 4}, ""},
	{{0, 5, 0, 7}, "+1.7"},
	{{0, 5, 0, 6}, ""},
	{{0, 6, 1, 0}, "+1.7"},
	{{1, 0, 1, 3}, "-2.3"},
	{{1, 3, 2, 0}, ""},
	{{0, 4, 0, 4}, ""},
    };
    for (const SearchCase &c : cases) {
	EXPECT_EQ(Forward(tagPtr, doc.Index(c.bounds.line1,
		c.bounds.byte1), doc.Index(c.bounds.line2, c.bounds.byte2)),
		c.toggles) << c.bounds.line1 << "." << c.bounds.byte1 << " "
		<< c.bounds.line2 << "." << c.bounds.byte2;
    }
    // A tag never applied has no root to start from, so the search must be finished before its
    // first step.
    EXPECT_EQ(Forward(doc.MakeTag("none"), doc.Index(0, 0),
	    EndIndex(doc)), "");
}

// The bounds mirror the forward search: a toggle at the later index is left out and one at the
// earlier index is included. From 2.0 back, "-2.0" is missing; back to 1.2, "+1.2" is reported,
// while back to 1.3 it is not.
TEST(TkBTreePrevTag, ReportsTogglesFromEarlierBeforeLater)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillTwoLines(doc);
    TkTextTag *tagPtr = doc.MakeTag("t");
    TkTextTag *otherPtr = doc.MakeTag("o");
    Tag(doc, tagPtr, {0, 2, 0, 5});
    // This range ends at byte 0 of the second line, so its off toggle is the first thing on that
    // line. A search coming from further back must still report it before crossing to the line
    // above.
    Tag(doc, tagPtr, {0, 7, 1, 0});
    Tag(doc, tagPtr, {1, 4, 1, 6});
    Tag(doc, otherPtr, {0, 1, 1, 9});

    const SearchCase cases[] = {
	{{2, 0, 0, 0}, "-2.6 +2.4 -2.0 +1.7 -1.5 +1.2"},
	{{1, 6, 0, 0}, "+2.4 -2.0 +1.7 -1.5 +1.2"},
	{{1, 0, 0, 0}, "+1.7 -1.5 +1.2"},
	{{2, 0, 0, 2}, "-2.6 +2.4 -2.0 +1.7 -1.5 +1.2"},
	{{2, 0, 0, 3}, "-2.6 +2.4 -2.0 +1.7 -1.5"},
	{{2, 0, 1, 0}, "-2.6 +2.4 -2.0"},
	{{2, 0, 1, 1}, "-2.6 +2.4"},
	{{0, 6, 0, 5}, "-1.5"},
	{{0, 5, 0, 5}, ""},
	{{0, 5, 0, 3}, ""},
	{{1, 3, 0, 8}, "-2.0"},
    };
    for (const SearchCase &c : cases) {
	EXPECT_EQ(Backward(tagPtr, doc.Index(c.bounds.line1,
		c.bounds.byte1), doc.Index(c.bounds.line2, c.bounds.byte2)),
		c.toggles) << c.bounds.line1 << "." << c.bounds.byte1 << " "
		<< c.bounds.line2 << "." << c.bounds.byte2;
    }
    EXPECT_EQ(Backward(doc.MakeTag("none"), EndIndex(doc),
	    doc.Index(0, 0)), "");
}

/* Down to the document start, a toggle at the very first position counts. */
TEST(TkBTreePrevTag, ToDocumentStart)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillTwoLines(doc);
    TkTextTag *tagPtr = doc.MakeTag("t");
    // A forward search from the same position would leave this on toggle out, being at its start;
    // for a backward search it lies at the included end.
    Tag(doc, tagPtr, {0, 0, 0, 2});
    Tag(doc, tagPtr, {1, 0, 1, 1});
    EXPECT_EQ(Backward(tagPtr, EndIndex(doc), doc.Index(0, 0)),
	    "-2.1 +2.0 -1.2 +1.0");
    EXPECT_EQ(Backward(tagPtr, doc.Index(0, 1), doc.Index(0, 0)),
	    "+1.0");
}

/* Both searches pass subtrees without the tag by their summaries. */
TEST(TkBTreeSearch, AcrossLeaves)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 3000);
    ASSERT_GE(doc.tree()->rootPtr->level, 2);
    TkTextTag *tagPtr = doc.MakeTag("t");
    // The three ranges leave gaps of hundreds or thousands of lines without toggles. The middle
    // one spans two lines, printed as 700.0 and 701.2.
    Tag(doc, tagPtr, {4, 1, 4, 2});
    Tag(doc, tagPtr, {699, 0, 700, 2});
    Tag(doc, tagPtr, {2998, 2, 2999, 1});

    std::string all = "+5.1 -5.2 +700.0 -701.2 +2999.2 -3000.1";
    EXPECT_EQ(Forward(tagPtr, doc.Index(0, 0), EndIndex(doc)), all);
    EXPECT_EQ(Backward(tagPtr, EndIndex(doc), doc.Index(0, 0)),
	    "-3000.1 +2999.2 -701.2 +700.0 -5.2 +5.1");

    // Both directions run over the same bounds, so the rows show the difference at the ends.
    // Between 700.0 and 701.2 the forward search reports just the off and the backward one just
    // the on. With a toggle solely on the last bound, as in {5, 0, 699, 0}, forward finds it and
    // backward finds nothing.
    const struct {
	Span bounds;
	const char *forward, *backward;
    } cases[] = {
	{{600, 0, 2000, 0}, "+700.0 -701.2", "-701.2 +700.0"},
	{{699, 0, 700, 2}, "-701.2", "+700.0"},
	{{5, 0, 699, 0}, "+700.0", ""},
	{{700, 1, 2999, 0}, "-701.2 +2999.2", "+2999.2 -701.2"},
	{{0, 0, 4, 2}, "+5.1 -5.2", "+5.1"},
	{{2998, 2, 3000, 0}, "-3000.1", "-3000.1 +2999.2"},
    };
    for (const auto &c : cases) {
	TkTextIndex first = doc.Index(c.bounds.line1, c.bounds.byte1);
	TkTextIndex last = doc.Index(c.bounds.line2, c.bounds.byte2);
	SCOPED_TRACE(Pos(first) + " " + Pos(last));
	EXPECT_EQ(Forward(tagPtr, first, last), c.forward);
	EXPECT_EQ(Backward(tagPtr, last, first), c.backward);
    }
}

/*
 * Subtrees between the bounds that hold none of the tag's toggles must
 * count their lines: the toggles beyond them lie past the search's end.
 */
TEST(TkBTreeSearch, StopsAfterSkippedSubtrees)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 3000);
    // The test needs a node with at least three children, so that one or more lie between the
    // first and the last. If the root has too few, its first child is tried, and the assertions
    // below stop the test if that does not fit either.
    Node *nodePtr = doc.tree()->rootPtr;
    if (nodePtr->numChildren < 3) {
	nodePtr = nodePtr->children.nodePtr;
    }
    ASSERT_GT(nodePtr->level, 0);
    ASSERT_GE(nodePtr->numChildren, 3);
    Node *lastPtr = nodePtr->children.nodePtr;
    while (lastPtr->nextPtr != nullptr) {
	lastPtr = lastPtr->nextPtr;
    }
    // Going down the first children ends at the leaf with the node's first line. Lines hang from
    // leaves and nodes from the levels above, so linePtr may be read just at level 0.
    Node *leafPtr = nodePtr;
    while (leafPtr->level > 0) {
	leafPtr = leafPtr->children.nodePtr;
    }
    int firstLine = TkBTreeLinesTo(nullptr, leafPtr->children.linePtr);
    int lastOfFirst = firstLine + nodePtr->children.nodePtr->numLines - 1;
    int firstOfLast = firstLine + nodePtr->numLines - lastPtr->numLines;
    TkTextTag *tagPtr = doc.MakeTag("t");
    Tag(doc, tagPtr, {lastOfFirst, 0, lastOfFirst, 1});
    Tag(doc, tagPtr, {firstOfLast, 0, firstOfLast, 1});

    std::string early = "-" + std::to_string(lastOfFirst + 1) + ".1";
    std::string late = "+" + std::to_string(firstOfLast + 1) + ".0";
    // The search starts on the on toggle, which is left out, so the off one byte later is the sole
    // result. It ends one line before the last child, whose on toggle would appear if the lines
    // skipped were not counted.
    EXPECT_EQ(Forward(tagPtr, doc.Index(lastOfFirst, 0),
	    doc.Index(firstOfLast - 1, 0)), early);
    // The mirror image: the off at the start is left out, the on before it is reported, and the
    // search must stop one line after the end of the first child.
    EXPECT_EQ(Backward(tagPtr, doc.Index(firstOfLast, 1),
	    doc.Index(lastOfFirst + 1, 0)), late);
}

/* ------------------------------------------------------------------ */

std::vector<TkTextTag *>
GetTags(BTreeDoc &doc, int line, int byteIndex, const TkText *textPtr)
{
    TkTextIndex index = doc.Index(line, byteIndex);
    TagInfo info;
    TkTextTag **tagPtrs = TkBTreeGetTags(&index, textPtr, &info);
    std::vector<TkTextTag *> tags;
    // No tags is answered with a null pointer, not an empty array. The record is released below in
    // that case too.
    if (tagPtrs == nullptr) {
	EXPECT_EQ(info.numTags, 0);
    } else {
	EXPECT_EQ(tagPtrs, info.tagPtrs);
	// The pointers are copied out before the release, because the array belongs to the record and
	// may not be used after it.
	tags.assign(tagPtrs, tagPtrs + info.numTags);
    }
    TkTextFreeTagInfo(&info);
    return tags;
}

/* A widget sees shared tags and its own private ones, not a peer's. */
TEST(TkBTreeGetTags, LeavesOutPeersPrivateTags)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillTwoLines(doc);
    TkText *aPtr = doc.AddClient(-1);
    TkText *bPtr = doc.AddClient(-1);
    TkTextTag *bothPtr = doc.MakeTag("both");
    TkTextTag *earlyPtr = doc.MakeTag("early");
    PrivateTag selA(doc.shared(), aPtr), selB(doc.shared(), bPtr);
    Tag(doc, earlyPtr, {0, 0, 0, 3});
    Tag(doc, bothPtr, {0, 1, 0, 6});
    Tag(doc, &selA.tag, {0, 2, 0, 5});
    Tag(doc, &selB.tag, {0, 3, 1, 8});

    using Tags = std::vector<TkTextTag *>;
    // With no widget given nothing is filtered, so both private tags appear. The lists are
    // compared in order, here that of the on toggles along the line.
    EXPECT_EQ(GetTags(doc, 0, 4, nullptr), (Tags{bothPtr, &selA.tag,
	    &selB.tag}));
    EXPECT_EQ(GetTags(doc, 0, 4, aPtr), (Tags{bothPtr, &selA.tag}));
    EXPECT_EQ(GetTags(doc, 0, 4, bPtr), (Tags{bothPtr, &selB.tag}));
    // The tag switched on at byte 0 comes before the one switched on at byte 1, though it was made
    // later and so has the higher priority. Callers must not take this list as sorted by priority.
    EXPECT_EQ(GetTags(doc, 0, 2, nullptr), (Tags{earlyPtr, bothPtr,
	    &selA.tag}));
    EXPECT_EQ(GetTags(doc, 1, 0, nullptr), (Tags{&selB.tag}));
    EXPECT_EQ(GetTags(doc, 1, 0, aPtr), Tags{});
    EXPECT_EQ(GetTags(doc, 0, 9, bPtr), (Tags{&selB.tag}));
    EXPECT_EQ(GetTags(doc, 1, 9, nullptr), Tags{});
}

/* Tags on through the summaries of earlier subtrees. */
TEST(TkBTreeGetTags, AcrossLeaves)
{
    BTreeDebugScope debug;
    BTreeDoc doc;
    FillLines(doc, 2000);
    TkTextTag *longPtr = doc.MakeTag("long");
    TkTextTag *shortPtr = doc.MakeTag("short");
    TkTextTag *pairPtr = doc.MakeTag("pair");
    Tag(doc, longPtr, {3, 0, 1900, 0});
    Tag(doc, shortPtr, {1000, 0, 1000, 2});
    Tag(doc, pairPtr, {20, 0, 30, 0});
    Tag(doc, pairPtr, {40, 0, 1500, 1});

    using Tags = std::vector<TkTextTag *>;
    Tags tags = GetTags(doc, 1000, 1, nullptr);
    // Across subtrees the order of the result is not part of what is tested, so both lists are
    // sorted by address and compared as sets.
    std::sort(tags.begin(), tags.end());
    Tags expect{longPtr, shortPtr, pairPtr};
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(tags, expect);
    EXPECT_EQ(GetTags(doc, 35, 0, nullptr), Tags{longPtr});
    EXPECT_EQ(GetTags(doc, 1950, 0, nullptr), Tags{});
}

/* Past the inline arrays, both grow and the caller frees them. */
TEST(TkBTreeGetTags, MoreTagsThanInlineSpace)
{
    BTreeDoc doc;
    FillTwoLines(doc);
    std::vector<TkTextTag *> tags;
    for (int i = 0; i < TEXT_INLINE_TAGS + 8; i++) {
	tags.push_back(doc.MakeTag(("t" + std::to_string(i)).c_str()));
	Tag(doc, tags.back(), {0, 2, 0, 5});
    }
    TkTextIndex index = doc.Index(0, 3);
    TagInfo info;
    ASSERT_NE(TkBTreeGetTags(&index, nullptr, &info), nullptr);
    EXPECT_EQ(info.numTags, TEXT_INLINE_TAGS + 8);
    EXPECT_TRUE(info.tagSpace.Grown());
    EXPECT_EQ(info.tagPtrs, info.tagSpace.Data());
    // The list is copied while the grown array still exists; the release below gives it up and
    // turns tagPtrs back to the inline space.
    std::vector<TkTextTag *> got(info.tagPtrs, info.tagPtrs + info.numTags);
    std::sort(got.begin(), got.end());
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(got, tags);
    TkTextFreeTagInfo(&info);
    EXPECT_FALSE(info.tagSpace.Grown());
    EXPECT_EQ(info.tagPtrs, info.tagSpace.Data());
}

/* ------------------------------------------------------------------ */

void
SetElide(TkTextTag *tagPtr, int elide)
{
    // Both fields are set because the value in elide counts only when elideString shows that the
    // option was given. The string is a literal with its const cast away, so it must be neither
    // written nor freed through the tag.
    tagPtr->elideString = const_cast<char *>(elide ? "1" : "0");
    tagPtr->elide = elide;
}

// Without a record the caller gets just the decision and has nothing to clean up. With one,
// TkTextFreeElideInfo has to follow before the record is filled again.
int
IsElided(BTreeDoc &doc, const TkText *textPtr, int line, int byteIndex,
	TkTextElideInfo *infoPtr = nullptr)
{
    TkTextIndex index = doc.Index(line, byteIndex);
    return TkTextIsElided(textPtr, &index, infoPtr);
}

/* The elide tag of highest priority on decides, also when it is false. */
TEST(TkTextIsElided, HigherPriorityWins)
{
    const struct {
	int outerElide, innerElide;
	int outerOnly, both, none;
    } cases[] = {
	{1, 0, 1, 0, 0},
	{0, 1, 0, 1, 0},
	{1, 1, 1, 1, 0},
	{0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
	SCOPED_TRACE(std::to_string(c.outerElide) + " "
		+ std::to_string(c.innerElide));
	BTreeDoc doc;
	FillLines(doc, 300);
	// The outer tag is made first and so has the lower priority. Where both are on, the inner one
	// decides, even if its value is 0 and the outer one asks for hiding.
	TkTextTag *outerPtr = doc.MakeTag("outer");
	TkTextTag *innerPtr = doc.MakeTag("inner");
	TkTextTag *plainPtr = doc.MakeTag("plain");
	SetElide(outerPtr, c.outerElide);
	SetElide(innerPtr, c.innerElide);
	plainPtr->elide = 1;		/* -elide not set: never counts. */
	Tag(doc, outerPtr, {2, 0, 250, 0});
	Tag(doc, innerPtr, {100, 1, 200, 0});
	Tag(doc, plainPtr, {0, 0, 299, 0});

	TkTextElideInfo info;
	EXPECT_EQ(IsElided(doc, nullptr, 50, 0, &info), c.outerOnly);
	EXPECT_EQ(info.elidePriority, outerPtr->priority);
	TkTextFreeElideInfo(&info);
	EXPECT_EQ(IsElided(doc, nullptr, 100, 1, &info), c.both);
	EXPECT_EQ(info.elidePriority, innerPtr->priority);
	TkTextFreeElideInfo(&info);
	EXPECT_EQ(IsElided(doc, nullptr, 100, 0, nullptr), c.outerOnly);
	EXPECT_EQ(IsElided(doc, nullptr, 220, 0, nullptr), c.outerOnly);
	EXPECT_EQ(IsElided(doc, nullptr, 260, 0, &info), c.none);
	// A priority of -1 means that no tag with -elide set is on here. The plain tag is on at this
	// line with elide 1, yet neither the answer nor the priority shows it.
	EXPECT_EQ(info.elidePriority, -1);
	TkTextFreeElideInfo(&info);
    }
}

/* The record keeps the segment holding the index and its start. */
TEST(TkTextIsElided, KeepsSegmentAndCounts)
{
    BTreeDoc doc;
    FillTwoLines(doc);
    TkTextTag *tagPtr = doc.MakeTag("t");
    SetElide(tagPtr, 1);
    Tag(doc, tagPtr, {0, 2, 0, 4});
    Tag(doc, tagPtr, {0, 6, 0, 8});

    TkTextElideInfo info;
    EXPECT_EQ(IsElided(doc, nullptr, 0, 7, &info), 1);
    EXPECT_EQ(info.numTags, doc.shared()->numTags);
    EXPECT_EQ(std::string(TkTextSegChars(info.segPtr), info.segPtr->size),
	    "gh");
    EXPECT_EQ(info.segOffset, 6);
    // Three toggles of the tag precede byte 7: on at 2, off at 4 and on at 6. The odd count means
    // the tag is on. The arrays are indexed by priority, not by order of discovery.
    EXPECT_EQ(info.tagCnts[tagPtr->priority], 3);
    EXPECT_EQ(info.tagPtrs[tagPtr->priority], tagPtr);
    TkTextFreeElideInfo(&info);
}

/* A selection that is not shown neither hides nor shows text. */
TEST(TkTextIsElided, SelectionTagNeedsVisibleSelection)
{
    BTreeDoc doc;
    FillTwoLines(doc);
    TkText *aPtr = doc.AddClient(-1);
    TkText *bPtr = doc.AddClient(-1);
    TkTextTag *lowPtr = doc.MakeTag("low");
    PrivateTag sel(doc.shared(), aPtr);
    // The decision recognises a widget's selection through this pointer, so the tag has to be
    // linked here for its visibility to matter.
    aPtr->selTagPtr = &sel.tag;
    SetElide(lowPtr, 1);
    SetElide(&sel.tag, 0);
    Tag(doc, lowPtr, {0, 0, 0, 9});
    Tag(doc, &sel.tag, {0, 2, 0, 5});

    // The selection has the higher priority and elide 0, the other tag elide 1. With neither focus
    // nor inactive border the selection is passed over and the lower tag hides the text; either
    // one is enough to make it count and show the text.
    const struct {
	int flags;
	bool inactiveBorder;
	int elided;
    } cases[] = {
	{0, false, 1},
	{GOT_FOCUS, false, 0},
	{0, true, 0},
	{GOT_FOCUS, true, 0},
    };
    for (const auto &c : cases) {
	aPtr->flags = c.flags;
	// The cast merely gives a non-null border pointer; it does not point to a real border and must
	// not be used for drawing.
	aPtr->inactiveSelBorder = c.inactiveBorder
		? reinterpret_cast<Tk_3DBorder>(aPtr) : nullptr;
	EXPECT_EQ(IsElided(doc, aPtr, 0, 3), c.elided)
		<< c.flags << " " << c.inactiveBorder;
    }
    EXPECT_EQ(IsElided(doc, bPtr, 0, 3), 0);
    // Byte 6 lies after the selection but inside the lower tag, so the text stays hidden even
    // though the selection is visible.
    EXPECT_EQ(IsElided(doc, aPtr, 0, 6), 1);
}

/* More priorities than the inline arrays hold. */
TEST(TkTextIsElided, MoreTagsThanInlineSpace)
{
    BTreeDoc doc;
    FillTwoLines(doc);
    std::vector<TkTextTag *> tags;
    for (int i = 0; i < TEXT_INLINE_TAGS + 50; i++) {
	tags.push_back(doc.MakeTag(("t" + std::to_string(i)).c_str()));
    }
    // One deciding tag has a low priority that fits the inline arrays and the other lies beyond
    // them, so a result based on the inline part alone would wrongly be 1 at byte 5.
    SetElide(tags[3], 1);
    SetElide(tags[TEXT_INLINE_TAGS + 20], 0);
    Tag(doc, tags[3], {0, 0, 1, 0});
    Tag(doc, tags[TEXT_INLINE_TAGS + 20], {0, 4, 0, 6});

    TkTextElideInfo info;
    EXPECT_EQ(IsElided(doc, nullptr, 0, 5, &info), 0);
    EXPECT_EQ(info.elidePriority, TEXT_INLINE_TAGS + 20);
    EXPECT_TRUE(info.deftagCnts.Grown());
    TkTextFreeElideInfo(&info);
    // After the release the working pointer must refer to the record's own storage again, not to
    // the array just given up.
    EXPECT_EQ(info.tagCnts, info.deftagCnts.Data());
    EXPECT_EQ(IsElided(doc, nullptr, 0, 7, nullptr), 1);
}

/* ------------------------------------------------------------------ */

/* Broken toggle bookkeeping stops the process with its message. */
class ToggleDeathTest : public testing::Test {
protected:
    void SetUp() override {
	// In this style the death test child runs the test binary afresh up to the statement expected
	// to die, so the setup before it must be repeatable. The damage is done in the child, which
	// leaves the parent's tree intact for the next check.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

/* The first toggle of the tag on line 0; the tree is a single leaf. */
TkTextSegment *
FirstToggle(BTreeDoc &doc)
{
    TkTextSegment *segPtr = doc.Line(0)->segPtr;
    // There is no test for the end of the chain: the line must hold an on toggle, or the walk runs
    // off its end.
    while (segPtr->typePtr != &tkTextToggleOnType) {
	segPtr = segPtr->nextPtr;
    }
    return segPtr;
}

// In a single leaf that leaf is itself the tag's root, and a root keeps no summary for its tag.
// The last check adds such a summary and calls checkProc on the toggle directly, so the message
// comes from that procedure and not from another part of the tree check.
TEST_F(ToggleDeathTest, ToggleCheckProc)
{
    BTreeDoc doc;
    FillTwoLines(doc);
    TkTextTag *tagPtr = doc.MakeTag("t");
    Tag(doc, tagPtr, {0, 2, 0, 5});
    TkTextSegment *segPtr = FirstToggle(doc);
    TkTextLine *linePtr = doc.Line(0);

    EXPECT_DEATH({
	segPtr->size = 1;
	TkBTreeCheck(doc.tree());
    }, "ToggleCheckProc: segment had non-zero size");
    EXPECT_DEATH({
	segPtr->body.toggle.inNodeCounts = 0;
	TkBTreeCheck(doc.tree());
    }, "ToggleCheckProc: toggle counts not updated in nodes");
    EXPECT_DEATH({
	Summary summary;
	summary.tagPtr = tagPtr;
	summary.toggleCount = 1;
	summary.nextPtr = linePtr->parentPtr->summaryPtr;
	linePtr->parentPtr->summaryPtr = &summary;
	segPtr->typePtr->checkProc(segPtr, linePtr);
    }, "ToggleCheckProc: tag present in root node summary");
}

TEST_F(ToggleDeathTest, SummariesBelowTheRoot)
{
    BTreeDoc doc;
    FillLines(doc, 100);
    TkTextTag *tagPtr = doc.MakeTag("t");
    Tag(doc, tagPtr, {2, 0, 2, 1});
    Tag(doc, tagPtr, {90, 0, 90, 1});
    Node *leafPtr = doc.Line(2)->parentPtr;
    Node *rootPtr = tagPtr->tagRootPtr;
    // The toggles must fall into different leaves: the root then lies above them and the leaf
    // needs a summary. The next assertion makes sure this tag's summary heads the list, since the
    // checks below change the head.
    ASSERT_NE(leafPtr, rootPtr);
    ASSERT_EQ(leafPtr->summaryPtr->tagPtr, tagPtr);

    EXPECT_DEATH({
	leafPtr->summaryPtr = leafPtr->summaryPtr->nextPtr;
	TkTextSegment *segPtr = doc.Line(2)->segPtr;
	segPtr->typePtr->checkProc(segPtr, doc.Line(2));
    }, "ToggleCheckProc: tag not present in node");
    // Two ranges make four toggles, and the change of 1 raises the tag's total to 5, the maximum
    // in the message. The leaf's forged count of 5 becomes 6, more than the tag has altogether.
    EXPECT_DEATH({
	leafPtr->summaryPtr->toggleCount = 5;
	TkBTreeChangeNodeToggleCount(leafPtr, tagPtr, 1);
    }, "ChangeNodeToggleCount: bad toggle count \\(6\\) max \\(5\\)");

    /* A root whose children lost their summaries. */
    auto dropChildSummaries = [rootPtr]() {
	for (Node *childPtr = rootPtr->children.nodePtr; childPtr != nullptr;
		childPtr = childPtr->nextPtr) {
	    childPtr->summaryPtr = nullptr;
	}
    };
    // The bounds are made from the intact tree, so the statements expected to die contain just the
    // damage and the search.
    TkTextIndex first = doc.Index(0, 0);
    TkTextIndex last = EndIndex(doc);
    EXPECT_DEATH({
	dropChildSummaries();
	Forward(tagPtr, first, last);
    }, "TkBTreeNextTag found incorrect tag summary info\\.");
    EXPECT_DEATH({
	dropChildSummaries();
	Backward(tagPtr, last, first);
    }, "TkBTreePrevTag found incorrect tag summary info\\.");
}

}  // namespace
