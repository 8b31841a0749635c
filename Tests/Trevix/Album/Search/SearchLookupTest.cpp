// The search through the index's look-up tables finds what a walk of every record finds: the same photos in the
// same order, the same cap and the same end of the progress, on a generated index, after the records change in each
// way the index allows, after a compaction and a reload, and while another thread appends and rewrites.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Src/Trevix/Album/Search/SearchCandidates.h"
#include "Src/Trevix/Album/Search/SearchRun.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Search/SearchFixture.h"

using namespace SearchTest;

namespace
{
constexpr int RECORDS = 3000;
// Words of the generated tags: case variants, the Turkish i's, words that differ only after the parser's cut, and
// as many plain words again, so that no word is on a quarter of the photos.
const wchar_t* const WORDS[] = {L"sea",      L"Sea",      L"SEA",       L"mountain", L"city",    L"family",
                                L"İstanbul", L"ISTANBUL", L"ıstanbul", L"sky",      L"a",       L"snow",
                                L"abcdefghijklmnopqrstuvwxyzABCDEFGH-one", L"abcdefghijklmnopqrstuvwxyzABCDEFGH-two",
                                L"w1", L"w2", L"w3", L"w4", L"w5", L"w6", L"w7", L"w8", L"w9", L"w10", L"w11",
                                L"w12", L"w13", L"w14", L"w15", L"w16"};
// Places the positions scatter around: one in each hemisphere pair, one on the zero lines and one on a cell edge.
const double PLACES[][2] = {{48.85, -2.35}, {-33.8675, -151.2}, {0.01, -0.02}, {-0.05, 0.05}, {35.68, -139.69},
                            {-22.9, 43.2}};

PHOTO GeneratedPhoto(std::mt19937& rng, int i)
{
    static const wchar_t* const EXTENSIONS[] = {L".jpg", L".png", L".tif"};
    PHOTO p;
    p.szPath = L"/g/f" + std::to_wstring(i / 50) + L"/p" + std::to_wstring(i) + EXTENSIONS[rng() % 3];
    p.bExif = rng() % 10 != 0;
    p.nYear = 2015 + int(rng() % 5);
    p.nMonth = int(rng() % 14); // 0 and 13 too: the stored fields allow them
    p.nDay = int(rng() % 32);
    if (rng() % 16 != 0)
    {
        const double* pPlace = PLACES[rng() % (sizeof(PLACES) / sizeof(PLACES[0]))];
        p.dLatitude = pPlace[0] + std::uniform_real_distribution<double>(-0.08, 0.08)(rng);
        p.dLongitude = pPlace[1] + std::uniform_real_distribution<double>(-0.08, 0.08)(rng);
    }
    for (int t = int(rng() % 5); t > 0; --t)
        p.szTags += (p.szTags.empty() ? L"" : L" ") + std::wstring(WORDS[rng() % (sizeof(WORDS) / sizeof(WORDS[0]))]);
    if (rng() % 5 == 0) // a fifth of the photos: more than the cap, fewer than a quarter of the index
        p.szTags += L" common";
    return p;
}

struct RESULT
{
    std::vector<std::wstring> rgHits; // "type:path"
    int nFound = 0;
    int nLastPercent = -1;
};

RESULT SearchBy(CPhotoCache& cache, CSearchNode* pNode, SearchRun::ROUTE route)
{
    RESULT r;
    EXPECT_TRUE(SearchRun::Search(
        cache, pNode,
        [&](int nType, const std::wstring& sz) { r.rgHits.push_back(std::to_wstring(nType) + L":" + sz); },
        [&](int n) {
            EXPECT_GT(n, r.nLastPercent);
            r.nLastPercent = n;
        },
        route));
    r.nFound = pNode->m_nFound;
    return r;
}

// Whether the tables narrow the node's search.
bool Narrowed(CPhotoCache& cache, const CSearchNode* pNode)
{
    SEARCH_CONDITION cond;
    pNode->GetCombineCondition(cond);
    std::vector<uint32_t> rgOffsets;
    cache.Lock(true);
    const bool b = SearchCandidates::Find(cache, cond, SearchMatch::CTagMatcher(pNode), rgOffsets);
    cache.Lock(false);
    return b;
}

class SearchLookup : public testing::Test
{
protected:
    SearchLookup() : m_root(Node(nullptr, L"", /*bCondition=*/false))
    {
        std::mt19937 rng(20261216);
        for (int i = 0; i < RECORDS; ++i)
            m_rgPhotos.push_back(GeneratedPhoto(rng, i));
        Fill(m_cache, m_rgPhotos);
        BuildCases();
    }

