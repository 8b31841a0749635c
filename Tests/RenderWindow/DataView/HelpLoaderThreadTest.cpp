// The thumbnail loaders: quick then precise pictures, single decodes, the fallback for damaged files, folder
// pictures with their previews, requesters that go away during the work, the EXIF block, the preview placement, and
// the wiring to the render core (messages delivered to a sprite, threads stopped by the core's registry).
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/RenderWindow/DataView/FileModifyTime.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/RenderWindow/DataView/HelpLoaderFixture.h"

using namespace HelpLoaderFixture;

namespace
{
// JPEG coding moves a flat colour by a few levels.
constexpr int JPEG_COLOR_TOLERANCE = 8;

// Compares the three colour channels and leaves alpha out. The subtraction is done in int, so a
// difference below zero does not wrap before std::abs.
bool Near(CPixel8 a, CPixel8 b, int nTolerance)
{
    return std::abs(a.r - b.r) <= nTolerance && std::abs(a.g - b.g) <= nTolerance &&
           std::abs(a.b - b.b) <= nTolerance;
}

// A loader puts its own address into lParam of the message, which is how the tests tell the first
// loader's messages from the second's.
int64_t LoaderParam(const CHelpLoaderThread* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}
} // namespace

// ==================================================================== quick and precise passes

TEST_F(HelpLoaderTest, JpegWithEmbeddedThumbnailGetsQuickThenPrecisePicture)
{
    ITEM item;
    auto pGate = std::make_shared<CGate>();
    GateDecoder(1, pGate); // the second loader waits, so the quick picture can be seen
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("photo.jpg").c_str(), Requester(), 77,
                      &item.exif);
    // The first loader can become idle although the second is held at the gate. Once a decoder has
    // arrived there, the precise pass has begun but has written nothing, so the cell must still
    // show the embedded thumbnail.
    First()->WaitWhileBusy();
    pGate->WaitArrived();
    EXPECT_TRUE(Near(EMBEDDED_COLOR, TargetCentre(item), JPEG_COLOR_TOLERANCE)) << "the embedded thumbnail first";
    pGate->Open();
    WaitIdle();

    EXPECT_TRUE(Near(PHOTO_COLOR, TargetCentre(item), JPEG_COLOR_TOLERANCE)) << "then the photo itself";
    {
        CHelpLoaderLock lock;
        // The 1200 x 900 photo is fitted into 200 pixels: 200 wide and 900 * 200 / 1200 = 150
        // high.
        EXPECT_EQ(200u, item.img.m_nWidth);
        EXPECT_EQ(150u, item.img.m_nHeight);
    }
    const auto rgPosted = Posted();
    // One message per pass, in the order of the passes. The quick one returns the caller's value
    // 77 in wParam, the precise one the item's ID, so a handler has to look at lParam before it
    // reads wParam.
    ASSERT_EQ(2u, rgPosted.size());
    EXPECT_EQ(MSG_THUMBNAIL_READY, rgPosted[0].nId);
    EXPECT_EQ(77u, rgPosted[0].wParam);
    EXPECT_EQ(LoaderParam(First()), rgPosted[0].lParam);
    EXPECT_EQ(Requester(), rgPosted[0].pTarget);
    EXPECT_EQ(Requester(), rgPosted[0].pFrom);
    EXPECT_EQ(MSG_THUMBNAIL_READY, rgPosted[1].nId);
    EXPECT_EQ(item.nID, rgPosted[1].wParam) << "the precise pass returns the requester id";
    EXPECT_EQ(LoaderParam(Second()), rgPosted[1].lParam);
    // One decode by each loader, and a single precise one among the two.
    EXPECT_EQ(1, m_rgDecodes[0].load());
    EXPECT_EQ(1, m_rgDecodes[1].load());
    EXPECT_EQ(1, m_nPreciseDecodes.load());
}

TEST_F(HelpLoaderTest, FileWithoutEmbeddedThumbnailIsDecodedOnce)
{
    ITEM item;
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("plain.png").c_str(), Requester(), 5,
                      nullptr);
    WaitIdle();
    const auto rgPosted = Posted();
    // The file has no embedded thumbnail, so the quick pass already yields the final picture and
    // hands nothing to the second loader.
    ASSERT_EQ(1u, rgPosted.size());
    EXPECT_EQ(5u, rgPosted[0].wParam);
    EXPECT_EQ(LoaderParam(First()), rgPosted[0].lParam);
    EXPECT_EQ(1, m_rgDecodes[0].load());
    EXPECT_EQ(0, m_rgDecodes[1].load());
    CHelpLoaderLock lock;
    EXPECT_EQ(200u, item.img.m_nWidth);
    // 300 x 200 scaled to a width of 200 gives 200 * 200 / 300 = 133.3, cut to 133.
    EXPECT_EQ(133u, item.img.m_nHeight);
    // An exact comparison works here: PNG is lossless, and scaling a flat colour leaves it as it
    // is.
    EXPECT_EQ(PHOTO_COLOR, item.img.GetPixel(100, 66));
}

