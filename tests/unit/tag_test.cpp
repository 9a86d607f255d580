/*
 * tag_test.cpp --
 *
 *	Tags on real widgets where scripts cannot look: the dispatch of
 *	events to tag bindings by TkTextBindProc and TagBindEvent with the
 *	widget's array of tags under the pointer filled by hand, the pick
 *	that sends Leave to the tags left, bindings that delete tags or
 *	destroy the widget, the priorities of all tags after many changes,
 *	the numbers a tag configure converts, and freeing zeroed tags.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "btree_fixture.h"
#include "unit.h"
#include "unit_widget.h"

namespace {

/* The tag name of the widget's document, or its "sel" tag. */
TkTextTag *
Tag(TkText *textPtr, const char *name)
{
    // "sel" is a field of each widget, not an entry of the shared table, so it has to be answered
    // before the lookup. AllTags gathers the two kinds separately for the same reason.
    if (strcmp(name, "sel") == 0) {
	return textPtr->selTagPtr;
    }
    Tcl_HashEntry *hPtr = Tcl_FindHashEntry(
	    &textPtr->sharedTextPtr->tagTable, name);
    return hPtr ? static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr)) : nullptr;
}

/* Make tags the widget's tags under the pointer, as a pick would. */
void
SetCurrentTags(TkText *textPtr, const std::vector<TkTextTag *> &tags)
{
    // The widget owns this array and frees it with ckfree, so the old one goes first and the new
    // one must come from ckalloc. The tags themselves are only pointed to.
    if (textPtr->curTagArrayPtr != nullptr) {
	ckfree(textPtr->curTagArrayPtr);
    }
    // One slot more than needed keeps the size above zero when the list is empty.
    textPtr->curTagArrayPtr = reinterpret_cast<TkTextTag **>(
	    ckalloc(sizeof(TkTextTag *) * (tags.size() + 1)));
    for (std::size_t i = 0; i < tags.size(); i++) {
	textPtr->curTagArrayPtr[i] = tags[i];
    }
    textPtr->numCurTags = static_cast<int>(tags.size());
}

// The names come back in array order, so a comparison with a list checks the order as well as the
// membership.
std::vector<std::string>
CurrentTagNames(const TkText *textPtr)
{
    std::vector<std::string> names;
    for (int i = 0; i < textPtr->numCurTags; i++) {
	names.push_back(textPtr->curTagArrayPtr[i]->name);
    }
    return names;
}

/* An event of the given type for the widget's window. */
XEvent
MakeEvent(TkText *textPtr, int type)
{
    XEvent event;
    memset(&event, 0, sizeof(event));
    // Tk creates the X window of a widget lazily. Without this call Tk_WindowId below could still
    // be None, and the event would belong to no window.
    Tk_MakeWindowExist(textPtr->tkwin);
    event.xany.type = type;
    event.xany.serial = NextRequest(Tk_Display(textPtr->tkwin));
    event.xany.display = Tk_Display(textPtr->tkwin);
    event.xany.window = Tk_WindowId(textPtr->tkwin);
    return event;
}

// As in X, state describes the buttons and modifiers just before the event: the press of a first
// button 1 carries 0, and its release carries Button1Mask.
XEvent
ButtonEvent(TkText *textPtr, int type, unsigned int button,
	unsigned int state)
{
    XEvent event = MakeEvent(textPtr, type);
    event.xbutton.button = button;
    event.xbutton.state = state;
    event.xbutton.x = event.xbutton.y = 5;
    event.xbutton.same_screen = True;
    return event;
}

XEvent
MotionEvent(TkText *textPtr, unsigned int state)
{
    XEvent event = MakeEvent(textPtr, MotionNotify);
    event.xmotion.state = state;
    event.xmotion.x = event.xmotion.y = 5;
    event.xmotion.same_screen = True;
    return event;
}

// The mode tells an ordinary crossing (NotifyNormal) from one caused by the end of a grab
// (NotifyUngrab), which the tests below expect to act differently on a held button.
XEvent
CrossingEvent(TkText *textPtr, int type, unsigned int state, int mode)
{
    XEvent event = MakeEvent(textPtr, type);
    event.xcrossing.state = state;
    event.xcrossing.mode = mode;
    event.xcrossing.x = event.xcrossing.y = 5;
    event.xcrossing.same_screen = True;
    return event;
}

