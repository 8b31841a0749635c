// The alignment of the multi-shot commands: the reference shot, shifts recovered through the real shake map,
// the size limit, failures to load or align, and the tripod behaviour of the shared shake map.
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Common/ShotScene.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Album/Merge/MultiShotFakeHost.h"

namespace
{
// The shift of each synthetic shot against the scene's reference rendering.
struct SHIFT
{
    int dx, dy;
};
constexpr int SIDE = SHAKE_MAP_MIN_SIDE; // the smallest photo the alignment takes
const SHIFT SHIFTS[] = {{3, -2}, {0, 0}, {-4, 1}};
constexpr int MAX_SHIFT = 4;

// Three textured shots of one scene, rendered once: shot i moved by SHIFTS[i].
const std::vector<std::shared_ptr<CHalvicImage8>>& SceneShots()
{
    static const std::vector<std::shared_ptr<CHalvicImage8>> rgShots = [] {
        std::vector<std::pair<int, int>> rgShifts;
        for (const SHIFT& s : SHIFTS)
            rgShifts.emplace_back(s.dx, s.dy);
        std::vector<std::shared_ptr<CHalvicImage8>> rg;
        for (auto& pShot : WholeShiftedShots(CShotScene(11), SIDE, SIDE, rgShifts, MAX_SHIFT))
            rg.push_back(std::move(pShot));
        return rg;
    }();
    return rgShots;
}

class MultiShotAlign : public ::testing::Test
{
protected:
    void SetUp() override { LoadShippedTexts(); }

    // Shots named s0, s1, ... whose previews are the given pictures.
    std::vector<MULTI_SHOT> Shots(const std::vector<std::shared_ptr<CHalvicImage8>>& rgPreviews)
    {
        std::vector<MULTI_SHOT> rg;
        for (size_t i = 0; i < rgPreviews.size(); i++)
        {
            rg.push_back(Shot(L"s" + std::to_wstring(i)));
            host.previews[rg.back().szPath] = rgPreviews[i];
        }
        return rg;
    }