TEST_F(HelpLoaderTest, CameraRawServedByItsPreviewIsNotDecodedAgain)
{
    // A raw file's embedded preview is the best picture there is: no precise pass follows.
    First()->SetThumbDecoder([](const wchar_t*, unsigned nSize, CHalvicImage8* pOut, bool, bool* pbEmbedded,
                                uint16_t*, uint16_t*) {
        // The caller may pass no place for the flag, so it is checked first. Setting it for
        // photo.jpg would bring on a precise pass; here it must not.
        if (pbEmbedded)
            *pbEmbedded = true;
        return pOut->DuplicateFrom(TestImages::Flat8(nSize, nSize / 2, PHOTO_COLOR).get());
    });
    ITEM item;
    // The fixture writes no such file. The decoder above ignores the path, so the name's extension
    // is all that marks it as a raw file.
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("camera.nef").c_str(), Requester(), 1,
                      nullptr);
    WaitIdle();
    EXPECT_EQ(1u, Posted().size());
    EXPECT_EQ(0, m_rgDecodes[1].load());
}

TEST_F(HelpLoaderTest, CellDrawnFiveTimesIsDecodedOnce)
{
    ITEM item;
    auto pGate = std::make_shared<CGate>();
    // The first decode is held before it writes anything, so the cell is still empty while the
    // five tasks are queued and none of them can be turned away early for finding a picture.
    GateDecoder(0, pGate);
    for (int i = 0; i < 5; ++i)
        First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("plain.png").c_str(), Requester(), 1,
                          nullptr);
    pGate->WaitArrived();
    pGate->Open();
    WaitIdle();
    EXPECT_EQ(1, m_rgDecodes[0].load()) << "four tasks found the picture already there";
    EXPECT_EQ(1u, Posted().size());
}

TEST_F(HelpLoaderTest, IgnoredKindTouchesNothing)
{
    ITEM item;
    // A file that would decode without trouble, so that the kind alone is the reason why nothing
    // happens.
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_IGNORED, Files().Path("plain.png").c_str(), Requester(), 1,
                      nullptr);
    WaitIdle();
    EXPECT_EQ(0, m_rgDecodes[0].load());
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(IsTargetEmpty(item));
}

// ==================================================================== failures

TEST_F(HelpLoaderTest, DamagedFileGetsTheFallbackPictureAndNoMessage)
{
    // The odd size of 48 x 40 and the tolerance of 0 below show that the fallback reaches the cell
    // unscaled and unchanged.
    const auto pFallback = TestImages::Flat8(48, 40, CPixel8(1, 2, 3, 255));
    First()->SetFallbackPicture(pFallback.get());
    ITEM item;
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("damaged.jpg").c_str(), Requester(), 1,
                      &item.exif);
    WaitIdle();
    EXPECT_TRUE(Posted().empty());
    {
        CHelpLoaderLock lock;
        EXPECT_TRUE(TestImages::ImagesNear(*pFallback, item.img, 0));
    }
    EXPECT_EQ(0, item.exif.m_nHeight) << "no EXIF is read for a file that did not decode";

    // The cell is no longer empty, so drawing it again asks for nothing.
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("damaged.jpg").c_str(), Requester(), 1,
                      nullptr);
    WaitIdle();
    // The count still stands at the one failed attempt, so a damaged file is not decoded again on
    // each redraw.
    EXPECT_EQ(1, m_rgDecodes[0].load());
}

TEST_F(HelpLoaderTest, DamagedFileWithoutFallbackGetsAClearedPlaceholder)
{
    ITEM item;
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("damaged.jpg").c_str(), Requester(), 1,
                      nullptr);
    WaitIdle();
    EXPECT_TRUE(Posted().empty());
    CHelpLoaderLock lock;
    // The placeholder has real dimensions and pixels, all of them zero, so the cell counts as
    // filled although nothing can be seen in it.
    ASSERT_EQ(HELP_THUMB_SIZE, item.img.m_nWidth);
    ASSERT_EQ(HELP_THUMB_SIZE, item.img.m_nHeight);
    EXPECT_TRUE(TestImages::ImagesNear(*TestImages::Flat8(HELP_THUMB_SIZE, HELP_THUMB_SIZE, CPixel8(0, 0, 0, 0)),
                                       item.img, 0));
}

