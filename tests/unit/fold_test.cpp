/*
 * fold_test.cpp --
 *
 *	Fold state and line markers where scripts cannot look: the lines that
 *	carry LINE_FOLD_HIGHLIGHT when the fold levels change between two
 *	highlights, the marker bits beside the placement tables, markers
 *	drawn into a pixmap (text cut to the cell, none when the paddings
 *	leave no room, bitmaps), and the width of a huge text marker.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit.h"
#include "unit_widget.h"

#include <X11/Xutil.h>

namespace {

/* A widget .t, packed and drawn; destroyed at the end of the test. */
class FoldWidget : public ::testing::Test {
protected:
    void SetUp() override {
	UnitEval("destroy .t; orlo .t -width 20 -height 8"
		" -font {{DejaVu Sans Mono} 12} -borderwidth 0"
		" -highlightthickness 0 -padx 0 -pady 0; pack .t; .t debug 1;"
		" update");
    }
    void TearDown() override {
	UnitEval(".t debug 0; destroy .t");
    }
    TkText *Text() {
	return UnitWidget(".t");
    }

    /* The line marker of .t called name; null when there is none. */
    TkTextLineMarker *Marker(const char *name) {
	Tcl_Obj *nameObj = Tcl_NewStringObj(name, -1);
	Tcl_IncrRefCount(nameObj);
	TkTextLineMarker *markerPtr = nullptr;
	int code = TkTextGetLineMarker(Text(), nameObj, &markerPtr);
	Tcl_DecrRefCount(nameObj);
	return (code == TCL_OK) ? markerPtr : nullptr;
    }

    /* The document lines (counted from 1) that carry flag for .t. */
    std::vector<int> LinesWith(int flag) {
	TkText *textPtr = Text();
	std::vector<int> lines;
	int n = 1;
	for (TkTextLine *linePtr = TkBTreeFindLine(
		textPtr->sharedTextPtr->tree, nullptr, 0); linePtr != nullptr;
		linePtr = TkBTreeNextLine(nullptr, linePtr), n++) {
	    if (linePtr->clientData[textPtr->pixelReference].flags & flag) {
		lines.push_back(n);
	    }
	}
	return lines;
    }
};

TEST_F(FoldWidget, HighlightClearsTheLinesItMarkedAfterARelex)
{
    UnitEval(".t insert end \"int f() {\\n  x;\\n  y;\\n}\\nint g;\\n\";"
	    " .t lexer set cpp; update idletasks; .t linefoldhighlight 2.0");
    EXPECT_EQ(LinesWith(LINE_FOLD_HIGHLIGHT), (std::vector<int>{1, 2, 3, 4}));

    /* Python folds by indentation: its block of line 1 ends before the
     * brace, so the old block recomputed now would leave line 4 marked. */
    UnitEval(".t lexer set python; update idletasks");
    ASSERT_EQ(UnitEval(".t linefoldlevel 4.0"), UnitEval(".t linefoldlevel 1.0"));
    UnitEval(".t linefoldhighlight {}");
    EXPECT_EQ(LinesWith(LINE_FOLD_HIGHLIGHT), std::vector<int>{});
    EXPECT_EQ(Text()->foldHighlightLine, nullptr);
}

TEST_F(FoldWidget, HighlightMovesAfterItsBlockVanishedInARelex)
{
    UnitEval(".t insert end \"def f():\\n    x\\n    y\\nz\\n\";"
	    " .t lexer set python; update idletasks; .t linefoldhighlight 1.0");
    EXPECT_EQ(LinesWith(LINE_FOLD_HIGHLIGHT), (std::vector<int>{1, 2, 3}));
    UnitEval(".t lexer set cpp; update idletasks; .t linefoldhighlight 4.0");
    EXPECT_EQ(LinesWith(LINE_FOLD_HIGHLIGHT), std::vector<int>{4});
}

