// Print preparation: orientation, the four fit modes, the edge profiles and smart crop window, the per-photo cache,
// failures naming their task, and abort on the worker.
#include "Src/Algorithm/Print/PrintPrepare.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ThreadStripRunner.h"
#include "Tests/Common/WideText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <algorithm>
#include <sys/stat.h>

namespace
{
// Serves photos from memory by path and counts loads and analyses; a path it does not know fails to load.
class CCountingPrepare : public CPrintPrepare
{
public:
    std::map<std::wstring, const CHalvicImage8*> m_photos;
    std::atomic<int> m_nLoads{0}; // the jobs load on several threads at once
    std::atomic<int> m_nAnalyses{0};
    // Asks the worker to abort while this load runs (-1: never).
    int m_nAbortOnLoad = -1;
    // The load of this photo waits until m_nOtherLoadsFirst loads of other photos have ended (null: none waits), so
    // that the jobs after its own are prepared before it.
    const wchar_t* m_pszHeldLoad = nullptr;
    int m_nOtherLoadsFirst = 0;

protected:
    bool LoadPhoto(const wchar_t* pszPath, CHalvicImage8* pImage) override
    {
        const bool bHeld = m_pszHeldLoad != nullptr && std::wcscmp(pszPath, m_pszHeldLoad) == 0;
        if (bHeld)
        {
            std::unique_lock<std::mutex> lock(m_csGate);
            m_cvGate.wait(lock, [this] { return m_nOtherLoads >= m_nOtherLoadsFirst; });
        }
        if (m_nLoads++ == m_nAbortOnLoad && g_AThread != nullptr)
            g_AThread.load()->Abort();
        auto it = m_photos.find(pszPath);
        const bool bOk = it != m_photos.end() && pImage->DuplicateFrom(it->second);
        if (!bHeld)
        {
            std::lock_guard<std::mutex> lock(m_csGate);
            ++m_nOtherLoads;
            m_cvGate.notify_all();
        }
        return bOk;
    }
    bool AnalyseSource(HELD_PHOTO* pHeld, int nFitMode) override
    {
        const size_t nRows = pHeld->edge.rgRow.size();
        const uint32_t nAnalysed = pHeld->ContentScale.m_nAnalysedWidth;
        const bool bOk = CPrintPrepare::AnalyseSource(pHeld, nFitMode);
        if (pHeld->edge.rgRow.size() != nRows || pHeld->ContentScale.m_nAnalysedWidth != nAnalysed)
            ++m_nAnalyses;
        return bOk;
    }

private:
    std::mutex m_csGate;
    std::condition_variable m_cvGate;
    int m_nOtherLoads = 0;
};

CPrintPrepare::PRINT_TASK MakeTask(const wchar_t* pszSource, const std::string& szOutput, int nWidth, int nHeight,
                                   int nFitMode, int nSourceID)
{
    CPrintPrepare::PRINT_TASK task{};
    task.pszSource = pszSource;
    const std::wstring szWide = S2W(szOutput);
    std::wcsncpy(task.szOutput, szWide.c_str(), CPrintPrepare::OUTPUT_PATH_LEN - 1);
    task.nWidth = nWidth;
    task.nHeight = nHeight;
    task.nFitMode = nFitMode;
    task.nSourceID = nSourceID;
    return task;
}

bool FileExists(const std::string& szPath)
{
    struct stat st;
    return ::stat(szPath.c_str(), &st) == 0;
}

std::unique_ptr<CHalvicImage8> LoadDump(const std::string& szPath)
{
    auto pImage = std::make_unique<CHalvicImage8>();
    EXPECT_TRUE(pImage->LoadFromData(S2W(szPath).c_str())) << szPath;
    return pImage;
}

// Pixel (x, y) has red x and green y, so a crop's origin can be read back from its first pixel.
std::unique_ptr<CHalvicImage16> Coordinates16(uint32_t w, uint32_t h)
{
    auto pImage = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(pImage->Create(w, h));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            *pImage->GetBuffer(int(x), int(y)) = CPixel16(uint16_t(x), uint16_t(y), 7);
    return pImage;
}

// The copies written under each name with suffix szA and with suffix szB are the same pixels.
void ExpectSameCopies(const CTempDir& dir, std::initializer_list<const char*> rgNames, const std::string& szA,
                      const std::string& szB)
{
    for (const char* pszCopy : rgNames)
        EXPECT_TRUE(TestImages::ImagesNear(*LoadDump(dir.File(pszCopy + szA)), *LoadDump(dir.File(pszCopy + szB)), 0))
            << pszCopy;
}

const wchar_t PHOTO_A[] = L"/photos/A.jpg";
const wchar_t PHOTO_B[] = L"/photos/B.jpg";
} // namespace