TEST_F(HelpLoaderTest, FailedPrecisePassKeepsTheQuickPicture)
{
    // The embedded thumbnail decodes but the file itself does not (a photo cut short): the cell keeps its picture.
    Second()->SetThumbDecoder([](const wchar_t*, unsigned, CHalvicImage8*, bool, bool*, uint16_t*, uint16_t*) {
        return false;
    });
    ITEM item;
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("photo.jpg").c_str(), Requester(), 1,
                      nullptr);
    WaitIdle();
    EXPECT_TRUE(Near(EMBEDDED_COLOR, TargetCentre(item), JPEG_COLOR_TOLERANCE));
    // The one message is that of the quick pass; a failed precise pass sends none.
    EXPECT_EQ(1u, Posted().size());
}

TEST_F(HelpLoaderTest, RequesterGoneDuringSlowDecodeLeavesTargetUntouched)
{
    // Three ways through the loader: a decode that succeeds, one that fails and would end in the
    // fallback, and a folder that is put together from several files. Each of them has to notice
    // that the requester has gone before it writes.
    for (const char* pszFile : {"plain.png", "damaged.jpg", "two"})
    {
        SCOPED_TRACE(pszFile);
        m_services.ClearPosted();
        ITEM item;
        auto pGate = std::make_shared<CGate>();
        // A gate serves one decode, so each round installs a new one.
        GateDecoder(0, pGate);
        First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path(pszFile).c_str(), Requester(), 1,
                          &item.exif);
        pGate->WaitArrived();
        {
            // The decoding holds no lock: the list can take the loaders' lock meanwhile.
            CHelpLoaderLock lock;
            // Withdraws the ID but leaves the item's memory in place, so a wrong write would show
            // up in the checks below.
            item.Invalidate();
        }
        pGate->Open();
        WaitIdle();
        EXPECT_TRUE(IsTargetEmpty(item));
        EXPECT_EQ(0, item.exif.m_nHeight);
        EXPECT_TRUE(Posted().empty());
    }
}

TEST_F(HelpLoaderTest, ClearedListDropsItsQueuedTasksWithoutDecoding)
{
    std::vector<std::unique_ptr<ITEM>> rgItems;
    for (int i = 0; i < 20; ++i)
        rgItems.push_back(std::make_unique<ITEM>());
    auto pGate = std::make_shared<CGate>();
    GateDecoder(0, pGate);
    for (auto& pItem : rgItems)
        First()->HelpLoad(pItem->nID, &pItem->img, HELP_LOAD_QUICK, Files().Path("plain.png").c_str(), Requester(),
                          1, nullptr);
    pGate->WaitArrived();
    {
        CHelpLoaderLock lock;
        // Destroying the items withdraws their IDs and frees the pictures. The queued tasks now
        // point at freed memory, so a loader has to check the ID before it touches the target.
        rgItems.clear();
    }
    pGate->Open();
    WaitIdle();
    // The one counted decode is the task that stood at the gate; its result is thrown away, and
    // the other 19 never reach the decoder.
    EXPECT_EQ(1, m_rgDecodes[0].load()) << "only the task in hand was decoded";
    EXPECT_TRUE(Posted().empty());
}

