// Batch print output: tasks from the copy rows, the preparation's end (printing or the message naming the photo),
// and the pages printed through the recording print backend (A4 at 600 dpi).
#include "Src/Dialogs/Print/BatchPrintOutput.h"

#include "Lib/SpriteServices/SpriteServices.h"
#include "Tests/Common/FakeSpriteServices.h"
#include "Tests/Common/RecordingPrintBackend.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/WideText.h"
#include "Tests/Support/SteppedWorker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the dialog would have shown.
class CRecordingHost : public IBatchPrintOutputHost
{
public:
    void ShowPrintError(const wchar_t* pszKey, const wchar_t* pszArgument) override
    {
        m_rgErrors.push_back(std::wstring(pszKey) + L"|" + (pszArgument ? pszArgument : L"(none)"));
    }
    void OnPrintingPage(int nPage) override { m_rgPages.push_back(nPage); }

    std::vector<std::wstring> m_rgErrors;
    std::vector<int> m_rgPages;
};

// A batch on A4 at 600 dpi: photos with copies, their packing, and the output printing them.
class CBatchRig
{
public:
    CBatchRig() : m_output(m_rgPhotos, m_packer, &m_host, &m_backend), m_worker(&m_services)
    {
        EXPECT_TRUE(m_output.m_PrintManage.SetPrinter());
        m_packer.SetPaper(m_output.m_PrintManage);
    }
    // The prepared files are temp files of the program's run: removed here.
    ~CBatchRig()
    {
        for (const CPrintPrepare::PRINT_TASK& task : m_output.m_Algorithm.m_rgTasks)
            std::remove(W2S(task.szOutput).c_str());
    }
    CBatchRig(const CBatchRig&) = delete;
    CBatchRig& operator=(const CBatchRig&) = delete;

    SINGLE_PHOTO* AddPhoto(const std::string& szPath, const wchar_t* pszName)
    {
        m_rgPhotos.push_back(std::make_unique<SINGLE_PHOTO>());
        SINGLE_PHOTO* pPhoto = m_rgPhotos.back().get();
        std::wcsncpy(pPhoto->szPath, S2W(szPath).c_str(), PHOTO_PATH_LEN - 1);
        std::wcsncpy(pPhoto->szName, pszName, PHOTO_NAME_LEN - 1);
        return pPhoto;
    }
    // nCount copies of one size; the row the dialog shows for them.
    COPY_ITEM AddCopies(int nPhoto, double dWidth, double dHeight, int nCount, int nPreset)
    {
        for (int i = 0; i < nCount; ++i)
        {
            ONE_COPY copy;
            copy.nPresetIndex = nPreset;
            copy.dWidth = dWidth;
            copy.dHeight = dHeight;
            copy.pPhoto = m_rgPhotos[size_t(nPhoto)].get();
            m_rgPhotos[size_t(nPhoto)]->rgCopies.push_back(copy);
        }
        COPY_ITEM row;
        row.nPresetIndex = nPreset;
        row.nPhotoIndex = nPhoto;
        row.dWidth = dWidth;
        row.dHeight = dHeight;
        return row;
    }
    static COPY_ITEM PhotoRow(int nPhoto)
    {
        COPY_ITEM row;
        row.bPhotoRow = true;
        row.nPhotoIndex = nPhoto;
        return row;
    }
    // Stands in for the preparation: every task's file holds pImage.
    void WritePrepared(const CHalvicImage8& image) const
    {
        for (const CPrintPrepare::PRINT_TASK& task : m_output.m_Algorithm.m_rgTasks)
            EXPECT_TRUE(image.SaveAsData(task.szOutput));
    }
    // The device pixels of a rectangle in paper dots, as the printer context gets them.
    CRectI Device(const CRectI& rtDots) const
    {
        const uint64_t nX = uint64_t(m_output.m_PrintManage.m_nPhyX), nY = uint64_t(m_output.m_PrintManage.m_nPhyY);
        const auto fnX = [&](int n) { return int(nX * uint64_t(n) / CRecordingPrintBackend::A4_DOT_WIDTH); };
        const auto fnY = [&](int n) { return int(nY * uint64_t(n) / CRecordingPrintBackend::A4_DOT_HEIGHT); };
        const int nLeft = fnX(rtDots.Left()), nTop = fnY(rtDots.Top());
        return CRectI(nLeft, nTop, fnX(rtDots.Right()) - nLeft, fnY(rtDots.Bottom()) - nTop);
    }

