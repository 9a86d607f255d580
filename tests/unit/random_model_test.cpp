/*
 * random_model_test.cpp --
 *
 *	Thousands of random insertions, deletions and tag changes on one
 *	document, compared after every step with a plain model: the whole
 *	text as one string and the tags of every byte as a bit set. The tree
 *	checks itself after every change; the text, every tag's toggles (read
 *	forward and backward), the tags and elide state at random positions
 *	and random sub-range searches are compared with the model. The runs
 *	use fixed seeds; ORLO_RANDOM_SEED=n gives other ones. A failure, or a
 *	panic of the tree, names the seed, the step and the operation.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <unordered_map>

#include "btree_fixture.h"

namespace {

constexpr int NUM_SHARED_TAGS = 5;
constexpr int NUM_TAGS = NUM_SHARED_TAGS + 1;	/* ... and a private "sel". */
constexpr int STEPS = 5000;

/* What the run is doing, for the panic procedure; set only while a run
 * is going on. */
const std::string *currentStepPtr = nullptr;

/* Panic procedure: say where the run was before the process ends. */
void
ReportPanic(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\nwhile running: %s\n",
	    currentStepPtr ? currentStepPtr->c_str() : "?");
    std::fflush(stderr);
    std::abort();
}

/* A toggle as the model sees it: byte position and direction. */
struct Toggle {
    int pos;
    bool on;
    bool operator==(const Toggle &other) const {
	return pos == other.pos && on == other.on;
    }
};

std::ostream &
operator<<(std::ostream &os, const Toggle &toggle)
{
    return os << (toggle.on ? "+" : "-") << toggle.pos;
}

class RandomRun {
public:
    explicit RandomRun(unsigned seed) : seed(seed), rng(seed) {
	for (int i = 0; i < NUM_SHARED_TAGS; i++) {
	    tags[i] = doc.MakeTag(("t" + std::to_string(i)).c_str());
	}
	ownerPtr = doc.AddClient(-1);
	peerPtr = doc.AddClient(-1);
	selTag.name = "sel";
	selTag.textPtr = ownerPtr;
	selTag.priority = doc.shared()->numTags++;
	selTag.wrapMode = TEXT_WRAPMODE_NULL;
	selTag.tabStyle = TK_TEXT_TABSTYLE_NONE;
	tags[NUM_SHARED_TAGS] = &selTag;

	/* Elide tags of low, middle and top priority, one of them false. */
	SetElide(tags[1], 1);
	SetElide(tags[3], 0);
	SetElide(&selTag, 1);
    }

    /* Runs the steps; false after the first mismatch. */
    bool Run(int steps) {
	for (step = 1; step <= steps; step++) {
	    int len = (int) text.size();
	    int insertWeight = len < 8000 ? 35 : len > 14000 ? 10 : 25;
	    int deleteWeight = len < 8000 ? 15 : len > 14000 ? 40 : 25;
	    int choice = Rand(1, insertWeight + deleteWeight + 50);
	    if (choice <= insertWeight) {
		Insert();
	    } else if (choice <= insertWeight + deleteWeight) {
		Delete();
	    } else {
		ChangeTag(choice <= insertWeight + deleteWeight + 28);
	    }
	    if (!Compare()) {
		return false;
	    }
	}
	return true;
    }

    const std::string &Where() const { return where; }

private:
    unsigned seed;
    std::mt19937 rng;
    BTreeDoc doc;
    TkTextTag selTag{};
    TkTextTag *tags[NUM_TAGS];
    TkText *ownerPtr, *peerPtr;
    std::string text = "\n\n";		/* The whole document. */
    std::vector<unsigned> bits = {0, 0};	/* Tags of each byte. */
    int step = 0;
    std::string where;			/* Seed, step and operation. */

    int Rand(int lo, int hi) {
	return std::uniform_int_distribution<int>(lo, hi)(rng);
    }

    static void SetElide(TkTextTag *tagPtr, int elide) {
	tagPtr->elideString = const_cast<char *>(elide ? "1" : "0");
	tagPtr->elide = elide;
    }

    /* The character boundary at or before pos. */
    int Boundary(int pos) const {
	while (pos > 0 && ((unsigned char) text[pos] & 0xC0) == 0x80) {
	    pos--;
	}
	return pos;
    }