TEST_F(HelpLoaderTest, SecondLoaderStartsOnlyOnceTheFirstHasRunOutOfWorkAndIsWokenThen)
{
    // Each round gives the first loader three pictures and then the second one a precise task: the second starts it
    // only after the first has decoded all three, and it is woken for it (a lost wake-up would leave WaitIdle
    // waiting for good). Many rounds meet the first loader in every state when the second asks.
    constexpr int ROUNDS = 40;
    constexpr int FIRST_TASKS = 3;
    std::vector<int> rgFirstDecodesSeen;
    std::mutex cs;
    // Replaces the second loader's counting decoder and captures locals of this test by reference.
    // WaitIdle at the end of each round makes sure that no decode is still using them when the
    // test returns.
    Second()->SetThumbDecoder([&](const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pOut, bool bPrecise,
                                  bool* pbEmbedded, uint16_t* pHeight, uint16_t* pWidth) {
        {
            std::lock_guard<std::mutex> lock(cs);
            // Notes how many pictures the first loader had decoded at the moment the second one
            // began its task.
            rgFirstDecodesSeen.push_back(m_rgDecodes[0].load());
        }
        return CImageCodec::LoadThumb(pszPath, nSize, pOut, bPrecise, pbEmbedded, pHeight, pWidth);
    });
    for (int nRound = 0; nRound < ROUNDS; nRound++)
    {
        // The items live for one round. WaitIdle comes before the end of their scope, so no task
        // is left pointing at them.
        ITEM rgItems[FIRST_TASKS];
        ITEM precise;
        for (ITEM& item : rgItems)
            First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("plain.png").c_str(), nullptr, 0,
                              nullptr);
        Second()->HelpLoad(precise.nID, &precise.img, HELP_LOAD_PRECISE, Files().Path("plain.png").c_str(), nullptr,
                           0, nullptr);
        WaitIdle();
    }
    ASSERT_EQ(size_t(ROUNDS), rgFirstDecodesSeen.size());
    // The first loader's counter runs on across the rounds: round 0 must see 3, round 1 must see 6
    // and round 39 must see 120. A smaller number means that the second loader began too early.
    for (int nRound = 0; nRound < ROUNDS; nRound++)
        EXPECT_EQ((nRound + 1) * FIRST_TASKS, rgFirstDecodesSeen[size_t(nRound)]) << "round " << nRound;
}

// ==================================================================== EXIF

TEST_F(HelpLoaderTest, TheFilesTimeReadBeforeTheDecodingGoesWithThePicture)
{
    // The decoding changes the file's time: the summary keeps the time of the file as it was decoded, so a refresh
    // that finds the later time reads the picture again. The block already holds values, so the time comes from
    // the stamp and not from a metadata read.
    CTempDir dir;
    const std::string szFile = dir.File("photo.jpg");
    // Works on a copy in a folder of its own, since the shared files serve other tests and their
    // times should stay as they are.
    std::filesystem::copy_file(std::filesystem::path(Files().Path("photo.jpg")), szFile);
    const std::wstring szPath = std::filesystem::path(szFile).wstring();
    // The file starts out 400 days older than it was, and the decoder moves it forward by 200.
    // That is between six and seven months, so the two times never share a month and the last
    // check cannot pass by chance.
    const auto tBefore = std::filesystem::last_write_time(szFile) - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(szFile, tBefore);
    // Taken through the same conversion that the test uses for the later time, so both sides are
    // in the same form.
    const _SYSTEMTIME expected = FileModifyTime(szPath);
    First()->SetThumbDecoder([&](const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pOut, bool bPrecise,
                                 bool* pbEmbedded, uint16_t* pHeight, uint16_t* pWidth) {
        // Changes the time in the middle of the loader's work; a time read after the decoding
        // would be this later one.
        std::filesystem::last_write_time(szFile, tBefore + std::chrono::hours(24 * 200));
        return CImageCodec::LoadThumb(pszPath, nSize, pOut, bPrecise, pbEmbedded, pHeight, pWidth);
    });
    ITEM item;
    item.exif.m_FNumber = RATIONAL{56, 10};
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, szPath.c_str(), Requester(), 1, &item.exif);
    WaitIdle();
    CHelpLoaderLock lock;
    // Makes sure that the picture did arrive, since the time is expected to come along with it.
    ASSERT_NE(nullptr, item.img.m_pBits);
    EXPECT_EQ(expected.wYear, item.exif.m_FileTime.wYear);
    EXPECT_EQ(expected.wMonth, item.exif.m_FileTime.wMonth);
    EXPECT_EQ(expected.wDay, item.exif.m_FileTime.wDay);
    EXPECT_NE(FileModifyTime(szPath).wMonth, item.exif.m_FileTime.wMonth) << "the file's later time is not taken";
}

TEST_F(HelpLoaderTest, QuickPassFillsTheExifBlock)
{
    ITEM item;
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("photo.jpg").c_str(), Requester(), 1,
                      &item.exif);
    WaitIdle();
    CHelpLoaderLock lock;
    // 28 over 10 stands for f/2.8, as written into photo.jpg by the fixture.
    EXPECT_EQ(int32_t(PHOTO_FNUMBER_TENTHS), item.exif.m_FNumber.nNumerator);
    EXPECT_EQ(10, item.exif.m_FNumber.nDenominator);
    // These are the sides of the whole photo, not those of the 160 x 120 embedded thumbnail or of
    // the 200 x 150 picture in the cell.
    EXPECT_EQ(900, item.exif.m_nHeight);
    EXPECT_EQ(1200, item.exif.m_nWidth);
    EXPECT_STREQ(L"photo.jpg", item.exif.m_szFileName);
}