    CRecordingPrintBackend m_backend;
    PHOTO_LIST m_rgPhotos;
    CSheetPacker m_packer;
    CRecordingHost m_host;
    CBatchPrintOutput m_output;
    CFakeSpriteServices m_services;
    CSteppedWorker m_worker;
};

// 12 x 18 with four distinct corners, so a blit shows how it was turned.
std::unique_ptr<CHalvicImage8> CornerImage()
{
    auto pImage = TestImages::Flat8(12, 18, CPixel8(128, 128, 128, 255));
    pImage->PutPixel(0, 0, CPixel8(255, 0, 0, 255));
    pImage->PutPixel(11, 0, CPixel8(0, 255, 0, 255));
    pImage->PutPixel(0, 17, CPixel8(0, 0, 255, 255));
    pImage->PutPixel(11, 17, CPixel8(255, 255, 0, 255));
    return pImage;
}

bool FileExists(const wchar_t* pszPath)
{
    FILE* pFile = std::fopen(W2S(pszPath).c_str(), "rb");
    if (pFile)
        std::fclose(pFile);
    return pFile != nullptr;
}
} // namespace

// Three copies of a preset and two custom 5 x 7 copies: three tasks, one per copy row, named from the row.
TEST(BatchPrintOutput, OneTaskPerCopyRowNamedFromTheRow)
{
    CBatchRig rig;
    rig.AddPhoto("/photos/a.jpg", L"a.jpg");
    rig.AddPhoto("/photos/b.jpg", L"b.jpg");
    const std::vector<COPY_ITEM> rgRows = {CBatchRig::PhotoRow(0), rig.AddCopies(0, 4, 6, 3, /*nPreset=*/2),
                                           rig.AddCopies(0, 5, 7, 1, -1), rig.AddCopies(0, 5, 7, 1, -1),
                                           CBatchRig::PhotoRow(1)};
    rig.m_output.BuildTasks(rgRows, CPrintPrepare::FIT_SMART_CROP);
    const auto& rgTasks = rig.m_output.m_Algorithm.m_rgTasks;
    ASSERT_EQ(3u, rgTasks.size());
    const int rgWidth[] = {1200, 1500, 1500}, rgHeight[] = {1800, 2100, 2100};
    for (size_t i = 0; i < rgTasks.size(); ++i)
    {
        const std::string szName = W2S(rgTasks[i].szOutput);
        const std::string szPrefix = "prt00" + std::to_string(i + 1);
        EXPECT_NE(std::string::npos, szName.find("/" + szPrefix)) << szName;
        EXPECT_EQ(rig.m_rgPhotos[0]->szPath, rgTasks[i].pszSource);
        EXPECT_EQ(rgWidth[i], rgTasks[i].nWidth);
        EXPECT_EQ(rgHeight[i], rgTasks[i].nHeight);
        EXPECT_EQ(CPrintPrepare::FIT_SMART_CROP, rgTasks[i].nFitMode);
        EXPECT_EQ(0, rgTasks[i].nSourceID);
    }
    EXPECT_NE(std::wstring(rgTasks[1].szOutput), std::wstring(rgTasks[2].szOutput));
    // Print sizes truncate to whole pixels.
    EXPECT_EQ(1050, CBatchPrintOutput::PrintPixels(3.5));
    EXPECT_EQ(2361, CBatchPrintOutput::PrintPixels(7.87));
    EXPECT_EQ(0, CBatchPrintOutput::PrintPixels(-1));
}

// The real preparation of a small copy, found again by the print step in either orientation.
TEST(BatchPrintOutput, PreparedCopyIsFoundInEitherOrientation)
{
    CTempDir dir;
    auto pPhoto = TestImages::Ramp8(40, 60);
    ASSERT_TRUE(pPhoto->SaveToFile(S2W(dir.File("a.png")).c_str(), false));
    CBatchRig rig;
    rig.AddPhoto(dir.File("a.png"), L"a.png");
    rig.m_output.BuildTasks({CBatchRig::PhotoRow(0), rig.AddCopies(0, 0.2, 0.3, 1, -1)}, CPrintPrepare::FIT_CROP);
    ASSERT_TRUE(rig.m_output.m_Algorithm.DoAlgorithm());
    const wchar_t* pszFile = rig.m_output.m_Algorithm.FindFileInCache(rig.m_rgPhotos[0]->szPath, 60, 90);
    ASSERT_NE(nullptr, pszFile);
    EXPECT_EQ(pszFile, rig.m_output.m_Algorithm.FindFileInCache(rig.m_rgPhotos[0]->szPath, 90, 60));
    CHalvicImage8 prepared;
    ASSERT_TRUE(prepared.LoadFromData(pszFile));
    EXPECT_EQ(60u, prepared.m_nWidth);
    EXPECT_EQ(90u, prepared.m_nHeight);
}

