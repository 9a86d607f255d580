/*
 * lexer_test.cpp --
 *
 *	The lexer engine and the cpp lexer driven where scripts cannot reach:
 *	bytes that Tcl never hands over (invalid UTF-8, lone carriage returns,
 *	every byte value), random edits whose incremental lexing must equal a
 *	fresh lexing byte for byte (styles, line states, fold words), huge
 *	lines and deep nesting, style bytes of another kind, the accessor
 *	operations every lexer scans with, fold flags repaired by the engine,
 *	indentation, and character movement. The tree checks itself after
 *	every change.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "btree_fixture.h"
#include "lex_fixture.h"
#include "tkTextLex.h"
#include "unit.h"
#include "unit_widget.h"

namespace {

/* A widget with the cpp lexer and a few keywords. */
class LexDoc : public LexWidget {
public:
    // The lists are given as pairs of list number and words, so lists 1 and 3 are filled. Empty
    // options make the base class leave out the configure command.
    explicit LexDoc(const char *path, const char *options = "")
	    : LexWidget(path, "cpp", "1 {int return if else uuid} 3 {param}",
		    options) {}
};

/* The results a fresh document lexed from scratch gives for text. */
std::vector<LineResult>
FreshResults(const std::string &text, const char *options = "")
{
    // The widget lives for this one call and is destroyed on return, which frees the path for the
    // next call. The results hold their own copies of the styles, so they remain valid afterwards.
    LexDoc fresh(".fresh", options);
    fresh.SetText(text);
    return fresh.Results();
}

/* Pieces of C with every opener and closer the lexer knows, and some
 * bytes that are no UTF-8. */
const char *const cppPieces[] = {
    "/*", "*/", "/**", "//", "///", "//!", "\"", "'", "\\", "\\\n",
    "\\\r\n", "\n", "\r", "\r\n", "{", "}", "{\n", "}\n", "} else {",
    "#if X\n", "#endif\n", "#region\n", "//{", "//}", "(/re/)", "= /",
    "@\"", "uuid(", ")", "int x;", "a", " ", "\t", "f(", "0x1f", ".5",
    "@param ", "\xff", "\xc0", "\x80", "\xe2\x82", "\xf0\x9f\x98\x80",
    "\xc0\x80", "#", "/"
};

TEST(LexerEngine, InvalidBytesLexLikeAFreshDocument)
{
    BTreeDebugScope debug;
    const char *const samples[] = {
	"\xff\xfe int x; \x80\x80\n\"\xc3\x28\"\n",
	"a\rb\rc\n\r\n\r",
	"/* \xe2\x82 */ x = '\xf0\x9f'\n#\xc0\xaf\n",
	"\xf0\x9f\x98\x80(\xf0\x9f\x98\x80)\n@\"\xff\"\"\n",
	"x = (/\xff\\/\r/) \\\r\n\xfe",
	"\r\r\r\n\\\r\\\n\\",
    };
    LexDoc doc(".lex");
    for (const char *sample : samples) {
	doc.SetText(sample);
	EXPECT_TRUE(doc.AllStyled()) << sample;
	// Text() leaves out the final newline because a new document already has one; passing it on
	// would give the fresh document one line too many. The same widget takes all the samples in
	// turn, so replacing old text is covered too.
	EXPECT_EQ(doc.Results(), FreshResults(doc.Text())) << sample;
    }
}

TEST(LexerEngine, RandomBytesLexEverywhere)
{
    BTreeDebugScope debug;
    // A fixed seed makes every run produce the same bytes, so the round number printed by a
    // failure is enough to repeat it.
    std::mt19937 random(4711);
    LexDoc doc(".lex");
    for (int round = 0; round < 40; round++) {
	std::string bytes = RandomBytes(random, 300);
	for (char &c : bytes) {
	    // Eight byte values are multiples of 29, from 29 to 232, so about nine of the 300 bytes
	    // become newlines and the text has several lines. The bytes start at 1, so no NUL gets in.
	    if (static_cast<unsigned char>(c) % 29 == 0) {
		c = '\n';
	    }
	}
	doc.SetText(bytes);
	ASSERT_TRUE(doc.AllStyled()) << round;
    }
}

