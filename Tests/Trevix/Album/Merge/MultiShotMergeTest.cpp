// The noise-reduction merge as a command: the new document and its path, which shots are added, the busy indicator
// and its progress, and the failures that end it without a document; the whole command from selection to document.
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Tests/Common/ShotScene.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Album/Merge/MultiShotFakeHost.h"

namespace
{
class MultiShotMerge : public ::testing::Test
{
protected:
    void SetUp() override { LoadShippedTexts(); }

    // A shot named szName in /photos/ whose preview is a flat picture of the grey level.
    MULTI_SHOT FlatShot(const std::wstring& szName, uint8_t nGrey, uint32_t w = 40, uint32_t h = 30)
    {
        const MULTI_SHOT shot = Shot(szName);
        host.previews[shot.szPath] = TestImages::Flat8(w, h, CPixel8(nGrey, nGrey, nGrey, 255));
        return shot;
    }

    CFakeMultiShotHost host;
    CMultiShotMerge merge{host};
};

CPixel16 FromSRGB8(CPixel8 px)
{
    CPixel16 out;
    CColorSpace::PixelFromSRGB8(&out, &px, 1);
    return out;
}

TEST_F(MultiShotMerge, TheMeanBecomesANewOneLayerDocument)
{
    const std::vector<MULTI_SHOT> rgShots = {FlatShot(L"IMG_0001", 10), FlatShot(L"IMG_0002", 20),
                                             FlatShot(L"IMG_0003", 40)};
    ASSERT_TRUE(merge.MergeToNewDoc(rgShots, std::vector<SHAKE_MAP>(3)));
    ASSERT_EQ(host.rgOpened.size(), 1u);
    const CFakeMultiShotHost::OPENED& doc = host.rgOpened[0];
    EXPECT_EQ(doc.szPath, L"/photos/IMG_0001(merge).jpg");
    EXPECT_EQ(doc.szDocPath, doc.szPath);
    EXPECT_EQ(doc.nLayers, 1);
    EXPECT_EQ(doc.nCurLayer, 0);
    EXPECT_FALSE(doc.bChanged);
    EXPECT_EQ(doc.canvas, CSizeI(40, 30));
    EXPECT_EQ(doc.szLayerName, L"IMG_0001");
    EXPECT_EQ(doc.nFloating, 0);
    EXPECT_EQ(doc.ptOffset, CPointI(0, 0));
    // (10 + 20 + 40) / 3 = 23 everywhere, the last column and row included: no black edge.
    ASSERT_EQ(doc.pImage->m_nWidth, 40u);
    EXPECT_EQ(doc.pImage->GetPixel(0, 0), FromSRGB8(CPixel8(23, 23, 23, 255)));
    EXPECT_EQ(doc.pImage->GetPixel(38, 28), FromSRGB8(CPixel8(23, 23, 23, 255)));
    EXPECT_EQ(doc.pImage->GetPixel(39, 10), FromSRGB8(CPixel8(23, 23, 23, 255)));
    EXPECT_EQ(doc.pImage->GetPixel(39, 29), FromSRGB8(CPixel8(23, 23, 23, 255)));

    // The busy indicator counts the shots to 90 and is hidden before the suggestion.
    EXPECT_EQ(host.rgProgress, (std::vector<int>{30, 60, 90}));
    ASSERT_EQ(host.Keys(), std::vector<std::string>{"Sharpensuggest"});
    EXPECT_EQ(host.rgMessages[0].nIcon, 0);
    EXPECT_FALSE(host.rgMessages[0].bBusyShown);
    EXPECT_FALSE(host.bBusy);
}

TEST_F(MultiShotMerge, ResultPathMarksTheFirstShotsName)
{
    struct CASE
    {
        const wchar_t* pszFirst;
        const wchar_t* pszResult;
    };
    const CASE rgCases[] = {
        {L"/photos/N.jpg", L"/photos/N(merge).jpg"},
        {L"/photos/N", L"/photos/N(merge)"},
        {L"/photos/trip.2024/N", L"/photos/trip.2024/N(merge)"},
        {L"/photos/N.v2.tiff", L"/photos/N.v2(merge).tiff"},
        {L"/photos/.jpg", L"/photos/(merge).jpg"},
    };
    for (const CASE& t : rgCases)
        EXPECT_EQ(CMultiShotMerge::ResultPath(t.pszFirst, L"(merge)"), t.pszResult) << t.pszFirst;
}

TEST_F(MultiShotMerge, TheLayerNameIsCutAndTheDocumentPathBounded)
{
    const std::wstring szName(40, L'k');
    MULTI_SHOT first = FlatShot(szName, 10);
    // A path longer than the document's path field keeps its first 1023 characters.
    first.szPath = L"/" + std::wstring(1100, L'd') + L"/" + szName + L".jpg";
    host.previews[first.szPath] = TestImages::Flat8(40, 30, CPixel8(10, 10, 10, 255));
    ASSERT_TRUE(merge.MergeToNewDoc({first, FlatShot(L"b", 20)}, std::vector<SHAKE_MAP>(2)));
    ASSERT_EQ(host.rgOpened.size(), 1u);
    // Cut as every fixed name field is: to the field, its last two characters "..".
    EXPECT_EQ(host.rgOpened[0].szLayerName, szName.substr(0, LAYER_NAME_LEN - 3) + L"..");
    EXPECT_EQ(host.rgOpened[0].szPath.size(), size_t(DOC_PATH_LEN - 1));
}

TEST_F(MultiShotMerge, FewerThanTwoAddedShotsCannotBeMerged)
{
    SHAKE_MAP invalid;
    invalid.bValid = 0;
    struct CASE
    {
        const char* pszWhy;
        std::vector<SHAKE_MAP> rgMaps;
        uint32_t nSecondWidth;
    };
    const CASE rgCases[] = {
        {"an invalid map", {SHAKE_MAP(), invalid}, 40},
        {"a second shot of another size", {SHAKE_MAP(), SHAKE_MAP()}, 41},
        {"the first shot's map invalid", {invalid, SHAKE_MAP()}, 40},
    };
    for (const CASE& t : rgCases)
    {
        SCOPED_TRACE(t.pszWhy);
        CFakeMultiShotHost caseHost;
        CMultiShotMerge caseMerge(caseHost);
        std::vector<MULTI_SHOT> rgShots = {Shot(L"a"), Shot(L"b")};
        caseHost.previews[rgShots[0].szPath] = TestImages::Flat8(40, 30, CPixel8(1, 1, 1, 255));
        caseHost.previews[rgShots[1].szPath] = TestImages::Flat8(t.nSecondWidth, 30, CPixel8(1, 1, 1, 255));
        EXPECT_FALSE(caseMerge.MergeToNewDoc(rgShots, t.rgMaps));
        ASSERT_EQ(caseHost.Keys(), std::vector<std::string>{"Cannotalign"});
        EXPECT_EQ(caseHost.rgMessages[0].nIcon, 3);
        EXPECT_FALSE(caseHost.rgMessages[0].bBusyShown);
        EXPECT_TRUE(caseHost.rgOpened.empty());
        EXPECT_EQ(caseHost.rgProgress, (std::vector<int>{45, 90}));
    }
}

TEST_F(MultiShotMerge, APreviewThatDoesNotLoadEndsWithoutADocument)
{
    std::vector<MULTI_SHOT> rgShots = {FlatShot(L"a", 1), FlatShot(L"b", 2), FlatShot(L"c", 3)};
    host.previews.erase(rgShots[1].szPath);
    EXPECT_FALSE(merge.MergeToNewDoc(rgShots, std::vector<SHAKE_MAP>(3)));
    ASSERT_EQ(host.Keys(), std::vector<std::string>{"unexpect"});
    EXPECT_FALSE(host.rgMessages[0].bBusyShown);
    EXPECT_FALSE(host.bBusy);
    EXPECT_TRUE(host.rgOpened.empty());
    EXPECT_EQ(host.rgPreviewLoads.size(), 2u);
}

TEST_F(MultiShotMerge, NoiseReductionFromSelectionToDocument)
{
    // Three shots of one scene, the middle one the reference, the others moved by whole pixels. The alignment
    // (tested on its own) is stood in for by the known maps.
    const int nSide = SHAKE_MAP_MIN_SIDE;
    const std::vector<std::pair<int, int>> rgShifts = {{2, -1}, {0, 0}, {-3, 2}};
    auto rgImages = WholeShiftedShots(CShotScene(5), nSide, nSide, rgShifts, 3);
    ASSERT_EQ(rgImages.size(), 3u);
    for (int i = 0; i < 3; i++)
    {
        const MULTI_SHOT shot = Shot(L"burst" + std::to_wstring(i));
        host.rgList.push_back(shot);
        host.thumbs[shot.szPath] = TestImages::Ramp8(100, 100);
        host.previews[shot.szPath] = std::move(rgImages[i]);
    }
    size_t nAligned = 0;
    host.fnAlign = [&](CShakeMap& map) {
        const size_t i = nAligned++ == 0 ? 0 : 2;
        map.m_map.m_Result = SHAKE_MAP();
        map.m_map.m_Result.c = rgShifts[i].first;
        map.m_map.m_Result.f = rgShifts[i].second;
        return true;
    };
    ASSERT_TRUE(merge.RunNoiseReduction());
    EXPECT_EQ(host.Keys(), std::vector<std::string>{"Sharpensuggest"});
    ASSERT_EQ(host.rgOpened.size(), 1u);
    const CFakeMultiShotHost::OPENED& doc = host.rgOpened[0];
    EXPECT_EQ(doc.szPath, L"/photos/burst0(merge).jpg");
    // Identical scene content on every shot: inside the overlap the mean is the reference's pixel.
    const CHalvicImage8& ref = *host.previews[host.rgList[1].szPath];
    CHalvicImage16 expected;
    ASSERT_TRUE(expected.Create(ref.m_nWidth, ref.m_nHeight));
    CColorSpace::FromSRGBTo16(&ref, &expected);
    EXPECT_EQ(host.rgAlignTitles, (std::vector<std::wstring>{L"Aligning burst0", L"Aligning burst2"}));
    int nDiffer = 0;
    for (int y = 3; y < nSide - 4; y++)
        for (int x = 3; x < nSide - 4; x++)
            nDiffer += doc.pImage->GetPixel(x, y) != expected.GetPixel(x, y);
    EXPECT_EQ(nDiffer, 0);
}
} // namespace
