// The dialog road's reading of the algorithm dialogs' log lines: each form parsed, and texts of another form refused.
#include "Tests/Trevix/Gui/DialogRoad.h"

#include <gtest/gtest.h>

// Each parser gets only what follows its log prefix, so the literals begin at the layout, the step
// or the text. The parses are asserted because the field checks after a refusal would only compare
// defaults.
TEST(DialogRoad, TheFourDialogLinesAreParsed)
{
    DIALOG_LOG_STATE opened;
    ASSERT_TRUE(ParseDialogOpened("IDD_DLG_CURVE, layer 1200x900 0a2b3c4d", &opened));
    EXPECT_EQ("IDD_DLG_CURVE", opened.szLayout);
    EXPECT_EQ(1200, opened.nWidth);
    EXPECT_EQ(900, opened.nHeight);
    EXPECT_EQ(0x0a2b3c4du, opened.uCrc);
    EXPECT_EQ("0a2b3c4d", opened.szCrc);

    DIALOG_LOG_STATE ended;
    ASSERT_TRUE(ParseDialogEnded("IDD_DLG_BLUR, 5101, layer 3x2 1a2b3c4d", &ended));
    EXPECT_EQ("IDD_DLG_BLUR", ended.szLayout);
    EXPECT_EQ(5101, ended.nCode);
    EXPECT_EQ(3, ended.nWidth);
    EXPECT_EQ(2, ended.nHeight);
    EXPECT_EQ(0x1a2b3c4du, ended.uCrc);

    // nStep starts at -1, so reading 0 shows that the parser wrote it. The second parse reuses the
    // struct, and its "ok 0" must overwrite the true left by the first.
    PREVIEW_LOG_END end;
    ASSERT_TRUE(ParsePreviewEnded("step 0, ok 1", &end));
    EXPECT_EQ(0, end.nStep);
    EXPECT_TRUE(end.bOk);
    ASSERT_TRUE(ParsePreviewEnded("step 3, ok 0", &end));
    EXPECT_FALSE(end.bOk);

    HISTORY_LOG_STEP step;
    // Cutting at the first comma would leave "Gaussian blur" as the text and "soft" where the id
    // belongs.
    ASSERT_TRUE(ParseHistoryStep("Gaussian blur, soft, id 27, 8 bytes, replayable 1", &step));
    EXPECT_EQ("Gaussian blur, soft", step.szText) << "a comma in the text is kept";
    EXPECT_EQ(27, step.nID);
    EXPECT_EQ(8, step.nBytes);
    EXPECT_TRUE(step.bReplayable);
}

// Only the return values are checked here; what a refused parse leaves in the struct is not pinned
// down.
TEST(DialogRoad, TextsOfAnotherFormAreRefused)
{
    DIALOG_LOG_STATE state;
    PREVIEW_LOG_END end;
    HISTORY_LOG_STEP step;
    EXPECT_FALSE(ParseDialogOpened("IDD_DLG_CURVE", &state));
    EXPECT_FALSE(ParseDialogOpened("IDD_DLG_CURVE, layer 1200 x 900 0x1", &state));
    EXPECT_FALSE(ParseDialogEnded("IDD_DLG_CURVE, layer 1200x900 0x1", &state)) << "no end code";
    EXPECT_FALSE(ParseDialogOpened("IDD_DLG_CURVE, layer none", &state)) << "no layer";
    // The flag is 0 or 1, so 2 is refused and not taken as true.
    EXPECT_FALSE(ParsePreviewEnded("step 0, ok 2", &end));
    EXPECT_FALSE(ParsePreviewEnded("step x, ok 1", &end));
    EXPECT_FALSE(ParseHistoryStep("Gaussian blur, 27, 8 bytes", &step));
    EXPECT_FALSE(ParseHistoryStep("Gaussian blur, id 27, 8 bytes, replayable 5", &step));
}