TEST(LexerEngine, RandomEditsEqualAFreshLexing)
{
    BTreeDebugScope debug;
    std::mt19937 random(20240611);
    LexDoc doc(".lex");
    doc.SetText("int main(void) {\n  return 0;\n}\n");
    // The distribution includes its upper bound, hence the - 1.
    std::uniform_int_distribution<int> piece(0,
	    sizeof(cppPieces) / sizeof(cppPieces[0]) - 1);

    for (int step = 0; step < 1500; step++) {
	int numLines = doc.LinesInDocument();
	int line = std::uniform_int_distribution<int>(0, numLines - 1)(random);
	int length = TkBTreeLineLength(doc.Line(line));
	int offset = std::uniform_int_distribution<int>(0, length - 1)(random);
	// Beyond 1500 bytes a step must delete; below that, three steps in ten do. This keeps the text
	// small enough to be lexed afresh after every one of the 1500 steps.
	if (doc.Text().size() > 1500 || random() % 10 < 3) {
	    int line2 = std::min(numLines - 1,
		    line + static_cast<int>(random() % 3));
	    int length2 = TkBTreeLineLength(doc.Line(line2));
	    int offset2 = std::uniform_int_distribution<int>(0, length2 - 1)(
		    random);
	    // Within one line the two offsets are drawn independently, so they are put in order before
	    // the deletion. An empty range is skipped by the test below, and such a step lexes without
	    // any edit.
	    if (line2 == line && offset2 < offset) {
		std::swap(offset, offset2);
	    }
	    if (line2 != line || offset2 != offset) {
		doc.Delete(line, offset, line2, offset2);
	    }
	} else {
	    doc.Insert(line, offset, cppPieces[piece(random)]);
	}
	doc.Lex();
	ASSERT_TRUE(doc.AllStyled()) << "step " << step;
	// The comparison is made after each edit and stops the test at the first difference, so the
	// edit that caused it is known and later steps do not pile up on a wrong state.
	ASSERT_EQ(doc.Results(), FreshResults(doc.Text()))
		<< "step " << step << ": " << doc.Text();
    }
}

TEST(LexerEngine, EditsBetweenLexingsEqualAFreshLexing)
{
    std::mt19937 random(99);
    LexDoc doc(".lex");
    std::string text;
    for (int i = 0; i < 200; i++) {
	text += "int v" + std::to_string(i) + " = {" + std::to_string(i)
		+ "};\n";
    }
    doc.SetText(text);
    std::uniform_int_distribution<int> piece(0,
	    sizeof(cppPieces) / sizeof(cppPieces[0]) - 1);
    for (int round = 0; round < 60; round++) {
	for (int edit = 0; edit < 5; edit++) {
	    int line = static_cast<int>(random() % doc.LinesInDocument());
	    // Two whole lines go, but only where line + 2 still exists, because that line's start is
	    // the end of the deleted range.
	    if (random() % 4 == 0 && line + 2 < doc.LinesInDocument()) {
		doc.Delete(line, 0, line + 2, 0);
	    } else {
		doc.Insert(line, 0, cppPieces[piece(random)]);
	    }
	}
	// One lexing has to make up for five edits at unrelated lines, so the pending range must cover
	// all of them, including lines that later edits of the round have moved.
	doc.Lex();
	ASSERT_EQ(doc.Results(), FreshResults(doc.Text())) << "round " << round;
    }
}

TEST(LexerEngine, OneMegabyteLine)
{
    std::string line;
    const char *const parts[] = {"int x = 1; ", "/* c */ ", "\"s\" ",
	    "f(a, /re/) ", "{ ", "} ", "'c' ", "uuid(1-2) "};
    // The eight parts make 52 bytes together and repeat until the line has at least a million.
    for (int i = 0; line.size() < 1000000; i++) {
	line += parts[i % 8];
    }
    LexDoc doc(".lex");
    doc.SetText(line + "\nint y;\n");
    EXPECT_TRUE(doc.AllStyled());
    // 500000 is 9615 * 52 + 20, so the insert lands just after the opening quote of a "s". What
    // the two characters mean depends on the text before them in this one long line.
    doc.Insert(0, 500000, "/*");
    doc.Lex();
    EXPECT_TRUE(doc.AllStyled());
    EXPECT_EQ(doc.Results(), FreshResults(doc.Text()));
}

