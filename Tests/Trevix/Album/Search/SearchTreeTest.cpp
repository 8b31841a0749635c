// The search tree's generated subtrees (time, GPS places, tags, no-EXIF types) built from an index, and the search
// with its cap, including a search that runs while the scan thread appends to the index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Src/Trevix/Album/Search/GpsNameSet.h"
#include "Src/Trevix/Album/Search/SearchMatch.h"
#include "Src/Trevix/Album/Search/SearchRun.h"
#include "Src/Trevix/Album/Search/SearchTreeBuild.h"
#include "Tests/Trevix/Album/Search/SearchFixture.h"

using namespace SearchTest;
using namespace SearchTreeBuild;

namespace
{
// Texts of the keys as "[key]", so a test sees which key a name came from.
SEARCH_TREE_ENV Env(const CGpsNameSet* pNames = nullptr)
{
    // Each key char is widened on its own by the iterator-range constructor, so "Nov" becomes
    // "[Nov]"; that holds for plain ASCII keys. The environment keeps only the pointer to the name
    // set, so the caller's set has to outlive the build.
    SEARCH_TREE_ENV env;
    env.fnText = [](const char* pszKey) { return L"[" + std::wstring(pszKey, pszKey + std::strlen(pszKey)) + L"]"; };
    env.pGpsNames = pNames;
    return env;
}

// Every test gets a fresh, empty index and tree root. The root owns whatever nodes a builder hangs
// below it, so the raw node pointers in the tests last only as long as their place in the tree.
class SearchTree : public testing::Test
{
protected:
    SearchTree() : m_root(Node(nullptr, L"", /*bCondition=*/false)) {}

    // Collects the hits in the order the search reports them, so callers can compare against index
    // order. A node without a condition makes Search return false, which fails the test here
    // instead of passing as an empty result.
    std::vector<std::wstring> Found(CSearchNode* pNode)
    {
        std::vector<std::wstring> rg;
        EXPECT_TRUE(SearchRun::Search(m_cache, pNode, [&](int, const std::wstring& sz) { rg.push_back(sz); }));
        return rg;
    }

    // Declared before the root, so the tree is destroyed first and the index last.
    CPhotoCache m_cache;
    std::unique_ptr<CSearchNode> m_root;
};
} // namespace

TEST_F(SearchTree, TimeTreeSortsYearsByNameAndMonthsByNumber)
{
    // December stands before November in the index, and "[Dec]" also sorts before "[Nov]" as text,
    // so only a sort by month number gives the expected order. The default PHOTO() has no date and
    // must not add a year.
    Fill(m_cache, {Dated(L"/a/dec.jpg", 2023, 12, 24), Dated(L"/a/nov.jpg", 2023, 11, 2), Dated(L"/a/may.jpg", 2021, 5, 1),
                   Dated(L"/a/nov2.jpg", 2023, 11, 30), PHOTO()});
    BuildTimeTree(m_cache, *m_root, Env());
    ASSERT_EQ(ChildNames(m_root.get()), (std::vector<std::wstring>{L"2021", L"2023"}));
    const CSearchNode* p2023 = Child(m_root.get(), 1);
    EXPECT_EQ(ChildNames(p2023), (std::vector<std::wstring>{L"[Nov]", L"[Dec]"}));
    EXPECT_TRUE(p2023->m_bHasCondition);
    // Dates compare as year * 10000 + month * 100 + day, so 2023 spans 20230000 to 20239999,
    // whatever the month and day.
    EXPECT_EQ(p2023->m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE].nValue1, 20230000);
    EXPECT_EQ(p2023->m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE].nValue2, 20239999);
    const CSearchNode* pDec = Child(p2023, 1);
    EXPECT_EQ(pDec->m_nData, 12u);
    // The same scheme narrowed to month 12: 24 December 2023 is 20231224 and lies between 20231200
    // and 20231232. The upper bound stays below the next month's first value.
    EXPECT_EQ(pDec->m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE].nValue1, 20231200);
    EXPECT_EQ(pDec->m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE].nValue2, 20231232);
    EXPECT_EQ(pDec->m_pParent, p2023);
    // Choosing the month shows that month's photos only: its range wins over the year's in the merge.
    EXPECT_EQ(Found(const_cast<CSearchNode*>(Child(p2023, 0))), (std::vector<std::wstring>{L"/a/nov.jpg", L"/a/nov2.jpg"}));
    // A rebuild replaces the children instead of adding to them.
    BuildTimeTree(m_cache, *m_root, Env());
    EXPECT_EQ(m_root->m_rgChilds.size(), 2u);
}

