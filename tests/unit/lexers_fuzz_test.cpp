/*
 * lexers_fuzz_test.cpp --
 *
 *	Every lexer kind driven where scripts cannot reach. Random bytes,
 *	invalid UTF-8, NUL, lone carriage returns, very long lines, constructs
 *	left open and deep nesting must lex without a crash or a hang and leave
 *	every byte a style of the kind. Random edits with pieces of each
 *	language must lex incrementally exactly as a fresh document does
 *	(styles, line states, whole fold words). The line states and fold
 *	words of chosen snippets of the bash, lua, makefile, python and tcl
 *	lexers, which no subcommand shows whole, are checked against tables.
 *	The tree checks itself after every change where a test says so.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "btree_fixture.h"
#include "lex_fixture.h"
#include "tkTextLex.h"
#include "unit.h"
#include "unit_widget.h"

namespace {

/* The keyword lists each kind is lexed with (pairs of list and words). */
const std::map<std::string, std::string> kindKeywords = {
    {"bash", "1 {if then fi for do done echo cat} 2 {local}"},
    {"cpp", "1 {int return if else uuid} 3 {param}"},
    {"lua", "1 {function end if then elseif else repeat until do local}"
	    " 2 {print}"},
    {"makefile", ""},
    {"python", "1 {class def import if else return pass from} 2 {None}"},
    {"tcl", "1 {set puts proc if} 2 {string}"},
};

/* A widget lexed with one kind and the keyword lists above. */
class KindDoc : public LexWidget {
public:
    KindDoc(const char *path, const std::string &kind,
	    const std::string &options = "")
	    : LexWidget(path, kind, kindKeywords.at(kind), options) {}
};

/* The results a fresh document lexed from scratch gives for text. */
std::vector<LineResult>
FreshResults(const std::string &kind, const std::string &text,
	const std::string &options = "")
{
    KindDoc fresh(".fresh", kind, options);
    fresh.SetText(text);
    return fresh.Results();
}

/* Bytes every language's pieces include: no UTF-8, NUL as Tcl holds it,
 * a character of four bytes, line ends of all three kinds. */
#define ODD_BYTES "\xff", "\x80", "\xe2\x82", "\xc0\x80", \
	"\xf0\x9f\x98\x80", "\n", "\r\n", "\r", " ", "\t"

/*
 * Pieces of each language for random edits: every opener and closer its
 * lexer knows, the words of its keyword lists, plain code and odd bytes.
 */
const std::map<std::string, std::vector<const char *>> kindPieces = {
    {"bash", {"<<EOF\n", "<<-EOF\n", "<<'EOF'\n", "<<\"E\"\n", "EOF\n",
	"\tEOF\n", "E\n", "<<<", "<<", "\"", "'", "`", "$(", "$((", "))",
	")", "(", "${", "}", "{", "$x", "$1", "$#", "$'", "$\"", "# c", "\\",
	"\\\n", "16#ff", "2#102", "65#1", "0x1F", "0777", "09", "[ -f x ]",
	"-d", "a-b", "**", "if", "then", "fi", "echo", "=", ";", "|",
	ODD_BYTES}},
    {"cpp", {"/*", "*/", "/**", "//", "///", "\"", "'", "\\", "\\\n",
	"{", "}", "{\n", "}\n", "} else {", "#if X\n", "#endif\n", "//{",
	"//}", "(/re/)", "= /", "@\"", "uuid(", ")", "int x;", "a", "f(",
	"0x1f", ".5", "@param ", "#", "/", ODD_BYTES}},
    {"lua", {"--[[", "]]", "--[==[", "]==]", "[[", "[==[", "[=", "]=", "[",
	"]", "--", "-", "\"", "'", "\\", "\\\n", "function f()", "end",
	"if x then", "elseif", "else", "repeat", "until", "do", "{", "}",
	"(", ")", "0x1F", "3.14e-10", ".5", "#!", "#", "$pre", "local",
	"print", "x = 1", ODD_BYTES}},
    {"makefile", {"all: x\n", "all:", "\tcc\n", "\n\n", "CC = cc\n",
	"x := 1", "y ?= 2", "=", ":", "?", "A = a \\\n", "\\\n", "\\",
	" b\n", "# c\n", "#", "# c \\\n", "!include x\n", "!", "$(CC)",
	"${X}", "$(", "${", ")", "}", "'", "\"", "\\\"", "$(S:.c=.o):",
	"x", ODD_BYTES}},
    {"python", {"def f(x):\n", "class C:\n", "    ", "  ", "import os as o\n",
	"import", " as ", "'''", "\"\"\"", "'", "\"", "\\", "\\\n",
	"\\\r\n", "#", "##", "@deco\n", "@", "0x1f", "1e-5", ".5", "u'x'",
	"r\"x\"", "ur'", "if x:\n", "pass\n", "  # c\n", "`", "(", ")", ":",
	"x", "None", ODD_BYTES}},
    {"tcl", {"proc p {a b} {", "}", "{", "\n", "set x 1", "puts [set x]",
	"$a(i,j)", "${x y}", "${", "{*}$args", "{*}", "\"", "\\", "\\\n",
	"# c", "## box", "#~ blk", ";# c", ";", "x#1", "#ff", " -opt", "-1",
	"0x1f", "[", "]", "$", "(", ")", ",", "string", ODD_BYTES}},
};