TEST(PrintPrepare, TaskRecordLayout)
{
    EXPECT_EQ(4120u, sizeof(CPrintPrepare::PRINT_TASK));
    EXPECT_EQ(8u, offsetof(CPrintPrepare::PRINT_TASK, szOutput));
    EXPECT_EQ(4104u, offsetof(CPrintPrepare::PRINT_TASK, nWidth));
    EXPECT_EQ(4116u, offsetof(CPrintPrepare::PRINT_TASK, nSourceID));
    CPrintPrepare prepare;
    EXPECT_EQ(-1, prepare.m_nErrorID);
    EXPECT_EQ(-1, prepare.HeldSourceID());
}

// The dump a task writes is read back by printing; the reader refuses what no task writes.
TEST(PrintPrepare, RawDumpReaderRefusesBadSidesAndShortFiles)
{
    CTempDir dir;
    struct
    {
        uint32_t nWidth, nHeight;
        size_t nPixelBytes; // bytes after the header
        bool bRead;
    } const rgCases[] = {{3, 2, 18, true},  {65535, 1, 3 * 65535, true}, {0, 5, 0, false}, {5, 0, 0, false},
                         {65536, 1, 3 * 65536, false}, {1, 65536, 3 * 65536, false}, {3, 2, 17, false}};
    for (const auto& c : rgCases)
    {
        std::vector<uint8_t> rgFile(8 + c.nPixelBytes, 7);
        for (int i = 0; i < 4; ++i)
        {
            rgFile[size_t(i)] = uint8_t(c.nWidth >> (8 * i));
            rgFile[size_t(4 + i)] = uint8_t(c.nHeight >> (8 * i));
        }
        const std::string szPath = dir.File("dump");
        FILE* pFile = std::fopen(szPath.c_str(), "wb");
        ASSERT_NE(nullptr, pFile);
        ASSERT_EQ(rgFile.size(), std::fwrite(rgFile.data(), 1, rgFile.size(), pFile));
        std::fclose(pFile);
        CHalvicImage8 image;
        EXPECT_EQ(c.bRead, image.LoadFromData(S2W(szPath).c_str())) << c.nWidth << " x " << c.nHeight;
        if (c.bRead)
        {
            EXPECT_EQ(c.nWidth * c.nHeight, image.m_nTotalPixel);
        }
    }
    // A header cut short.
    FILE* pFile = std::fopen(dir.File("cut").c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    std::fputs("abc", pFile);
    std::fclose(pFile);
    CHalvicImage8 image;
    EXPECT_FALSE(image.LoadFromData(S2W(dir.File("cut")).c_str()));
}

// A landscape photo for a portrait cell comes out at the cell's size turned, and is found in either orientation.
TEST(PrintPrepare, CrosswiseCellIsTurnedNotThePhoto)
{
    CTempDir dir;
    auto pLandscape = TestImages::Ramp8(90, 60);
    CCountingPrepare prepare;
    prepare.m_photos[PHOTO_A] = pLandscape.get();
    prepare.m_rgTasks = {MakeTask(PHOTO_A, dir.File("0"), 40, 60, CPrintPrepare::FIT_CROP, 0),
                         MakeTask(PHOTO_A, dir.File("1"), 60, 40, CPrintPrepare::FIT_CROP, 0)};
    ASSERT_TRUE(prepare.DoAlgorithm());
    for (const char* pszName : {"0", "1"})
    {
        auto pOut = LoadDump(dir.File(pszName));
        EXPECT_EQ(60u, pOut->m_nWidth);
        EXPECT_EQ(40u, pOut->m_nHeight);
        // Not turned: red still rises to the right.
        EXPECT_LT(pOut->GetPixel(2, 20).r, pOut->GetPixel(57, 20).r);
    }
    const wchar_t* pszFirst = prepare.m_rgTasks[0].szOutput;
    EXPECT_EQ(pszFirst, prepare.FindFileInCache(PHOTO_A, 40, 60));
    EXPECT_EQ(pszFirst, prepare.FindFileInCache(PHOTO_A, 60, 40));
    EXPECT_EQ(pszFirst, prepare.FindFileInCache(L"/PHOTOS/a.JPG", 60, 40)); // text compared regardless of case
    EXPECT_EQ(nullptr, prepare.FindFileInCache(PHOTO_A, 60, 41));
    EXPECT_EQ(nullptr, prepare.FindFileInCache(PHOTO_B, 40, 60));
    EXPECT_EQ(nullptr, prepare.FindFileInCache(nullptr, 40, 60));
}

// A photo whose proportions already match passes the fit step untouched in every mode; at its own size it comes
// out as it went in (through the raw dump).
TEST(PrintPrepare, MatchingAspectPassesEveryModeUnchanged)
{
    CTempDir dir;
    auto pPhoto = TestImages::Noise8(60, 40, /*nSeed=*/5);
    CCountingPrepare prepare;
    prepare.m_photos[PHOTO_A] = pPhoto.get();
    for (int nMode = CPrintPrepare::FIT_CROP; nMode <= CPrintPrepare::FIT_CONTENT_AWARE; ++nMode)
    {
        const std::string szMode = std::to_string(nMode);
        prepare.m_rgTasks = {MakeTask(PHOTO_A, dir.File("same" + szMode), 60, 40, nMode, 0),
                             MakeTask(PHOTO_A, dir.File("half" + szMode), 30, 20, nMode, 0)};
        ASSERT_TRUE(prepare.DoAlgorithm()) << nMode;
        EXPECT_TRUE(TestImages::ImagesNear(*pPhoto, *LoadDump(dir.File("same" + szMode)), 0, /*bAlpha=*/false))
            << nMode;
        EXPECT_EQ(Golden::ReadBytes(dir.File("half0")), Golden::ReadBytes(dir.File("half" + szMode))) << nMode;
    }
}

// Crop cuts the excess evenly; keep whole adds equal opaque white bands.
TEST(PrintPrepare, CropAndKeepWholeAreCentred)
{
    CTempDir dir;
    auto pPanorama = TestImages::Flat8(300, 100, CPixel8(40, 90, 140, 255));
    CCountingPrepare prepare;
    prepare.m_photos[PHOTO_A] = pPanorama.get();
    // A 4 x 6 cell at 1/30 scale: held crosswise, 60 x 40, so the panorama gets bands of 50 rows above and below.
    prepare.m_rgTasks = {MakeTask(PHOTO_A, dir.File("whole"), 40, 60, CPrintPrepare::FIT_KEEP_WHOLE, 0)};
    ASSERT_TRUE(prepare.DoAlgorithm());
    auto pOut = LoadDump(dir.File("whole"));
    ASSERT_EQ(60u, pOut->m_nWidth);
    ASSERT_EQ(40u, pOut->m_nHeight);
    const CPixel8 white(255, 255, 255, 255);
    int nTop = 0, nBottom = 0;
    while (nTop < 40 && pOut->GetPixel(30, nTop) == white)
        ++nTop;
    while (nBottom < 40 && pOut->GetPixel(30, 39 - nBottom) == white)
        ++nBottom;
    EXPECT_GE(nTop, 9);
    EXPECT_LE(std::abs(nTop - nBottom), 1);
    EXPECT_EQ(CPixel8(40, 90, 140, 255), pOut->GetPixel(30, 20));

    // The fit steps themselves, exactly.
    auto pSource = Coordinates16(30, 10);
    CHalvicImage16 grown;
    ASSERT_TRUE(CPrintPrepare::ExpandImage(pSource.get(), &grown, CRectI(0, -5, 30, 20)));
    ASSERT_EQ(20u, grown.m_nHeight);
    for (int y = 0; y < 20; ++y)
    {
        const CPixel16 want = (y < 5 || y >= 15) ? CPixel16(65535, 65535, 65535, 65535) : pSource->GetPixel(3, y - 5);
        EXPECT_EQ(want, grown.GetPixel(3, y)) << y;
    }
    ASSERT_TRUE(CPrintPrepare::ExpandImage(pSource.get(), &grown, CRectI(-4, 0, 38, 10)));
    EXPECT_EQ(CPixel16(65535, 65535, 65535, 65535), grown.GetPixel(3, 2));
    EXPECT_EQ(pSource->GetPixel(0, 2), grown.GetPixel(4, 2));
    EXPECT_EQ(pSource->GetPixel(29, 2), grown.GetPixel(33, 2));
    EXPECT_EQ(CPixel16(65535, 65535, 65535, 65535), grown.GetPixel(34, 2));

    CHalvicImage16 cut;
    ASSERT_TRUE(CPrintPrepare::Crop(pSource.get(), &cut, CRectI(7, 2, 16, 8)));
    EXPECT_EQ(16u, cut.m_nWidth);
    EXPECT_EQ(pSource->GetPixel(7, 2), cut.GetPixel(0, 0));
    EXPECT_EQ(pSource->GetPixel(22, 9), cut.GetPixel(15, 7));

    // Refusals leave nothing made: no area, outside the source, no source.
    CHalvicImage16 empty;
    EXPECT_FALSE(CPrintPrepare::Crop(pSource.get(), &cut, CRectI(0, 0, 0, 5)));
    EXPECT_FALSE(CPrintPrepare::Crop(pSource.get(), &cut, CRectI(20, 0, 11, 5)));
    EXPECT_FALSE(CPrintPrepare::Crop(&empty, &cut, CRectI(0, 0, 1, 1)));
    EXPECT_FALSE(CPrintPrepare::ExpandImage(pSource.get(), &grown, CRectI(0, 0, 5, 0)));
    EXPECT_FALSE(CPrintPrepare::ExpandImage(&empty, &grown, CRectI(0, 0, 1, 1)));
}

// A dark left part and a bright right part: one vertical edge two columns wide.
TEST(PrintPrepare, EdgeProfilesAreSizedToTheImage)
{
    CPrintPrepare::EDGE_PROFILE edge;
    for (uint32_t w : {40u, 70000u})
    {
        const uint32_t h = 6, nEdgeAt = w - 10;
        CHalvicImage16 image;
        ASSERT_TRUE(image.Create(w, h));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                *image.GetBuffer(int(x), int(y)) = x < nEdgeAt ? CPixel16(0, 0, 0) : CPixel16(65535, 65535, 65535);
        ASSERT_TRUE(CPrintPrepare::PrepareEdge(&image, &edge));
        ASSERT_EQ(w, edge.rgCol.size());
        ASSERT_EQ(h, edge.rgRow.size());
        for (uint32_t x = 0; x < w; ++x)
        {
            const int nWant = (x == nEdgeAt - 1 || x == nEdgeAt) ? 255 * int(h - 2) / int(h) : 0;
            ASSERT_EQ(nWant, edge.rgCol[x]) << "column " << x << " of " << w;
        }
        EXPECT_EQ(0, edge.rgRow[0]);
        EXPECT_EQ(0, edge.rgRow[h - 1]);
        for (uint32_t y = 1; y + 1 < h; ++y)
            EXPECT_EQ(int(2 * 255 / w), edge.rgRow[y]);

        // The window around the edge is found even past 65536 columns.
        CHalvicImage16 window;
        ASSERT_TRUE(CPrintPrepare::SmartCrop(&image, edge, &window, 20, int(h)));
        EXPECT_EQ(CPixel16(0, 0, 0), window.GetPixel(0, 0));
        EXPECT_EQ(CPixel16(65535, 65535, 65535), window.GetPixel(19, 0));
    }
    CHalvicImage16 empty;
    EXPECT_FALSE(CPrintPrepare::PrepareEdge(&empty, &edge));
    EXPECT_TRUE(edge.rgCol.empty());
}

struct WindowCase
{
    const char* pszName;
    std::vector<int> rgBusy; // profile entries set to 9 (the others 0)
    int nWindow;
    int nWant;               // start of the chosen window
};

void PrintTo(const WindowCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class PrintPrepareSmartWindow : public ::testing::TestWithParam<WindowCase>
{
};

// Columns when the photo is wider than the cell, rows when it is taller: the same choice.
TEST_P(PrintPrepareSmartWindow, FirstBusiestWindowNeverTheLastPosition)
{
    const WindowCase& c = GetParam();
    const int nSide = 20, nOther = 4;
    for (bool bRows : {false, true})
    {
        auto pSource = bRows ? Coordinates16(nOther, nSide) : Coordinates16(nSide, nOther);
        CPrintPrepare::EDGE_PROFILE edge;
        edge.rgCol.assign(pSource->m_nWidth, 0);
        edge.rgRow.assign(pSource->m_nHeight, 0);
        for (int i : c.rgBusy)
            (bRows ? edge.rgRow : edge.rgCol)[size_t(i)] = 9;
        CHalvicImage16 window;
        ASSERT_TRUE(CPrintPrepare::SmartCrop(pSource.get(), edge, &window, bRows ? nOther : c.nWindow,
                                             bRows ? c.nWindow : nOther));
        const CPixel16 first = window.GetPixel(0, 0);
        EXPECT_EQ(c.nWant, bRows ? first.g : first.r) << c.pszName << (bRows ? " rows" : " columns");
        EXPECT_EQ(c.nWindow, int(bRows ? window.m_nHeight : window.m_nWidth));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintPrepareSmartWindow,
    ::testing::Values(WindowCase{"plain", {}, 5, 0}, WindowCase{"one spot", {12}, 5, 8},
                      WindowCase{"two equal spots", {4, 13}, 3, 2}, WindowCase{"denser later", {2, 10, 11}, 3, 9},
                      WindowCase{"busy only at the end", {15, 16, 17, 18, 19}, 5, 14},
                      WindowCase{"whole side", {3}, 20, 0}));

TEST(PrintPrepare, SmartCropNeedsProfilesOfThePicture)
{
    auto pSource = Coordinates16(20, 10);
    CHalvicImage16 window;
    CPrintPrepare::EDGE_PROFILE edge;
    EXPECT_FALSE(CPrintPrepare::SmartCrop(pSource.get(), edge, &window, 10, 10)); // no profiles yet
    ASSERT_TRUE(CPrintPrepare::PrepareEdge(pSource.get(), &edge));
    EXPECT_TRUE(CPrintPrepare::SmartCrop(pSource.get(), edge, &window, 10, 10));
    EXPECT_FALSE(CPrintPrepare::SmartCrop(pSource.get(), edge, &window, 21, 10)); // larger than the picture
    EXPECT_FALSE(CPrintPrepare::SmartCrop(pSource.get(), edge, &window, 10, 5));  // neither side kept
    EXPECT_FALSE(CPrintPrepare::SmartCrop(pSource.get(), edge, &window, 0, 10));
}

// In smart crop the window goes where the texture is.
TEST(PrintPrepare, SmartCropFollowsTheTexture)
{
    CTempDir dir;
    auto pPhoto = TestImages::Flat8(120, 40, CPixel8(128, 128, 128, 255));
    auto pTexture = TestImages::Checker8(20, 40, 2, CPixel8(0, 0, 0, 255), CPixel8(255, 255, 255, 255));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            pPhoto->PutPixel(80 + x, y, pTexture->GetPixel(x, y));
    CCountingPrepare prepare;
    prepare.m_photos[PHOTO_A] = pPhoto.get();
    prepare.m_rgTasks = {MakeTask(PHOTO_A, dir.File("smart"), 40, 40, CPrintPrepare::FIT_SMART_CROP, 0),
                         MakeTask(PHOTO_A, dir.File("crop"), 40, 40, CPrintPrepare::FIT_CROP, 0)};
    ASSERT_TRUE(prepare.DoAlgorithm());
    auto pSmart = LoadDump(dir.File("smart"));
    auto pCrop = LoadDump(dir.File("crop"));
    int nSmartBusy = 0, nCropBusy = 0;
    for (int x = 0; x < 40; ++x)
    {
        nSmartBusy += pSmart->GetPixel(x, 20) != CPixel8(128, 128, 128, 255);
        nCropBusy += pCrop->GetPixel(x, 20) != CPixel8(128, 128, 128, 255);
    }
    EXPECT_GE(nSmartBusy, 20);
    EXPECT_EQ(0, nCropBusy); // the centred crop (40..79) misses it
}

// Tasks of one source id share one load and one analysis, whatever their sizes, also in the next run.
TEST(PrintPrepare, PhotoLoadsAndAnalysesOncePerSource)
{
    CTempDir dir;
    auto pA = TestImages::Noise8(48, 32, 1);
    auto pB = TestImages::Noise8(32, 48, 2);
    for (int nMode : {int(CPrintPrepare::FIT_SMART_CROP), int(CPrintPrepare::FIT_CONTENT_AWARE)})
    {
        CCountingPrepare prepare;
        prepare.m_photos[PHOTO_A] = pA.get();
        prepare.m_photos[PHOTO_B] = pB.get();
        prepare.m_rgTasks = {MakeTask(PHOTO_A, dir.File("a1"), 20, 30, nMode, 0),
                             MakeTask(PHOTO_A, dir.File("a2"), 24, 24, nMode, 0),
                             MakeTask(PHOTO_A, dir.File("a3"), 40, 10, nMode, 0),
                             MakeTask(PHOTO_B, dir.File("b1"), 20, 30, nMode, 1)};
        ASSERT_TRUE(prepare.DoAlgorithm()) << nMode;
        EXPECT_EQ(2, prepare.m_nLoads) << nMode;
        EXPECT_EQ(2, prepare.m_nAnalyses) << nMode;
        EXPECT_EQ(1, prepare.HeldSourceID());
        // The next run starts with the photo still held.
        prepare.m_rgTasks = {MakeTask(PHOTO_B, dir.File("b2"), 30, 30, nMode, 1),
                             MakeTask(PHOTO_A, dir.File("a4"), 30, 30, nMode, 0)};
        ASSERT_TRUE(prepare.DoAlgorithm()) << nMode;
        EXPECT_EQ(3, prepare.m_nLoads) << nMode;
        EXPECT_EQ(3, prepare.m_nAnalyses) << nMode;
    }
}

// With a pool, the jobs (runs of tasks of one photo) are prepared in parallel: still one load per job, the same
// dumps as one job at a time, and a photo that cannot be loaded still fails at its own task.
TEST(PrintPrepare, JobsPreparedInParallelGiveTheSameCopies)
{
    CTempDir dir;
    auto pA = TestImages::Noise8(48, 32, 1);
    auto pB = TestImages::Noise8(32, 48, 2);
    auto pC = TestImages::Noise8(40, 40, 3);
    const wchar_t PHOTO_C[] = L"/photos/C.jpg";
    const wchar_t PHOTO_GONE[] = L"/photos/gone.jpg";
    const auto tasks = [&](const std::string& szSuffix, const wchar_t* pszThird) {
        return std::vector<CPrintPrepare::PRINT_TASK>{
            MakeTask(PHOTO_A, dir.File("a1" + szSuffix), 20, 30, CPrintPrepare::FIT_CROP, 0),
            MakeTask(PHOTO_A, dir.File("a2" + szSuffix), 24, 24, CPrintPrepare::FIT_KEEP_WHOLE, 0),
            MakeTask(PHOTO_B, dir.File("b1" + szSuffix), 20, 30, CPrintPrepare::FIT_SMART_CROP, 1),
            MakeTask(pszThird, dir.File("c1" + szSuffix), 30, 30, CPrintPrepare::FIT_CROP, 2),
            MakeTask(PHOTO_A, dir.File("a3" + szSuffix), 30, 20, CPrintPrepare::FIT_CROP, 0)};
    };
    const auto run = [&](CCountingPrepare& prepare, const std::vector<CPrintPrepare::PRINT_TASK>& rgTasks) {
        prepare.m_photos[PHOTO_A] = pA.get();
        prepare.m_photos[PHOTO_B] = pB.get();
        prepare.m_photos[PHOTO_C] = pC.get();
        prepare.m_rgTasks = rgTasks;
        return prepare.DoAlgorithm();
    };
    CCountingPrepare serial;
    ASSERT_TRUE(run(serial, tasks("-serial", PHOTO_C)));
    {
        const CThreadStripRunner runner(4);
        CCountingPrepare parallel;
        ASSERT_TRUE(run(parallel, tasks("-parallel", PHOTO_C)));
        EXPECT_EQ(serial.m_nLoads, parallel.m_nLoads) << "A is loaded again only by its second job";
        ExpectSameCopies(dir, {"a1", "a2", "b1", "c1", "a3"}, "-serial", "-parallel");
        CCountingPrepare failing;
        EXPECT_FALSE(run(failing, tasks("-failing", PHOTO_GONE)));
        EXPECT_EQ(3, failing.m_nErrorID);
        EXPECT_TRUE(FileExists(dir.File("b1-failing")));
        EXPECT_FALSE(FileExists(dir.File("a3-failing")));
    }
}

// The first photo's load waits until the three after it are loaded, so their jobs are prepared first: the copies
// are still written in task order, and when the second photo cannot be loaded the run names it and writes none of
// the copies prepared after it.
TEST(PrintPrepare, LaterJobsPreparedFirstAreWrittenInOrderAndNotPastAFailure)
{
    CTempDir dir;
    auto pA = TestImages::Noise8(48, 32, 1);
    auto pB = TestImages::Noise8(32, 48, 2);
    auto pC = TestImages::Noise8(40, 40, 3);
    const wchar_t PHOTO_C[] = L"/photos/C.jpg";
    const wchar_t PHOTO_D[] = L"/photos/D.jpg";
    const wchar_t PHOTO_GONE[] = L"/photos/gone.jpg";
    const auto run = [&](CCountingPrepare& prepare, const std::string& szSuffix, const wchar_t* pszSecond) {
        prepare.m_photos[PHOTO_A] = pA.get();
        prepare.m_photos[PHOTO_B] = pB.get();
        prepare.m_photos[PHOTO_C] = pC.get();
        prepare.m_photos[PHOTO_D] = pA.get();
        prepare.m_rgTasks = {MakeTask(PHOTO_A, dir.File("a" + szSuffix), 20, 30, CPrintPrepare::FIT_CROP, 0),
                             MakeTask(pszSecond, dir.File("b" + szSuffix), 30, 20, CPrintPrepare::FIT_SMART_CROP, 1),
                             MakeTask(PHOTO_C, dir.File("c" + szSuffix), 24, 24, CPrintPrepare::FIT_KEEP_WHOLE, 2),
                             MakeTask(PHOTO_D, dir.File("d" + szSuffix), 30, 20, CPrintPrepare::FIT_CROP, 3)};
        return prepare.DoAlgorithm();
    };
    CCountingPrepare serial;
    ASSERT_TRUE(run(serial, "-serial", PHOTO_B));

    const CThreadStripRunner runner(/*nThreads=*/4);
    CCountingPrepare held;
    held.m_pszHeldLoad = PHOTO_A;
    held.m_nOtherLoadsFirst = 3;
    ASSERT_TRUE(run(held, "-held", PHOTO_B));
    ExpectSameCopies(dir, {"a", "b", "c", "d"}, "-serial", "-held");

    CCountingPrepare failing;
    failing.m_pszHeldLoad = PHOTO_A;
    failing.m_nOtherLoadsFirst = 3;
    EXPECT_FALSE(run(failing, "-failing", PHOTO_GONE));
    EXPECT_EQ(1, failing.m_nErrorID);
    EXPECT_EQ(4, failing.m_nLoads) << "the later jobs were prepared";
    EXPECT_TRUE(FileExists(dir.File("a-failing")));
    for (const char* pszCopy : {"b", "c", "d"})
        EXPECT_FALSE(FileExists(dir.File(std::string(pszCopy) + "-failing"))) << pszCopy;
}

// A later job whose list gave the id to another photo prints that photo, not the one held under the id.
TEST(PrintPrepare, ReusedIdWithAnotherPathLoadsAgain)
{
    CTempDir dir;
    auto pA = TestImages::Flat8(30, 20, CPixel8(200, 10, 10, 255));
    auto pB = TestImages::Flat8(30, 20, CPixel8(10, 10, 200, 255));
    CCountingPrepare prepare;
    prepare.m_photos[PHOTO_A] = pA.get();
    prepare.m_photos[PHOTO_B] = pB.get();
    prepare.m_rgTasks = {MakeTask(PHOTO_A, dir.File("first"), 30, 20, CPrintPrepare::FIT_CROP, 0)};
    ASSERT_TRUE(prepare.DoAlgorithm());
    prepare.m_rgTasks = {MakeTask(PHOTO_B, dir.File("second"), 30, 20, CPrintPrepare::FIT_CROP, 0)};
    ASSERT_TRUE(prepare.DoAlgorithm());
    EXPECT_EQ(2, prepare.m_nLoads);
    EXPECT_EQ(CPixel8(10, 10, 200, 255), LoadDump(dir.File("second"))->GetPixel(5, 5));
}

// A task that cannot be prepared ends the run at its index; the tasks before it keep their files and nothing after
// it is written. The file loader of the object itself is used here: the photos are real files.
TEST(PrintPrepare, FailureEndsTheRunAtItsTask)
{
    CTempDir dir;
    auto pPhoto = TestImages::Noise8(40, 30, 3);
    const std::wstring szPhoto = S2W(dir.File("photo.png"));
    ASSERT_TRUE(pPhoto->SaveToFile(szPhoto.c_str(), false));
    const std::wstring szMissing = S2W(dir.File("missing.png"));
    const std::wstring szNotAPhoto = S2W(dir.File("notes.png"));
    {
        FILE* pFile = std::fopen(W2S(szNotAPhoto).c_str(), "wb");
        ASSERT_NE(nullptr, pFile);
        std::fputs("not a picture", pFile);
        std::fclose(pFile);
    }
    const std::string szNoFolder = dir.File("gone/out");
    struct Bad
    {
        const char* pszName;
        CPrintPrepare::PRINT_TASK task;
    };
    const Bad rgBad[] = {
        {"missing file", MakeTask(szMissing.c_str(), dir.File("bad"), 30, 20, 0, 1)},
        {"not a picture", MakeTask(szNotAPhoto.c_str(), dir.File("bad"), 30, 20, 0, 1)},
        {"unwritable output", MakeTask(szPhoto.c_str(), szNoFolder, 30, 20, 0, 0)},
        {"fit mode 4", MakeTask(szPhoto.c_str(), dir.File("bad"), 30, 20, 4, 0)},
        {"zero width", MakeTask(szPhoto.c_str(), dir.File("bad"), 0, 20, 0, 0)},
        {"no source", MakeTask(nullptr, dir.File("bad"), 30, 20, 0, 0)},
        {"no output", MakeTask(szPhoto.c_str(), "", 30, 20, 0, 0)},
    };
    for (const Bad& bad : rgBad)
    {
        std::remove(dir.File("before").c_str());
        std::remove(dir.File("after").c_str());
        CPrintPrepare prepare;
        prepare.m_rgTasks = {MakeTask(szPhoto.c_str(), dir.File("before"), 30, 20, 0, 0), bad.task,
                             MakeTask(szPhoto.c_str(), dir.File("after"), 30, 20, 0, 0)};
        EXPECT_FALSE(prepare.DoAlgorithm()) << bad.pszName;
        EXPECT_EQ(1, prepare.m_nErrorID) << bad.pszName;
        EXPECT_TRUE(FileExists(dir.File("before"))) << bad.pszName;
        EXPECT_FALSE(FileExists(dir.File("bad"))) << bad.pszName;
        EXPECT_FALSE(FileExists(dir.File("after"))) << bad.pszName;
    }
    // A photo that failed to load is not held under its id: the next copy of it fails again.
    CPrintPrepare prepare;
    prepare.m_rgTasks = {MakeTask(szMissing.c_str(), dir.File("bad"), 30, 20, 0, 4)};
    EXPECT_FALSE(prepare.DoAlgorithm());
    EXPECT_EQ(-1, prepare.HeldSourceID());
    EXPECT_FALSE(prepare.DoAlgorithm());
    EXPECT_EQ(0, prepare.m_nErrorID);
    // An empty job succeeds and leaves the last error index as it was.
    prepare.m_rgTasks.clear();
    EXPECT_TRUE(prepare.DoAlgorithm());
    EXPECT_EQ(0, prepare.m_nErrorID);
}

// On the worker: progress rises to 100 as the copies are written; an abort asked during a task ends the run without
// error: the copies written are the first ones in order, and neither the copy whose load asked for the abort nor
// any after it is written.
TEST(PrintPrepare, WorkerRunReportsProgressAndStopsOnAbort)
{
    CTempDir dir;
    auto pPhoto = TestImages::Noise8(64, 48, 4);
    CTestAlgorithmWorker worker(2);
    ASSERT_TRUE(worker.Started());
    CCountingPrepare prepare;
    prepare.m_photos[PHOTO_A] = pPhoto.get();
    prepare.m_photos[PHOTO_B] = pPhoto.get();
    prepare.m_rgTasks = {MakeTask(PHOTO_A, dir.File("0"), 40, 30, CPrintPrepare::FIT_CONTENT_AWARE, 0),
                         MakeTask(PHOTO_B, dir.File("1"), 30, 30, CPrintPrepare::FIT_CONTENT_AWARE, 1)};
    ASSERT_TRUE(worker.Run(prepare, nullptr, nullptr));
    int nLast = 0;
    bool bHalf = false;
    for (const CFakeSpriteServices::POSTED& m : worker.Services().Posted())
    {
        if (m.nId != MSG_ALGORITHM_PROGRESS || m.wParam >= ALGORITHM_END_BASE)
            continue;
        EXPECT_GE(int(m.wParam), nLast);
        nLast = int(m.wParam);
        bHalf = bHalf || nLast == 50;
    }
    EXPECT_TRUE(bHalf); // the end of the first of two tasks
    EXPECT_EQ(100, nLast);

    CCountingPrepare aborted;
    aborted.m_photos[PHOTO_A] = pPhoto.get();
    aborted.m_photos[PHOTO_B] = pPhoto.get();
    // The worker's two helpers take the first two jobs; the abort comes with the third load, that of the third or
    // the fourth job, which start only once one of the first two is prepared.
    aborted.m_nAbortOnLoad = 2;
    aborted.m_rgTasks = {MakeTask(PHOTO_A, dir.File("a0"), 40, 30, CPrintPrepare::FIT_CROP, 0),
                         MakeTask(PHOTO_B, dir.File("a1"), 40, 30, CPrintPrepare::FIT_CROP, 1),
                         MakeTask(PHOTO_A, dir.File("a2"), 40, 30, CPrintPrepare::FIT_CROP, 2),
                         MakeTask(PHOTO_B, dir.File("a3"), 40, 30, CPrintPrepare::FIT_CROP, 3)};
    EXPECT_TRUE(worker.Run(aborted, nullptr, nullptr));
    EXPECT_EQ(-1, aborted.m_nErrorID);
    // The fourth job may have started before the abort.
    EXPECT_GE(aborted.m_nLoads, 3);
    EXPECT_LE(aborted.m_nLoads, 4);
    EXPECT_TRUE(FileExists(dir.File("a0")) || !FileExists(dir.File("a1"))) << "written out of order";
    EXPECT_FALSE(FileExists(dir.File("a2")));
    EXPECT_FALSE(FileExists(dir.File("a3")));
}

// The main thread polls the worker and aborts while it prepares (run again under ThreadSanitizer).
TEST(PrintPrepare, AbortFromTheMainThreadWhilePreparing)
{
    CTempDir dir;
    auto pPhoto = TestImages::Noise8(160, 120, 6);
    CTestAlgorithmWorker worker(2);
    ASSERT_TRUE(worker.Started());
    for (int nAbortAfterPolls : {0, 50, 2000})
    {
        CCountingPrepare prepare;
        prepare.m_photos[PHOTO_A] = pPhoto.get();
        for (int i = 0; i < 6; ++i)
        {
            const int nMode = i % 2 ? CPrintPrepare::FIT_CONTENT_AWARE : CPrintPrepare::FIT_SMART_CROP;
            prepare.m_rgTasks.push_back(MakeTask(PHOTO_A, dir.File(std::to_string(i)), 90 + i, 120, nMode, 0));
        }
        ASSERT_EQ(0, worker.Worker().DoAlgorithm(&prepare, nullptr, nullptr, nullptr, 0));
        for (int nPolls = 0; worker.Worker().IsBusy(); ++nPolls)
            if (nPolls == nAbortAfterPolls)
                worker.Worker().Abort();
        worker.Worker().WaitWhileBusy();
        EXPECT_EQ(-1, prepare.m_nErrorID);
        EXPECT_LE(prepare.m_nLoads, 1);
    }
}