XEvent
VirtualEventNamed(TkText *textPtr, const char *name)
{
    XEvent event = MakeEvent(textPtr, VirtualEvent);
    // Tk lays its own XVirtualEvent over the XEvent. The name is given without the angle brackets
    // and must be a Tk_Uid, because Tk compares such names by address: "Foo" here matches a
    // binding to <<Foo>>.
    reinterpret_cast<XVirtualEvent *>(&event)->name = Tk_GetUid(name);
    return event;
}

/*
 * A widget .t with the text "abc\ndef", tags a, b and c in that order of
 * priority, and ::log emptied; destroyed (if still there) at the end.
 */
class TagWidget : public ::testing::Test {
protected:
    void SetUp() override {
	UnitEval("orlo .t; .t debug 1; .t insert end \"abc\\ndef\"; set ::log {}");
	UnitEval(".t tag configure a; .t tag configure b; .t tag configure c");
	textPtr = UnitWidget(".t");
	// A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use textPtr
	// without checking it.
	ASSERT_NE(textPtr, nullptr);
    }
    void TearDown() override {
	// destroy ignores paths that do not exist, so this also suits tests that made no .p or whose
	// bindings have already destroyed .t.
	UnitEval("destroy .t .p");
    }

    /* Bind sequence on each tag to log "name %W" (or script). */
    void BindLog(const std::vector<std::string> &tags, const char *sequence,
	    const char *what) {
	// The script is put in braces, so %W is replaced only when the binding fires. Tag "a" with
	// "press %W" appends the single element "a press .t", which the log shows as {a press .t}.
	for (const std::string &tag : tags) {
	    UnitEval(".t tag bind " + tag + " " + sequence
		    + " {lappend ::log \"" + tag + " " + what + "\"}");
	}
    }

    // The event is taken by value, so a test can pass a temporary and keep its own event
    // unchanged. It always goes to .t; a test for a peer has to call TkTextBindProc itself.
    void Send(XEvent event) {
	TkTextBindProc(textPtr, &event);
    }

    // After a script destroys .t this pointer may be used only by a test that raised refCount
    // beforehand, and only until its TkTextRelease.
    TkText *textPtr = nullptr;
};

/* ------------------------------------------------------------------ */

TEST_F(TagWidget, BindProcSendsPressToEveryTagUnderThePointer)
{
    BindLog({"a", "b", "c"}, "<ButtonPress>", "press %W");
    // "b" has the binding too but is left out of the array, so its absence from the log shows that
    // the array alone decides who gets the event.
    SetCurrentTags(textPtr, {Tag(textPtr, "a"), Tag(textPtr, "c")});

    Send(ButtonEvent(textPtr, ButtonPress, 1, 0));
    EXPECT_EQ(UnitEval("set ::log"), "{a press .t} {c press .t}");
    EXPECT_TRUE(textPtr->flags & BUTTON_DOWN);
}

TEST_F(TagWidget, BindProcWithoutTagsOrBindingsSendsNothing)
{
    BindLog({"a"}, "<<Foo>>", "foo");
    // "a" has a binding for this event, but the array of .t has not been filled, so there is no
    // tag to send it to.
    Send(VirtualEventNamed(textPtr, "Foo"));
    EXPECT_EQ(UnitEval("set ::log"), "");

    /* A tag with bindings in another document's table gets nothing. */
    UnitEval("orlo .p; .p tag bind a <<Foo>> {lappend ::log p}");
    // .p was made by orlo and not as a peer, so it has a document and a tag "a" of its own. Only
    // its array is filled, while the event goes to .t, whose array is still empty.
    TkText *otherPtr = UnitWidget(".p");
    SetCurrentTags(otherPtr, {Tag(otherPtr, "a")});
    Send(VirtualEventNamed(textPtr, "Foo"));
    EXPECT_EQ(UnitEval("set ::log"), "");
}

