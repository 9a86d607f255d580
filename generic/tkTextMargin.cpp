/*
 * tkTextMargin.cpp --
 *
 *	The six margins beside the text: line numbers, the fold margin and
 *	four symbol margins. A widget has no margin records yet; its margin
 *	fields stay NULL and every margin is zero wide.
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