TEST_F(FoldWidget, HighlightStopsAtTheEndLine)
{
    UnitEval(".t insert end \"int f() {\\n  x;\\n  y;\\n}\\n\";"
	    " .t lexer set cpp; update idletasks;"
	    " .t configure -endline 3; .t linefoldhighlight 1.0");
    EXPECT_EQ(LinesWith(LINE_FOLD_HIGHLIGHT), (std::vector<int>{1, 2}));
    UnitEval(".t configure -endline {}");
    EXPECT_EQ(LinesWith(LINE_FOLD_HIGHLIGHT), std::vector<int>{});
    EXPECT_EQ(UnitEval(".t linefoldhighlight"), "");
}

TEST_F(FoldWidget, MarkerBitsFollowThePlacements)
{
    UnitEval(".t insert end \"a\\nb\\nc\\n\"; .t peer create .p;"
	    " .t linemarker create m; .p linemarker create m;"
	    " .t linemarker set 2.0 marker2 m; .p linemarker set 2.0 marker2 m;"
	    " .p linemarker set 2.0 marker4 m");
    TkText *textPtr = Text();
    TkTextLine *linePtr = TkBTreeFindLine(textPtr->sharedTextPtr->tree,
	    nullptr, 1);
    EXPECT_EQ(linePtr->markerBits, 0x20000 | 0x80000);
    EXPECT_EQ(linePtr->clientData[textPtr->pixelReference].flags
	    & LINE_MARKER_BITS, 0x20000);

    UnitEval(".t linemarker set 2.0 marker2 {}");
    EXPECT_EQ(linePtr->markerBits, 0x20000 | 0x80000);
    UnitEval("destroy .p");
    EXPECT_EQ(linePtr->markerBits, 0);
}

/* Draws markers into a white pixmap of the widget's depth and reads the
 * pixels back. */
class MarkerDrawing : public FoldWidget {
protected:
    static constexpr int width = 60, height = 20;

    void SetUp() override {
	FoldWidget::SetUp();
	TkText *textPtr = Text();
	pixmap = Tk_GetPixmap(textPtr->display, Tk_WindowId(textPtr->tkwin),
		width, height, Tk_Depth(textPtr->tkwin));
	XGCValues values;
	values.foreground = WhitePixelOfScreen(Tk_Screen(textPtr->tkwin));
	whiteGC = Tk_GetGC(textPtr->tkwin, GCForeground, &values);
	values.foreground = BlackPixelOfScreen(Tk_Screen(textPtr->tkwin));
	values.font = Tk_FontId(textPtr->tkfont);
	blackGC = Tk_GetGC(textPtr->tkwin, GCForeground | GCFont, &values);
    }
    void TearDown() override {
	TkText *textPtr = Text();
	Tk_FreeGC(textPtr->display, whiteGC);
	Tk_FreeGC(textPtr->display, blackGC);
	Tk_FreePixmap(textPtr->display, pixmap);
	FoldWidget::TearDown();
    }

    /* Draw marker name into the cell x .. x + cellWidth - 1 and answer
     * the columns that got a non-white pixel. */
    std::vector<int> Draw(const char *name, int justify, int padX, int x,
	    int cellWidth) {
	TkText *textPtr = Text();
	Tcl_Obj *nameObj = Tcl_NewStringObj(name, -1);
	Tcl_IncrRefCount(nameObj);
	TkTextLineMarker *markerPtr = nullptr;
	EXPECT_EQ(TkTextGetLineMarker(textPtr, nameObj, &markerPtr), TCL_OK);
	Tcl_DecrRefCount(nameObj);
	XFillRectangle(textPtr->display, pixmap, whiteGC, 0, 0, width,
		height);
	if (markerPtr != nullptr) {
	    TkTextDrawLineMarker(textPtr, markerPtr, nullptr, pixmap, blackGC,
		    justify, padX, x, cellWidth, height, height - 4);
	}
	XImage *imagePtr = XGetImage(textPtr->display, pixmap, 0, 0, width,
		height, AllPlanes, ZPixmap);
	unsigned long white = WhitePixelOfScreen(Tk_Screen(textPtr->tkwin));
	std::vector<int> columns;
	for (int i = 0; i < width; i++) {
	    for (int j = 0; j < height; j++) {
		if (XGetPixel(imagePtr, i, j) != white) {
		    columns.push_back(i);
		    break;
		}
	    }
	}
	XDestroyImage(imagePtr);
	return columns;
    }