TEST_F(TagWidget, BindProcHoldsTheTagsWhileAButtonIsDown)
{
    BindLog({"a", "b"}, "<ButtonPress-1>", "press");
    BindLog({"a", "b"}, "<Motion>", "motion");
    BindLog({"a", "b"}, "<ButtonRelease-1>", "release");
    BindLog({"a", "b"}, "<Leave>", "leave");
    SetCurrentTags(textPtr, {Tag(textPtr, "a"), Tag(textPtr, "b")});
    // The address is kept because equal names would not prove enough: a pick during the motion
    // could have built a new array with the same tags.
    TkTextTag **arrayPtr = textPtr->curTagArrayPtr;

    Send(ButtonEvent(textPtr, ButtonPress, 1, 0));
    Send(MotionEvent(textPtr, Button1Mask));
    EXPECT_EQ(textPtr->curTagArrayPtr, arrayPtr);
    EXPECT_EQ(UnitEval("set ::log"), "{a press} {b press} {a motion} {b motion}");

    /* The release of the last button ends the freeze: the pointer is on
     * no character, so both tags are left after the release binding. */
    UnitEval("set ::log {}");
    // The state still includes the button being released. Taking button 1 out of Button1Mask
    // leaves no button down, which is what ends the freeze.
    Send(ButtonEvent(textPtr, ButtonRelease, 1, Button1Mask));
    EXPECT_FALSE(textPtr->flags & BUTTON_DOWN);
    EXPECT_EQ(UnitEval("set ::log"), "{a release} {b release} {a leave} {b leave}");
    EXPECT_EQ(textPtr->numCurTags, 0);
}

// The first release carries buttons 1 and 2; without button 1, button 2 remains and the flag
// stays. The second carries button 2 alone, so nothing remains and the pick runs. No text carries
// a tag in this test, so that pick leaves "a".
TEST_F(TagWidget, BindProcReleasingOneOfTwoButtonsKeepsTheFreeze)
{
    BindLog({"a"}, "<Leave>", "leave");
    SetCurrentTags(textPtr, {Tag(textPtr, "a")});

    Send(ButtonEvent(textPtr, ButtonPress, 1, 0));
    Send(ButtonEvent(textPtr, ButtonPress, 2, Button1Mask));
    Send(ButtonEvent(textPtr, ButtonRelease, 1, Button1Mask | Button2Mask));
    EXPECT_TRUE(textPtr->flags & BUTTON_DOWN);
    EXPECT_EQ(CurrentTagNames(textPtr), std::vector<std::string>{"a"});
    Send(ButtonEvent(textPtr, ButtonRelease, 2, Button2Mask));
    EXPECT_FALSE(textPtr->flags & BUTTON_DOWN);
    EXPECT_EQ(UnitEval("set ::log"), "{a leave}");
}

// X has state masks for buttons 1 to 5 only, so button 8 never shows in the state, neither while
// held nor on release. Its release must still lead to a pick, or "a" would stay current.
TEST_F(TagWidget, BindProcReleaseOfAButtonPastTheFifthRepicks)
{
    BindLog({"a"}, "<Leave>", "leave");
    SetCurrentTags(textPtr, {Tag(textPtr, "a")});
    Send(ButtonEvent(textPtr, ButtonPress, 8, 0));
    Send(ButtonEvent(textPtr, ButtonRelease, 8, 0));
    EXPECT_EQ(UnitEval("set ::log"), "{a leave}");
}

TEST_F(TagWidget, CrossingEventsPickButAreNotDispatched)
{
    BindLog({"a"}, "<Enter>", "enter");
    BindLog({"a"}, "<Leave>", "leave");
    // With "a" already in the array, passing the EnterNotify on to the bindings would log "a
    // enter". The tags' Enter and Leave have to come from the pick instead, which is why one
    // LeaveNotify later gives exactly one "a leave".
    SetCurrentTags(textPtr, {Tag(textPtr, "a")});

    /* A button held while the pointer comes in freezes the pick. */
    Send(CrossingEvent(textPtr, EnterNotify, Button1Mask, NotifyNormal));
    EXPECT_TRUE(textPtr->flags & BUTTON_DOWN);
    EXPECT_EQ(CurrentTagNames(textPtr), std::vector<std::string>{"a"});
    EXPECT_EQ(UnitEval("set ::log"), "");

    /* The end of a grab thaws it even with the button still down. */
    Send(CrossingEvent(textPtr, LeaveNotify, Button1Mask, NotifyUngrab));
    EXPECT_FALSE(textPtr->flags & BUTTON_DOWN);
    EXPECT_EQ(UnitEval("set ::log"), "{a leave}");
    EXPECT_EQ(textPtr->numCurTags, 0);
    EXPECT_EQ(textPtr->pickEvent.type, LeaveNotify);
}