class LexersByKind : public ::testing::TestWithParam<const char *> {
protected:
    std::string Kind() const { return GetParam(); }

    /* A random piece of the kind's language. */
    const char *Piece(std::mt19937 &random) const {
	const std::vector<const char *> &pieces = kindPieces.at(Kind());
	return pieces[std::uniform_int_distribution<std::size_t>(0,
		pieces.size() - 1)(random)];
    }

    /* Text made of n random pieces. */
    std::string Pieces(std::mt19937 &random, int n) const {
	std::string text;
	for (int i = 0; i < n; i++) {
	    text += Piece(random);
	}
	return text;
    }
};

TEST_P(LexersByKind, RandomBytesLexEverywhere)
{
    BTreeDebugScope debug;
    std::mt19937 random(4711);
    KindDoc doc(".lex", Kind());
    for (int round = 0; round < 30; round++) {
	std::string bytes = RandomBytes(random, 400);
	for (char &c : bytes) {
	    if (static_cast<unsigned char>(c) % 29 == 0) {
		c = '\n';
	    }
	}
	doc.SetText(bytes);
	ASSERT_TRUE(doc.AllStyled()) << round;
	int line, offset;
	doc.RandomPlace(random, &line, &offset);
	doc.Insert(line, offset, RandomBytes(random, 5));
	doc.Lex();
	ASSERT_TRUE(doc.AllStyled()) << round;
	ASSERT_EQ(doc.Results(), FreshResults(Kind(), doc.Text())) << round;
    }
}

TEST_P(LexersByKind, OddBytesInEveryConstruct)
{
    /* Each piece of the language followed by each odd byte sequence. */
    const char *const odd[] = {"\xff\xfe", "\x80\x80\n", "\xc0\x80",
	    "\xe2\x82", "\r", "\r\r\n", "\xf0\x9f\x98\x80\n", "\\\r"};
    KindDoc doc(".lex", Kind());
    std::string text;
    for (const char *piece : kindPieces.at(Kind())) {
	for (const char *bytes : odd) {
	    text += piece;
	    text += bytes;
	}
    }
    doc.SetText(text);
    EXPECT_TRUE(doc.AllStyled());
    EXPECT_EQ(doc.Results(), FreshResults(Kind(), doc.Text()));
    doc.Insert(doc.LinesInDocument() / 2, 0, "\xff\r");
    doc.Lex();
    EXPECT_TRUE(doc.AllStyled());
    EXPECT_EQ(doc.Results(), FreshResults(Kind(), doc.Text()));
}

TEST_P(LexersByKind, OneMegabyteLine)
{
    std::mt19937 random(1234);
    std::string line;
    while (line.size() < 1000000) {
	const char *piece = Piece(random);
	if (strchr(piece, '\n') == nullptr && strchr(piece, '\r') == nullptr) {
	    line += piece;
	}
    }
    KindDoc doc(".lex", Kind());
    doc.SetText(line + "\nx = 1\n" + line + "\n");
    EXPECT_TRUE(doc.AllStyled());
    doc.Insert(0, 500000, Piece(random));
    doc.Insert(2, 0, "\"");
    doc.Lex();
    EXPECT_TRUE(doc.AllStyled());
    EXPECT_EQ(doc.Results(), FreshResults(Kind(), doc.Text()));
}