    /* A random character boundary in [lo, hi]. */
    int RandomPos(int lo, int hi) {
	int pos = Boundary(Rand(lo, hi));
	return pos < lo ? lo : pos;
    }

    /* A boundary up to about 40 bytes after pos, rarely up to longLen,
     * at most hi. */
    int RandomEnd(int pos, int hi, int longLen) {
	int maxLen = Rand(0, 29) == 0 ? longLen : 40;
	int end = pos + Rand(0, maxLen);
	return RandomPos(pos, end < hi ? end : hi);
    }

    std::vector<int> modelLineStarts = {0, 1};	/* Byte offset of each
					 * line of the model's text. */

    void FindLineStarts() {
	modelLineStarts.assign(1, 0);
	for (std::size_t i = 0; i + 1 < text.size(); i++) {
	    if (text[i] == '\n') {
		modelLineStarts.push_back((int) i + 1);
	    }
	}
    }

    TkTextIndex IndexAt(int pos) const {
	int line = (int) (std::upper_bound(modelLineStarts.begin(),
		modelLineStarts.end(), pos) - modelLineStarts.begin()) - 1;
	return doc.Index(line, pos - modelLineStarts[line]);
    }

    void Describe(const char *op, int pos1, int pos2, const char *what) {
	where = "seed " + std::to_string(seed) + " step "
		+ std::to_string(step) + ": " + op + " " + std::to_string(pos1)
		+ " " + std::to_string(pos2) + " " + what;
    }

    /*
     * Text of characters of one to four bytes, NUL as C0 80, newlines and
     * a byte that is no UTF-8 at all.
     */
    std::string RandomText() {
	static const char *const pieces[] = {
	    "a", "b", "xyz", " ", "\xC3\xA9", "\xE2\x82\xAC",
	    "\xF0\x9F\x98\x80", "\xC0\x80", "\xFF", "\n", "\n"
	};
	int count = Rand(0, 5) == 0 ? Rand(20, 200) : Rand(0, 8);
	std::string s;
	for (int i = 0; i < count; i++) {
	    s += pieces[Rand(0, (int) (sizeof(pieces) / sizeof(pieces[0])) - 1)];
	}
	return s;
    }

    /*
     * Anywhere before the final line. The new text is inside a tag's
     * range only when the tag is on at both sides: at a range's start the
     * text goes before the "toggleOn", at its end after the "toggleOff".
     */
    void Insert() {
	int len = (int) text.size();
	int pos = RandomPos(0, len - 2);
	std::string s = RandomText();
	Describe("insert", pos, pos, s.c_str());
	TkTextIndex index = IndexAt(pos);
	TkBTreeInsertString(doc.tree(), &index, s.c_str());
	unsigned inherited = pos > 0 ? bits[pos - 1] & bits[pos] : 0;
	text.insert((std::size_t) pos, s);
	bits.insert(bits.begin() + pos, s.size(), inherited);
    }

    /*
     * Keeps the newline ending the last content line, except when whole
     * lines are deleted up to the final line, which then carries the
     * surviving toggles.
     */
    void Delete() {
	int len = (int) text.size();
	int pos1, pos2;
	if (len > 2 && Rand(0, 39) == 0) {
	    pos1 = RandomPos(1, len - 2);
	    while (pos1 > 0 && text[pos1 - 1] != '\n') {
		pos1--;
	    }
	    if (pos1 == 0) {
		return;
	    }
	    pos2 = len - 1;
	} else {
	    pos1 = RandomPos(0, len - 2);
	    pos2 = RandomEnd(pos1, len - 2, 2000);
	}
	Describe("delete", pos1, pos2, "");
	TkTextIndex index1 = IndexAt(pos1);
	TkTextIndex index2 = IndexAt(pos2);
	TkBTreeDeleteRange(doc.tree(), &index1, &index2);
	text.erase((std::size_t) pos1, (std::size_t) (pos2 - pos1));
	bits.erase(bits.begin() + pos1, bits.begin() + pos2);
    }