// Two 4 x 6 copies on A4 share page 0, each crosswise in its half: the 1200 x 1800 bitmap is turned and printed
// into the centred 1524 x 1016-dot target, scaled to the page's device pixels.
TEST(BatchPrintOutput, TwoCopiesOnA4PrintTurnedAndCentred)
{
    CBatchRig rig;
    rig.AddPhoto("/photos/a.jpg", L"a.jpg");
    rig.m_output.BuildTasks({CBatchRig::PhotoRow(0), rig.AddCopies(0, 4, 6, 2, 0)}, CPrintPrepare::FIT_CROP);
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    ASSERT_EQ(1, rig.m_packer.GetPageCount());
    auto pPrepared = CornerImage();
    rig.WritePrepared(*pPrepared);
    // The 4 x 6 copies' bitmap is found by their size either way round.
    const wchar_t* pszPrepared = rig.m_output.m_Algorithm.FindFileInCache(rig.m_rgPhotos[0]->szPath, 1200, 1800);
    ASSERT_NE(nullptr, pszPrepared);
    EXPECT_EQ(pszPrepared, rig.m_output.m_Algorithm.FindFileInCache(rig.m_rgPhotos[0]->szPath, 1800, 1200));

    ASSERT_TRUE(rig.m_output.StartPreparation(rig.m_worker, CFakeSpriteServices::FakeSprite(1)));
    EXPECT_EQ(CBatchPrintOutput::BUSY_PREPARING, rig.m_output.m_nBusy);
    rig.m_worker.Finish(true);
    EXPECT_TRUE(rig.m_output.OnStepEnd(rig.m_worker, true));
    EXPECT_EQ(CBatchPrintOutput::BUSY_PRINTING, rig.m_output.m_nBusy);
    EXPECT_EQ(nullptr, rig.m_worker.GetCallSprite());

    EXPECT_EQ(1, rig.m_backend.m_nPrintCalls);
    EXPECT_FALSE(rig.m_backend.m_bJobStopped);
    ASSERT_EQ(1u, rig.m_backend.m_rgPages.size());
    EXPECT_EQ(std::vector<int>{0}, rig.m_host.m_rgPages);
    EXPECT_EQ(0, rig.m_output.m_nPrintingPage);
    const auto& rgBlits = rig.m_backend.m_rgPages[0]->m_rgBlits;
    ASSERT_EQ(2u, rgBlits.size());
    const CRectI rgTargets[] = {CRectI(288, 234, 1524, 1016), CRectI(288, 1485 + 234, 1524, 1016)};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(rig.Device(rgTargets[i]), rgBlits[i].rtDst) << i;
        EXPECT_EQ(18, rgBlits[i].nSrcWidth);
        EXPECT_EQ(12, rgBlits[i].nSrcHeight);
        // A quarter anticlockwise: the top-right corner leads, the top-left goes to the bottom-left.
        EXPECT_EQ(pPrepared->GetPixel(11, 0), rgBlits[i].pxTopLeft);
        EXPECT_EQ(pPrepared->GetPixel(0, 0), rgBlits[i].pxBottomLeft);
        EXPECT_EQ(pPrepared->GetPixel(11, 17), rgBlits[i].pxTopRight);
    }
    // 600 dpi: 1524 dots are 6 inches, 3600 device pixels give or take the truncation.
    EXPECT_NEAR(3600, rgBlits[0].rtDst.width, 2);
}

