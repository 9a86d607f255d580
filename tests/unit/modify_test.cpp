/*
 * modify_test.cpp --
 *
 *	Text changes seen from inside the widgets: where the peers' views go
 *	after an insertion or a deletion, reading text back with lines hidden
 *	for one widget, signed counting, and bytes no Tcl script would hand
 *	over. Widgets live in the unit interpreter; the tree checks itself
 *	after every change.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orloInt.h"
#include "unit.h"
#include "unit_widget.h"

namespace {

/* An index of a widget; the test fails on a bad one. */
TkTextIndex
Index(TkText *textPtr, const char *string)
{
    TkTextIndex index;
    index.textPtr = textPtr;
    EXPECT_EQ(TkTextGetIndex(UnitInterp(), textPtr, string, &index), TCL_OK)
	    << string;
    return index;
}

/* An index printed for its widget. */
std::string
Print(TkText *textPtr, const TkTextIndex &index)
{
    char buffer[TK_POS_CHARS];
    TkTextPrintIndex(textPtr, &index, buffer);
    return buffer;
}

/* Widget .t holding three lines, and peers of it. */
class ModifyTest : public ::testing::Test {
protected:
    void SetUp() override {
	UnitEval("orlo .t; .t debug 1");
	UnitEval("set text \"line one\\nline two is long\\nline three\"; "
		".t insert end $text");
	textPtr = UnitWidget(".t");
    }
    void TearDown() override {
	UnitEval("foreach w [winfo children .] {destroy $w}");
    }

    /* A new peer of .t whose top is at index. */
    TkText *Peer(const char *pathName, const char *index) {
	UnitEval(std::string(".t peer create ") + pathName);
	TkText *peerPtr = UnitWidget(pathName);
	SetTop(peerPtr, index);
	return peerPtr;
    }

    /* Put a widget's view at index, as the display would place it. */
    static void SetTop(TkText *peerPtr, const char *index) {
	TkTextIndex topIndex = Index(peerPtr, index);
	TkTextSetYView(peerPtr, &topIndex, 0);
    }

