// The shot collection of the multi-shot commands: which selected items become shots, the same-photo question and
// its answers, the count rule of noise reduction, failures to load a thumbnail, and a photo list refreshed while a
// question is up.
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"

#include <gtest/gtest.h>

#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Album/Merge/MultiShotFakeHost.h"

namespace
{
// Puts the items into the host's selection, each with a small thumbnail (folders too: a folder may be the first
// item).
void Select(CFakeMultiShotHost& host, const std::vector<MULTI_SHOT>& rgShots)
{
    for (const MULTI_SHOT& shot : rgShots)
    {
        // The shots are appended in the order given, which becomes the selection order, so the
        // first one passed is the first item of the walk.
        host.rgList.push_back(shot);
        // Thumbnails are keyed by path and all hold the same 100 by 75 ramp. A test that wants a
        // shot doubted must therefore put its path into rgNotSame, or switch on the real test and
        // supply another picture.
        host.thumbs[shot.szPath] = TestImages::Ramp8(100, 75);
    }
}

// Reduces shots to their paths, in order, so that one comparison checks which shots were taken,
// their order and, against host.rgThumbLoads, which thumbnails were read.
std::vector<std::wstring> Paths(const std::vector<MULTI_SHOT>& rgShots)
{
    std::vector<std::wstring> rg;
    for (const MULTI_SHOT& shot : rgShots)
        rg.push_back(shot.szPath);
    return rg;
}

// The fixture only makes sure the string table is loaded. Each test builds its own host and merge,
// and the looped tests do so per case, because the host's records add up and would otherwise carry
// over.
class MultiShotCollect : public ::testing::Test
{
protected:
    void SetUp() override { LoadShippedTexts(); }
};

TEST_F(MultiShotCollect, AFolderEntryIsUsedOnlyAsTheFirstItem)
{
    CFakeMultiShotHost host;
    CMultiShotMerge merge(host);
    std::vector<MULTI_SHOT> rgShots;
    const MULTI_SHOT folder = Shot(L"trip", CMultiShotMerge::KIND_FOLDER);
    const MULTI_SHOT a = Shot(L"a"), b = Shot(L"b", CMultiShotMerge::KIND_FOLDER), c = Shot(L"c");
    Select(host, {folder, a, b, c});
    ASSERT_TRUE(merge.CollectShots(/*bSizeOnly=*/false, rgShots, nullptr));
    EXPECT_EQ(Paths(rgShots), Paths({folder, a, c}));
    // The folder b is missing from the load record too: it is dropped before its thumbnail is
    // read, while the leading folder is loaded like a photo.
    EXPECT_EQ(host.rgThumbLoads, Paths({folder, a, c}));
    EXPECT_TRUE(host.rgMessages.empty());
    // With no question to interrupt the walk, the busy indicator goes up once and is down again at
    // the end.
    EXPECT_EQ(host.nBusyShows, 1);
    EXPECT_FALSE(host.bBusy);
}

TEST_F(MultiShotCollect, NothingSelectedEndsWithoutAMessage)
{
    CFakeMultiShotHost host;
    CMultiShotMerge merge(host);
    std::vector<MULTI_SHOT> rgShots;
    EXPECT_FALSE(merge.CollectShots(false, rgShots, nullptr));
    // An empty selection must not reach the count rule, which would answer with "2photoatleast".
    EXPECT_FALSE(merge.RunNoiseReduction());
    EXPECT_TRUE(host.rgMessages.empty());
    EXPECT_EQ(host.nBusyShows, 0);
}

TEST_F(MultiShotCollect, AShotThatIsNotTheSamePhotoIsAskedAbout)
{
    // Shared by both cases on purpose: the Yes case leaves three shots here, so the size of 0
    // expected after No also shows that a refused collection empties the caller's list.
    std::vector<MULTI_SHOT> rgShots;
    struct CASE
    {
        int nAnswer;
        bool bCollected;
        size_t nShots;
        size_t nThumbLoads; // a No stops the walk
    };
    for (const CASE& t : {CASE{5103, true, 3, 3}, CASE{5104, false, 0, 2}})
    {
        SCOPED_TRACE(t.nAnswer);
        CFakeMultiShotHost host;
        CMultiShotMerge merge(host);
        Select(host, {Shot(L"a"), Shot(L"b 100%s"), Shot(L"c")});
        // The fake judges by the path of the thumbnail loaded last, so the question comes up right
        // after b is loaded. Yes goes on to c, giving three loads, and No stops at two.
        host.rgNotSame = {Shot(L"b 100%s").szPath};
        host.nAnswer = t.nAnswer;
        EXPECT_EQ(merge.CollectShots(false, rgShots, nullptr), t.bCollected);
        EXPECT_EQ(rgShots.size(), t.nShots);
        EXPECT_EQ(host.rgThumbLoads.size(), t.nThumbLoads);
        ASSERT_EQ(host.Keys(), std::vector<std::string>{"photonotsame"});
        const CFakeMultiShotHost::MESSAGE& m = host.rgMessages[0];
        EXPECT_EQ(m.nIcon, 1);
        EXPECT_EQ(m.nButtons, 5);
        // The host records the busy state at the moment the box opens, so the indicator has to be
        // taken down before the question is asked, not after.
        EXPECT_FALSE(m.bBusyShown);
        // The name goes in as written, "%s" and all.
        EXPECT_NE(m.szText.find(L"b 100%s does not seem to show the same scene"), std::wstring::npos) << m.szText.c_str();
        EXPECT_FALSE(host.bBusy);
        // A yes shows the busy indicator again for the rest of the walk.
        EXPECT_EQ(host.nBusyShows, t.bCollected ? 2 : 1);
        EXPECT_FALSE(host.LastTestWasSizeOnly());
    }
}

TEST_F(MultiShotCollect, ANoAnswerEndsNoiseReductionWithoutAnotherMessage)
{
    CFakeMultiShotHost host;
    CMultiShotMerge merge(host);
    std::vector<MULTI_SHOT> rgShots;
    Select(host, {Shot(L"a"), Shot(L"b")});
    host.rgNotSame = {Shot(L"b").szPath};
    host.nAnswer = 5104;
    EXPECT_FALSE(merge.RunNoiseReduction());
    // The failed collection ends the command by itself. Going on to the count rule would add a
    // second message after the user has already said No.
    EXPECT_EQ(host.Keys(), std::vector<std::string>{"photonotsame"});
    EXPECT_TRUE(host.rgPreviewLoads.empty());
}

TEST_F(MultiShotCollect, FewerThanTwoPhotosAreRefused)
{
    std::vector<MULTI_SHOT> rgShots;
    // The second selection has three items, but the two folders behind the first item are dropped
    // and one photo remains. The rule thus counts collected shots, not selected items.
    const std::vector<std::vector<MULTI_SHOT>> rgCases = {
        {Shot(L"a")},
        {Shot(L"a"), Shot(L"x", CMultiShotMerge::KIND_FOLDER), Shot(L"y", CMultiShotMerge::KIND_FOLDER)},
    };
    for (const std::vector<MULTI_SHOT>& rgSelection : rgCases)
    {
        SCOPED_TRACE(rgSelection.size());
        CFakeMultiShotHost host;
        CMultiShotMerge merge(host);
        Select(host, rgSelection);
        EXPECT_FALSE(merge.RunNoiseReduction());
        ASSERT_EQ(host.Keys(), std::vector<std::string>{"2photoatleast"});
        EXPECT_EQ(host.rgMessages[0].nIcon, 3);
        EXPECT_EQ(host.rgMessages[0].nButtons, 4);
        EXPECT_FALSE(host.rgMessages[0].bBusyShown);
        EXPECT_FALSE(host.rgMessages[0].szText.empty());
        EXPECT_TRUE(host.rgPreviewLoads.empty());
    }
}

TEST_F(MultiShotCollect, AThumbnailThatDoesNotLoadEndsTheCommand)
{
    std::vector<MULTI_SHOT> rgShots;
    for (const size_t nMissing : {size_t(0), size_t(2)})
    {
        SCOPED_TRACE(nMissing);
        CFakeMultiShotHost host;
        CMultiShotMerge merge(host);
        Select(host, {Shot(L"a"), Shot(L"b"), Shot(L"c"), Shot(L"d")});
        host.thumbs.erase(host.rgList[nMissing].szPath);
        EXPECT_FALSE(merge.CollectShots(false, rgShots, nullptr));
        // With the third thumbnail missing, a and b have already passed when the load fails, so
        // the empty list shows that a partial collection is not handed back.
        EXPECT_TRUE(rgShots.empty());
        // The walk stops at the failing item: index 0 gives one load and index 2 gives three, so d
        // is never tried.
        EXPECT_EQ(host.rgThumbLoads.size(), nMissing + 1);
        ASSERT_EQ(host.Keys(), std::vector<std::string>{"unexpect"});
        EXPECT_EQ(host.rgMessages[0].nIcon, 3);
        EXPECT_FALSE(host.rgMessages[0].bBusyShown);
        EXPECT_FALSE(host.bBusy);
    }
}

TEST_F(MultiShotCollect, AListRefreshDuringAQuestionChangesNothing)
{
    CFakeMultiShotHost host;
    CMultiShotMerge merge(host);
    std::vector<MULTI_SHOT> rgShots;
    const std::vector<MULTI_SHOT> rgSelection = {Shot(L"a"), Shot(L"b"), Shot(L"c")};
    Select(host, rgSelection);
    host.rgNotSame = {rgSelection[1].szPath};
    // The photo list is read again while the question is up: its items go and others come.
    host.fnDuringQuestion = [&] {
        // Replacing the contents destroys or overwrites the listed shots in the middle of the
        // walk. The collection passes only if it works on the copy that SelectedShots returned; a
        // reference into the list would yield the new path and the name of x's. The default answer
        // is Yes, so c is still collected after the refresh.
        host.rgList.assign({Shot(L"other", 1, L"/elsewhere/")});
        for (MULTI_SHOT& shot : host.rgList)
            shot.szName.assign(50, L'x');
    };
    ASSERT_TRUE(merge.CollectShots(false, rgShots, nullptr));
    ASSERT_EQ(rgShots.size(), 3u);
    for (size_t i = 0; i < 3; i++)
    {
        EXPECT_EQ(rgShots[i].szPath, rgSelection[i].szPath);
        EXPECT_EQ(rgShots[i].szName, rgSelection[i].szName);
    }
}

TEST_F(MultiShotCollect, TheRealSamePhotoTestAndGreyLevels)
{
    CFakeMultiShotHost host;
    CMultiShotMerge merge(host);
    std::vector<MULTI_SHOT> rgShots;
    // The same ramp twice, and the ramp turned around (bright where the first is dark).
    host.bRealSamePhotoTest = true;
    host.rgList = {Shot(L"a"), Shot(L"b"), Shot(L"c")};
    host.thumbs[host.rgList[0].szPath] = TestImages::Ramp8(100, 75);
    host.thumbs[host.rgList[1].szPath] = TestImages::Ramp8(100, 75);
    auto turned = TestImages::Ramp8(100, 75);
    // A half turn: pixel (0, 0) takes the value of (99, 74). The size stays 100 by 75, so only the
    // content can tell the picture from the other two.
    for (uint32_t y = 0; y < 75; y++)
        for (uint32_t x = 0; x < 100; x++)
            turned->PutPixel(x, y, host.thumbs[host.rgList[0].szPath]->GetPixel(99 - x, 74 - y));
    host.thumbs[host.rgList[2].szPath] = std::move(turned);
    std::vector<uint8_t> rgGrays;
    ASSERT_TRUE(merge.CollectShots(/*bSizeOnly=*/false, rgShots, &rgGrays));
    EXPECT_EQ(host.Keys(), std::vector<std::string>{"photonotsame"});
    // The single question names c, so the two equal ramps passed each other. The default Yes keeps
    // c, which is why three greys are expected below.
    EXPECT_NE(host.rgMessages[0].szText.find(L"c "), std::wstring::npos);
    ASSERT_EQ(rgGrays.size(), 3u);
    // Equal pictures must give equal greys; the actual level is left open.
    EXPECT_EQ(rgGrays[0], rgGrays[1]);

    // By size only, the turned ramp passes.
    host.rgMessages.clear();
    ASSERT_TRUE(merge.CollectShots(/*bSizeOnly=*/true, rgShots, nullptr));
    EXPECT_TRUE(host.rgMessages.empty());
    EXPECT_EQ(rgShots.size(), 3u);
}
} // namespace