// A copy the packing let into a cell up to 5 dots smaller prints shrunk into the cell; one further over stops the
// job with "unexpect", after the pages before it.
TEST(BatchPrintOutput, CopyOverItsCellPrintsShrunkOrStopsTheJob)
{
    CBatchRig rig;
    rig.AddPhoto("/photos/a.jpg", L"a.jpg");
    // 1998 x 1488 dots: it takes the 2100 x 1485 top half of a page.
    rig.m_output.BuildTasks({CBatchRig::PhotoRow(0), rig.AddCopies(0, 7.87, 5.86, 2, -1)}, CPrintPrepare::FIT_CROP);
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    ASSERT_EQ(1, rig.m_packer.GetPageCount());
    rig.WritePrepared(*CornerImage());
    ASSERT_TRUE(rig.m_output.OnStepEnd(rig.m_worker, true));
    ASSERT_EQ(1u, rig.m_backend.m_rgPages.size());
    const auto& rgBlits = rig.m_backend.m_rgPages[0]->m_rgBlits;
    ASSERT_EQ(2u, rgBlits.size());
    for (const ONE_COPY* pCopy : rig.m_packer.m_rgPlaced)
    {
        const CRectI rtCell = rig.Device(pCopy->rtCell);
        const CRectI& rt = rgBlits[pCopy == rig.m_packer.m_rgPlaced[0] ? 0 : 1].rtDst;
        EXPECT_GE(rt.x, rtCell.x);
        EXPECT_GE(rt.y, rtCell.y);
        EXPECT_LE(rt.Right(), rtCell.Right());
        EXPECT_LE(rt.Bottom(), rtCell.Bottom());
        EXPECT_GT(rt.height, rtCell.height - 10);
    }

    // A copy 6 dots over its cell on a second page: page 0 prints, page 1 stops the job.
    CBatchRig over;
    over.AddPhoto("/photos/b.jpg", L"b.jpg");
    over.m_output.BuildTasks({CBatchRig::PhotoRow(0), over.AddCopies(0, 4, 6, 3, 0)}, CPrintPrepare::FIT_CROP);
    over.m_packer.Arrangement(over.m_rgPhotos);
    ASSERT_EQ(2, over.m_packer.GetPageCount());
    over.WritePrepared(*CornerImage());
    for (ONE_COPY* pCopy : over.m_packer.m_rgPlaced)
        if (pCopy->nPage == 1)
            pCopy->rtCell = CRectI(pCopy->rtCell.x, pCopy->rtCell.y, 1016 - 6, 1524);
    EXPECT_TRUE(over.m_output.OnStepEnd(over.m_worker, true));
    EXPECT_TRUE(over.m_backend.m_bJobStopped);
    ASSERT_EQ(2u, over.m_backend.m_rgPages.size());
    EXPECT_EQ(2u, over.m_backend.m_rgPages[0]->m_rgBlits.size());
    EXPECT_TRUE(over.m_backend.m_rgPages[1]->m_rgBlits.empty());
    EXPECT_EQ(std::vector<std::wstring>{L"unexpect|(none)"}, over.m_host.m_rgErrors);
}

// A prepared bitmap missing or unreadable at print time stops the job at its page.
TEST(BatchPrintOutput, MissingOrBrokenBitmapStopsThePage)
{
    for (bool bBroken : {false, true})
    {
        CBatchRig rig;
        rig.AddPhoto("/photos/a.jpg", L"a.jpg");
        rig.m_output.BuildTasks({CBatchRig::PhotoRow(0), rig.AddCopies(0, 4, 6, 1, 0)}, CPrintPrepare::FIT_CROP);
        rig.m_packer.Arrangement(rig.m_rgPhotos);
        const wchar_t* pszFile = rig.m_output.m_Algorithm.m_rgTasks[0].szOutput;
        if (bBroken)
        {
            FILE* pFile = std::fopen(W2S(pszFile).c_str(), "wb");
            ASSERT_NE(nullptr, pFile);
            std::fputs("\x0c\0\0", pFile); // a header cut short
            std::fclose(pFile);
        }
        ASSERT_EQ(bBroken, FileExists(pszFile));
        EXPECT_TRUE(rig.m_output.OnStepEnd(rig.m_worker, true));
        EXPECT_TRUE(rig.m_backend.m_bJobStopped) << bBroken;
        EXPECT_EQ(std::vector<std::wstring>{L"unexpect|(none)"}, rig.m_host.m_rgErrors);
    }
}

