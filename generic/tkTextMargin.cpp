/*
 * tkTextMargin.cpp --
 *
 *	The six margins beside the text: line numbers, the fold margin and
 *	four symbol margins. A widget has no margin records yet; its margin
 *	fields stay NULL and every margin is zero wide.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

/*
 * TkTextCreateMargins --
 *	Give a new widget its margins. Changes: the margin fields (cleared).
 */

void
TkTextCreateMargins(TkText *textPtr)
{
    for (int i = 0; i < TEXT_NUM_MARGINS; i++) {
	textPtr->marginOrder[i] = nullptr;
	textPtr->marginByKind[i] = nullptr;
    }
    textPtr->leftMarginPtr = textPtr->rightMarginPtr = nullptr;
    textPtr->numAutoMarkerMargins = 0;
    textPtr->maxMarkerWidth = 0;
}

/*
 * TkTextFreeMargins --
 *	Release the margins of a widget being destroyed.
 */

void
TkTextFreeMargins(TkText *textPtr)
{
    TkTextCreateMargins(textPtr);
}

/*
 * TkTextMarginLineCountChanged --
 *	count lines were inserted or deleted; a number margin of automatic
 *	width would measure itself again.
 */

void
TkTextMarginLineCountChanged(TkText * /*textPtr*/, int /*count*/)
{
}

/*
 * TkTextMarginsForgetActiveLine --
 *	Text is about to be deleted: no margin may keep pointing at a line.
 */

void
TkTextMarginsForgetActiveLine(TkText * /*textPtr*/)
{
}

/*
 * TkTextMarginsLayout --
 *	Compute the margins' widths and positions; with no margin records
 *	there is nothing to place.
 */

void
TkTextMarginsLayout(TkText * /*textPtr*/)
{
}

/*
 * TkTextMarginWidths --
 *	The total width of the visible margins left and right of the text:
 *	none are visible yet.
 */

void
TkTextMarginWidths(TkText * /*textPtr*/, int *leftPtr, int *rightPtr)
{
    *leftPtr = *rightPtr = 0;
}

/*
 * TkTextMarginShown --
 *	Whether the margin exists, is visible and has width; never yet.
 */

int
TkTextMarginShown(TkText * /*textPtr*/, TkTextMargin * /*marginPtr*/,
	int * /*xPtr*/, int * /*widthPtr*/)
{
    return 0;
}

/*
 * TkTextDrawLineMargins --
 *	Draw the shown margins beside one display line; none are shown yet.
 */

void
TkTextDrawLineMargins(TkText * /*textPtr*/, TkTextLine * /*linePtr*/,
	Drawable /*pixmap*/, GC /*copyGC*/, int /*y*/, int /*height*/,
	int /*baseline*/, int /*dlineFlags*/)
{
}

/*
 * TkTextMarginFoldSymbols --
 *	The fold symbol the fold margin shows for a line; 0: none, as there
 *	is no fold margin yet.
 */

int
TkTextMarginFoldSymbols(TkText * /*textPtr*/, TkTextLine * /*linePtr*/,
	int /*dlineFlags*/)
{
    return 0;
}