    struct CASE
    {
        const char* pszName;
        CSearchNode* pNode;
        bool bNarrowed; // the tables must narrow it (else the check proves nothing about them)
    };

    CSearchNode* Add(const char* pszName, bool bNarrowed, CSearchNode* pParent = nullptr)
    {
        CSearchNode* p = Node(pParent ? pParent : m_root.get(), L"case");
        m_rgCases.push_back({pszName, p, bNarrowed});
        return p;
    }

    void BuildCases()
    {
        using I = SEARCH_CONDITION;
        Add("month", true)->m_Condition.rgItems[I::SHOT_DATE] = Item(COMP_ITEM::OP_DATE_RANGE, 20170300, 20170332);
        Add("year", true)->m_Condition.rgItems[I::SHOT_DATE] = Item(COMP_ITEM::OP_RANGE, 20160000, 20170000);
        const PHOTO& dated = m_rgPhotos[1].bExif ? m_rgPhotos[1] : m_rgPhotos[2];
        Add("day", true)->m_Condition.rgItems[I::SHOT_DATE] =
            Item(COMP_ITEM::OP_EQUAL, dated.nYear * 10000 + dated.nMonth * 100 + dated.nDay);
        Add("no date", true)->m_Condition.rgItems[I::SHOT_DATE] = Item(COMP_ITEM::OP_EQUAL, 0);
        Add("reversed range", true)->m_Condition.rgItems[I::SHOT_DATE] =
            Item(COMP_ITEM::OP_RANGE, 20170000, 20160000);
        CSearchNode* pBox = Add("GPS box", true);
        pBox->m_Condition.rgItems[I::LATITUDE] = Item(COMP_ITEM::OP_NEAR, 488500, 200);
        pBox->m_Condition.rgItems[I::LONGITUDE] = Item(COMP_ITEM::OP_NEAR, -23500, 200);
        Add("latitude band", true)->m_Condition.rgItems[I::LATITUDE] = Item(COMP_ITEM::OP_NEAR, -338675, 300);
        CSearchNode* pZeroBox = Add("box across zero", true);
        pZeroBox->m_Condition.rgItems[I::LATITUDE] = Item(COMP_ITEM::OP_RANGE, -100, 100);
        pZeroBox->m_Condition.rgItems[I::LONGITUDE] = Item(COMP_ITEM::OP_RANGE, -100, 100);
        Add("cell edge", true)->m_Condition.rgItems[I::LATITUDE] = Item(COMP_ITEM::OP_RANGE, -520, -480);
        Add("negative tolerance", true)->m_Condition.rgItems[I::LATITUDE] = Item(COMP_ITEM::OP_NEAR, 488500, -1);
        CSearchNode* pZero = Add("zero centre and a tag", true);
        pZero->m_Condition.rgItems[I::LATITUDE] = Item(COMP_ITEM::OP_NEAR, 0, 10);
        SetTags(pZero, L"snow", true);
        SetTags(Add("tags AND", true), L"sea mountain", true);
        SetTags(Add("tags OR", true), L"city family sky", false);
        SetTags(Add("tag in capitals", true), L"SEA", true);
        SetTags(Add("Turkish i", true), L"istanbul", true);
        SetTags(Add("unknown tag in AND", true), L"sea nowhere", true);
        SetTags(Add("cut long tag", true), L"abcdefghijklmnopqrstuvwxyzABCDEFGH-three", true);
        SetTags(Add("cap", true), L"common", true);
        CSearchNode* pCatalogue = Node(m_root.get(), L"catalogue", /*bCondition=*/true, /*bUser=*/true);
        SetTags(pCatalogue, L"family a", false);
        CSearchNode* pInside = Add("inside a catalogue", true, pCatalogue);
        pInside->m_Condition.rgItems[I::SHOT_DATE] = Item(COMP_ITEM::OP_RANGE, 20150000, 20190000);
        SetTags(pInside, L"sea", false);
        CSearchNode* pAll = Add("date, box and tag", true);
        pAll->m_Condition.rgItems[I::SHOT_DATE] = Item(COMP_ITEM::OP_RANGE, 20150000, 20200000);
        pAll->m_Condition.rgItems[I::LATITUDE] = Item(COMP_ITEM::OP_NEAR, 100, 1000);
        SetTags(pAll, L"city", false);
        Add("make only", false)->m_Condition.rgItems[I::MAKE] = Item(COMP_ITEM::OP_WORDS, 0, 0, L"Canon");
        Add("broad range", false)->m_Condition.rgItems[I::SHOT_DATE] = Item(COMP_ITEM::OP_RANGE, 1, 99999999);
    }