    /* Over [pos1, pos2) with pos2 at most the final line's start. */
    void ChangeTag(bool add) {
	int len = (int) text.size();
	int t = Rand(0, NUM_TAGS - 1);
	int pos1, pos2;
	if (Rand(0, 99) == 0) {
	    pos1 = 0;
	    pos2 = len - 1;
	} else {
	    pos1 = RandomPos(0, len - 1);
	    pos2 = RandomEnd(pos1, len - 1, 1500);
	}
	Describe(add ? "tag add" : "tag remove", pos1, pos2,
		tags[t]->name);
	TkTextIndex index1 = IndexAt(pos1);
	TkTextIndex index2 = IndexAt(pos2);
	int epoch = TkBTreeEpoch(doc.tree());
	int changed = TkBTreeTag(&index1, &index2, tags[t], add);

	bool modelChanged = false;
	for (int i = pos1; i < pos2; i++) {
	    unsigned old = bits[i];
	    bits[i] = add ? (old | 1u << t) : (old & ~(1u << t));
	    modelChanged = modelChanged || bits[i] != old;
	}
	if (!changed) {
	    EXPECT_FALSE(modelChanged) << where;
	    EXPECT_EQ(TkBTreeEpoch(doc.tree()), epoch) << where;
	}
	if (modelChanged) {
	    EXPECT_TRUE(changed) << where;
	}
    }

    /* Where the model's tag t switches, at positions in [lo, hi]. */
    std::vector<Toggle> ModelToggles(int t, int lo, int hi) const {
	std::vector<Toggle> toggles;
	for (int pos = lo; pos <= hi; pos++) {
	    bool before = pos > 0 && (bits[pos - 1] >> t & 1);
	    bool after = pos < (int) bits.size() && (bits[pos] >> t & 1);
	    if (before != after) {
		toggles.push_back({pos, after});
	    }
	}
	return toggles;
    }

    std::unordered_map<TkTextLine *, int> lineStarts;

    int Offset(const TkTextIndex &index) {
	return lineStarts.at(index.linePtr) + index.byteIndex;
    }

    std::vector<Toggle> TreeForward(int t, int pos1, int pos2) {
	TkTextIndex index1 = IndexAt(pos1);
	TkTextIndex index2 = IndexAt(pos2);
	TkTextSearch search;
	std::vector<Toggle> toggles;
	TkBTreeStartSearch(&index1, &index2, tags[t], &search);
	while (TkBTreeNextTag(&search)) {
	    toggles.push_back({Offset(search.curIndex),
		    search.segPtr->typePtr == &tkTextToggleOnType});
	}
	return toggles;
    }

    std::vector<Toggle> TreeBackward(int t, int later, int earlier) {
	TkTextIndex index1 = IndexAt(later);
	TkTextIndex index2 = IndexAt(earlier);
	TkTextSearch search;
	std::vector<Toggle> toggles;
	TkBTreeStartSearchBack(&index1, &index2, tags[t], &search);
	while (TkBTreePrevTag(&search)) {
	    toggles.insert(toggles.begin(), {Offset(search.curIndex),
		    search.segPtr->typePtr == &tkTextToggleOnType});
	}
	return toggles;
    }

    std::vector<TkTextTag *> TagsOn(int pos, const TkText *textPtr) const {
	std::vector<TkTextTag *> on;
	for (int t = 0; t < NUM_TAGS; t++) {
	    if ((bits[pos] >> t & 1) && !(textPtr != nullptr
		    && tags[t]->textPtr != nullptr
		    && tags[t]->textPtr != textPtr)) {
		on.push_back(tags[t]);
	    }
	}
	return on;
    }

    std::vector<TkTextTag *> TreeTags(int pos, const TkText *textPtr) {
	TkTextIndex index = IndexAt(pos);
	TagInfo info;
	std::vector<TkTextTag *> on;
	if (TkBTreeGetTags(&index, textPtr, &info) != nullptr) {
	    on.assign(info.tagPtrs, info.tagPtrs + info.numTags);
	}
	TkTextFreeTagInfo(&info);
	std::sort(on.begin(), on.end(), [](TkTextTag *a, TkTextTag *b) {
	    return a->priority < b->priority;
	});
	return on;
    }

    int ModelElide(int pos) const {
	int best = -1, elide = 0;
	for (int t = 0; t < NUM_TAGS; t++) {
	    if ((bits[pos] >> t & 1) && tags[t]->elideString != nullptr
		    && tags[t]->priority > best) {
		best = tags[t]->priority;
		elide = tags[t]->elide;
	    }
	}
	return elide;
    }