TEST(LexerEngine, UnterminatedCommentsAndStrings)
{
    std::string text = "int a;\n/*";
    for (int i = 0; i < 5000; i++) {
	text += "\nline " + std::to_string(i) + " \"";
    }
    LexDoc doc(".lex");
    doc.SetText(text);
    int last = doc.LinesInDocument() - 1;
    EXPECT_EQ(TkTextLineLastStyle(doc.Shared(), last), 11);	/* comment */
    EXPECT_TRUE(TkTextLineIsFoldHeader(doc.Line(1)));

    /* Without the opener every quote leaves a string open to its line end. */
    doc.Delete(1, 0, 1, 2);
    doc.Lex();
    EXPECT_EQ(TkTextLineLastStyle(doc.Shared(), last), 21);	/* stringeol */
    EXPECT_EQ(TkTextLineFirstStyle(doc.Shared(), last), 20);	/* identifier */
    EXPECT_EQ(doc.Results(), FreshResults(doc.Text()));
}

TEST(LexerEngine, DeepNesting)
{
    // With the 5000 braces between the #if lines the nesting reaches 205000, far more than a level
    // can hold in its part of the fold word. The loop below therefore asks for levels that stay
    // within the mask rather than for exact depths.
    std::string text(200000, '{');
    text += "\n";
    for (int i = 0; i < 5000; i++) {
	text += "#if A\n{\n";
    }
    for (int i = 0; i < 5000; i++) {
	text += "}\n#endif\n";
    }
    text += std::string(200000, '}') + "\n";
    LexDoc doc(".lex");
    doc.SetText(text);
    EXPECT_TRUE(doc.AllStyled());
    for (int n = 0; n < doc.LinesInDocument(); n++) {
	int level = TkTextLineGetFoldLevel(doc.Line(n));
	ASSERT_TRUE(level >= 0 && level <= FOLD_LEVEL_MASK) << n;
    }
    // A closer ahead of the nested lines affects the level carried into all of them, so the
    // incremental result is compared with a fresh one while levels are at their limit.
    doc.Insert(1, 0, "}");
    doc.Lex();
    EXPECT_EQ(doc.Results(), FreshResults(doc.Text()));
}

TEST(LexerEngine, StyleBytesOfAnotherKindShowNoStyle)
{
    LexDoc doc(".lex");
    doc.SetText("int x;\nint y;\n");
    TkTextIndex index = doc.Index(0, 0);
    int offset;
    // The segment and the offset inside it give direct access to the style byte, so the test can
    // store a value that the lexer itself would not produce.
    TkTextSegment *segPtr = TkTextIndexToSeg(&index, &offset);
    ASSERT_NE(TkTextGetStyleTag(doc.Lexer(), &index), nullptr);

    /* A byte beyond the cpp styles, as a kind with more styles leaves. */
    TkTextSegStyles(segPtr)[offset] = 40;
    EXPECT_EQ(TkTextGetStyleTag(doc.Lexer(), &index), nullptr);
    EXPECT_EQ(UnitEval(".lex lexer styleat 1.0"), "");

    /* A line carrying such a byte into the next lexes that line from 0. */
    TkTextSegment *lastPtr = doc.Line(0)->segPtr;
    // A line may consist of several segments, so the walk goes to the last one. Its final byte is
    // the newline, whose style the next line starts from.
    while (lastPtr->nextPtr != nullptr) {
	lastPtr = lastPtr->nextPtr;
    }
    TkTextSegStyles(lastPtr)[lastPtr->size - 1] = 40;
    // Only the second line is lexed. The byte 40 must not be taken over as its starting style, and
    // the final check shows that the first line was left as it was.
    UnitEval(".lex lexer invoke 2.0 2.0");
    EXPECT_EQ(UnitEval(".lex lexer styleat 2.4"), "identifier");
    EXPECT_EQ(TkTextLineLastStyle(doc.Shared(), 0), 40);
}

TEST(LexerEngine, StoredStylesMustBeStylesOfTheLexer)
{
    LexDoc doc(".lex");
    doc.SetText(std::string(40, 'x'));
    TkTextLine *linePtr = doc.Line(0);
    // Forty letters and the newline. The styles run through 0 to 27 and begin again at 0, so each
    // value the lexer accepts is stored at least once.
    std::vector<unsigned char> styles(41);
    for (int i = 0; i < 41; i++) {
	styles[i] = static_cast<unsigned char>(i % 28);
    }
    TkTextLexStoreStyles(doc.Lexer(), linePtr, styles.data(), 41);
    EXPECT_EQ(BTreeDoc::LineStyles(linePtr), styles);

    /* The check runs eight bytes at a time and then byte by byte. */
    for (int pos : {0, 7, 8, 31, 39, 40}) {
	for (int bad : {28, 127, 128, 255}) {
	    std::vector<unsigned char> wrong = styles;
	    wrong[pos] = static_cast<unsigned char>(bad);
	    // The death test runs its statement in a child process, so the document here is not
	    // touched and can be used for the next value.
	    EXPECT_DEATH(TkTextLexStoreStyles(doc.Lexer(), linePtr,
		    wrong.data(), 41), "AllBelow\\(styles, length, "
		    "lexerPtr->numStyles\\), .*tkTextHighlight\\.cpp:[0-9]+")
		    << pos << " " << bad;
	}
    }
}

