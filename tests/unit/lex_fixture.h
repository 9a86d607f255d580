/*
 * lex_fixture.h --
 *
 *	A widget with a lexer for unit tests of the highlighting engine and
 *	the lexers: edited through the tree, lexed through the engine, and
 *	read back line by line.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#ifndef ORLO_LEX_FIXTURE_H
#define ORLO_LEX_FIXTURE_H

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "btree_fixture.h"
#include "tkTextLex.h"
#include "unit.h"
#include "unit_widget.h"

/* What the engine keeps for one line. */
struct LineResult {
    std::vector<unsigned char> styles;
    int lineState;
    int foldLevel;

    bool operator==(const LineResult &other) const {
	return styles == other.styles && lineState == other.lineState
		&& foldLevel == other.foldLevel;
    }
};

inline std::ostream &
operator<<(std::ostream &out, const LineResult &line)
{
    out << "{state " << line.lineState << " fold " << std::hex
	    << line.foldLevel << std::dec << " styles";
    for (unsigned char style : line.styles) {
	out << ' ' << static_cast<int>(style);
    }
    return out << '}';
}

/* Bytes the tree can hold: anything but NUL. */
inline std::string
RandomBytes(std::mt19937 &random, int length)
{
    std::uniform_int_distribution<int> byte(1, 255);
    std::string bytes;
    for (int i = 0; i < length; i++) {
	bytes += static_cast<char>(byte(random));
    }
    return bytes;
}

/*
 * A widget of the test interpreter with one lexer kind and its keyword
 * lists (pairs of list number and words), edited through the tree's own
 * insert and delete (so any bytes can go in) and lexed through the
 * engine's pending range.
 */
class LexWidget {
public:
    LexWidget(const char *path, const std::string &kind,
	    const std::string &keywords, const std::string &options)
	    : path(path) {
	UnitEval(std::string("orlo ") + path);
	UnitEval(std::string(path) + " lexer set " + kind);
	UnitEval("foreach {k words} {" + keywords + "} {" + path
		+ " lexer keywords $k $words}");
	if (!options.empty()) {
	    UnitEval(std::string(path) + " lexer configure " + options);
	}
	Tcl_CmdInfo info;
	Tcl_GetCommandInfo(UnitInterp(), path, &info);
	textPtr = static_cast<TkText *>(info.objClientData);
	Lex();
    }
    ~LexWidget() {
	UnitEval(std::string("destroy ") + path);
    }
    LexWidget(const LexWidget &) = delete;
    LexWidget &operator=(const LexWidget &) = delete;

    TkSharedText *Shared() const { return textPtr->sharedTextPtr; }
    TkTextBTree Tree() const { return Shared()->tree; }
    TkTextLexer *Lexer() const { return Shared()->lexerPtr; }
    TkText *Widget() const { return textPtr; }
    int LinesInDocument() const { return TkBTreeNumLines(Tree(), nullptr); }
    TkTextLine *Line(int n) const {
	return TkBTreeFindLine(Tree(), nullptr, n);
    }

    TkTextIndex Index(int line, int byteIndex) const {
	TkTextIndex index;
	index.tree = Tree();
	index.linePtr = Line(line);
	index.byteIndex = byteIndex;
	index.textPtr = nullptr;
	return index;
    }

    void Insert(int line, int byteIndex, const std::string &bytes) {
	TkTextIndex index = Index(line, byteIndex);
	TkBTreeInsertString(Tree(), &index, bytes.c_str());
    }

    void Delete(int line1, int byte1, int line2, int byte2) {
	TkTextIndex index1 = Index(line1, byte1);
	TkTextIndex index2 = Index(line2, byte2);
	TkBTreeDeleteRange(Tree(), &index1, &index2);
    }

    /* Lex what edits left pending, as the next redraw would. */
    void Lex() { TkTextLexPending(Shared()); }

    /* Every byte of the document but the final line's newline. */
    std::string Text() const {
	std::string text;
	for (int n = 0; n < LinesInDocument(); n++) {
	    text += BTreeDoc::LineText(Line(n));
	}
	text.pop_back();
	return text;
    }

    void SetText(const std::string &bytes) {
	int last = LinesInDocument() - 1;
	int end = TkBTreeLineLength(Line(last)) - 1;
	if (last > 0 || end > 0) {
	    Delete(0, 0, last, end);
	}
	Insert(0, 0, bytes);
	Lex();
    }

    std::vector<LineResult> Results() const {
	std::vector<LineResult> results;
	for (int n = 0; n < LinesInDocument(); n++) {
	    TkTextLine *linePtr = Line(n);
	    results.push_back({BTreeDoc::LineStyles(linePtr),
		    linePtr->lineState, linePtr->foldLevel});
	}
	return results;
    }

    /* Whether every byte of every line has a style of the lexer. */
    bool AllStyled() const {
	for (const LineResult &line : Results()) {
	    for (unsigned char style : line.styles) {
		if (style >= Lexer()->numStyles) {
		    return false;
		}
	    }
	}
	return true;
    }

    /* Line n's state word and the low 14 bits of its fold word. */
    int State(int n) const { return Line(n)->lineState; }
    int Fold(int n) const { return Line(n)->foldLevel & 0x3FFF; }
    int FoldWord(int n) const { return Line(n)->foldLevel; }

    /* A random position: line, then a byte offset inside it. */
    void RandomPlace(std::mt19937 &random, int *linePtr,
	    int *offsetPtr) const {
	*linePtr = std::uniform_int_distribution<int>(0,
		LinesInDocument() - 1)(random);
	int length = TkBTreeLineLength(Line(*linePtr));
	*offsetPtr = std::uniform_int_distribution<int>(0, length - 1)(random);
    }

private:
    std::string path;
    TkText *textPtr;
};

#endif /* ORLO_LEX_FIXTURE_H */