TEST_F(HelpLoaderTest, ExifBlockAlreadyHoldingValuesIsNotReadAgain)
{
    struct CASE
    {
        const char* pszName;
        void (*fnPrefill)(EXIF_INFO&);
    };
    // Each case fills a single field, which shows that any one of the three is enough for the
    // block to count as already read.
    const CASE rgCases[] = {
        {"aperture", [](EXIF_INFO& e) { e.m_FNumber = RATIONAL{56, 10}; }},
        {"exposure", [](EXIF_INFO& e) { e.m_ExposureTime = RATIONAL{1, 250}; }},
        {"height", [](EXIF_INFO& e) { e.m_nHeight = 17; }},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        ITEM item;
        // No task for this item exists yet, so its block can be written without the loaders' lock.
        c.fnPrefill(item.exif);
        First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("photo.jpg").c_str(), Requester(), 1,
                          &item.exif);
        WaitIdle();
        CHelpLoaderLock lock;
        EXPECT_NE(nullptr, item.img.m_pBits);
        // None of the cases sets the width or the file name, so a value in either would come from
        // a new read of the file.
        EXPECT_EQ(0, item.exif.m_nWidth) << "the block was left as it was";
        EXPECT_EQ(L'\0', item.exif.m_szFileName[0]);
    }
}

// ==================================================================== folders

TEST_F(HelpLoaderTest, FolderPicturesCarryUpToFourPreviews)
{
    struct CASE
    {
        const char* pszFolder;
        int nPreviews;
        int nDecodes; // previews decoded: the walk stops after the fourth placed
    };
    // In "ten" the walk ends after the fourth preview, so six photos are never decoded. In "pano"
    // both files are decoded but the panorama is refused, which leaves one preview. In "hidden"
    // the dot file and the link are passed over before any decoding.
    const CASE rgCases[] = {{"two", 2, 2}, {"ten", 4, 4}, {"empty", 0, 0}, {"pano", 1, 2}, {"hidden", 1, 1}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszFolder);
        // The loaders and the counters are shared by all cases, so the decodes and messages of the
        // case before are cleared first.
        m_rgDecodes[0] = 0;
        m_services.ClearPosted();
        ITEM item;
        First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path(c.pszFolder).c_str(), Requester(), 3,
                          &item.exif);
        WaitIdle();
        EXPECT_EQ(1u, Posted().size()) << "a folder picture counts as success, previews or not";
        EXPECT_EQ(c.nDecodes, m_rgDecodes[0].load());
        CHelpLoaderLock lock;
        ASSERT_EQ(200u, item.img.m_nWidth);
        EXPECT_EQ(c.nPreviews, CountPreviews(item.img));
        // The slots reach no further left than x = 58 and no higher than y = 57, so this corner is
        // never covered by a preview.
        EXPECT_EQ(FOLDER_COLOR, item.img.GetPixel(5, 5)) << "the folder picture is the background";
        EXPECT_EQ(0, item.exif.m_nHeight) << "folders have no EXIF";
    }
}

TEST_F(HelpLoaderTest, PanoramaTakesNoSlot)
{
    // pano/ lists a 4:1 panorama and a square photo; the photo lands in the first slot whatever the listing order.
    ITEM item;
    First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path("pano").c_str(), Requester(), 3, nullptr);
    WaitIdle();
    CHelpLoaderLock lock;
    ASSERT_NE(nullptr, item.img.m_pBits);
    const wxPoint pt = PreviewProbe(0);
    EXPECT_NE(FOLDER_COLOR, item.img.GetPixel(pt.x, pt.y));
    const wxPoint ptSecond = PreviewProbe(1);
    // An empty second slot means that the refused panorama did not use up a place, whichever of
    // the two files was listed first.
    EXPECT_EQ(FOLDER_COLOR, item.img.GetPixel(ptSecond.x, ptSecond.y));
}