TEST_F(SearchTree, GpsPlacesClusterCoarseAndFineWithHemisphereLabels)
{
    CGpsNameSet names;
    // The first two places are 0.05 degrees of latitude apart: close enough for one coarse place,
    // too far for one fine place. The last photo has a longitude, but its latitude of 0 counts as
    // no position, so no node may come from it.
    Fill(m_cache, {Placed(L"/g/a.jpg", 48.80, 2.30), Placed(L"/g/b.jpg", 48.85, 2.30), Placed(L"/g/c.jpg", -33.87, -151.21),
                   Placed(L"/g/none.jpg", 0, 5.0)});
    BuildGPSTree(m_cache, *m_root, Env(&names));
    // West-positive store: a longitude above 0 is west, below 0 east.
    ASSERT_EQ(ChildNames(m_root.get()), (std::vector<std::wstring>{L"48.8N,2.3W", L"33.9S,151.2E"}));
    const CSearchNode* pParis = Child(m_root.get(), 0);
    EXPECT_EQ(ChildNames(pParis), (std::vector<std::wstring>{L"48.80N,2.30W", L"48.85N,2.30W"}));
    EXPECT_EQ(pParis->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE].nOperator, uint32_t(COMP_ITEM::OP_NEAR));
    // The centre is the position of the first photo of the cluster, not an average: 48.80 from
    // a.jpg, although b.jpg at 48.85 belongs to it too. The second value is the tolerance around
    // that centre.
    EXPECT_EQ(pParis->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE].nValue1, SearchMatch::ScaledCoordinate(48.80));
    EXPECT_EQ(pParis->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE].nValue2, COARSE_TOLERANCE);
    EXPECT_EQ(Child(pParis, 1)->m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE].nValue2, FINE_TOLERANCE);
    EXPECT_EQ(Found(const_cast<CSearchNode*>(Child(pParis, 1))), std::vector<std::wstring>{L"/g/b.jpg"});
    EXPECT_EQ(Found(const_cast<CSearchNode*>(pParis)), (std::vector<std::wstring>{L"/g/a.jpg", L"/g/b.jpg"}));

    // A named place keeps its name at the next build; the coarse name does not name the fine node.
    ASSERT_TRUE(names.SetName(pParis, L"Paris"));
    // The rebuild replaces the root's children, so pParis must not be used after this; the checks
    // below fetch the nodes from the root again.
    BuildGPSTree(m_cache, *m_root, Env(&names));
    EXPECT_EQ(Name(Child(m_root.get(), 0)), L"Paris");
    EXPECT_EQ(Name(Child(Child(m_root.get(), 0), 0)), L"48.80N,2.30W");
}