TEST_F(TagWidget, PickRemembersMotionAsEnter)
{
    // The coordinates, time and state are distinct and not zero, so a field that was not copied or
    // was swapped shows up. A motion event has no mode or focus; those are expected as
    // NotifyNormal and False.
    XEvent motion = MotionEvent(textPtr, ShiftMask);
    motion.xmotion.x = 17;
    motion.xmotion.y = 23;
    motion.xmotion.time = 4711;
    Send(motion);
    const XCrossingEvent &enter = textPtr->pickEvent.xcrossing;
    EXPECT_EQ(enter.type, EnterNotify);
    EXPECT_EQ(enter.x, 17);
    EXPECT_EQ(enter.y, 23);
    EXPECT_EQ(enter.time, 4711u);
    EXPECT_EQ(enter.state, static_cast<unsigned int>(ShiftMask));
    EXPECT_EQ(enter.mode, NotifyNormal);
    EXPECT_EQ(enter.focus, False);
    EXPECT_EQ(enter.window, motion.xmotion.window);

    /* The pick moved "current" to the character it found. */
    EXPECT_EQ(UnitEval(".t index current"), "1.0");
}

// The press comes first so that the virtual event arrives while BUTTON_DOWN is set. The freeze
// holds back the pick, not the dispatch. The press itself logs nothing, since "b" is bound to
// <<Foo>> only.
TEST_F(TagWidget, KeyAndVirtualEventsGoStraightToTheTags)
{
    BindLog({"b"}, "<<Foo>>", "foo");
    SetCurrentTags(textPtr, {Tag(textPtr, "b")});
    Send(ButtonEvent(textPtr, ButtonPress, 1, 0));
    Send(VirtualEventNamed(textPtr, "Foo"));
    EXPECT_EQ(UnitEval("set ::log"), "{b foo}");
}

TEST_F(TagWidget, TagBindEventPassesMoreNamesThanFitOnTheStack)
{
    std::vector<TkTextTag *> tags;
    std::string expect;
    for (int i = 0; i < 12; i++) {
	std::string name = "t" + std::to_string(i);
	// The bind has to come before the lookup, because it is what creates the tag: SetUp makes only
	// a, b and c, and Tag returns null for an unknown name.
	UnitEval(".t tag bind " + name + " <<Foo>> {lappend ::log " + name + "}");
	tags.push_back(Tag(textPtr, name.c_str()));
	// The separator is left out before the first name, giving "t0 t1 ... t11", the form of the Tcl
	// list. This also fixes the order of the scripts to that of the array.
	expect += (i ? " " : "") + name;
    }
    SetCurrentTags(textPtr, tags);
    Send(VirtualEventNamed(textPtr, "Foo"));
    EXPECT_EQ(UnitEval("set ::log"), expect);
}

// The binding is made through .t, but each widget has its own "sel" record, and the event reaches
// the one of .p. The log holds the window of the event, so ".p" proves which widget it ran for.
TEST_F(TagWidget, SelBindingsReachEveryPeersSelTag)
{
    UnitEval(".t peer create .p; .t tag bind sel <<Foo>> {lappend ::log %W}");
    TkText *peerPtr = UnitWidget(".p");
    SetCurrentTags(peerPtr, {peerPtr->selTagPtr});
    XEvent event = VirtualEventNamed(peerPtr, "Foo");
    TkTextBindProc(peerPtr, &event);
    EXPECT_EQ(UnitEval("set ::log"), ".p");
}

