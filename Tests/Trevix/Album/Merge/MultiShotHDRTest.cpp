// The HDR command without its window: the reference by the grey rule, the count rule after every photo was tested,
// the reference checks before the tripod question, the alignment with the wide tolerance and the answered tripod
// flag (No and an unalignable shot: "Cannotalign"; Yes: the previous map kept), and what the dialog gets: the
// photos in list order with their greys and maps, and the reference's path marked with "(merge)"; the alignment's
// pictures are gone before the dialog loads its own.
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of the bytes its heap holds (its public allocator interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <gtest/gtest.h>

#include "Tests/Common/ShotScene.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Album/Merge/MultiShotFakeHost.h"

namespace
{
constexpr int SIDE = SHAKE_MAP_MIN_SIDE;

// Bytes the process holds from the allocator: its heap in use and its mapped blocks; in a sanitizer build, the
// sanitizer's own heap, which the allocator's statistics do not see.
size_t LiveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

class MultiShotHDR : public ::testing::Test
{
protected:
    void SetUp() override { LoadShippedTexts(); }

    // Selected photos whose thumbnails have the given grey levels (flat pictures) and whose previews are pPreview.
    void Select(const std::vector<uint8_t>& rgGrays, const std::shared_ptr<CHalvicImage8>& pPreview)
    {
        for (size_t i = 0; i < rgGrays.size(); i++)
        {
            host.rgList.push_back(Shot(L"e" + std::to_wstring(i)));
            auto pThumb = std::make_shared<CHalvicImage8>();
            EXPECT_TRUE(pThumb->Create(40, 30));
            for (uint32_t n = 0; n < pThumb->m_nTotalPixel; n++)
                pThumb->m_pBits[n] = CPixel8(rgGrays[i], rgGrays[i], rgGrays[i], 255);
            host.thumbs[host.rgList.back().szPath] = pThumb;
            host.previews[host.rgList.back().szPath] = pPreview;
        }
    }

    static std::shared_ptr<CHalvicImage8> Preview(int nWidth, int nHeight)
    {
        return std::shared_ptr<CHalvicImage8>(TestImages::Noise8(nWidth, nHeight, 3).release());
    }

    CFakeMultiShotHost host;
    CMultiShotMerge merge{host};
};
} // namespace

TEST(MultiShotHDRReference, TheDarkerOfTwoAndTheMedianOfThree)
{
    const struct
    {
        std::vector<uint8_t> rgGrays;
        size_t nRef;
    } rgCases[] = {
        {{80, 120}, 0},       {{120, 80}, 1},       {{100, 100}, 1}, // a tie takes the second
        {{50, 200, 120}, 2},  {{50, 120, 200}, 1},  {{120, 50, 200}, 0}, {{200, 120, 50}, 1},
        {{200, 50, 120}, 2},  {{120, 200, 50}, 0},  {{100, 100, 100}, 0}, {{100, 100, 150}, 1},
        {{100, 150, 100}, 0}, {{150, 100, 100}, 2},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.rgGrays.begin(), c.rgGrays.end())));
        EXPECT_EQ(c.nRef, CMultiShotMerge::HDRReferenceIndex(c.rgGrays));
    }
}

TEST_F(MultiShotHDR, OneOrFourPhotosEndWith2or3photoAfterEveryPhotoWasTested)
{
    for (size_t nCount : {size_t(1), size_t(4)})
    {
        SCOPED_TRACE(nCount);
        host = CFakeMultiShotHost();
        Select(std::vector<uint8_t>(nCount, 100), Preview(SIDE, SIDE));
        EXPECT_FALSE(merge.RunHDR());
        EXPECT_EQ(std::vector<std::string>{"2or3photo"}, host.Keys());
        EXPECT_EQ(nCount, host.rgThumbLoads.size());
        EXPECT_TRUE(host.rgPreviewLoads.empty());
        EXPECT_EQ(0, host.nHDRDialogs);
        EXPECT_FALSE(host.bBusy);
    }
}

TEST_F(MultiShotHDR, TheReferenceIsCheckedBeforeTheTripodQuestion)
{
    // A reference that cannot be loaded: its name shown whole, even past 255 characters.
    const std::wstring szLong(300, L'n');
    Select({120, 80}, Preview(SIDE, SIDE));
    host.rgList[1].szName = szLong;
    host.previews.erase(host.rgList[1].szPath);
    EXPECT_FALSE(merge.RunHDR());
    ASSERT_EQ(std::vector<std::string>{"ErrOpeninbat"}, host.Keys());
    EXPECT_NE(std::wstring::npos, host.rgMessages[0].szText.find(szLong));

    // A reference of 1023 pixels on its short side.
    host = CFakeMultiShotHost();
    Select({80, 120}, Preview(SIDE + 200, SIDE - 1));
    EXPECT_FALSE(merge.RunHDR());
    EXPECT_EQ(std::vector<std::string>{"toosmalltoalign"}, host.Keys());
    EXPECT_TRUE(host.LastTestWasSizeOnly()) << "the HDR collection compares sizes only";
}