TEST_F(SearchTree, GpsClustersEqualAComparisonWithEveryEntry)
{
    // A spread of positions around cell borders, checked against the plain list walk the grid replaces.
    std::vector<PHOTO> rg;
    // The strides 37 and 53 share no factor with the primes 101 and 97, so a pair repeats only
    // after 101 * 97 = 9797 steps and all 400 positions differ. For i = 1 the latitude is 10.0 +
    // 37 * 0.013 = 10.481 and the longitude -20.0 - 53 * 0.017 = -20.901.
    for (int i = 0; i < 400; ++i)
        rg.push_back(Placed(L"/g/" + std::to_wstring(i) + L".jpg", 10.0 + (i * 37 % 101) * 0.013,
                            -20.0 - (i * 53 % 97) * 0.017));
    Fill(m_cache, rg);
    // The reference clustering: a photo opens a new cluster unless an earlier centre is nearer
    // than dDeg on both axes. The result depends on the photo order, so the builder has to visit
    // the index in the same order to match it.
    auto plain = [&](double dDeg) {
        std::vector<std::pair<double, double>> rgList;
        for (const PHOTO& p : rg)
        {
            bool bNear = false;
            for (const auto& e : rgList)
                bNear = bNear || (std::fabs(e.first - p.dLatitude) < dDeg && std::fabs(e.second - p.dLongitude) < dDeg);
            if (!bNear)
                rgList.push_back({p.dLatitude, p.dLongitude});
        }
        return rgList;
    };
    const auto rgCoarse = plain(COARSE_DEGREES);
    const auto rgFine = plain(FINE_DEGREES);
    BuildGPSTree(m_cache, *m_root, Env());
    // Fatal on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(m_root->m_rgChilds.size(), rgCoarse.size());
    for (size_t c = 0; c < rgCoarse.size(); ++c)
    {
        const CSearchNode* pCoarse = Child(m_root.get(), c);
        EXPECT_EQ(pCoarse->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE].nValue1,
                  SearchMatch::ScaledCoordinate(rgCoarse[c].first));
        std::vector<int32_t> rgExpected, rgActual;
        COMP_ITEM lat = pCoarse->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE];
        COMP_ITEM lon = pCoarse->m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE];
        // A fine centre is expected below each coarse node whose two tolerances it meets. The loop
        // does not stop at a first owner, so neighbouring coarse places may share a fine one.
        for (const auto& f : rgFine)
        {
            if (lat.Meet(SearchMatch::ScaledCoordinate(f.first), nullptr) &&
                lon.Meet(SearchMatch::ScaledCoordinate(f.second), nullptr))
                rgExpected.push_back(SearchMatch::ScaledCoordinate(f.first));
        }
        for (const CTreeNode* p : pCoarse->m_rgChilds)
            rgActual.push_back(
                dynamic_cast<const CSearchNode*>(p)->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE].nValue1);
        // Vector equality also checks the order of the fine nodes, not just which ones are
        // present.
        EXPECT_EQ(rgActual, rgExpected) << c;
    }
}

TEST_F(SearchTree, TagTreeHasOneAndNodePerTagCaseIgnored)
{
    // The first spelling met names the node: "Beach" and "sun" come from the first photo, so
    // "beach" and "SUN" later add nothing. The photo with empty tags adds no node.
    Fill(m_cache, {Tagged(L"/t/1.jpg", L"Beach sun"), Tagged(L"/t/2.jpg", L"beach Dog"), Tagged(L"/t/3.jpg", L""),
                   Tagged(L"/t/4.jpg", L"SUN dog")});
    BuildTagTree(m_cache, *m_root, Env());
    ASSERT_EQ(ChildNames(m_root.get()), (std::vector<std::wstring>{L"Beach", L"sun", L"Dog"}));
    const CSearchNode* pDog = Child(m_root.get(), 2);
    EXPECT_TRUE(pDog->m_bTagNode);
    EXPECT_TRUE(pDog->m_bHasCondition);
    EXPECT_EQ(pDog->m_Condition.bTagAnd, 1);
    EXPECT_EQ(Narrow(pDog->m_Condition.szTags), "Dog");
    // The search ignores case as well: the node's "Dog" also finds 4.jpg, tagged "dog".
    EXPECT_EQ(Found(const_cast<CSearchNode*>(pDog)), (std::vector<std::wstring>{L"/t/2.jpg", L"/t/4.jpg"}));
}