    /* Compares everything; false after reporting the first difference. */
    bool Compare() {
	std::string treeText;
	lineStarts.clear();
	for (TkTextLine *linePtr = doc.Line(0); linePtr != nullptr;
		linePtr = TkBTreeNextLine(nullptr, linePtr)) {
	    lineStarts[linePtr] = (int) treeText.size();
	    treeText += BTreeDoc::LineText(linePtr);
	}
	if (treeText != text) {
	    ADD_FAILURE() << where << ": text differs";
	    return false;
	}
	FindLineStarts();

	int len = (int) text.size();
	TkTextIndex start = doc.Index(0, 0);
	for (int t = 0; t < NUM_TAGS; t++) {
	    std::vector<Toggle> forward = TreeForward(t, 0, len - 1);
	    if (TkBTreeCharTagged(&start, tags[t])) {
		forward.insert(forward.begin(), {0, true});
	    }
	    std::vector<Toggle> expect = ModelToggles(t, 0, len - 1);
	    if (forward != expect) {
		ADD_FAILURE() << where << ": toggles of " << tags[t]->name
			<< " forward " << testing::PrintToString(forward)
			<< " expected " << testing::PrintToString(expect);
		return false;
	    }
	    if (!expect.empty() && expect.back().pos == len - 1) {
		expect.pop_back();
	    }
	    std::vector<Toggle> backward = TreeBackward(t, len - 1, 0);
	    if (backward != expect) {
		ADD_FAILURE() << where << ": toggles of " << tags[t]->name
			<< " backward " << testing::PrintToString(backward)
			<< " expected " << testing::PrintToString(expect);
		return false;
	    }
	}

	for (int probe = 0; probe < 3; probe++) {
	    int pos = RandomPos(0, len - 1);
	    TkTextIndex index = IndexAt(pos);
	    for (int t = 0; t < NUM_TAGS; t++) {
		if (TkBTreeCharTagged(&index, tags[t]) != (int) (bits[pos] >> t & 1)) {
		    ADD_FAILURE() << where << ": TkBTreeCharTagged of "
			    << tags[t]->name << " at " << pos;
		    return false;
		}
	    }
	    for (const TkText *textPtr : {(TkText *) nullptr, ownerPtr,
		    peerPtr}) {
		if (TreeTags(pos, textPtr) != TagsOn(pos, textPtr)) {
		    ADD_FAILURE() << where << ": TkBTreeGetTags at " << pos;
		    return false;
		}
	    }
	    if (TkTextIsElided(nullptr, &index, nullptr) != ModelElide(pos)) {
		ADD_FAILURE() << where << ": TkTextIsElided at " << pos;
		return false;
	    }
	}

	/*
	 * Sub-range searches. A forward search that would start at the
	 * tag's very first toggle, lying exactly at its last index, is
	 * empty: the start is then at the last index.
	 */
	int t = Rand(0, NUM_TAGS - 1);
	int pos1 = RandomPos(0, len - 1);
	int pos2 = RandomEnd(pos1, len - 1, 4000);
	std::vector<Toggle> all = ModelToggles(t, 0, len - 1);
	std::vector<Toggle> expect = ModelToggles(t, pos1 + 1, pos2);
	if (!all.empty() && all.front().pos > pos1 && all.front().pos == pos2) {
	    expect.clear();
	}
	if (TreeForward(t, pos1, pos2) != expect) {
	    ADD_FAILURE() << where << ": forward search of " << tags[t]->name
		    << " " << pos1 << " " << pos2;
	    return false;
	}
	if (pos2 > 0) {
	    expect = ModelToggles(t, pos1, pos2 - 1);
	    if (TreeBackward(t, pos2, pos1) != expect) {
		ADD_FAILURE() << where << ": backward search of "
			<< tags[t]->name << " " << pos2 << " " << pos1;
		return false;
	    }
	}
	return true;
    }
};

class RandomModel : public testing::TestWithParam<int> {};

TEST_P(RandomModel, TreeFollowsModel)
{
    unsigned seed = 20240601u + (unsigned) GetParam();
    if (const char *env = std::getenv("ORLO_RANDOM_SEED")) {
	seed = (unsigned) std::strtoul(env, nullptr, 0) + (unsigned) GetParam();
    }
    BTreeDebugScope debug;
    RandomRun run(seed);
    currentStepPtr = &run.Where();
    Tcl_SetPanicProc(ReportPanic);
    EXPECT_TRUE(run.Run(STEPS)) << "seed " << seed;
    Tcl_SetPanicProc(nullptr);
    currentStepPtr = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModel, testing::Range(0, 4));

}  // namespace