TEST_F(TagWidget, BindingThatDestroysTheWidgetLeavesTheRecordHeld)
{
    UnitEval(".t tag bind a <<Foo>> {destroy .t}");
    UnitEval(".t tag bind b <<Foo>> {lappend ::log b}");
    SetCurrentTags(textPtr, {Tag(textPtr, "a"), Tag(textPtr, "b")});
    // This reference keeps the record alive through the destroy, so the flags can be read
    // afterwards. The count of 1 then shows that the widget and the dispatch have given up theirs,
    // and TkTextRelease gives back the last one.
    textPtr->refCount++;
    Send(VirtualEventNamed(textPtr, "Foo"));
    EXPECT_TRUE(textPtr->flags & DESTROYED);
    EXPECT_EQ(textPtr->refCount, 1);
    TkTextRelease(textPtr);
}

// The script runs in the middle of the pick, after which the pick would normally go on to place
// the "current" mark. The null mark and the empty array show that it noticed the destruction and
// stopped.
TEST_F(TagWidget, PickStopsWhenALeaveScriptDestroysTheWidget)
{
    UnitEval(".t tag bind a <Leave> {destroy .t}");
    SetCurrentTags(textPtr, {Tag(textPtr, "a")});
    textPtr->refCount++;
    Send(CrossingEvent(textPtr, LeaveNotify, 0, NotifyNormal));
    EXPECT_TRUE(textPtr->flags & DESTROYED);
    EXPECT_EQ(textPtr->currentMarkPtr, nullptr);
    EXPECT_EQ(textPtr->numCurTags, 0);
    TkTextRelease(textPtr);
}

TEST_F(TagWidget, PickOfADestroyedWidgetDoesNothing)
{
    textPtr->refCount++;
    UnitEval("destroy .t");
    // The event is built by hand because MakeEvent needs a live window. An EnterNotify is passed
    // while pickEvent is expected to keep its earlier LeaveNotify, so a pick that stored the event
    // before checking for destruction would fail here.
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.type = EnterNotify;
    TkTextPickCurrent(textPtr, &event);
    EXPECT_EQ(textPtr->pickEvent.type, LeaveNotify);
    TkTextRelease(textPtr);
}

// "a" is left first, and its script deletes the two tags still waiting for their Leave. The pick
// must not go on to use those records. The names "sel a" confirm that the script did run.
TEST_F(TagWidget, LeaveScriptMayDeleteATagBeingLeft)
{
    UnitEval(".t tag bind a <Leave> {.t tag delete b c}");
    BindLog({"b", "c"}, "<Leave>", "leave");
    SetCurrentTags(textPtr, {Tag(textPtr, "a"), Tag(textPtr, "b"),
	    Tag(textPtr, "c")});
    Send(CrossingEvent(textPtr, LeaveNotify, 0, NotifyNormal));
    EXPECT_EQ(UnitEval(".t tag names"), "sel a");
    EXPECT_EQ(textPtr->numCurTags, 0);
}

TEST_F(TagWidget, DeletingATagTakesItOutOfEveryPeersArray)
{
    UnitEval(".t peer create .p");
    TkText *peerPtr = UnitWidget(".p");
    SetCurrentTags(textPtr, {Tag(textPtr, "a"), Tag(textPtr, "b")});
    // Tags other than "sel" belong to the document, so the "b" found through .t is the same record
    // for .p. It stands last in one array and first in the other, so removal is tested at both
    // ends, and the deletion is issued through .p only.
    SetCurrentTags(peerPtr, {Tag(textPtr, "b"), Tag(textPtr, "c")});
    UnitEval(".p tag delete b");
    EXPECT_EQ(CurrentTagNames(textPtr), std::vector<std::string>{"a"});
    EXPECT_EQ(CurrentTagNames(peerPtr), std::vector<std::string>{"c"});

    /* An array emptied by deletion is still freed by the next pick (the
     * leak check of the sanitizer build sees it otherwise). */
    UnitEval(".t tag delete a");
    EXPECT_EQ(textPtr->numCurTags, 0);
    Send(CrossingEvent(textPtr, LeaveNotify, 0, NotifyNormal));
    EXPECT_EQ(textPtr->curTagArrayPtr, nullptr);
}