TEST_F(SearchTree, NoExifTreeGivesOneOtherTypeNode)
{
    PHOTO png = Tagged(L"/n/a.png", L""), tif = Tagged(L"/n/b.tif", L""), jpg = Tagged(L"/n/c.jpg", L"");
    PHOTO raw = Tagged(L"/n/d.cr2", L""), gifExif = Dated(L"/n/e.gif", 2020, 1, 1);
    png.byType = 4;
    tif.byType = 5;
    raw.byType = 8;
    gifExif.byType = 3;
    Fill(m_cache, {png, tif, jpg, raw, gifExif});
    // Starts null so that the first build creates the node and hands it back through this
    // reference; the tree owns it.
    CSearchNode* pNoExif = nullptr;
    BuildNoExifTree(m_cache, *m_root, pNoExif, Env());
    ASSERT_NE(pNoExif, nullptr);
    ASSERT_EQ(ChildNames(m_root.get()), std::vector<std::wstring>{L"[noexif]"});
    // Four photos without EXIF give three nodes, because the PNG and the TIFF share one.
    EXPECT_EQ(ChildNames(pNoExif), (std::vector<std::wstring>{L"[OtherType]", L"[JPGFile]", L"[RAWFile]"}));
    // The other-types node also lists such photos with EXIF.
    EXPECT_EQ(Found(const_cast<CSearchNode*>(Child(pNoExif, 0))),
              (std::vector<std::wstring>{L"/n/a.png", L"/n/b.tif", L"/n/e.gif"}));
    EXPECT_EQ(Found(const_cast<CSearchNode*>(Child(pNoExif, 2))), std::vector<std::wstring>{L"/n/d.cr2"});
    // Later builds reuse the root.
    CSearchNode* pSame = pNoExif;
    BuildNoExifTree(m_cache, *m_root, pNoExif, Env());
    EXPECT_EQ(pNoExif, pSame);
    EXPECT_EQ(m_root->m_rgChilds.size(), 1u);
    // Still three, not six: the second build replaces the type nodes below the root it reuses.
    EXPECT_EQ(pNoExif->m_rgChilds.size(), 3u);
}

TEST_F(SearchTree, SearchStopsAtTheCapAndSkipsNodesWithoutCondition)
{
    std::vector<PHOTO> rg;
    // Twenty more matches than the cap, so the search has to stop before the end of the index.
    for (int i = 0; i < SearchRun::MAX_FOUND + 20; ++i)
        rg.push_back(Tagged(L"/c/" + std::to_wstring(i) + L".jpg", L"all"));
    Fill(m_cache, rg);
    CSearchNode* pNode = Node(m_root.get(), L"all");
    SetTags(pNode, L"all", true);
    std::vector<int> rgPercent;
    std::vector<std::wstring> rgHits;
    ASSERT_TRUE(SearchRun::Search(
        m_cache, pNode, [&](int nType, const std::wstring& sz) { rgHits.push_back(sz); EXPECT_EQ(nType, 1); },
        [&](int n) { rgPercent.push_back(n); }));
    ASSERT_EQ(rgHits.size(), size_t(SearchRun::MAX_FOUND));
    EXPECT_EQ(pNode->m_nFound, SearchRun::MAX_FOUND);
    EXPECT_EQ(rgHits.back(), L"/c/511.jpg"); // the 513th match is not added
    ASSERT_FALSE(rgPercent.empty());
    // The progress ends short of 100 because the search stops at match 512 of 532 records, at
    // roughly 96 percent. The loop below requires strictly rising values, so no percentage is
    // reported twice.
    EXPECT_LT(rgPercent.back(), 100);
    for (size_t i = 1; i < rgPercent.size(); ++i)
        EXPECT_LT(rgPercent[i - 1], rgPercent[i]);
    // A top-level node (no condition) and no node search nothing.
    int nCalls = 0;
    EXPECT_FALSE(SearchRun::Search(m_cache, m_root.get(), [&](int, const std::wstring&) { ++nCalls; }));
    EXPECT_FALSE(SearchRun::Search(m_cache, nullptr, [&](int, const std::wstring&) { ++nCalls; }));
    EXPECT_EQ(nCalls, 0);
    // Only the last dot of the file name itself starts the extension. The dot in the folder "a.b"
    // must not cut a name that has none.
    EXPECT_EQ(SearchRun::FileTitle(L"/a.b/c.d.jpg"), L"c.d");
    EXPECT_EQ(SearchRun::FileTitle(L"/a.b/noext"), L"noext");
}

