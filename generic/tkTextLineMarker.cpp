/*
 * tkTextLineMarker.cpp --
 *
 *	Line markers shown in the symbol margins. A widget keeps its markers
 *	by name and, per symbol margin, a table from line to marker; both are
 *	created with the widget and emptied with it.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "orloInt.h"

/*
 * TkTextLineMarkersInit --
 *	Create the empty marker tables of a new widget.
 */

void
TkTextLineMarkersInit(TkText *textPtr)
{
    Tcl_InitHashTable(&textPtr->markerTable, TCL_STRING_KEYS);
    for (Tcl_HashTable &table : textPtr->markerLineTables) {
	Tcl_InitHashTable(&table, TCL_ONE_WORD_KEYS);
    }
}

/*
 * TkTextLineMarkersFree --
 *	Delete the marker tables of a widget being destroyed.
 */

void
TkTextLineMarkersFree(TkText *textPtr)
{
    Tcl_DeleteHashTable(&textPtr->markerTable);
    for (Tcl_HashTable &table : textPtr->markerLineTables) {
	Tcl_DeleteHashTable(&table);
    }
}

/*
 * TkTextLineRemoveMarkers --
 *	linePtr is about to be deleted: drop the markers shown on it from
 *	every peer. No marker can be placed yet, so no line carries any.
 */

void
TkTextLineRemoveMarkers(TkSharedText * /*sharedTextPtr*/,
	TkTextLine *linePtr)
{
    TEXT_ASSERT(linePtr->markerBits != 0);
}