TEST(LexerEngine, FoldWordsOfTheFolder)
{
    struct Case {
	const char *options;
	const char *text;
	std::vector<int> words;		/* Low 14 bits of each line's word. */
    };
    // In the first text the brace line is a header at level 0, and the closing brace still belongs
    // to the block at level 1. The empty line takes the level around it, with FOLD_WHITE unless
    // compact folding is turned off. The empty line that ends each document follows the same rule
    // at level 0.
    const Case cases[] = {
	{"", "{\n\n  x;\n}\n", {FOLD_HEADER, 1 | FOLD_WHITE, 1, 1,
		FOLD_WHITE}},
	{"-foldcompact 0", "{\n\n  x;\n}\n", {FOLD_HEADER, 1, 1, 1, 0}},
	{"", "  \t\n/* */\n", {FOLD_WHITE, 0, FOLD_WHITE}},
    };
    for (const Case &c : cases) {
	LexDoc doc(".lex", c.options);
	doc.SetText(c.text);
	std::vector<int> words;
	for (int n = 0; n < doc.LinesInDocument(); n++) {
	    // The mask removes the high bits, which hold the level for the next line and would spoil
	    // the comparison.
	    words.push_back(TkTextLineGetFoldWord(doc.Line(n)) & 0x3FFF);
	}
	EXPECT_EQ(words, c.words) << c.text << " " << c.options;
    }
}

TEST(LexerEngine, FolderKeepsTheNextLevelInTheHighBits)
{
    LexDoc doc(".lex");
    doc.SetText("{{\n}}}\n");
    EXPECT_EQ(TkTextLineGetFoldWord(doc.Line(0)) >> 16, 2);
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint32_t>(
	    TkTextLineGetFoldWord(doc.Line(1))) >> 16), -1);
    EXPECT_EQ(TkTextLineGetFoldLevel(doc.Line(2)), 0);	/* -1 as 0 */
}

/*
 * The accessor every lexer uses, run on a document by hand: a context for
 * the cpp instance and a scan over chosen lines.
 */
class AccessorScan {
public:
    AccessorScan(LexDoc &doc, int folding) {
	// Clearing comes first, because a Tcl_DString of zero bytes is not a valid empty one: the two
	// calls to Tcl_DStringInit below must follow it.
	memset(&context, 0, sizeof(context));
	context.lexerPtr = doc.Lexer();
	context.sharedTextPtr = doc.Shared();
	context.linesInDocument = doc.LinesInDocument();
	context.folding = folding;
	Tcl_DStringInit(&context.vars.lineText);
	Tcl_DStringInit(&context.vars.lineStyles);
    }
    ~AccessorScan() {
	Tcl_DStringFree(&context.vars.lineText);
	Tcl_DStringFree(&context.vars.lineStyles);
    }
    // A Tcl_DString can point into its own storage, and a copied one would be freed twice, so the
    // class cannot be copied.
    AccessorScan(const AccessorScan &) = delete;
    AccessorScan &operator=(const AccessorScan &) = delete;

    // The context and the call get the same first and last line. A scan may be started again on
    // the same object, as some tests do to look at another line or at styles that an earlier scan
    // stored.
    TkTextLexVars *Start(int first, int last) {
	context.startLine = first;
	context.endLine = last;
	return TkTextLexStart(&context, first, last);
    }

private:
    TkTextLexContext context;
};