TEST_F(HelpLoaderTest, MissingFolderPictureOrFolderGivesTheFallback)
{
    // Two separate failures: for "two" the folder exists but its background picture does not, for
    // the other the background exists but the folder does not.
    for (const char* pszFolder : {"two", "no-such-folder"})
    {
        SCOPED_TRACE(pszFolder);
        // A fresh loader pair each time: the folder picture is kept once loaded.
        DeleteHelpLoaders();
        // The new pair has neither the folder picture nor the counting decoder from SetUp, so the
        // path is set again below and m_rgDecodes says nothing about this test.
        ASSERT_TRUE(CreateHelpLoaders(&m_services, /*bLowestPriority=*/false));
        m_services.ClearPosted();
        if (std::string(pszFolder) == "two")
            First()->SetFolderPicturePath(Files().Path("no-such-picture.png"));
        else
            First()->SetFolderPicturePath(Files().Path("folderthumb.png"));
        ITEM item;
        First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, Files().Path(pszFolder).c_str(), Requester(), 3,
                          nullptr);
        WaitIdle();
        // As with a damaged file, a failed folder fills the cell but sends no message.
        EXPECT_TRUE(Posted().empty());
        CHelpLoaderLock lock;
        EXPECT_EQ(HELP_THUMB_SIZE, item.img.m_nWidth) << "the placeholder";
    }
}

// ==================================================================== preview placement

TEST(HelpLoaderPaste, PreviewsAreCentredInTheirSlot)
{
    struct CASE
    {
        const char* pszName;
        int nSlot;
        uint32_t w, h;
        int x, y; // top-left corner where the preview lands
    };
    // Half of the unused space goes before the preview. Slot 0 has its corner at (130, 57): 32
    // rows in 64 leave 32, so y is 57 + 16 = 73. Slot 1 begins at (106, 73), and a width of 32
    // moves x to 122. Slot 3 begins at (58, 105); 61 rows leave 3, and 3 / 2 = 1 gives y = 106.
    const CASE rgCases[] = {
        {"square slot 0", 0, 64, 64, 130, 57},
        {"landscape slot 0: centred vertically", 0, 64, 32, 130, 73},
        {"portrait slot 1: centred horizontally", 1, 32, 64, 122, 73},
        {"odd margin truncates", 3, 64, 61, 58, 106},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto pDest = TestImages::Flat8(200, 200, FOLDER_COLOR);
        const CPixel8 px(250, 10, 10, 255);
        auto pThumb = TestImages::Flat8(c.w, c.h, px);
        ASSERT_TRUE(CHelpLoaderThread::PasteThumbTo(c.nSlot, pThumb.get(), pDest.get(), 64));
        // The first and the last pixel carry the preview's colour while the neighbours on the
        // left, above and on the right keep the background, which pins down both position and
        // size.
        EXPECT_EQ(px, pDest->GetPixel(c.x, c.y));
        EXPECT_EQ(px, pDest->GetPixel(c.x + int(c.w) - 1, c.y + int(c.h) - 1));
        EXPECT_EQ(FOLDER_COLOR, pDest->GetPixel(c.x - 1, c.y));
        EXPECT_EQ(FOLDER_COLOR, pDest->GetPixel(c.x, c.y - 1));
        EXPECT_EQ(FOLDER_COLOR, pDest->GetPixel(c.x + int(c.w), c.y + int(c.h) - 1));
    }
}

