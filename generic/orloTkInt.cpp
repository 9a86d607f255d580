/*
 * orloTkInt.cpp --
 *
 *	Wrappers of the internal Tk procedures the display uses, called
 *	through Tk's internal stub table. This is the one file that includes
 *	tkInt.h: that header declares, and under stubs #defines, names that
 *	orlo's shared header defines for itself, so the two never meet in one
 *	translation unit. The wrappers' opaque types keep tkInt.h out of the
 *	rest of the extension; orloTkInt.h includes nothing but tk.h.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include "tkInt.h"

#include "orloTkInt.h"

/*
 * TkTextpScrollWindow --
 *	Scroll part of the window (TkScrollWindow). Changes: the window's
 *	contents; damageRgn gains the area to redraw.
 */

int
TkTextpScrollWindow(Tk_Window tkwin, GC gc, int x, int y, int width,
	int height, int dx, int dy, TkTextRegion damageRgn)
{
    return TkScrollWindow(tkwin, gc, x, y, width, height, dx, dy,
	    reinterpret_cast<TkRegion>(damageRgn));
}

/*
 * TkTextpCreateRegion --
 *	Return a new, empty region; free it with TkTextpDestroyRegion.
 */

TkTextRegion
TkTextpCreateRegion(void)
{
    return reinterpret_cast<TkTextRegion>(TkCreateRegion());
}

/*
 * TkTextpDestroyRegion --
 *	Free a region made by TkTextpCreateRegion.
 */

void
TkTextpDestroyRegion(TkTextRegion rgn)
{
    TkDestroyRegion(reinterpret_cast<TkRegion>(rgn));
}

/*
 * TkTextpClipBox --
 *	Store the bounding box of rgn in *rectPtr.
 */

void
TkTextpClipBox(TkTextRegion rgn, XRectangle *rectPtr)
{
    TkClipBox(reinterpret_cast<TkRegion>(rgn), rectPtr);
}

/*
 * TkTextpRectInRegion --
 *	Say whether the rectangle lies inside, outside or across rgn.
 */

int
TkTextpRectInRegion(TkTextRegion rgn, int x, int y, unsigned width,
	unsigned height)
{
    return TkRectInRegion(reinterpret_cast<TkRegion>(rgn), x, y, width,
	    height);
}

/*
 * TkTextpUnionRectWithRegion --
 *	Set dest to src united with the rectangle. Changes: dest.
 */

void
TkTextpUnionRectWithRegion(XRectangle *rectPtr, TkTextRegion src,
	TkTextRegion dest)
{
    TkUnionRectWithRegion(rectPtr, reinterpret_cast<TkRegion>(src),
	    reinterpret_cast<TkRegion>(dest));
}

/*
 * TkTextpDrawHighlightBorder --
 *	Draw the focus highlight ring into drawable, as Tk's own widgets do.
 */

void
TkTextpDrawHighlightBorder(Tk_Window tkwin, GC fgGC, GC bgGC,
	int highlightWidth, Drawable drawable)
{
    TkpDrawHighlightBorder(tkwin, fgGC, bgGC, highlightWidth, drawable);
}