TEST(LexerAccessor, StartForwardAndLineEnds)
{
    LexDoc doc(".lex");
    doc.SetText("ab\ncd\r\nx\ry\n");
    AccessorScan scan(doc, 1);
    TkTextLexVars *v = scan.Start(0, 3);

    EXPECT_EQ(v->chPrev, ' ');		/* Document start. */
    EXPECT_EQ(v->ch, 'a');
    EXPECT_EQ(v->chNext, 'b');
    EXPECT_TRUE(v->atLineStart);
    // The length includes the newline, so "ab" counts 3 and the newline is at position 2.
    EXPECT_EQ(v->lineLength, 3);
    TkTextLexForwardN(v, 2);
    EXPECT_EQ(v->ch, '\n');
    EXPECT_EQ(v->chNext, ' ');		/* Past the line: a blank. */
    EXPECT_TRUE(v->atLineEnd);
    TkTextLexForward(v);
    EXPECT_EQ(v->lineIndex, 1);
    EXPECT_EQ(v->chPrev, '\n');
    EXPECT_EQ(v->stylePrev, 0);	/* The stored style of "\n" before. */

    /* "\r\n" ends a line at its "\n" only. */
    TkTextLexForwardN(v, 2);
    EXPECT_EQ(v->ch, '\r');
    EXPECT_FALSE(v->atLineEnd);
    TkTextLexForward(v);
    EXPECT_TRUE(v->atLineEnd);

    /* A lone carriage return ends what the scan sees of the line. */
    TkTextLexForward(v);
    EXPECT_EQ(v->lineIndex, 2);
    TkTextLexForward(v);
    EXPECT_EQ(v->ch, '\r');
    EXPECT_TRUE(v->atLineEnd);
}

TEST(LexerAccessor, TheScanFollowsUntilALineEndsAsBefore)
{
    LexDoc doc(".lex");
    doc.SetText("/*\na\nb\nc\n*/\n");
    AccessorScan scan(doc, 0);
    TkTextLexVars *v = scan.Start(1, 1);
    while (v->linePtr != nullptr) {
	TkTextLexFlushStyle(v);
	v->style = 0;
	TkTextLexForward(v);
    }
    /* Lines 2 and 3 ended in a comment, line 4 in style 0 as now. */
    EXPECT_EQ(v->lineIndex, 4);
    EXPECT_EQ(UnitEval(".lex lexer styleat 4.0"), "default");

    // The first scan left style 0 on these lines, so this time nothing changes and the scan ends
    // two lines earlier.
    v = scan.Start(1, 1);
    while (v->linePtr != nullptr) {
	TkTextLexFlushStyle(v);
	v->style = 0;
	TkTextLexForward(v);
    }
    /* Now line 3 ends as it did: the scan stops there. */
    EXPECT_EQ(v->lineIndex, 2);
}

TEST(LexerAccessor, BackMatchAndCurrentWord)
{
    LexDoc doc(".lex");
    doc.SetText("x\n\\\\\"word here\n");
    AccessorScan scan(doc, 1);
    TkTextLexVars *v = scan.Start(1, 1);

    /* At line 2's start: back into line 1's newline, then forward again. */
    TkTextLexBack(v);
    EXPECT_EQ(v->lineIndex, 0);
    EXPECT_EQ(v->ch, '\n');
    EXPECT_EQ(v->chPrev, 'x');
    EXPECT_EQ(v->pos, 1);
    TkTextLexForward(v);
    EXPECT_EQ(v->lineIndex, 1);

    EXPECT_TRUE(TkTextLexMatch(v, "\\\\\"w"));
    EXPECT_FALSE(TkTextLexMatch(v, "\\\\\"x"));
    EXPECT_TRUE(TkTextLexMatchAt(v, 3, "word"));
    // Six characters from position 8 would need position 13, which is past the newline. That is no
    // match, as is a negative position.
    EXPECT_FALSE(TkTextLexMatchAt(v, 8, "here\n "));	/* Past the end. */
    EXPECT_FALSE(TkTextLexMatchAt(v, -1, "x"));
    EXPECT_FALSE(TkTextLexIsEscaped(v, 2));	/* Two backslashes. */
    EXPECT_TRUE(TkTextLexIsEscaped(v, 1));

    TkTextLexForwardN(v, 3);
    // The flush at position 3 starts a new run there, so after four more steps the current word is
    // exactly "word".
    TkTextLexFlushStyle(v);
    TkTextLexForwardN(v, 4);
    char word[8];
    // The limit counts characters without the closing NUL: 3 gives "wor". With a limit of 7 the
    // eight-byte buffer has room for the NUL in any case.
    EXPECT_EQ(TkTextLexGetCurrent(v, word, 3), 3);
    EXPECT_STREQ(word, "wor");
    EXPECT_EQ(TkTextLexGetCurrent(v, word, 7), 4);
    EXPECT_STREQ(word, "word");

    TkTextLexToLineEnd(v);
    EXPECT_EQ(v->ch, '\n');
    EXPECT_EQ(v->chPrev, 'e');
    EXPECT_TRUE(v->atLineEnd);
    EXPECT_EQ(v->styleNext, -1);

    /* Back from the document's first byte ends the scan. */
    v = scan.Start(0, 0);
    TkTextLexBack(v);
    EXPECT_EQ(v->linePtr, nullptr);
}