TEST_F(MultiShotHDR, TheDialogGetsThePhotosInListOrderWithGreysMapsAndTheMarkedReferencePath)
{
    Select({50, 200, 120}, Preview(SIDE, SIDE));
    std::vector<std::pair<int, int>> rgFlags; // wide tolerance, tripod of each alignment
    size_t nAlignedAtQuestion = 99;
    host.nAnswer = CMultiShotMerge::ANSWER_NO;
    host.fnDuringQuestion = [&] { nAlignedAtQuestion = host.rgAlignTitles.size(); };
    host.fnAlign = [&](CShakeMap& map) {
        const auto* pParam = static_cast<const CShakeMap::SHAKE_MAP_PARAM*>(map.m_pParam);
        rgFlags.emplace_back(pParam->bWideTolerance, pParam->bTripod);
        map.m_map.m_Result = SHAKE_MAP();
        map.m_map.m_Result.c = static_cast<double>(rgFlags.size());
        return true;
    };
    ASSERT_TRUE(merge.RunHDR());
    EXPECT_EQ(std::vector<std::string>{"tripodused"}, host.Keys());
    EXPECT_EQ(0u, nAlignedAtQuestion) << "the question comes before any alignment";
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 0}, {1, 0}}), rgFlags);
    ASSERT_EQ(1, host.nHDRDialogs);
    ASSERT_EQ(3u, host.rgHDRPhotos.size());
    const uint8_t rgGrays[] = {50, 200, 120};
    const double rgShift[] = {1, 2, 0}; // the reference (the third) keeps the identity
    for (size_t i = 0; i < 3; i++)
    {
        EXPECT_EQ(host.rgList[i].szPath, host.rgHDRPhotos[i].shot.szPath);
        EXPECT_EQ(rgGrays[i], host.rgHDRPhotos[i].nGray);
        EXPECT_EQ(rgShift[i], host.rgHDRPhotos[i].map.c);
    }
    EXPECT_EQ(L"/photos/e2(merge).jpg", host.szHDRResultPath);
}

TEST_F(MultiShotHDR, NoToTripodWithAnUnalignableShotCannotAlignAndYesKeepsThePreviousMap)
{
    // The reference is a textured scene, the other shot noise of its size: the shake map finds nothing.
    std::vector<std::pair<int, int>> rgShifts{{0, 0}};
    auto rgScene = WholeShiftedShots(CShotScene(5), SIDE, SIDE, rgShifts, 0);
    std::shared_ptr<CHalvicImage8> pScene(rgScene[0].release());
    Select({80, 120}, pScene);
    host.previews[host.rgList[1].szPath] = Preview(SIDE, SIDE);

    host.nAnswer = CMultiShotMerge::ANSWER_NO;
    EXPECT_FALSE(merge.RunHDR());
    EXPECT_EQ((std::vector<std::string>{"tripodused", "Cannotalign"}), host.Keys());
    EXPECT_EQ(0, host.nHDRDialogs);

    host.rgMessages.clear();
    host.nAnswer = CMultiShotMerge::ANSWER_YES;
    ASSERT_TRUE(merge.RunHDR());
    EXPECT_EQ(std::vector<std::string>{"tripodused"}, host.Keys());
    ASSERT_EQ(2u, host.rgHDRPhotos.size());
    const SHAKE_MAP& kept = host.rgHDRPhotos[1].map;
    EXPECT_TRUE(kept.bValid == 1 && kept.a == 1 && kept.c == 0 && kept.e == 1 && kept.f == 0)
        << "the first shot aligned under the tripod flag keeps the identity";
}

TEST_F(MultiShotHDR, ADialogEndedOtherwiseThanOKOpensNothing)
{
    Select({80, 120}, Preview(SIDE, SIDE));
    host.fnAlign = [](CShakeMap&) { return true; };
    host.bHDRDialogOK = false;
    EXPECT_FALSE(merge.RunHDR());
    EXPECT_EQ(1, host.nHDRDialogs);
    EXPECT_TRUE(host.rgOpened.empty());
}

TEST_F(MultiShotHDR, TheAlignmentPicturesAreFreedBeforeTheDialogLoadsItsOwn)
{
    // Three previews of 12 MB each: the reference and the shot in hand would add two of them if they were kept.
    constexpr int W = 2048, H = 1536;
    constexpr size_t PREVIEW_BYTES = size_t(W) * H * sizeof(CPixel8);
    Select({50, 200, 120}, Preview(W, H));
    host.nAnswer = CMultiShotMerge::ANSWER_NO;
    host.fnAlign = [](CShakeMap&) { return true; };
    size_t nAtDialog = 0;
    host.fnInHDRDialog = [&] { nAtDialog = LiveHeapBytes(); };
    const size_t nBefore = LiveHeapBytes();
    ASSERT_TRUE(merge.RunHDR());
    ASSERT_EQ(1, host.nHDRDialogs);
    EXPECT_EQ(3u, host.rgPreviewLoads.size()) << "the reference and the two others, each loaded once";
    EXPECT_LT(static_cast<double>(nAtDialog) - static_cast<double>(nBefore), PREVIEW_BYTES / 2.0)
        << "no alignment picture is alive when the dialog loads its photos";
}
