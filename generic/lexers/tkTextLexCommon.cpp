/*
 * tkTextLexCommon.cpp --
 *
 *	Helpers that lexers share on top of the accessor operations of the
 *	engine.
 */

#include "orloInt.h"

/*
 * TkTextLexForwardThrough --
 *	Advance one byte like TkTextLexForward, but do not let the scan end
 *	at a line end crossed here. The engine ends a scan past the range at
 *	the first line that ends as it did before; a lexer inside a construct
 *	whose state the next line needs and no stored line data shows (a
 *	nesting count, a here-document's delimiter) calls this instead, and
 *	the scan starts again on the next line, going on past it as usual.
 */

void
TkTextLexForwardThrough(TkTextLexContext *contextPtr)
{
    TkTextLexVars *varsPtr = &contextPtr->vars;

    if (varsPtr->linePtr == nullptr || !varsPtr->atLineEnd) {
	TkTextLexForward(varsPtr);
	return;
    }
    int lineIndex = varsPtr->lineIndex;
    TkTextLexForward(varsPtr);
    if (varsPtr->linePtr == nullptr
	    && lineIndex + 1 < varsPtr->linesInDocument) {
	TkTextLexStart(contextPtr, lineIndex + 1, lineIndex + 1);
    }
}
