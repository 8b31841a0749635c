// A step the editor's undo store cannot write (the disk full while it is written), on the real page: after a
// direct command and after a brush stroke the user is told once, the document stays as shown, and the steps
// recorded before, the redo step included, still undo and redo exactly.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Tools/Paint/FreePaintTool.h"
#include "Tests/Common/FileSizeLimit.h"
#include "Tests/Trevix/Edit/Commands/DirectEditFixture.h"
#include "Tests/Trevix/Tools/Paint/PaintToolFixture.h"

namespace
{
constexpr uint32_t CANVAS_W = 40;
constexpr uint32_t CANVAS_H = 30;

// The undo file's size now: a limit there lets no record more be written.
uint64_t UndoFileSize(const COVHistory& history)
{
    struct stat st;
    const std::string szPath = wxString(history.m_szFileName).ToStdString();
    return stat(szPath.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

std::string NotRecordedBox()
{
    return "box:" + wxString(Str("errorRecord")).ToStdString();
}

// ==================================================================== direct commands

struct COMMAND_CASE
{
    const char* pszName;
    uint32_t nCommand;
    bool bBaseCurrent; // the base layer current (a whole-document step), else the floating layer
    bool bProgressBox;
};

const COMMAND_CASE COMMAND_CASES[] = {
    {"RotateRightBase", CMD_ROTATE_RIGHT, true, false},
    {"AutoLevelLayer", CMD_AUTO_LEVEL, false, false},
    {"SharpenInTheProgressBox", CMD_SHARPEN, false, true},
};

void PrintTo(const COMMAND_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class UndoWriteFailureCommand : public DirectEditFixture, public ::testing::WithParamInterface<COMMAND_CASE>
{
protected:
    std::vector<uint8_t> Stream() { return DirectEditFixture::Stream(/*bWithMasks=*/false); }
};

// ==================================================================== a brush stroke

class UndoWriteFailureBrush : public PaintToolFixture<CFreePaintTool>
{
protected:
    void SetUp() override
    {
        EditViewCommandFixture::SetUp();
        ASSERT_TRUE(Open(CANVAS_W, CANVAS_H, CToolManagement::ID_FREE_PAINT));
        for (const wchar_t* pszKey : {L"R", L"G", L"B"})
            g_Data.WriteProfileInt(L"FreePaintTool", pszKey, 65535);
    }
};
} // namespace

TEST_P(UndoWriteFailureCommand, IsToldKeepsTheDocumentAsShownAndUndoAndRedoStillWork)
{
    const COMMAND_CASE& c = GetParam();
    OpenPhoto(CANVAS_W, CANVAS_H);
    AddLayer(/*w=*/12, /*h=*/8, CPointI(5, 4), /*nSeed=*/3);
    Doc().SetCurLayer(c.bBaseCurrent ? 0 : 1);
    ASSERT_TRUE(His().Backup(HIS_TYPE_DOCUMENT, 0, L"set up", false, 0, nullptr, 0));
    const std::vector<uint8_t> rgSetUp = Stream();
    // A first command, recorded and undone: its step waits for redo.
    Command(CMD_FLIP_V);
    const std::vector<uint8_t> rgFlipped = Stream();
    const size_t nSteps = Steps();
    Command(CMD_UNDO);
    ASSERT_EQ(rgSetUp, Stream());
    m_host.m_rgCalls.clear();
    {
        CFileSizeLimit full(UndoFileSize(His()));
        ASSERT_TRUE(full.IsSet());
        if (c.bProgressBox)
            ExpectProgressRun();
        ExpectBox("message", CDialogSprite::ID_OK);
        Command(c.nCommand);
    }
    ExpectNoScriptLeft();
    EXPECT_EQ(1, std::count(m_host.m_rgCalls.begin(), m_host.m_rgCalls.end(), NotRecordedBox()));
    const std::vector<uint8_t> rgShown = Stream();
    EXPECT_NE(rgSetUp, rgShown) << "the command's change stands";
    EXPECT_EQ(nSteps, Steps());
    // Redo brings the recorded step, undo the one before it; the unrecorded change went with the first restore.
    Command(CMD_REDO);
    EXPECT_EQ(rgFlipped, Stream());
    Command(CMD_UNDO);
    EXPECT_EQ(rgSetUp, Stream());
}

INSTANTIATE_TEST_SUITE_P(Commands, UndoWriteFailureCommand, ::testing::ValuesIn(COMMAND_CASES),
                         [](const ::testing::TestParamInfo<COMMAND_CASE>& info) { return info.param.pszName; });

TEST_F(UndoWriteFailureBrush, AStrokeIsToldKeptAsShownAndUndoAndRedoStillWork)
{
    RecordOpen();
    const std::vector<uint8_t> rgOpen = Stream();
    ASSERT_TRUE(Enter());
    SetBrush(8, 50, 80);
    m_tool.m_Color = CPixel16(65535, 30000, 0);
    Stroke(wxPoint(5, 5), {wxPoint(20, 12)});
    // Undo lets the tool go (its use becomes one step), then goes back: the stroke's step waits for redo.
    m_pPage->HistoryFromCommand(CMD_UNDO);
    ASSERT_EQ(rgOpen, Stream());
    ASSERT_EQ(2u, Steps());
    m_pPage->HistoryFromCommand(CMD_REDO);
    const std::vector<uint8_t> rgFirst = Stream();
    m_pPage->HistoryFromCommand(CMD_UNDO);

    ASSERT_TRUE(Enter());
    SetBrush(8, 50, 80);
    m_host.m_rgCalls.clear();
    {
        CFileSizeLimit full(UndoFileSize(His()));
        ASSERT_TRUE(full.IsSet());
        ExpectBox("message", CDialogSprite::ID_OK);
        Stroke(wxPoint(30, 20), {wxPoint(12, 25)});
    }
    ExpectNoScriptLeft();
    EXPECT_EQ(1, std::count(m_host.m_rgCalls.begin(), m_host.m_rgCalls.end(), NotRecordedBox()));
    const std::vector<uint8_t> rgShown = Stream();
    EXPECT_NE(rgOpen, rgShown) << "the stroke stands";
    EXPECT_EQ(2u, Steps());
    EXPECT_EQ(0, His().m_nCurStep);
    // Leaving adds no step: nothing was recorded since the tool was entered.
    Leave();
    EXPECT_EQ(rgShown, Stream());
    EXPECT_EQ(2u, Steps());
    m_pPage->HistoryFromCommand(CMD_REDO);
    EXPECT_EQ(rgFirst, Stream());
    m_pPage->HistoryFromCommand(CMD_UNDO);
    EXPECT_EQ(rgOpen, Stream());
}
