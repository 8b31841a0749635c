// The PNG save job: on the worker it writes the same file as on the calling thread and tells a rising progress that
// ends at 100; a save cancelled on the worker leaves the file that was there; the failures say which step failed;
// behind the progress box on the headless window the box opens, the file is written and the worker is left idle.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Save/PngSaveJob.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/WideText.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// Large enough for the encoder to cut it into several strips.
constexpr uint32_t SAVED_WIDTH = 1200;
constexpr uint32_t SAVED_HEIGHT = 1000;

// The file the job writes on the calling thread, without any worker: the reference for the other runs.
std::vector<uint8_t> SavedHere(const CHalvicImage16& source, const std::string& szPath)
{
    CPngSaveJob job(S2W(szPath), nullptr);
    EXPECT_TRUE(job.Save(source));
    EXPECT_EQ(PngSaveResult::Saved, job.Result());
    return Golden::ReadBytes(szPath);
}
} // namespace

TEST(PngSaveJob, OnTheWorkerItWritesTheSameFileAndTellsARisingProgressToAHundred)
{
    CTempDir dir;
    auto pSource = TestImages::Noise16(SAVED_WIDTH, SAVED_HEIGHT, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    const std::vector<uint8_t> rgHere = SavedHere(*pSource, dir.File("here.png"));
    ASSERT_FALSE(rgHere.empty());

    CTestAlgorithmWorker real(/*nHelpers=*/3);
    ASSERT_TRUE(real.Started());
    CPngSaveJob job(S2W(dir.File("worker.png")), nullptr);
    ASSERT_TRUE(real.Run(job, pSource.get(), nullptr));
    EXPECT_EQ(PngSaveResult::Saved, job.Result());
    EXPECT_TRUE(rgHere == Golden::ReadBytes(dir.File("worker.png")));

    std::vector<uint64_t> rgProgress;
    for (uint64_t n : real.Services().PostedWParams())
        if (n < ALGORITHM_END_BASE)
            rgProgress.push_back(n);
    ASSERT_FALSE(rgProgress.empty());
    EXPECT_TRUE(std::is_sorted(rgProgress.begin(), rgProgress.end()));
    EXPECT_GT(std::count_if(rgProgress.begin(), rgProgress.end(),
                            [](uint64_t n) { return n > 0 && n < uint64_t(CPngSaveJob::DITHER_END); }),
              1)
        << "the dither's rows are told";
    EXPECT_NE(rgProgress.end(), std::find(rgProgress.begin(), rgProgress.end(), uint64_t(CPngSaveJob::DITHER_END)));
    EXPECT_GT(std::count_if(rgProgress.begin(), rgProgress.end(),
                            [](uint64_t n) { return n > uint64_t(CPngSaveJob::DITHER_END) && n < 100; }),
              1)
        << "the encoding's strips are told between the dither and the end";
    EXPECT_EQ(100u, rgProgress.back());
}

TEST(PngSaveJob, ACancelledSaveLeavesTheFileThatWasThere)
{
    CTempDir dir;
    const std::string szPath = dir.File("kept.png");
    auto pOld = TestImages::Flat16(4, 3, CPixel16(100, 200, 300, 65535));
    const std::vector<uint8_t> rgOld = SavedHere(*pOld, szPath);

    CTestAlgorithmWorker real(/*nHelpers=*/2);
    ASSERT_TRUE(real.Started());
    auto pSource = TestImages::Noise16(SAVED_WIDTH, SAVED_HEIGHT, /*nSeed=*/6);
    CPngSaveJob job(S2W(szPath), nullptr);
    // The user cancels while the job runs: the worker is asked to stop before the job looks.
    EXPECT_FALSE(real.RunFunction([&] {
        real.Worker().Abort();
        return job.Save(*pSource);
    }));
    EXPECT_EQ(PngSaveResult::Cancelled, job.Result());
    EXPECT_TRUE(rgOld == Golden::ReadBytes(szPath));
    std::vector<std::string> rgNames;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        rgNames.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"kept.png"}, rgNames) << "no temp file is left";
}

TEST(PngSaveJob, AFailureNamesTheStepThatFailed)
{
    CTempDir dir;
    auto pSource = TestImages::Noise16(16, 9, /*nSeed=*/7, /*bNoisyAlpha=*/true);
    const CHalvicImage16 empty;
    const struct
    {
        const char* pszWhat;
        const CHalvicImage16* pSource;
        std::string szPath;
        PngSaveResult nResult;
    } rgCases[] = {
        {"an empty image", &empty, dir.File("empty.png"), PngSaveResult::ConvertFailed},
        {"a folder that does not exist", pSource.get(), dir.File("missing/a.png"), PngSaveResult::WriteFailed},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CPngSaveJob job(S2W(c.szPath), nullptr);
        EXPECT_FALSE(job.Save(*c.pSource));
        EXPECT_EQ(c.nResult, job.Result());
        EXPECT_FALSE(std::filesystem::exists(c.szPath));
    }
}

TEST(PngSaveJob, BehindTheProgressBoxTheFileIsWrittenAndTheWorkerLeftIdle)
{
    CTempDir dir;
    auto pSource = TestImages::Noise16(SAVED_WIDTH, SAVED_HEIGHT, /*nSeed=*/8, /*bNoisyAlpha=*/true);
    const std::vector<uint8_t> rgHere = SavedHere(*pSource, dir.File("here.png"));

    CDialogTestEnv env;
    CTestAlgorithmWorker real(/*nHelpers=*/2, &env.m_h);
    ASSERT_TRUE(real.Started());
    std::recursive_mutex lock;
    env.m_h.ExpectModal(CModalScript().Do("let the save end", [&](CSpriteHarness&, CPopupSprite&) {
        real.Worker().WaitWhileBusy();
    }));
    EXPECT_EQ(PngSaveResult::Saved, SavePngWithProgress(*pSource, S2W(dir.File("boxed.png")), L"Save PNG", &lock));
    EXPECT_TRUE(rgHere == Golden::ReadBytes(dir.File("boxed.png")));
    EXPECT_FALSE(real.Worker().IsBusy());
    EXPECT_EQ(nullptr, real.Worker().GetCallSprite());
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "no message";
}