    /*
     * Whether a widget's top is where the display puts a view set to
     * index: a reference peer is set there, so any snapping of the
     * display applies to both alike.
     */
    ::testing::AssertionResult TopIs(TkText *peerPtr, const char *index) {
	UnitEval(".t peer create .ref");
	TkText *refPtr = UnitWidget(".ref");
	SetTop(refPtr, index);
	TkTextIndex expect = refPtr->topIndex;
	UnitEval("destroy .ref");
	const TkTextIndex &top = peerPtr->topIndex;
	if (top.linePtr == expect.linePtr
		&& top.byteIndex == expect.byteIndex) {
	    return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "top at "
		<< Print(peerPtr, top) << ", expected " << index;
    }

    /* A command and where a peer's top should be after it. */
    struct TopCase {
	const char *command;
	const char *top;
    };

    /*
     * For each case: .t gets the three lines afresh, a peer .p created
     * with the options gets its top at index, the command runs, and the
     * peer's top is checked.
     */
    void ExpectTops(const char *options, const char *index,
	    const std::vector<TopCase> &cases) {
	for (const TopCase &c : cases) {
	    UnitEval(".t delete 1.0 end; .t insert end $text");
	    UnitEval(std::string(".t peer create .p ") + options);
	    TkText *peerPtr = UnitWidget(".p");
	    SetTop(peerPtr, index);
	    UnitEval(c.command);
	    EXPECT_TRUE(TopIs(peerPtr, c.top)) << c.command;
	    UnitEval("destroy .p");
	}
    }

    TkText *textPtr = nullptr;
};

/* A peer's top on index2's line after index2: the first visible character
 * stays at the top, on index1's line, since index2's line goes. */
TEST_F(ModifyTest, DeletionBeforeTopOnTopLine)
{
    ExpectTops("", "2.10", {
	{".t delete 1.5 2.3", "1.12"},
	{".t delete 1.0 2.10", "1.0"},
	{".t delete 2.2 2.5", "2.7"},
	{".t delete 1.8 2.0", "1.18"},
    });
}

/* Other positions of the deleted range against a peer's top. */
TEST_F(ModifyTest, DeletionAroundTop)
{
    ExpectTops("", "2.10", {
	{".t delete 1.5 3.2", "1.5"},	/* Covers the top. */
	{".t delete 2.10 3.0", "2.10"},	/* Starts at the top. */
	{".t delete 2.12 3.0", "2.10"},	/* After the top, same line. */
	{".t delete 1.2 1.4", "2.10"},	/* On an earlier line. */
	{".t delete 3.0 3.4", "2.10"},	/* On a later line. */
	{".t delete 2.0 end", "1.8"},	/* Whole lines to the end. */
    });
}

/* Text inserted on a peer's top line before its top pushes the top along,
 * into a later line when the text holds newlines. */
TEST_F(ModifyTest, InsertionOnTopLine)
{
    ExpectTops("", "2.10", {
	{".t insert 2.2 XYZ", "2.13"},
	{".t insert 2.2 A\\nB", "3.9"},
	{".t insert 2.10 XYZ", "2.10"},
	{".t insert 2.12 XYZ", "2.10"},
	{".t insert 1.2 A\\nB", "3.10"},
	{".t insert 2.2 a {} b {} c", "2.13"},
    });
}

/* A peer showing lines 2 on: its top follows the change though its own
 * line numbers differ from the document's (the tops are document indices). */
TEST_F(ModifyTest, ChangesOnTopLineOfRangedPeer)
{
    ExpectTops("-startline 2", "1.10", {
	{".t insert 2.2 XYZ", "2.13"},
	{".t insert 2.2 A\\nB", "3.9"},
	{".t delete 2.2 2.5", "2.7"},
	{".t delete 1.5 2.3", "1.12"},
	{".t delete 2.12 3.0", "2.10"},
    });
}

/* More peers than the memo keeps inline. */
TEST_F(ModifyTest, ManyPeers)
{
    const char *names[] = {".p1", ".p2", ".p3", ".p4", ".p5", ".p6", ".p7"};
    const char *tops[] = {"1.2", "2.10", "2.4", "3.3", "2.15", "1.0", "2.10"};
    const char *expect[] = {"1.2", "1.12", "1.6", "2.3", "1.17", "1.0",
	    "1.12"};
    TkText *peers[7];
    for (int i = 0; i < 7; i++) {
	peers[i] = Peer(names[i], tops[i]);
    }
    UnitEval(".t delete 1.5 2.3");
    for (int i = 0; i < 7; i++) {
	EXPECT_TRUE(TopIs(peers[i], expect[i])) << names[i];
    }
}

/* replace leaves its own view alone but for a top line that goes, which
 * must not be kept: the view ends on a live line. */
TEST_F(ModifyTest, ReplaceWhoseTopLineGoes)
{
    SetTop(textPtr, "2.10");
    UnitEval(".t replace 1.5 2.3 X");
    EXPECT_EQ(UnitEval(".t get 1.0 end"), "line Xe two is long\nline three\n");
    EXPECT_EQ(TkBTreeLinesTo(textPtr, textPtr->topIndex.linePtr), 1);
    SetTop(textPtr, "1.2");
    UnitEval(".t replace 1.5 1.8 YZ");
    EXPECT_TRUE(TopIs(textPtr, "1.2"));
}

/* Signed counts: reversed indices count negative. */
TEST_F(ModifyTest, IndexCountSigned)
{
    TkTextIndex a = Index(textPtr, "1.5");
    TkTextIndex b = Index(textPtr, "2.3");
    EXPECT_EQ(TkTextIndexCountSigned(textPtr, &a, &b, COUNT_CHARS), 7);
    EXPECT_EQ(TkTextIndexCountSigned(textPtr, &b, &a, COUNT_INDICES), -7);
    EXPECT_EQ(TkTextIndexCountSigned(textPtr, &a, &a, COUNT_CHARS), 0);
}

/* Lines hidden for one widget are left out of its displayed text only. */
TEST_F(ModifyTest, GetTextSkipsHiddenLines)
{
    UnitEval(".t peer create .p");
    TkTextLine *linePtr = TkBTreeFindLine(textPtr->sharedTextPtr->tree,
	    textPtr, 1);
    linePtr->clientData[textPtr->pixelReference].flags |= LINE_HIDDEN;
    TkBTreeVisibilityChanged(textPtr, linePtr);

    TkTextIndex start = Index(textPtr, "1.5");
    TkTextIndex end = Index(textPtr, "end");
    TkTextObjRef shown(TkTextGetText(textPtr, &start, &end, 1));
    TkTextObjRef all(TkTextGetText(textPtr, &start, &end, 0));
    EXPECT_STREQ(Tcl_GetString(shown.get()), "one\nline three\n");
    EXPECT_STREQ(Tcl_GetString(all.get()),
	    "one\nline two is long\nline three\n");
    EXPECT_EQ(UnitEval(".p get -displaychars 1.5 end"),
	    "one\nline two is long\nline three\n");
    TkTextObjRef none(TkTextGetText(textPtr, &end, &start, 0));
    EXPECT_STREQ(Tcl_GetString(none.get()), "");
}

/* Bytes that are no UTF-8 go in, count one character each, come back
 * unchanged and are undone like any text. */
TEST_F(ModifyTest, InvalidUtf8)
{
    UnitEval(".t configure -undo 1; .t delete 1.0 end; .t edit reset");
    const char bytes[] = "a\xff\xfe" "b\xc3";
    Tcl_Obj *words[] = {Tcl_NewStringObj(".t", -1),
	Tcl_NewStringObj("insert", -1), Tcl_NewStringObj("1.0", -1),
	Tcl_NewStringObj(bytes, -1)};
    TkTextObjRef cmd(Tcl_NewListObj(4, words));
    ASSERT_EQ(Tcl_EvalObjEx(UnitInterp(), cmd.get(), TCL_EVAL_GLOBAL),
	    TCL_OK);
    EXPECT_EQ(UnitEval(".t get 1.0 end"), std::string(bytes) + "\n");
    EXPECT_EQ(UnitEval(".t index {1.0 lineend}"), "1.5");
    UnitEval(".t delete 1.1");
    EXPECT_EQ(UnitEval(".t get 1.0 end"), "a\xfe" "b\xc3\n");
    UnitEval(".t edit undo");
    EXPECT_EQ(UnitEval(".t get 1.0 end"), std::string(bytes) + "\n");
    UnitEval(".t edit undo");
    EXPECT_EQ(UnitEval(".t get 1.0 end"), "\n");
}

} /* namespace */
