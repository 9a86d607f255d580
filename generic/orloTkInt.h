/*
 * orloTkInt.h --
 *
 *	The few internal Tk procedures the display needs (window scrolling,
 *	clip regions, the focus highlight), seen through wrappers with opaque
 *	types. Only orloTkInt.cpp includes Tk's internal header; this one
 *	needs nothing beyond tk.h, so the shared header can include it.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_TK_INT_H
#define ORLO_TK_INT_H

#include <tk.h>

/* A clip region; Tk's own TkRegion behind an opaque pointer. */
typedef struct TkTextRegion_ *TkTextRegion;

/*
 * Scroll a rectangle of the window by dx, dy; adds the parts that must
 * be redrawn to damageRgn. Returns 1 when damage was added, else 0.
 */
int TkTextpScrollWindow(Tk_Window tkwin, GC gc, int x, int y, int width,
	int height, int dx, int dy, TkTextRegion damageRgn);

/* A new, empty region, and the release of one. */
TkTextRegion TkTextpCreateRegion(void);
void TkTextpDestroyRegion(TkTextRegion rgn);

/* Store the smallest rectangle enclosing rgn in *rectPtr. */
void TkTextpClipBox(TkTextRegion rgn, XRectangle *rectPtr);

/* RectangleIn, RectangleOut or RectanglePart, as XRectInRegion. */
int TkTextpRectInRegion(TkTextRegion rgn, int x, int y, unsigned width,
	unsigned height);

/* dest = src united with *rectPtr; dest may be src. */
void TkTextpUnionRectWithRegion(XRectangle *rectPtr, TkTextRegion src,
	TkTextRegion dest);

/* Draw the focus highlight ring of highlightWidth pixels in drawable. */
void TkTextpDrawHighlightBorder(Tk_Window tkwin, GC fgGC, GC bgGC,
	int highlightWidth, Drawable drawable);

#endif /* ORLO_TK_INT_H */