// A failed preparation names the photo of the task that failed, whatever the rows before it; nothing prints.
TEST(BatchPrintOutput, FailedPreparationNamesItsPhoto)
{
    CTempDir dir;
    ASSERT_TRUE(TestImages::Ramp8(40, 60)->SaveToFile(S2W(dir.File("first.png")).c_str(), false));
    CBatchRig rig;
    rig.AddPhoto(dir.File("first.png"), L"first.png");
    rig.AddPhoto(dir.File("second.png"), L"second.png"); // never written
    const std::vector<COPY_ITEM> rgRows = {CBatchRig::PhotoRow(0), rig.AddCopies(0, 0.2, 0.3, 2, 0),
                                           rig.AddCopies(0, 0.3, 0.3, 1, -1), CBatchRig::PhotoRow(1),
                                           rig.AddCopies(1, 0.2, 0.3, 1, 0)};
    rig.m_output.BuildTasks(rgRows, CPrintPrepare::FIT_CROP);
    ASSERT_TRUE(rig.m_output.StartPreparation(rig.m_worker, CFakeSpriteServices::FakeSprite(1)));
    ASSERT_TRUE(rig.m_worker.RunToEnd());
    EXPECT_EQ(2, rig.m_output.m_Algorithm.m_nErrorID);
    EXPECT_FALSE(rig.m_output.OnStepEnd(rig.m_worker, false));
    EXPECT_EQ(std::vector<std::wstring>{L"errwhenprintprepare|second.png"}, rig.m_host.m_rgErrors);
    EXPECT_EQ(0, rig.m_backend.m_nPrintCalls);
    EXPECT_EQ(CBatchPrintOutput::BUSY_IDLE, rig.m_output.m_nBusy);

    // A failure that names no task (the index left at -1) shows the plain message.
    CBatchRig unnamed;
    unnamed.AddPhoto(dir.File("first.png"), L"first.png");
    unnamed.m_output.BuildTasks({CBatchRig::PhotoRow(0), unnamed.AddCopies(0, 4, 6, 1, 0)}, CPrintPrepare::FIT_CROP);
    EXPECT_FALSE(unnamed.m_output.OnStepEnd(unnamed.m_worker, false));
    EXPECT_EQ(std::vector<std::wstring>{L"unexpect|(none)"}, unnamed.m_host.m_rgErrors);
}

TEST(BatchPrintOutput, WorkerThatTakesNoJobLeavesTheOutputIdle)
{
    CBatchRig rig;
    rig.m_worker.SetRefuseJobs(true);
    EXPECT_FALSE(rig.m_output.StartPreparation(rig.m_worker, CFakeSpriteServices::FakeSprite(2)));
    EXPECT_EQ(CBatchPrintOutput::BUSY_IDLE, rig.m_output.m_nBusy);
    rig.m_worker.SetRefuseJobs(false);
    ASSERT_TRUE(rig.m_output.StartPreparation(rig.m_worker, CFakeSpriteServices::FakeSprite(2)));
    ASSERT_EQ(1u, rig.m_worker.Jobs().size());
    EXPECT_EQ(&rig.m_output.m_Algorithm, rig.m_worker.Jobs()[0].pAlgorithm);
    EXPECT_EQ(0, rig.m_worker.Jobs()[0].nStepID);
    EXPECT_EQ(CFakeSpriteServices::FakeSprite(2), rig.m_worker.GetCallSprite());
}

TEST(BatchPrintOutput, PagesAndThePreviewWhilePrinting)
{
    CBatchRig rig;
    rig.AddPhoto("/photos/a.jpg", L"a.jpg");
    rig.AddCopies(0, 8, 10, 3, 0);
    rig.m_packer.Arrangement(rig.m_rgPhotos);
    ASSERT_EQ(3, rig.m_packer.GetPageCount());
    EXPECT_FALSE(rig.m_output.HasPage(0));
    for (int nPage = 1; nPage <= 3; ++nPage)
        EXPECT_TRUE(rig.m_output.HasPage(nPage)) << nPage;
    EXPECT_FALSE(rig.m_output.HasPage(4));

    struct
    {
        int nPrinting, nPerRow, nCount, nFirst;
    } const rgCases[] = {{0, 2, 5, 0}, {1, 2, 5, 0}, {2, 2, 5, 1}, {3, 2, 5, 2}, {4, 2, 5, 3},
                         {0, 3, 2, 0}, {6, 1, 7, 5}, {5, 4, 9, 4}};
    for (const auto& c : rgCases)
        EXPECT_EQ(c.nFirst, CBatchPrintOutput::FirstVisiblePage(c.nPrinting, c.nPerRow, c.nCount))
            << c.nPrinting << " of " << c.nCount << ", " << c.nPerRow << " a row";
}