/* ------------------------------------------------------------------ */

/* Every tag of the document and every peer's "sel" tag. */
std::vector<TkTextTag *>
AllTags(TkSharedText *sharedTextPtr)
{
    // The list of peers includes the widget the document was made for, so the result has one "sel"
    // for each widget besides the tags of the table. Its size should equal numTags, which counts
    // both kinds.
    std::vector<TkTextTag *> tags;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(&sharedTextPtr->tagTable,
	    &search); hPtr != nullptr; hPtr = Tcl_NextHashEntry(&search)) {
	tags.push_back(static_cast<TkTextTag *>(Tcl_GetHashValue(hPtr)));
    }
    for (TkText *peerPtr = sharedTextPtr->peers; peerPtr != nullptr;
	    peerPtr = peerPtr->next) {
	tags.push_back(peerPtr->selTagPtr);
    }
    return tags;
}

TEST_F(TagWidget, PrioritiesStayDenseAndDistinct)
{
    UnitEval(".t peer create .p");
    const char *paths[] = {".t", ".p"};
    const char *ops[] = {"raise", "lower", "delete", "configure"};
    // The fixed seed makes the sequence of operations the same on each run, so a failure can be
    // repeated.
    std::mt19937 random(20240611);

    for (int step = 0; step < 400; step++) {
	std::string path = paths[random() % 2];
	std::string op = ops[random() % 4];
	std::string tag = "t" + std::to_string(random() % 8);
	std::string other = "t" + std::to_string(random() % 8);
	if (random() % 5 == 0) {
	    other = "sel";
	}
	std::string script = path + " tag " + op + " " + tag;
	// Only raise and lower take a second tag, and about half of them get one, so both forms are
	// tried.
	if ((op == "raise" || op == "lower") && random() % 2) {
	    script += " " + other;
	}
	// A command may be refused, for instance over a tag that is not there; catch lets the run go
	// on, since the priorities must be right after an error too.
	UnitEval("catch {" + script + "}");

	TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
	std::vector<TkTextTag *> tags = AllTags(sharedTextPtr);
	ASSERT_EQ(static_cast<int>(tags.size()), sharedTextPtr->numTags)
		<< script;
	std::vector<int> seen(tags.size(), 0);
	for (TkTextTag *tagPtr : tags) {
	    // The range is asserted before the priority is used as a subscript of seen. With numTags
	    // tags, all in 0 to numTags - 1 and none shared, each priority is taken exactly once.
	    ASSERT_GE(tagPtr->priority, 0) << script;
	    ASSERT_LT(tagPtr->priority, sharedTextPtr->numTags) << script;
	    seen[tagPtr->priority]++;
	}
	for (int count : seen) {
	    ASSERT_EQ(count, 1) << script;
	}
    }

    /* A peer going takes its "sel" tag's priority with it. */
    UnitEval("destroy .p");
    // numTags has dropped with the peer, so a gap left by its "sel" would push the highest
    // remaining priority to numTags or above and trip the assertion in the loop.
    TkSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    std::vector<int> seen(sharedTextPtr->numTags, 0);
    for (TkTextTag *tagPtr : AllTags(sharedTextPtr)) {
	ASSERT_LT(tagPtr->priority, sharedTextPtr->numTags);
	seen[tagPtr->priority]++;
    }
    EXPECT_EQ(seen, std::vector<int>(sharedTextPtr->numTags, 1));
}

