// Replaying the direct commands' steps: each replayable step recorded on a photo is written as a scheme file by the
// scheme writer the make-scheme dialog uses, read back and run by the scheme runner on the same photo, and the result
// is compared with what the command did to the page's layer; a run of several commands replays as one scheme.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/WideText.h"
#include "Tests/Trevix/Edit/Commands/DirectEditFixture.h"

namespace
{
constexpr uint32_t PHOTO_W = 48;
constexpr uint32_t PHOTO_H = 36;
constexpr uint32_t PHOTO_SEED = 21;

class DirectEditReplay : public DirectEditFixture
{
protected:
    // The photo as the page opened it.
    void OpenReplayPhoto()
    {
        OpenPhoto(PHOTO_W, PHOTO_H, PHOTO_SEED);
        ASSERT_TRUE(m_original.DuplicateFrom(&Layer(0)));
    }
    // The command as a menu sends it, run through its progress box when it has one.
    void RunCommand(uint32_t nCommand, bool bProgressBox)
    {
        const size_t nSteps = His().m_rgHeads.size();
        if (bProgressBox)
            ExpectProgressRun();
        Command(nCommand);
        ExpectNoScriptLeft();
        ASSERT_EQ(nSteps + 1, His().m_rgHeads.size()) << "the command recorded its step";
        ASSERT_EQ(1, LastHead().bAutomation) << "the step is replayable";
    }
    // The page's replayable steps written as a scheme file, read back, and run on the photo as it was opened.
    void Replay(CHalvicImage16& result)
    {
        std::vector<const HIS_HEAD*> rgEntries;
        for (const HIS_HEAD& head : His().m_rgHeads)
            if (head.bAutomation)
                rgEntries.push_back(&head);
        ASSERT_FALSE(rgEntries.empty());
        CTempDir dir;
        const std::wstring szPath = S2W(dir.File("direct.ovscm"));
        ASSERT_TRUE(WriteSchemeFile(szPath.c_str(), rgEntries.data(), rgEntries.size()));
        CAutoSchemeSteps scheme;
        ASSERT_TRUE(scheme.Load(szPath.c_str()));
        ASSERT_EQ(rgEntries.size(), scheme.m_rgSteps.size());
        CAutomationScheme runner;
        runner.m_pSrcImage = &m_original;
        runner.m_pDstImage = &result;
        runner.m_pParam = &scheme;
        ASSERT_TRUE(runner.DoAlgorithm());
    }

    CHalvicImage16 m_original;
};

struct REPLAY_CASE
{
    const char* pszName;
    uint32_t nCommand;
    bool bProgressBox;
};

const REPLAY_CASE REPLAY_CASES[] = {
    {"RotateRight", CMD_ROTATE_RIGHT, false},   {"RotateLeft", CMD_ROTATE_LEFT, false},
    {"FlipH", CMD_FLIP_H, false},               {"FlipV", CMD_FLIP_V, false},
    {"AutoLevel", CMD_AUTO_LEVEL, false},       {"AutoLevel16", CMD_AUTO_LEVEL_16, false},
    {"AutoContrast", CMD_AUTO_CONTRAST, false}, {"AutoContrast16", CMD_AUTO_CONTRAST_16, false},
    {"AutoWB", CMD_AUTO_WB, false},             {"EdgeShrink", CMD_EDGE_SHRINK, true},
    {"Blur", CMD_BLUR, true},                   {"Sharpen", CMD_SHARPEN, true},
    {"SharpenTexture", CMD_SHARPEN_TEXTURE, true},
};

void PrintTo(const REPLAY_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class DirectEditReplayStep : public DirectEditReplay, public ::testing::WithParamInterface<REPLAY_CASE>
{
};
} // namespace

TEST_P(DirectEditReplayStep, TheSavedSchemeRunOnThePhotoGivesTheCommandsResult)
{
    const REPLAY_CASE& c = GetParam();
    OpenReplayPhoto();
    RunCommand(c.nCommand, c.bProgressBox);
    ASSERT_FALSE(TestImages::ImagesNear(m_original, Layer(0), 0)) << "the command changed the photo";
    CHalvicImage16 replayed;
    Replay(replayed);
    EXPECT_TRUE(TestImages::ImagesNear(Layer(0), replayed, 0));
}

INSTANTIATE_TEST_SUITE_P(Commands, DirectEditReplayStep, ::testing::ValuesIn(REPLAY_CASES),
                         [](const ::testing::TestParamInfo<REPLAY_CASE>& info) { return info.param.pszName; });

TEST_F(DirectEditReplay, SeveralCommandsReplayAsOneSchemeBitForBit)
{
    OpenReplayPhoto();
    RunCommand(CMD_ROTATE_RIGHT, false);
    RunCommand(CMD_AUTO_CONTRAST_16, false);
    RunCommand(CMD_FLIP_H, false);
    RunCommand(CMD_AUTO_WB, false);
    RunCommand(CMD_EDGE_SHRINK, true);
    RunCommand(CMD_BLUR, true);
    RunCommand(CMD_AUTO_LEVEL, false);
    RunCommand(CMD_SHARPEN, true);
    RunCommand(CMD_SHARPEN_TEXTURE, true);
    CHalvicImage16 replayed;
    Replay(replayed);
    EXPECT_TRUE(TestImages::ImagesNear(Layer(0), replayed, 0));
}