    // Every case finds through the tables what the walk finds; the cases meant to be narrowed are, and only the cases
    // meant to find nothing find nothing (unless the photos changed too much to tell: bGenerated false).
    void ExpectSameAsWalk(const char* pszWhen, bool bGenerated = true)
    {
        std::string szWithout;
        for (const CASE& c : m_rgCases)
        {
            SCOPED_TRACE(std::string(pszWhen) + ": " + c.pszName);
            if (c.bNarrowed && bGenerated)
            {
                EXPECT_TRUE(Narrowed(m_cache, c.pNode));
            }
            const RESULT walk = SearchBy(m_cache, c.pNode, SearchRun::ROUTE::WALK);
            const RESULT narrowed = SearchBy(m_cache, c.pNode, SearchRun::ROUTE::NARROWED);
            EXPECT_EQ(narrowed.rgHits, walk.rgHits);
            EXPECT_EQ(narrowed.nFound, walk.nFound);
            EXPECT_EQ(narrowed.nLastPercent, walk.nLastPercent);
            if (walk.nFound == 0)
                szWithout += std::string(c.pszName) + "; ";
        }
        if (bGenerated)
        {
            EXPECT_EQ(szWithout, "reversed range; negative tolerance; unknown tag in AND; make only; ");
        }
    }

    const CASE& Named(const char* pszName) const
    {
        for (const CASE& c : m_rgCases)
            if (std::string(c.pszName) == pszName)
                return c;
        ADD_FAILURE() << "no case " << pszName;
        return m_rgCases.front();
    }

    CPhotoCache m_cache;
    std::vector<PHOTO> m_rgPhotos;
    std::unique_ptr<CSearchNode> m_root;
    std::vector<CASE> m_rgCases;
};
} // namespace

TEST_F(SearchLookup, NarrowedSearchEqualsTheWalkOnAGeneratedIndex)
{
    ExpectSameAsWalk("generated");
    const RESULT cap = SearchBy(m_cache, Named("cap").pNode, SearchRun::ROUTE::NARROWED);
    EXPECT_EQ(cap.nFound, SearchRun::MAX_FOUND);
    EXPECT_LT(cap.nLastPercent, 100);
}