TEST_P(LexersByKind, ConstructsLeftOpen)
{
    /* Every opener of every language, each followed by many lines. */
    const char *const openers[] = {"\"", "'", "`", "'''", "\"\"\"", "[[",
	    "[==[", "--[[", "/*", "<<EOF\n", "<<'E\n", "$(", "${", "$((",
	    "{", "(", "## a\n", "# a \\\n", "x = \\\n", "@"};
    KindDoc doc(".lex", Kind());
    for (const char *opener : openers) {
	std::string text = std::string("x ") + opener;
	for (int i = 0; i < 2000; i++) {
	    text += "\nline " + std::to_string(i) + " {";
	}
	doc.SetText(text);
	ASSERT_TRUE(doc.AllStyled()) << opener;
	doc.Insert(1000, 0, opener);
	doc.Lex();
	ASSERT_TRUE(doc.AllStyled()) << opener;
	ASSERT_EQ(doc.Results(), FreshResults(Kind(), doc.Text())) << opener;
    }
}

TEST_P(LexersByKind, DeepNesting)
{
    const char *const openers[] = {"{", "(", "$(", "${", "[[", "[=[",
	    "function f() ", "if x then ", "do ", "{\n", "if x:\n    "};
    KindDoc doc(".lex", Kind());
    for (const char *opener : openers) {
	std::string text;
	for (int i = 0; i < 50000; i++) {
	    text += opener;
	}
	text += "\n";
	for (int i = 0; i < 3000; i++) {
	    text += std::string(opener) + "\n";
	}
	text += std::string(60000, '}') + std::string(60000, ')') + "\nend\n";
	doc.SetText(text);
	ASSERT_TRUE(doc.AllStyled()) << opener;
	for (int n = 0; n < doc.LinesInDocument(); n++) {
	    int level = TkTextLineGetFoldLevel(doc.Line(n));
	    ASSERT_TRUE(level >= 0 && level <= FOLD_LEVEL_MASK) << n;
	}
	doc.Insert(1, 0, "}");
	doc.Lex();
	ASSERT_TRUE(doc.AllStyled()) << opener;
    }
}

TEST_P(LexersByKind, RandomEditsEqualAFreshLexing)
{
    BTreeDebugScope debug;
    std::mt19937 random(20240611);
    KindDoc doc(".lex", Kind());
    doc.SetText(Pieces(random, 150));

    for (int step = 0; step < 1000; step++) {
	int line, offset;
	doc.RandomPlace(random, &line, &offset);
	std::size_t size = doc.Text().size();
	if (size > 2000 || (size > 300 && random() % 10 < 3)) {
	    /* A few bytes, or up to a place on the next line. */
	    int line2 = std::min(doc.LinesInDocument() - 1,
		    line + static_cast<int>(random() % 2));
	    int length2 = TkBTreeLineLength(doc.Line(line2));
	    int offset2 = (line2 == line)
		    ? std::min(length2 - 1, offset + 1 + static_cast<int>(
			    random() % 10))
		    : std::uniform_int_distribution<int>(0, length2 - 1)(random);
	    if (line2 != line || offset2 != offset) {
		doc.Delete(line, offset, line2, offset2);
	    }
	} else {
	    doc.Insert(line, offset, Piece(random));
	}
	doc.Lex();
	ASSERT_TRUE(doc.AllStyled()) << "step " << step;
	ASSERT_EQ(doc.Results(), FreshResults(Kind(), doc.Text()))
		<< "step " << step << ": " << doc.Text();
    }
}

TEST_P(LexersByKind, EditsBetweenLexingsEqualAFreshLexing)
{
    std::mt19937 random(99);
    KindDoc doc(".lex", Kind());
    std::string text;
    for (int i = 0; i < 150; i++) {
	text += Pieces(random, 3) + "\n";
    }
    doc.SetText(text);
    for (int round = 0; round < 60; round++) {
	for (int edit = 0; edit < 5; edit++) {
	    int line, offset;
	    doc.RandomPlace(random, &line, &offset);
	    if (random() % 4 == 0 && line + 2 < doc.LinesInDocument()) {
		doc.Delete(line, 0, line + 2, 0);
	    } else {
		doc.Insert(line, offset, Piece(random));
	    }
	}
	doc.Lex();
	ASSERT_EQ(doc.Results(), FreshResults(Kind(), doc.Text()))
		<< "round " << round << ": " << doc.Text();
    }
}