// Negative spacings and border widths become 0, but an offset may lie below the baseline, so -2
// stays. "w" and "wordp" are accepted as abbreviations of word and wordprocessor.
TEST_F(TagWidget, ConfigureConvertsAndClampsTheNumbers)
{
    UnitEval(".t tag configure a -spacing1 -5 -spacing2 3 -spacing3 -1"
	    " -borderwidth -3 -relief raised -justify center -lmargin1 7"
	    " -offset -2 -overstrike on -underline 0 -elide yes -wrap w"
	    " -tabstyle wordp");
    TkTextTag *tagPtr = Tag(textPtr, "a");
    EXPECT_EQ(tagPtr->spacing1, 0);
    EXPECT_EQ(tagPtr->spacing2, 3);
    EXPECT_EQ(tagPtr->spacing3, 0);
    EXPECT_EQ(tagPtr->borderWidth, 0);
    EXPECT_EQ(tagPtr->relief, TK_RELIEF_RAISED);
    EXPECT_EQ(tagPtr->justify, TK_JUSTIFY_CENTER);
    EXPECT_EQ(tagPtr->lMargin1, 7);
    EXPECT_EQ(tagPtr->offset, -2);
    EXPECT_EQ(tagPtr->overstrike, 1);
    EXPECT_EQ(tagPtr->underline, 0);
    EXPECT_EQ(tagPtr->elide, 1);
    EXPECT_EQ(tagPtr->wrapMode, TEXT_WRAPMODE_WORD);
    EXPECT_EQ(tagPtr->tabStyle, TK_TEXT_TABSTYLE_WORDPROCESSOR);
    EXPECT_TRUE(tagPtr->affectsDisplay);
    EXPECT_TRUE(tagPtr->affectsDisplayGeometry);
}

TEST_F(TagWidget, ConfigureSaturatesHugeDistances)
{
    UnitEval(".t tag configure a -lmargin1 1e30 -offset -1e30c -spacing1 1e12i"
	    " -rmargin 2147483646");
    TkTextTag *tagPtr = Tag(textPtr, "a");
    EXPECT_EQ(tagPtr->lMargin1, INT_MAX);
    EXPECT_EQ(tagPtr->offset, INT_MIN);
    EXPECT_EQ(tagPtr->spacing1, INT_MAX);
    // One below INT_MAX must come through exactly: it shows that the clamp does not start too
    // early and that no precision is lost on the way.
    EXPECT_EQ(tagPtr->rMargin, 2147483646);

    Tcl_Interp *interp = UnitInterp();
    // NaN compares false with any bound, so clamping alone would not catch it. It has to be an
    // error, and the option must stay unset.
    EXPECT_EQ(Tcl_EvalEx(interp, ".t tag configure a -lmargin2 nan", -1, 0),
	    TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "bad screen distance \"nan\"");
    EXPECT_EQ(tagPtr->lMargin2String, nullptr);
}

// The flags are worked out anew from all options at each configure. Underlining changes only the
// drawing, while wrapping also moves text. The second step drops the underline and sets the wrap,
// so both flags then rest on -wrap alone, and clearing it clears both.
TEST_F(TagWidget, ConfigureDisplayFlags)
{
    TkTextTag *tagPtr = Tag(textPtr, "a");
    EXPECT_FALSE(tagPtr->affectsDisplay);
    UnitEval(".t tag configure a -underline 1");
    EXPECT_TRUE(tagPtr->affectsDisplay);
    EXPECT_FALSE(tagPtr->affectsDisplayGeometry);
    UnitEval(".t tag configure a -underline {} -wrap none");
    EXPECT_TRUE(tagPtr->affectsDisplay);
    EXPECT_TRUE(tagPtr->affectsDisplayGeometry);
    UnitEval(".t tag configure a -wrap {}");
    EXPECT_FALSE(tagPtr->affectsDisplay);
    EXPECT_FALSE(tagPtr->affectsDisplayGeometry);
}

TEST_F(TagWidget, EmptyTabsFreeTheStops)
{
    TkTextTag *tagPtr = Tag(textPtr, "a");
    UnitEval(".t tag configure a -tabs {1c 2c}");
    ASSERT_NE(tagPtr->tabArrayPtr, nullptr);
    EXPECT_EQ(tagPtr->tabArrayPtr->numTabs, 2);
    // An empty value unsets the option and does not store an array of no stops; the parsed array
    // and the string object have to go together.
    UnitEval(".t tag configure a -tabs {}");
    EXPECT_EQ(tagPtr->tabArrayPtr, nullptr);
    EXPECT_EQ(tagPtr->tabStringPtr, nullptr);
}