TEST(HelpLoaderPaste, RefusalsAndSkips)
{
    struct CASE
    {
        const char* pszName;
        int nSlot;
        uint32_t nThumbW, nThumbH; // 0: an empty thumbnail
        uint32_t nDestSide;        // 0: an empty destination
        bool bResult;
        bool bDrawn;
    };
    // The result is false when the thumbnail itself does not fit, and true without any drawing
    // when the destination or the slot number is the obstacle. 64 x 21 is refused because 3 * 21 =
    // 63 is less than 64, while 63 x 21 is just allowed. A side of 197 is refused although slot 0
    // ends at column 193, so the limit applies to the picture as a whole and not to the single
    // slot.
    const CASE rgCases[] = {
        {"empty thumbnail", 0, 0, 0, 200, false, false},
        {"wider than the slot", 0, 65, 20, 200, false, false},
        {"higher than the slot", 0, 20, 65, 200, false, false},
        {"more than 3:1", 0, 64, 21, 200, false, false},
        {"more than 1:3", 0, 21, 64, 200, false, false},
        {"exactly 3:1 fits", 0, 63, 21, 200, true, true},
        {"destination too small", 0, 64, 64, 197, true, false},
        {"empty destination", 0, 64, 64, 0, true, false},
        {"slot above 4", 5, 64, 64, 200, true, false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage8 thumb, dest;
        // With a width of 0 the image stays as constructed, without pixels.
        if (c.nThumbW)
        {
            ASSERT_TRUE(thumb.DuplicateFrom(TestImages::Flat8(c.nThumbW, c.nThumbH, CPixel8(250, 10, 10, 255)).get()));
        }
        if (c.nDestSide)
        {
            ASSERT_TRUE(dest.DuplicateFrom(TestImages::Flat8(c.nDestSide, c.nDestSide, FOLDER_COLOR).get()));
        }
        CHalvicImage8 before;
        // A copy from before the call, so that a change to even one pixel shows up as an error
        // above 0.
        before.DuplicateFrom(&dest);
        EXPECT_EQ(c.bResult, CHelpLoaderThread::PasteThumbTo(c.nSlot, &thumb, &dest, 64));
        // An empty destination has no pixels to compare, so the result value is all that is
        // checked for it.
        if (c.nDestSide)
        {
            EXPECT_EQ(c.bDrawn, TestImages::Compare(before, dest).nMaxError != 0);
        }
    }
}

TEST(HelpLoaderPaste, TransparentFolderPictureBecomesOpaqueUnderThePreview)
{
    auto pDest = TestImages::Flat8(200, 200, CPixel8(0, 0, 0, 0));
    auto pThumb = TestImages::Flat8(64, 64, CPixel8(10, 20, 30, 255));
    ASSERT_TRUE(CHelpLoaderThread::PasteThumbTo(0, pThumb.get(), pDest.get(), 64));
    // (140, 70) lies in slot 0, which spans columns 130 to 193 and rows 57 to 120. There alpha
    // rises from 0 to 255, while the pixel at (10, 10) outside the slot stays transparent.
    EXPECT_EQ(255, pDest->GetPixel(140, 70).a);
    EXPECT_EQ(0, pDest->GetPixel(10, 10).a);
}

// ==================================================================== wiring to the render core

namespace
{
// Deletes the loaders however the test ends, so the next test can create its own.
struct LOADER_PAIR
{
    LOADER_PAIR(CSpriteServices* pServices, bool bLowestPriority)
    {
        // Keeps the result for the test to assert on; the destructor cleans up also when that
        // assertion ends the test early.
        bCreated = CreateHelpLoaders(pServices, bLowestPriority);
    }
    ~LOADER_PAIR() { DeleteHelpLoaders(); }
    bool bCreated = false;
};

} // namespace

TEST(HelpLoaderWiring, RenderCoreDeliversTheMessageAndStopsTheLoaders)
{
    // What the render window does: creates the loaders on its core, delivers their messages on the main thread and
    // stops every registered thread when it closes.
    TestSprites::CTestCore core;
    auto pList = std::make_unique<TestSprites::CLogSprite>("list", nullptr);
    ASSERT_TRUE(pList->Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 0));
    // Declared after the core and the list, so it is destroyed before them and the loaders never
    // outlive the core they post to or the sprite they name.
    LOADER_PAIR loaders(&core, /*bLowestPriority=*/false);
    ASSERT_TRUE(loaders.bCreated);
    CFiles& files = HelpLoaderTest::Files();
    ITEM item;
    g_pHelpLoader.load()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK, files.Path("plain.png").c_str(),
                                   pList.get(), 9, nullptr);
    // Waiting for the first loader is enough: plain.png has no embedded thumbnail, so no precise
    // pass follows.
    g_pHelpLoader.load()->WaitWhileBusy();
    // The loader's message stays pending in the core until this call hands it to the list on the
    // test's own thread. Before that m_rgMessages could not be read without regard to the loader.
    EXPECT_EQ(1u, core.DeliverPendingMessages());
    ASSERT_EQ(1u, pList->m_rgMessages.size());
    EXPECT_EQ(MSG_THUMBNAIL_READY, pList->m_rgMessages[0].nMessage);
    EXPECT_EQ(9u, pList->m_rgMessages[0].wParam);
    EXPECT_EQ(pList.get(), pList->m_rgMessages[0].pFrom);

    // Both loaders end here, ahead of the pair's destructor, which then runs with the two globals
    // already null.
    core.StopRegisteredThreads();
    EXPECT_EQ(nullptr, g_pHelpLoader.load()) << "a loader that ended clears its global";
    EXPECT_EQ(nullptr, g_pHelpLoader2.load());
}