TEST_F(SearchLookup, TablesFollowRewritesAppendsAndCompaction)
{
    ExpectSameAsWalk("built"); // the tables exist from here on, and every change must reach them
    std::mt19937 rng(7);
    for (int i = 0; i < RECORDS; i += 7)
    {
        PHOTO p = m_rgPhotos[size_t(i)];
        switch (i % 4)
        {
        case 0: // rewritten in place by a rescan: the same tag length, other words, another date and place
            for (wchar_t& c : p.szTags)
                c = c == L's' ? L'x' : c == L'a' ? L'S' : c;
            p.nYear = 2017;
            p.nMonth = 3;
            p.dLatitude = -p.dLatitude;
            ASSERT_TRUE(m_cache.StoreScanned(Record(p)));
            break;
        case 1: // a tag writer's new record
            p.szTags = L"common sea mountain";
            ASSERT_TRUE(m_cache.ReplaceByAppend(Record(p)));
            break;
        case 2: // changed in place through the record callback
            ASSERT_TRUE(m_cache.ForPhotoData(p.szPath.c_str(), [](uint8_t* pRecord) {
                PHOTO_DATA head = PHOTO_DATA::Load(pRecord);
                head.dLatitude = 48.85;
                head.dLongitude = -2.35;
                head.nYear = 2016;
                head.Store(pRecord);
            }));
            break;
        default: // a new photo
            m_cache.PushBack(Record(GeneratedPhoto(rng, RECORDS + i)));
            break;
        }
    }
    ExpectSameAsWalk("changed");
    ASSERT_TRUE(m_cache.Maintance());
    ExpectSameAsWalk("compacted");
    // Loaded from a file: the tables are built with the load.
    CTempDir dir;
    const std::string szFile = dir.File("PhotoScan.db");
    {
        std::ofstream file(szFile, std::ios::binary);
        file.put(char(PHOTO_INDEX_VERSION));
        file.write(reinterpret_cast<const char*>(m_cache.GetData()), std::streamsize(m_cache.GetBufLen()));
    }
    ASSERT_TRUE(m_cache.LoadFromFile(std::wstring(szFile.begin(), szFile.end())));
    ExpectSameAsWalk("reloaded");
}

TEST_F(SearchLookup, TagKeysJoinEverySpellingACaseBlindCompareMayJoin)
{
    struct KEYS
    {
        const wchar_t* pszA;
        const wchar_t* pszB;
        bool bSame;
    };
    const KEYS rgCases[] = {
        {L"Sea", L"sEA", true},
        {L"İ", L"i", true}, // Turkish dotted capital and small i
        {L"ı", L"I", true}, // Turkish dotless small and capital I
        {L"ı", L"i", true},
        {L"Ärger", L"äRGER", true},
        {L"sea", L"see", false},
        {L"abcdefghijklmnopqrstuvwxyzABCDEFGH-one", L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh-two", true}, // cut at 33
        {L"abcdefghijklmnopqrstuvwxyzABCDEF", L"abcdefghijklmnopqrstuvwxyzABCDEFG", false},
    };
    for (const KEYS& k : rgCases)
    {
        const std::wstring a(k.pszA), b(k.pszB);
        EXPECT_EQ(CPhotoLookup::TagKey(a.c_str(), a.size()) == CPhotoLookup::TagKey(b.c_str(), b.size()), k.bSame)
            << Narrow(a) << " / " << Narrow(b);
    }
}

// Another thread appends and rewrites records, as the scan thread does; every round compares the two routes on the
// same index under one hold of the lock. The ThreadSanitizer build runs it for data races.
TEST_F(SearchLookup, NarrowedSearchEqualsTheWalkWhileAScanAppends)
{
    constexpr int APPENDS = 1500;
    std::thread scan([&] {
        std::mt19937 rng(11);
        for (int i = 0; i < APPENDS; ++i)
        {
            m_cache.PushBack(Record(GeneratedPhoto(rng, RECORDS + i)));
            PHOTO p = m_rgPhotos[size_t(i)];
            p.nYear = 2017;
            p.nMonth = 3;
            m_cache.StoreScanned(Record(p));
        }
    });
    const std::vector<CASE> rgCases = {Named("month"), Named("GPS box"), Named("tags AND"), Named("cap")};
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        for (const CASE& c : rgCases)
        {
            SCOPED_TRACE(c.pszName);
            m_cache.Lock(true);
            const RESULT walk = SearchBy(m_cache, c.pNode, SearchRun::ROUTE::WALK);
            const RESULT narrowed = SearchBy(m_cache, c.pNode, SearchRun::ROUTE::NARROWED);
            m_cache.Lock(false);
            EXPECT_EQ(narrowed.rgHits, walk.rgHits);
            EXPECT_EQ(narrowed.nLastPercent, walk.nLastPercent);
        }
    }
    scan.join();
    ExpectSameAsWalk("after the appends", /*bGenerated=*/false); // March 2017 now holds a third of the photos
}
