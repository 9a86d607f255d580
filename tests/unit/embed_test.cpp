/*
 * embed_test.cpp --
 *
 *	Embedded objects seen from C++: a selection transfer that an image
 *	created meanwhile would shift into the middle of a character, and
 *	image names made of invalid UTF-8.
 *
 * Copyright (c) 2026 the orlo developers. BSD-style licence: see LICENSE.
 */

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <string>

#include "orloInt.h"
#include "unit.h"
#include "unit_widget.h"

namespace {

class EmbedTest : public ::testing::Test {
protected:
    void SetUp() override {
	UnitEval("catch {image delete unitImage}; "
		"image create photo unitImage -width 3 -height 3");
	UnitEval("orlo .t; pack .t; .t debug 1; update");
    }
    void TearDown() override {
	UnitEval("foreach w [winfo children .] {destroy $w}; "
		"image delete unitImage");
    }
};

/* What the selection receiver collects; the first piece runs a script. */
struct Transfer {
    std::string received;
    const char *script;
};

int
ReceivePiece(ClientData clientData, Tcl_Interp * /*interp*/,
	const char *portion) noexcept
{
    Transfer *transferPtr = static_cast<Transfer *>(clientData);
    transferPtr->received += portion;
    if (transferPtr->script != nullptr) {
	UnitEval(transferPtr->script);
	transferPtr->script = nullptr;
    }
    return TCL_OK;
}

/*
 * A selection of two-byte characters, longer than one piece of a
 * transfer: an image created before it after the first piece moves every
 * byte offset by one, so the rest must not be read from the old offset.
 */
TEST_F(EmbedTest, SelectionTransferEndsWhenTheTextChanges)
{
    UnitEval(".t insert end [string repeat \\u00e9 6000]; "
	    ".t tag add sel 1.0 1.end");
    TkText *textPtr = UnitWidget(".t");
    ASSERT_NE(textPtr, nullptr);
    std::string whole = UnitEval(".t get 1.0 1.end");

    Transfer transfer{std::string(), ".t image create 1.0 -image unitImage"};
    Tcl_Interp *interp = UnitInterp();
    int code = Tk_GetSelection(interp, textPtr->tkwin, XA_PRIMARY, XA_STRING,
	    ReceivePiece, &transfer);
    ASSERT_EQ(code, TCL_OK) << Tcl_GetStringResult(interp);
    ASSERT_FALSE(transfer.received.empty());
    EXPECT_LT(transfer.received.size(), whole.size());
    EXPECT_EQ(whole.compare(0, transfer.received.size(), transfer.received),
	    0);

    /* Without a change the whole selection arrives. */
    transfer = Transfer{std::string(), nullptr};
    code = Tk_GetSelection(interp, textPtr->tkwin, XA_PRIMARY, XA_STRING,
	    ReceivePiece, &transfer);
    ASSERT_EQ(code, TCL_OK) << Tcl_GetStringResult(interp);
    EXPECT_EQ(transfer.received, UnitEval(".t get sel.first sel.last"));
}

/* Names of bytes that are not UTF-8 are names like any other. */
TEST_F(EmbedTest, ImageNamesOfInvalidUtf8)
{
    Tcl_Interp *interp = UnitInterp();
    const char bad[] = "\xff\xfe\xc0";
    UnitEval(".t insert end abc");
    Tcl_Obj *words[] = {
	Tcl_NewStringObj(".t", -1), Tcl_NewStringObj("image", -1),
	Tcl_NewStringObj("create", -1), Tcl_NewStringObj("1.1", -1),
	Tcl_NewStringObj("-name", -1), Tcl_NewStringObj(bad, -1),
	Tcl_NewStringObj("-image", -1), Tcl_NewStringObj("unitImage", -1)
    };
    Tcl_Obj *command = Tcl_NewListObj(8, words);
    Tcl_IncrRefCount(command);
    for (int i = 0; i < 2; i++) {
	ASSERT_EQ(Tcl_EvalObjEx(interp, command, TCL_EVAL_GLOBAL), TCL_OK)
		<< Tcl_GetStringResult(interp);
    }
    Tcl_DecrRefCount(command);

    TkText *textPtr = UnitWidget(".t");
    TkTextIndex index;
    EXPECT_TRUE(TkTextImageIndex(textPtr, bad, &index));
    EXPECT_EQ(index.byteIndex, 2);
    EXPECT_TRUE(TkTextImageIndex(textPtr, (std::string(bad) + "#1").c_str(),
	    &index));
    EXPECT_EQ(index.byteIndex, 1);
    UnitEval(".t delete 1.0 end");
    EXPECT_EQ(UnitEval(".t image names"), "");
}

} /* namespace */