TEST(HelpLoaderWiring, LoadersRunAtTheLowestPriority)
{
    CFakeSpriteServices services;
    LOADER_PAIR loaders(&services, /*bLowestPriority=*/true);
    ASSERT_TRUE(loaders.bCreated);
    for (CHelpLoaderThread* pLoader : {g_pHelpLoader.load(), g_pHelpLoader2.load()})
    {
        // getpriority takes an ID of 0 to mean the caller, so a loader without an ID would have
        // the test's own priority checked instead.
        ASSERT_NE(0, pLoader->GetThreadID());
        // getpriority can return -1 as a valid value, so an error shows in errno alone, which has
        // to be cleared before the call.
        errno = 0;
        EXPECT_EQ(CHelpLoaderThread::LOWEST_PRIORITY_NICE, getpriority(PRIO_PROCESS, id_t(pLoader->GetThreadID())));
        EXPECT_EQ(0, errno);
    }
}

TEST(HelpLoaderWiring, SecondCreationIsRefusedWhileLoadersExist)
{
    CFakeSpriteServices services;
    LOADER_PAIR loaders(&services, /*bLowestPriority=*/false);
    ASSERT_TRUE(loaders.bCreated);
#ifdef NDEBUG
    // The second creation is tried only in builds that define NDEBUG; in the others the test ends
    // with the check of the first creation.
    CHelpLoaderThread* pFirst = g_pHelpLoader.load();
    EXPECT_FALSE(CreateHelpLoaders(&services));
    EXPECT_EQ(pFirst, g_pHelpLoader.load()) << "the running pair is kept";
#endif
}

// ==================================================================== the shipped folder picture

TEST(HelpLoaderFolderPicture, ShippedPictureTakesFourPreviews)
{
    // The skin's folder picture is large enough for previews; the composed picture of a ten-photo folder is written
    // into the build tree for a person to look at.
    const std::wstring szPicture = CHalvicApplication::FindResourceFolder() + L"skin/folderthumb.png";
    CHalvicImage8 picture;
    ASSERT_TRUE(picture.LoadFile(szPicture.c_str()));
    // Below this side no preview would be drawn on the picture, so a smaller replacement in the
    // skin fails here and not at the comparison further down.
    EXPECT_GE(picture.m_nWidth, CHelpLoaderThread::FOLDER_MIN_SIDE);
    EXPECT_GE(picture.m_nHeight, CHelpLoaderThread::FOLDER_MIN_SIDE);

    CHelpLoaderThread loader(nullptr); // never started: its work steps run on this thread
    loader.SetFolderPicturePath(szPicture);
    CHalvicImage8 composed;
    ASSERT_TRUE(loader.LoadFolderThumbnail(HelpLoaderTest::Files().Path("ten").c_str(), &composed));
    int nChanged = 0;
    for (int nSlot = 0; nSlot < HELP_FOLDER_PREVIEWS; ++nSlot)
    {
        const wxPoint pt = PreviewProbe(nSlot);
        // The shipped picture need not be of one flat colour, so CountPreviews cannot be used.
        // Each probe is compared with the same pixel of the bare picture instead.
        nChanged += picture.GetPixel(pt.x, pt.y) != composed.GetPixel(pt.x, pt.y) ? 1 : 0;
    }
    EXPECT_EQ(HELP_FOLDER_PREVIEWS, nChanged);
    const std::string szFolder = TestEnv::BuildDir() + "/RenderWindow";
    // Creates the missing parent folders as well and does nothing when the folder is already there
    // from an earlier run.
    std::filesystem::create_directories(szFolder);
    const std::string szOut = szFolder + "/folderthumb-ten.png";
    EXPECT_TRUE(composed.SaveToFile(std::wstring(szOut.begin(), szOut.end()).c_str(), true));
}

TEST(HelpLoaderWiring, TryLockFailsOnlyWhileAnotherThreadHoldsTheLock)
{
    CHelpLoaderThread loader(nullptr);
    // The attempt has to come from another thread, since the lock lets its own holder in again.
    const auto TryFromOtherThread = [&loader] {
        bool bEntered = false;
        std::thread other([&] {
            bEntered = loader.TryLock();
            // Gives the lock back if it was obtained; otherwise the thread would end while holding
            // it and the later attempts would fail.
            if (bEntered)
                loader.Lock(false);
        });
        // Joining puts the thread's write to bEntered before the read below, so a plain bool will
        // do.
        other.join();
        return bEntered;
    };
    EXPECT_TRUE(TryFromOtherThread());
    loader.Lock(true);
    EXPECT_FALSE(TryFromOtherThread());
    EXPECT_TRUE(loader.TryLock()) << "the lock is recursive for its holder";
    // Lock(true) and the successful TryLock each added one level, so two releases are needed
    // before another thread can get in.
    loader.Lock(false);
    loader.Lock(false);
    EXPECT_TRUE(TryFromOtherThread());
}