    CFakeMultiShotHost host;
    CMultiShotMerge merge{host};
    std::vector<SHAKE_MAP> rgMaps;
};

bool IsIdentity(const SHAKE_MAP& m)
{
    return m.bValid == 1 && m.a == 1 && m.b == 0 && m.c == 0 && m.d == 0 && m.e == 1 && m.f == 0;
}

TEST_F(MultiShotAlign, TheReferenceIsTheMiddleShot)
{
    const size_t rgExpected[][2] = {{2, 1}, {3, 1}, {4, 2}, {5, 2}, {8, 4}};
    for (const auto& t : rgExpected)
        EXPECT_EQ(CMultiShotMerge::ReferenceIndex(t[0]), t[1]) << t[0] << " shots";
}

TEST_F(MultiShotAlign, KnownShiftsAreRecoveredThroughTheShakeMap)
{
    const std::vector<MULTI_SHOT> rgShots = Shots(SceneShots());
    ASSERT_TRUE(merge.AlignShots(rgShots, CMultiShotMerge::ReferenceIndex(rgShots.size()), false, false, rgMaps));
    ASSERT_EQ(rgMaps.size(), 3u);
    EXPECT_TRUE(IsIdentity(rgMaps[1])); // the reference is not aligned
    for (const size_t i : {size_t(0), size_t(2)})
    {
        SCOPED_TRACE(i);
        // The map leads from a reference pixel to the same scene point in shot i.
        EXPECT_EQ(rgMaps[i].bValid, 1);
        EXPECT_NEAR(rgMaps[i].c, SHIFTS[i].dx, 0.05);
        EXPECT_NEAR(rgMaps[i].f, SHIFTS[i].dy, 0.05);
        EXPECT_NEAR(rgMaps[i].a, 1, 1e-6);
        EXPECT_NEAR(rgMaps[i].e, 1, 1e-6);
    }
    // One progress box a shot but the reference, titled with the shot's name.
    ASSERT_EQ(host.rgAlignTitles.size(), 2u);
    EXPECT_EQ(host.rgAlignTitles[0], L"Aligning s0");
    EXPECT_EQ(host.rgAlignTitles[1], L"Aligning s2");
    EXPECT_TRUE(host.rgMessages.empty());
}

TEST_F(MultiShotAlign, AReferenceUnderTheSmallestSideIsRefused)
{
    struct CASE
    {
        uint32_t w, h;
        bool bAligned;
    };
    for (const CASE& t : {CASE{1300, SIDE - 1, false}, CASE{SIDE - 1, 1300, false}, CASE{1100, SIDE, true}})
    {
        SCOPED_TRACE(t.h);
        CFakeMultiShotHost caseHost;
        CMultiShotMerge caseMerge(caseHost);
        caseHost.fnAlign = [](CShakeMap&) { return true; };
        std::vector<MULTI_SHOT> rgShots;
        for (const wchar_t* psz : {L"a", L"b"})
        {
            rgShots.push_back(Shot(psz));
            caseHost.previews[rgShots.back().szPath] = TestImages::Flat8(t.w, t.h, CPixel8(90, 90, 90, 255));
        }
        EXPECT_EQ(caseMerge.AlignShots(rgShots, 1, false, false, rgMaps), t.bAligned);
        if (t.bAligned)
        {
            EXPECT_TRUE(caseHost.rgMessages.empty());
            EXPECT_EQ(rgMaps.size(), 2u);
            continue;
        }
        ASSERT_EQ(caseHost.Keys(), std::vector<std::string>{"toosmalltoalign"});
        EXPECT_EQ(caseHost.rgMessages[0].nIcon, 0);
        EXPECT_TRUE(caseHost.rgAlignTitles.empty());
        EXPECT_TRUE(rgMaps.empty());
    }
}

TEST_F(MultiShotAlign, APreviewThatDoesNotLoadNamesTheShot)
{
    for (const size_t nMissing : {size_t(1), size_t(2)}) // the reference, another shot
    {
        SCOPED_TRACE(nMissing);
        CFakeMultiShotHost caseHost;
        CMultiShotMerge caseMerge(caseHost);
        caseHost.fnAlign = [](CShakeMap&) { return true; };
        std::vector<MULTI_SHOT> rgShots;
        for (int i = 0; i < 3; i++)
        {
            rgShots.push_back(Shot(L"shot" + std::to_wstring(i)));
            caseHost.previews[rgShots.back().szPath] = TestImages::Flat8(SIDE, SIDE, CPixel8(9, 9, 9, 255));
        }
        caseHost.previews.erase(rgShots[nMissing].szPath);
        EXPECT_FALSE(caseMerge.AlignShots(rgShots, 1, false, false, rgMaps));
        ASSERT_EQ(caseHost.Keys(), std::vector<std::string>{"ErrOpeninbat"});
        EXPECT_EQ(caseHost.rgMessages[0].szText, L"shot" + std::to_wstring(nMissing) + L" could not be opened.");
        EXPECT_EQ(caseHost.rgMessages[0].nIcon, 0);
        EXPECT_TRUE(rgMaps.empty());
    }
}

TEST_F(MultiShotAlign, LongNamesAreCutInMessagesAndTitles)
{
    const std::wstring szLong(400, L'n');
    std::vector<MULTI_SHOT> rgShots = {Shot(L"a"), Shot(szLong)};
    host.previews[rgShots[0].szPath] = TestImages::Flat8(SIDE, SIDE, CPixel8(9, 9, 9, 255));
    host.fnAlign = [](CShakeMap&) { return true; };
    EXPECT_FALSE(merge.AlignShots(rgShots, 0, false, false, rgMaps));
    ASSERT_EQ(host.Keys(), std::vector<std::string>{"ErrOpeninbat"});
    EXPECT_EQ(host.rgMessages[0].szText, szLong.substr(0, CMultiShotMerge::MAX_NAMED_TEXT));

    host.previews[rgShots[1].szPath] = TestImages::Flat8(SIDE, SIDE, CPixel8(9, 9, 9, 255));
    ASSERT_TRUE(merge.AlignShots(rgShots, 0, false, false, rgMaps));
    ASSERT_EQ(host.rgAlignTitles.size(), 1u);
    EXPECT_EQ(host.rgAlignTitles[0], (L"Aligning " + szLong).substr(0, CMultiShotMerge::MAX_NAMED_TEXT));
}

TEST_F(MultiShotAlign, AShotOfAnotherSizeCannotBeAligned)
{
    // A photo the user kept after the same-photo question, whose preview differs in size from the reference's:
    // the shake map refuses it.
    auto pOther = std::make_shared<CHalvicImage8>();
    ASSERT_TRUE(pOther->Create(SIDE + 8, SIDE));
    const std::vector<MULTI_SHOT> rgShots = Shots({SceneShots()[1], pOther});
    EXPECT_FALSE(merge.AlignShots(rgShots, 0, false, false, rgMaps));
    ASSERT_EQ(host.Keys(), std::vector<std::string>{"Cannotalign"});
    EXPECT_EQ(host.rgMessages[0].nIcon, 3);
    EXPECT_EQ(host.rgMessages[0].nButtons, 4);
    EXPECT_TRUE(rgMaps.empty());
}

// On a tripod the shake map reports a failed alignment as a success and keeps the map it held: the identity for the
// first shot it sees, else the map of the shot aligned before. Shots of a tripod barely move, so that map is the
// better guess; the commands rely on it and it must stay so.
TEST_F(MultiShotAlign, OnATripodAFailedShotKeepsThePreviousMap)
{
    const auto pGrey = std::shared_ptr<CHalvicImage8>(TestImages::Flat8(SIDE, SIDE, CPixel8(90, 90, 90, 255)));
    const std::vector<MULTI_SHOT> rgShots = Shots({pGrey, SceneShots()[0], SceneShots()[1], pGrey});
    ASSERT_TRUE(merge.AlignShots(rgShots, 2, false, /*bTripod=*/true, rgMaps));
    ASSERT_EQ(rgMaps.size(), 4u);
    EXPECT_TRUE(IsIdentity(rgMaps[0]));
    EXPECT_NEAR(rgMaps[1].c, SHIFTS[0].dx, 0.05);
    EXPECT_NEAR(rgMaps[1].f, SHIFTS[0].dy, 0.05);
    EXPECT_TRUE(IsIdentity(rgMaps[2]));
    EXPECT_EQ(rgMaps[3].c, rgMaps[1].c);
    EXPECT_EQ(rgMaps[3].f, rgMaps[1].f);
    EXPECT_EQ(rgMaps[3].bValid, 1);
    EXPECT_TRUE(host.rgMessages.empty());

    // Without the tripod the grey shot ends the command.
    EXPECT_FALSE(merge.AlignShots(rgShots, 2, false, false, rgMaps));
    EXPECT_EQ(host.Keys(), std::vector<std::string>{"Cannotalign"});
}
} // namespace