TEST_F(TagWidget, FailedTabsKeepTheOldStops)
{
    TkTextTag *tagPtr = Tag(textPtr, "a");
    UnitEval(".t tag configure a -tabs {1c 2c 3c}");
    EXPECT_NE(Tcl_EvalEx(UnitInterp(), ".t tag configure a -tabs 0", -1, 0),
	    TCL_OK);
    // Both forms are checked, the parsed array here and the string through cget below, since an
    // error that replaced only one would leave them disagreeing.
    ASSERT_NE(tagPtr->tabArrayPtr, nullptr);
    EXPECT_EQ(tagPtr->tabArrayPtr->numTabs, 3);
    EXPECT_EQ(UnitEval(".t tag cget a -tabs"), "1c 2c 3c");
}

TEST_F(TagWidget, FailedConversionKeepsTheOldNumber)
{
    TkTextTag *tagPtr = Tag(textPtr, "a");
    UnitEval(".t tag configure a -relief groove");
    EXPECT_NE(Tcl_EvalEx(UnitInterp(),
	    ".t tag configure a -relief bogus -spacing1 4", -1, 0), TCL_OK);
    EXPECT_EQ(tagPtr->relief, TK_RELIEF_GROOVE);
    EXPECT_STREQ(tagPtr->reliefString, "groove");

    /* Not converted, so not kept either. */
    EXPECT_EQ(tagPtr->spacing1String, nullptr);
    EXPECT_EQ(tagPtr->spacing1, 0);
}

TEST_F(TagWidget, SelOptionsFollowTheTagEvenWhenConfigureFails)
{
    // The command fails at -relief, but the colours and the border width have already reached the
    // tag. The widget's copies of the selection options must be brought up to date on this path as
    // well, or they could point at a border or colour the tag no longer holds.
    EXPECT_NE(Tcl_EvalEx(UnitInterp(),
	    ".t tag configure sel -background green -foreground red"
	    " -borderwidth 3 -relief bogus", -1, 0), TCL_OK);
    TkTextTag *selPtr = textPtr->selTagPtr;
    EXPECT_EQ(textPtr->selBorder, selPtr->border);
    EXPECT_EQ(textPtr->selFgColorPtr, selPtr->fgColor);
    EXPECT_EQ(textPtr->selBorderWidthPtr, selPtr->borderWidthPtr);
    EXPECT_EQ(textPtr->selBorderWidth, 3);
    EXPECT_EQ(UnitEval(".t cget -selectbackground"), "green");

    /* A failing Tk_SetOptions after a changed colour. */
    EXPECT_NE(Tcl_EvalEx(UnitInterp(),
	    ".t tag configure sel -background blue -foreground nocolor", -1, 0),
	    TCL_OK);
    EXPECT_EQ(textPtr->selBorder, selPtr->border);
    EXPECT_EQ(UnitEval(".t cget -selectbackground"), "blue");
}

/* ------------------------------------------------------------------ */

TEST(TkTextFreeTag, ZeroedRecordWithoutOptionTable)
{
    BTreeDoc doc;
    TkText *textPtr = doc.AddClient(10);
    // The record is handed over to TkTextFreeTag, which frees it, so it must come from ckalloc and
    // is not freed here. Being all zero, it has no option table and no resources to release.
    TkTextTag *tagPtr = reinterpret_cast<TkTextTag *>(
	    ckalloc(sizeof(TkTextTag)));
    memset(tagPtr, 0, sizeof(TkTextTag));
    tagPtr->name = "z";
    TkTextTag *otherPtr = doc.MakeTag("y");
    SetCurrentTags(textPtr, {otherPtr, tagPtr});

    TkTextFreeTag(textPtr, tagPtr);
    EXPECT_EQ(textPtr->numCurTags, 1);
    EXPECT_EQ(textPtr->curTagArrayPtr[0], otherPtr);
    // No pick runs on this bare client, so the test frees the array itself, and resets pointer and
    // count so that removing the client finds nothing stale.
    ckfree(textPtr->curTagArrayPtr);
    textPtr->curTagArrayPtr = nullptr;
    textPtr->numCurTags = 0;
    doc.RemoveClient(textPtr);
}

} // namespace