// The main thread builds and searches while another thread appends records, as the scan thread does; the
// ThreadSanitizer build runs it for data races. Every search sees a whole index: its hits are records of the index.
TEST_F(SearchTree, SearchAndBuildersRunUnderTheIndexLockWhileAScanAppends)
{
    constexpr int APPENDS = 3000;
    // Filled before the thread starts, so every search finds at least first.jpg, and finds it
    // first, however far the scan has got.
    Fill(m_cache, {Tagged(L"/s/first.jpg", L"keep"), Dated(L"/s/dated.jpg", 2022, 6, 1)});
    std::thread scan([&] {
        for (int i = 0; i < APPENDS; ++i)
        {
            PHOTO p = Placed(L"/s/n" + std::to_wstring(i) + L".jpg", 40.0 + (i % 50) * 0.05, 3.0);
            p.szTags = i % 2 ? L"keep odd" : L"keep";
            p.bExif = true;
            p.nYear = 2000 + i % 20;
            p.nMonth = 1 + i % 12;
            // The test takes no lock of its own on either thread; it relies on PushBack, the
            // builders and the search to guard the index themselves.
            m_cache.PushBack(Record(p));
        }
    });
    // Each builder gets its own root, because a build replaces all children of the node it is
    // given. pKeep stands beside these roots, so it survives every round.
    CSearchNode* pTimeRoot = Node(m_root.get(), L"time", false);
    CSearchNode* pGpsRoot = Node(m_root.get(), L"gps", false);
    CSearchNode* pTagRoot = Node(m_root.get(), L"tags", false);
    CSearchNode* pKeep = Node(m_root.get(), L"keep");
    SetTags(pKeep, L"keep", true);
    int nRounds = 0;
    for (; nRounds < 50; ++nRounds)
    {
        BuildTimeTree(m_cache, *pTimeRoot, Env());
        BuildGPSTree(m_cache, *pGpsRoot, Env());
        BuildTagTree(m_cache, *pTagRoot, Env());
        std::vector<std::wstring> rgHits;
        ASSERT_TRUE(SearchRun::Search(m_cache, pKeep, [&](int, const std::wstring& sz) { rgHits.push_back(sz); }));
        ASSERT_FALSE(rgHits.empty());
        EXPECT_EQ(rgHits.front(), L"/s/first.jpg");
        for (const std::wstring& sz : rgHits)
            EXPECT_EQ(sz.compare(0, 3, L"/s/"), 0);
    }
    // Joined before the last build, so the tag check sees all 3000 records and does not depend on
    // timing; "odd" comes from the records with an odd i.
    scan.join();
    BuildTagTree(m_cache, *pTagRoot, Env());
    EXPECT_EQ(ChildNames(pTagRoot), (std::vector<std::wstring>{L"keep", L"odd"}));
}

TEST_F(SearchTree, DamagedPositionsAreSkippedOrBounded)
{
    // NaN and infinity give no node, while the finite but huge position is kept with its scaled
    // values clamped to the int32_t limits. It precedes ok.jpg in the index and so becomes child
    // 0.
    Fill(m_cache, {Placed(L"/d/nan.jpg", std::nan(""), 1.0), Placed(L"/d/inf.jpg", 1.0, INFINITY),
                   Placed(L"/d/huge.jpg", 1e300, -1e300), Placed(L"/d/ok.jpg", 10.0, 10.0)});
    BuildGPSTree(m_cache, *m_root, Env());
    ASSERT_EQ(m_root->m_rgChilds.size(), 2u);
    EXPECT_EQ(Child(m_root.get(), 0)->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE].nValue1, INT32_MAX);
    EXPECT_EQ(Child(m_root.get(), 0)->m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE].nValue1, INT32_MIN);
    EXPECT_EQ(Name(Child(m_root.get(), 1)), L"10.0N,10.0W");
}