TEST(LexerAccessor, ForwardInLineIsSingleStepsAtOnce)
{
    LexDoc doc(".lex");
    doc.SetText("int x = (a);\r\nz\n");
    for (int folding = 0; folding <= 1; folding++) {
	// The first line is 14 bytes long, so 13 steps reach its newline and no jump leaves the line.
	// For each distance two new scans start from the same place, one stepping and one jumping.
	for (int n = 1; n <= 13; n++) {
	    AccessorScan stepScan(doc, folding), jumpScan(doc, folding);
	    TkTextLexVars *a = stepScan.Start(0, 2);
	    TkTextLexVars *b = jumpScan.Start(0, 2);
	    if (!folding) {
		a->style = b->style = 5;	/* The style being produced. */
	    }
	    TkTextLexForwardN(a, n);
	    TkTextLexForwardInLine(b, n);
	    // This check stops the test, because once the positions differ the other fields cannot be
	    // expected to agree.
	    ASSERT_EQ(a->pos, b->pos) << n;
	    EXPECT_EQ(a->chPrev, b->chPrev) << n;
	    EXPECT_EQ(a->ch, b->ch) << n;
	    EXPECT_EQ(a->chNext, b->chNext) << n;
	    EXPECT_EQ(a->stylePrev, b->stylePrev) << n;
	    EXPECT_EQ(a->style, b->style) << n;
	    EXPECT_EQ(a->styleNext, b->styleNext) << n;
	    EXPECT_EQ(a->atLineStart, b->atLineStart) << n;
	    EXPECT_EQ(a->atLineEnd, b->atLineEnd) << n;
	}
    }
}

TEST(LexerAccessor, FindKeywordSearchesListsInOrder)
{
    LexDoc doc(".lex");
    // The command counts lists from 1 and the lookup from 0, so a hit in list 4 reports 3 and one
    // in list 6 reports 5.
    UnitEval(".lex lexer keywords 4 {zeta alpha}");
    UnitEval(".lex lexer keywords 6 {alpha ^al}");
    AccessorScan scan(doc, 0);
    TkTextLexVars *v = scan.Start(0, 0);
    int k = -1;
    // Both lists hold "alpha" and the lower one answers. "alps" is in neither as a word but begins
    // with "al", which the entry "^al" accepts.
    EXPECT_TRUE(TkTextFindKeyword(v, "alpha", &k));
    EXPECT_EQ(k, 3);
    EXPECT_TRUE(TkTextFindKeyword(v, "alps", &k));
    EXPECT_EQ(k, 5);
    EXPECT_FALSE(TkTextFindKeyword(v, "beta", &k));
    // The list comes back sorted and not in the order in which it was set.
    EXPECT_EQ(UnitEval(".lex lexer keywords 4"), "alpha zeta");
}