    Pixmap pixmap;
    GC whiteGC, blackGC;
};

TEST_F(MarkerDrawing, TextIsCutToTheCellBetweenThePaddings)
{
    UnitEval(".t linemarker create m -text MMMMMMMMMMMMMMMMMMMM");
    int cw = std::stoi(UnitEval("font measure [.t cget -font] M"));
    std::vector<int> columns = Draw("m", TK_JUSTIFY_LEFT, 3, 10,
	    2 * cw + 6 + cw / 2);
    ASSERT_FALSE(columns.empty());
    EXPECT_GE(columns.front(), 13);
    EXPECT_LT(columns.back(), 13 + 2 * cw);
}

TEST_F(MarkerDrawing, NoRoomBetweenThePaddingsDrawsNoText)
{
    UnitEval(".t linemarker create m -text MMMMMMMMMMMMMMMMMMMM");
    for (int cellWidth : {6, 5, 0, -4}) {
	EXPECT_EQ(Draw("m", TK_JUSTIFY_LEFT, 3, 10, cellWidth),
		std::vector<int>{}) << "cell width " << cellWidth;
    }
}

TEST_F(MarkerDrawing, JustifiedTextAndCentredBitmaps)
{
    UnitEval(".t linemarker create t -text M; .t linemarker create b"
	    " -bitmap gray50; .t linemarker create none");
    int cw = std::stoi(UnitEval("font measure [.t cget -font] M"));
    std::vector<int> right = Draw("t", TK_JUSTIFY_RIGHT, 2, 0, 40);
    ASSERT_FALSE(right.empty());
    EXPECT_LE(right.back(), 37);
    EXPECT_GE(right.front(), 38 - cw);

    /* gray50 is 16 pixels wide: centred in 40 it starts at 12. */
    std::vector<int> centred = Draw("b", TK_JUSTIFY_CENTER, 2, 0, 40);
    ASSERT_FALSE(centred.empty());
    EXPECT_GE(centred.front(), 12);
    EXPECT_LE(centred.back(), 27);
    EXPECT_EQ(Draw("none", TK_JUSTIFY_LEFT, 2, 0, 40), std::vector<int>{});
}

TEST_F(FoldWidget, HugeTextMarkerIsMeasuredUpToTheLargestMargin)
{
    UnitEval(".t linemarker create m -text [string repeat W 4000000]");
    TkTextLineMarker *markerPtr = Marker("m");
    ASSERT_NE(markerPtr, nullptr);
    int w = TkTextLineMarkerWidth(Text(), markerPtr);
    EXPECT_GT(w, 32000);
    EXPECT_LE(w, 32767);
}

TEST_F(FoldWidget, InvalidUtf8TextMarkerIsMeasuredAndDrawn)
{
    UnitEval(".t linemarker create m");
    TkTextLineMarker *markerPtr = Marker("m");
    ASSERT_NE(markerPtr, nullptr);
    markerPtr->textPtr = Tcl_NewStringObj("\xff\xfe\xc3", 3);
    Tcl_IncrRefCount(markerPtr->textPtr);
    EXPECT_GE(TkTextLineMarkerWidth(Text(), markerPtr), 0);
    TkText *textPtr = Text();
    Pixmap pixmap = Tk_GetPixmap(textPtr->display,
	    Tk_WindowId(textPtr->tkwin), 40, 20, Tk_Depth(textPtr->tkwin));
    XGCValues values;
    values.font = Tk_FontId(textPtr->tkfont);
    GC gc = Tk_GetGC(textPtr->tkwin, GCFont, &values);
    TkTextDrawLineMarker(textPtr, markerPtr, nullptr, pixmap, gc,
	    TK_JUSTIFY_LEFT, 1, 0, 40, 20, 15);
    Tk_FreeGC(textPtr->display, gc);
    Tk_FreePixmap(textPtr->display, pixmap);
}

} // namespace