TEST_P(LexersByKind, OptionsOffEqualAFreshLexing)
{
    /* Every fold option of the kind off at once. */
    std::mt19937 random(7);
    KindDoc doc(".lex", Kind());
    std::string off;
    Tcl_Interp *interp = UnitInterp();
    Tcl_Obj *infoObj = Tcl_NewStringObj(UnitEval(".lex lexer configure").c_str(),
	    -1);
    Tcl_IncrRefCount(infoObj);
    int numInfo;
    Tcl_Obj **infos;
    ASSERT_EQ(Tcl_ListObjGetElements(interp, infoObj, &numInfo, &infos),
	    TCL_OK);
    for (int i = 0; i < numInfo; i++) {
	Tcl_Obj *nameObj, *defaultObj;
	Tcl_ListObjIndex(interp, infos[i], 0, &nameObj);
	Tcl_ListObjIndex(interp, infos[i], 3, &defaultObj);
	std::string name = Tcl_GetString(nameObj);
	if (name.compare(0, 5, "-fold") == 0
		|| name == "-stylingwithinpreprocessor") {
	    off += name + " 0 ";
	}
    }
    Tcl_DecrRefCount(infoObj);
    ASSERT_FALSE(off.empty());

    KindDoc offDoc(".off", Kind(), off);
    offDoc.SetText(Pieces(random, 40));
    for (int step = 0; step < 200; step++) {
	int line, offset;
	offDoc.RandomPlace(random, &line, &offset);
	offDoc.Insert(line, offset, Piece(random));
	offDoc.Lex();
	ASSERT_EQ(offDoc.Results(), FreshResults(Kind(), offDoc.Text(), off))
		<< "step " << step << ": " << offDoc.Text();
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, LexersByKind, ::testing::Values("bash",
	"cpp", "lua", "makefile", "python", "tcl"));

/*
 * The line states and the low 14 bits of the fold words of snippets: the
 * bits each lexer hands to the next line, and the white flag.
 */
struct LineDataCase {
    const char *kind;
    const char *options;
    const char *text;
    std::vector<int> states;
    std::vector<int> folds;
};

const LineDataCase lineDataCases[] = {
    /* tcl: continued comment, string, box comment, "${", blank lines. */
    {"tcl", "", "# c \\\nx\n\n", {0xA1, 0x20, 0x40, 0x40},
	{FOLD_HEADER, 1, FOLD_WHITE, FOLD_WHITE}},
    {"tcl", "", "puts \"a\nb\"\n", {0x02, 0, 0x40},
	{0, 0, FOLD_WHITE}},
    {"tcl", "", "## box\n# more\nx\n", {0x24, 0x24, 0, 0x40},
	{FOLD_HEADER, 1, 0, FOLD_WHITE}},
    {"tcl", "", "set a ${b\nc}\n  \t\n", {0x08, 0, 0x40, 0x40},
	{FOLD_HEADER, 1, FOLD_WHITE, FOLD_WHITE}},
    {"tcl", "", "x \\\ny\n", {0x80, 0, 0x40}, {0, 0, FOLD_WHITE}},
    {"tcl", "", "proc p {} {\n  x\n}\n", {0, 0, 0, 0x40},
	{FOLD_HEADER, 1, 1, FOLD_WHITE}},
    /* python: no line state; white lines, indentation levels. */
    {"python", "", "if x:\n    a\n\n    b\nc\n", {0, 0, 0, 0, 0, 0},
	{FOLD_HEADER, 4, 4 | FOLD_WHITE, 4, 0, FOLD_WHITE}},
    {"python", "", "s = '''\na\n'''\n", {0, 0, 0, 0},
	{FOLD_HEADER, 1, 1, FOLD_WHITE}},
    /* bash: no line state; white lines only with -foldcompact. */
    {"bash", "", "f() {\n\n}\n", {0, 0, 0, 0},
	{FOLD_HEADER, 1 | FOLD_WHITE, 1, FOLD_WHITE}},
    {"bash", "-foldcompact 0", "f() {\n\n}\n", {0, 0, 0, 0},
	{FOLD_HEADER, 1, 1, 0}},
    /* lua: bracket level and nesting of long strings and comments. */
    {"lua", "", "x = [==[\na\n]==]\n", {0x103, 0x103, 0, 0},
	{FOLD_HEADER, 2, 2, FOLD_WHITE}},
    {"lua", "", "--[[\n[[x\n]]\n]]\n", {0x101, 0x201, 0x101, 0, 0},
	{FOLD_HEADER, 2 | FOLD_HEADER, 4, 2, FOLD_WHITE}},
    {"lua", "-foldcompact 0", "f(\n\n)\n", {0, 0, 0, 0},
	{FOLD_HEADER, 1, 1, 0}},
    /* makefile: the kinds of line; open rule and continuation blocks. */
    {"makefile", "", "all: x\n\tcc\n\n# c\nA = a \\\n b\n!inc\n",
	{0x10, 0x08, 0x02, 0x04, 0x21, 0, 0, 0x02},
	{FOLD_HEADER, 1, 0, 0, FOLD_HEADER, 1, 0, 0}},
    {"makefile", "", "# a \\\nb\n\n", {0x05, 0x04, 0x02, 0x02},
	{FOLD_HEADER, 1, 0, 0}},
};

TEST(LexersLineData, StatesAndFoldWordsOfSnippets)
{
    for (const LineDataCase &c : lineDataCases) {
	KindDoc doc(".lex", c.kind, c.options);
	doc.SetText(c.text);
	std::vector<int> states, folds;
	for (int n = 0; n < doc.LinesInDocument(); n++) {
	    states.push_back(doc.State(n));
	    folds.push_back(doc.Fold(n));
	}
	EXPECT_EQ(states, c.states) << c.kind << " " << c.text;
	EXPECT_EQ(folds, c.folds) << c.kind << " " << c.text;
    }
}

TEST(LexersLineData, FoldersCarryTheNextLevelInTheHighBits)
{
    /* tcl from bit 17, makefile from bit 18, both signed. */
    KindDoc tcl(".lex", "tcl");
    tcl.SetText("{{\n}}}\n");
    EXPECT_EQ(tcl.FoldWord(0) >> 17, 2);
    EXPECT_EQ(tcl.FoldWord(1) >> 17, -1);
    EXPECT_EQ(tcl.FoldWord(2) & FOLD_LEVEL_MASK, 0);

    KindDoc make(".make", "makefile");
    make.SetText("all: x\n\tcc\nA = 1 \\\n 2\n");
    EXPECT_EQ(make.FoldWord(0) >> 18, 1);
    EXPECT_NE(make.FoldWord(0) & 0x10000, 0);	/* A rule block is open. */
    EXPECT_EQ(make.FoldWord(2) >> 18, 1);
    EXPECT_NE(make.FoldWord(2) & 0x20000, 0);	/* A continuation is open. */
    EXPECT_EQ(make.FoldWord(2) & 0x10000, 0);
}

TEST(LexersMakefile, ClosingARuleTwiceLowersNothingTwice)
{
    /*
     * The blank lines before an assignment that ends a rule block leave the
     * block; folding the assignment again, as every edit of it does, must
     * give them the same level, and later levels must not sink.
     */
    BTreeDebugScope debug;
    KindDoc doc(".lex", "makefile");
    std::string text = "all: x\n\tcc\n\n\n# c\n\nA = 1\nb: c\n\td\n\n";
    doc.SetText(text);
    std::vector<LineResult> first = doc.Results();
    for (int i = 0; i < 5; i++) {
	doc.Insert(6, 5, "2");
	doc.Lex();
	doc.Delete(6, 5, 6, 6);
	doc.Lex();
	ASSERT_EQ(doc.Results(), first) << i;
    }
    EXPECT_EQ(doc.Fold(8), 1);
    EXPECT_EQ(doc.Results(), FreshResults("makefile", text));
}

TEST(LexersBash, ScanStaysOnInsideAConstructWithHiddenState)
{
    /*
     * Changing a here-document's delimiter, or the nesting of a
     * substitution, changes lines that end exactly as before.
     */
    KindDoc doc(".lex", "bash");
    doc.SetText("cat <<EOF\na\nb\nEOF\nEOT\necho\n");
    doc.Delete(0, 6, 0, 9);
    doc.Insert(0, 6, "EOT");
    doc.Lex();
    EXPECT_EQ(doc.Results(), FreshResults("bash", doc.Text()));
    EXPECT_EQ(TkTextLineFirstStyle(doc.Shared(), 3), 22);	/* here_q */

    doc.SetText("x=$(a (b\nc\nd) e) f\n");
    doc.Delete(0, 6, 0, 7);
    doc.Lex();
    EXPECT_EQ(doc.Results(), FreshResults("bash", doc.Text()));
}

} // namespace