TEST(LexerLines, IndentAmount)
{
    // In the flags, 1 appears with blanks, 2 with tabs, 4 where a tab follows blanks, and 8 where
    // the indentation disagrees with that of the previous line, as blanks under tabs do. A
    // previous line without indentation sets nothing.
    struct Case {
	const char *line;
	const char *previous;		/* NULL: none. */
	int indent;			/* With FOLD_WHITE where it applies. */
	int flags;
    };
    // A tab goes on to the next multiple of 8: two blanks and a tab make 8, a tab and two blanks
    // make 10.
    const Case cases[] = {
	{"    x\n", nullptr, 4, 1},
	{"\tx\n", nullptr, 8, 2},
	{"  \tx\n", nullptr, 8, 1 | 2 | 4},
	{"\t  x\n", nullptr, 10, 1 | 2},
	{"   \n", nullptr, 3 | FOLD_WHITE, 1},
	{"\r\n", nullptr, FOLD_WHITE, 0},
	{"  x\n", "\t\tx\n", 2, 1 | 8},
	{"  x\n", "  y\n", 2, 1},
	{"  x\n", "y\n", 2, 1},
	{"  # c\n", nullptr, 2 | FOLD_WHITE, 1},
    };
    LexDoc doc(".lex");
    for (const Case &c : cases) {
	doc.SetText(std::string(c.previous ? c.previous : "") + c.line);
	TkTextLine *linePtr = doc.Line(c.previous ? 1 : 0);
	TkTextLine *prevPtr = c.previous ? doc.Line(0) : nullptr;
	int flags = -1;
	int indent = TkTextIndentAmount(linePtr, prevPtr, &flags,
		[](const char *text, int length) {
		    // Text beginning with "#" counts as a comment here, which gives the last row its
		    // FOLD_WHITE although the line is not blank.
		    return static_cast<int>(length > 0 && text[0] == '#');
		});
	EXPECT_EQ(indent, c.indent) << c.line;
	EXPECT_EQ(flags, c.flags) << c.line;
    }
}

TEST(LexerLines, StyleLookupCountsEveryByteOfTheLine)
{
    BTreeDoc doc;
    doc.Insert(0, 0, "a\xF0\x9F\x98\x80" "b\n");
    LinkEmbedded(doc, 0, 1);

    /* Styles 1 to 4 on a, the emoji, b and the newline. */
    const int charStyles[] = {1, 2, 2, 2, 2, 3, 4};
    int k = 0;
    for (TkTextSegment *segPtr = doc.Line(0)->segPtr; segPtr != nullptr;
	    segPtr = segPtr->nextPtr) {
	// Only character segments have style bytes, so the object is passed over and k reaches 7,
	// while the line counts 8 indices.
	if (segPtr->typePtr == &tkTextCharType) {
	    for (int i = 0; i < segPtr->size; i++) {
		TkTextSegStyles(segPtr)[i] =
			static_cast<unsigned char>(charStyles[k++]);
	    }
	}
    }
    ASSERT_EQ(k, 7);

    /* Bytes as indices count them: a, the embedded segment, the emoji. */
    const struct {
	int byteIndex;
	int style;
    } cases[] = {
	{0, 1}, {1, -1}, {2, 2}, {5, 2}, {6, 3}, {7, 4}, {8, 4}, {INT_MAX, 4}
    };
    for (const auto &c : cases) {
	EXPECT_EQ(TkTextLineStyleAt(doc.Line(0), c.byteIndex), c.style)
		<< "byte " << c.byteIndex;
    }
    EXPECT_EQ(TkTextLineFirstStyle(doc.shared(), 0), 1);
    EXPECT_EQ(TkTextLineLastStyle(doc.shared(), 0), 4);

    /* An embedded segment first: the line's first byte has no style. */
    LinkEmbedded(doc, 0, 0);
    EXPECT_EQ(TkTextLineFirstStyle(doc.shared(), 0), -1);
    EXPECT_EQ(TkTextLineStyleAt(doc.Line(0), 1), 1);
}

TEST(LexerLines, MoveCharIndexOverAnyBytes)
{
    LexDoc doc(".lex");
    doc.SetText("a\xf0\x9f\x98\x80\xff\xe2\x82" "b\n\xc3\xa9");
    TkTextIndex index = doc.Index(0, 0);
    int offset;
    TkTextSegment *segPtr = TkTextIndexToSeg(&index, &offset);

    std::vector<int> forward;
    while (TkTextMoveCharIndex(doc.Widget(), &index, &segPtr, &offset, 1)) {
	forward.push_back(TkBTreeLinesTo(nullptr, index.linePtr) * 100
		+ index.byteIndex);
    }
    /* a, the emoji as one, 0xFF, E2 and 82 each alone, b, \n, é, \n. */
    EXPECT_EQ(forward, (std::vector<int>{1, 5, 6, 7, 8, 9, 100, 102,
	    200}));

    std::vector<int> backward;
    // The walk begins where the forward one ended and reuses its segment and offset, so it also
    // shows that these were kept in step with the index.
    while (TkTextMoveCharIndex(doc.Widget(), &index, &segPtr, &offset, -1)) {
	backward.push_back(TkBTreeLinesTo(nullptr, index.linePtr) * 100
		+ index.byteIndex);
    }
    EXPECT_EQ(backward, (std::vector<int>{102, 100, 9, 8, 7, 6, 5, 1, 0}));

    index = doc.Index(0, 0);
    segPtr = TkTextIndexToSeg(&index, &offset);
    // Six steps at once must end where six single steps did, at byte 9. The segment and offset are
    // checked as well, since callers read the character through them.
    ASSERT_TRUE(TkTextMoveCharIndex(doc.Widget(), &index, &segPtr, &offset, 6));
    EXPECT_EQ(index.byteIndex, 9);
    EXPECT_EQ(segPtr->typePtr, &tkTextCharType);
    EXPECT_EQ(TkTextSegChars(segPtr)[offset], '\n');
}

TEST(LexerFolding, RepairUnfoldsLinesThatAreNoHeaders)
{
    LexDoc doc(".lex");
    doc.SetText("int f() {\n  x;\n}\n");
    TkText *textPtr = doc.Widget();
    TkTextLine *headerPtr = doc.Line(0);
    ASSERT_TRUE(TkTextLineIsFoldHeader(headerPtr));
    EXPECT_EQ(TkTextLineSetFolded(textPtr, headerPtr, 1), 0);
    TkTextLineSetVisible(textPtr, doc.Line(1), 0);
    TkTextLineSetVisible(textPtr, doc.Line(2), 0);

    /* Still a folded header: its block stays hidden. */
    doc.Insert(0, 0, " ");
    doc.Lex();
    EXPECT_TRUE(TkTextLineIsFolded(textPtr, headerPtr));
    EXPECT_FALSE(TkTextIsLineVisible(textPtr, doc.Line(1)));

    /* No header any more: unfolded, and the lines it hid show. */
    doc.Delete(0, 9, 0, 10);
    doc.Lex();
    EXPECT_FALSE(TkTextLineIsFolded(textPtr, headerPtr));
    EXPECT_TRUE(TkTextIsLineVisible(textPtr, doc.Line(1)));
    EXPECT_TRUE(TkTextIsLineVisible(textPtr, doc.Line(2)));
}

TEST(LexerFolding, ParentAndLastLineOfABlock)
{
    LexDoc doc(".lex");
    doc.SetText("a {\n b {\n  c;\n }\n d;\n}\ne;\n");
    TkSharedText *sharedPtr = doc.Shared();
    EXPECT_EQ(TkTextFoldParent(sharedPtr, doc.Line(2)), doc.Line(1));
    EXPECT_EQ(TkTextFoldParent(sharedPtr, doc.Line(4)), doc.Line(0));
    EXPECT_EQ(TkTextFoldParent(sharedPtr, doc.Line(1)), doc.Line(0));
    EXPECT_EQ(TkTextFoldParent(sharedPtr, doc.Line(6)), nullptr);
    EXPECT_EQ(TkTextFoldLastLine(sharedPtr, doc.Line(0)), doc.Line(5));
    EXPECT_EQ(TkTextFoldLastLine(sharedPtr, doc.Line(1)), doc.Line(3));
    EXPECT_EQ(TkTextFoldLastLine(sharedPtr, doc.Line(6)), doc.Line(6));
}

TEST(LexerFolding, FoldHighlightMarksTheBlock)
{
    LexDoc doc(".lex");
    doc.SetText("a {\n b;\n}\nc;\n");
    TkText *textPtr = doc.Widget();
    auto marked = [&]() {
	std::vector<int> lines;
	for (int n = 0; n < doc.LinesInDocument(); n++) {
	    if (doc.Line(n)->clientData[textPtr->pixelReference].flags
		    & LINE_FOLD_HIGHLIGHT) {
		lines.push_back(n);
	    }
	}
	return lines;
    };
    TkTextSetFoldHighlight(textPtr, doc.Line(1));
    // The line handed in is inside the block, yet the header and the closing line are marked too.
    // The field keeps the line that was given, not the header, and the next call takes the old
    // marks away before "c;" is marked by itself.
    EXPECT_EQ(marked(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(textPtr->foldHighlightLine, doc.Line(1));
    TkTextSetFoldHighlight(textPtr, doc.Line(3));
    EXPECT_EQ(marked(), (std::vector<int>{3}));
    TkTextSetFoldHighlight(textPtr, nullptr);
    EXPECT_EQ(marked(), (std::vector<int>{}));
    EXPECT_EQ(textPtr->foldHighlightLine, nullptr);
}

}  // namespace
