// The album's search model on 100,000 generated index records (shooting dates over 25 years, positions around 60
// places, 0 to 4 tags of 300): each tree builder, and a month, a GPS box and a two-tag AND search, against SQLite
// (in memory, one table of photos and one of tags, every column queried indexed) doing the same work with its
// indexed queries. Goals: builders under 100 ms, searches under 50 ms, within 2x of SQLite, faster on the tag search.
// The searches go through the index's look-up tables; an index loaded from its file builds them with the load, this
// one (filled record by record) at its first search, which is printed on its own.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SearchBenchIndex.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Search/GpsNameSet.h"
#include "Src/Trevix/Album/Search/SearchMatch.h"
#include "Src/Trevix/Album/Search/SearchNode.h"
#include "Src/Trevix/Album/Search/SearchRun.h"
#include "Src/Trevix/Album/Search/SearchTreeBuild.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace
{
using namespace SearchBenchIndex;

// The three searches: one month, a box around the first generated position, and two tags together.
constexpr int SEARCH_YEAR = 2012, SEARCH_MONTH = 7;
// Both numbers reach our search through TagWord and SQLite as the literals 'tag7' and 'tag11', so
// the two spellings have to agree or the hit counts no longer compare.
constexpr int TAG_A = 7, TAG_B = 11;

// A GPS box node: the fine place of the first photo with a position (0.02 degree either way).
std::unique_ptr<CSearchNode> GpsBoxNode(const GENERATED& g)
{
    std::unique_ptr<CSearchNode> p(new CSearchNode);
    p->m_bHasCondition = 1;
    COMP_ITEM& lat = p->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE];
    COMP_ITEM& lon = p->m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE];
    // A near condition holds the centre in nValue1 and the allowed distance in nValue2, so both
    // coordinates need all three fields set.
    lat.nOperator = lon.nOperator = COMP_ITEM::OP_NEAR;
    lat.nValue1 = SearchMatch::ScaledCoordinate(g.dLatitude);
    lon.nValue1 = SearchMatch::ScaledCoordinate(g.dLongitude);
    lat.nValue2 = lon.nValue2 = SearchTreeBuild::FINE_TOLERANCE;
    return p;
}

std::unique_ptr<CSearchNode> MonthNode()
{
    std::unique_ptr<CSearchNode> p(new CSearchNode);
    p->m_bHasCondition = 1;
    COMP_ITEM& date = p->m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE];
    date.nOperator = COMP_ITEM::OP_DATE_RANGE;
    // Dates are compared as year * 10000 + month * 100 + day. July 2012 gives the bounds 20120700
    // and 20120732; days 1 to 31 fall strictly between them, so it does not matter whether either
    // end is inclusive, and August starts well above at 20120801.
    date.nValue1 = SEARCH_YEAR * 10000 + SEARCH_MONTH * 100;
    date.nValue2 = date.nValue1 + 32;
    return p;
}

std::unique_ptr<CSearchNode> TwoTagNode()
{
    std::unique_ptr<CSearchNode> p(new CSearchNode);
    p->m_bHasCondition = 1;
    // The two words share one text field, separated by a space, and bTagAnd below asks for photos
    // that carry both.
    CopyToWideField((TagWord(TAG_A) + L" " + TagWord(TAG_B)).c_str(), p->m_Condition.szTags,
                    SEARCH_CONDITION::TAG_CHARS);
    p->m_Condition.bTagAnd = 1;
    return p;
}

int OurSearch(CPhotoCache& cache, CSearchNode& node)
{
    // The count comes from the callback: each reported photo with a non-empty string adds one, and
    // the integer argument is ignored.
    int nHits = 0;
    SearchRun::Search(cache, &node, [&](int, const std::wstring& sz) { nHits += sz.empty() ? 0 : 1; });
    return nHits;
}

#ifdef TREVIX_HAVE_SQLITE
// Holds the generated records in an in-memory database for as long as the object lives. The
// constructor does all the loading and indexing, so the timed calls to Rows measure queries only.
class CSqlitePeer
{
public:
    explicit CSqlitePeer(const std::vector<GENERATED>& rg)
    {
        sqlite3_open(":memory:", &m_db);
        // tags.photo holds the id of the photo it belongs to, and one photo has as many rows there
        // as it has tags. NOCASE on the column makes comparisons, grouping and the index on it
        // ignore ASCII case.
        Exec("CREATE TABLE photos(id INTEGER PRIMARY KEY, path TEXT, year INTEGER, month INTEGER, date INTEGER, "
             "lat REAL, lon REAL, type INTEGER, exif INTEGER);"
             "CREATE TABLE tags(photo INTEGER, tag TEXT COLLATE NOCASE);");
        // One transaction around the whole load; without it each insert would commit by itself.
        Exec("BEGIN");
        // Type and exif are the constant 1 for every photo. Both statements are compiled once and
        // run again for each row.
        sqlite3_stmt* pPhoto = Prepare("INSERT INTO photos VALUES(?,?,?,?,?,?,?,1,1)");
        sqlite3_stmt* pTag = Prepare("INSERT INTO tags VALUES(?,?)");
        for (size_t i = 0; i < rg.size(); ++i)
        {
            const GENERATED& g = rg[i];
            // Each wide character is narrowed to a single char, which keeps the text only as long
            // as it is plain ASCII.
            const std::string szPath(g.szPath.begin(), g.szPath.end());
            sqlite3_bind_int(pPhoto, 1, int(i));
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because szPath is gone at
            // the end of this pass while the binding stays on the statement.
            sqlite3_bind_text(pPhoto, 2, szPath.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(pPhoto, 3, g.nYear);
            sqlite3_bind_int(pPhoto, 4, g.nMonth);
            sqlite3_bind_int(pPhoto, 5, g.nYear * 10000 + g.nMonth * 100 + g.nDay);
            sqlite3_bind_double(pPhoto, 6, g.dLatitude);
            sqlite3_bind_double(pPhoto, 7, g.dLongitude);
            sqlite3_step(pPhoto);
            // A stepped statement has to be reset before new values can be bound to it. Reset
            // keeps the old bindings, which is harmless as every parameter is bound again for the
            // next row.
            sqlite3_reset(pPhoto);
            for (const std::wstring& t : g.rgTags)
            {
                const std::string szTag(t.begin(), t.end());
                sqlite3_bind_int(pTag, 1, int(i));
                sqlite3_bind_text(pTag, 2, szTag.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(pTag);
                sqlite3_reset(pTag);
            }
        }
        sqlite3_finalize(pPhoto);
        sqlite3_finalize(pTag);
        Exec("COMMIT");
        // Created after the load, so each index is built once over the full table instead of being
        // updated at every insert. The one on tags also holds the photo id, so the tag query's
        // inner select can be answered from the index alone.
        Exec("CREATE INDEX photos_ym ON photos(year, month); CREATE INDEX photos_date ON photos(date);"
             "CREATE INDEX photos_pos ON photos(lat, lon); CREATE INDEX photos_type ON photos(type, exif);"
             "CREATE INDEX tags_tag ON tags(tag, photo);");
    }
    // sqlite3_close refuses to close while a statement is still open, so whoever calls Prepare
    // must finalize the result, as the constructor and Rows do.
    ~CSqlitePeer() { sqlite3_close(m_db); }

    // Rows of a query, each row's text columns read (the builders' keys, the searches' paths).
    int Rows(const char* pszSql)
    {
        // Compiled anew at each call, so the timings include parsing and planning the SQL. If that
        // fails the statement is null, the loop ends at once and the result is 0.
        sqlite3_stmt* p = Prepare(pszSql);
        int nRows = 0;
        while (sqlite3_step(p) == SQLITE_ROW)
        {
            for (int c = 0; c < sqlite3_column_count(p); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(p, c));
            ++nRows;
        }
        sqlite3_finalize(p);
        return nRows;
    }

private:
    void Exec(const char* pszSql) { sqlite3_exec(m_db, pszSql, nullptr, nullptr, nullptr); }
    // Compiles only the first statement in the text, whereas Exec runs all those separated by
    // semicolons. The caller owns the result.
    sqlite3_stmt* Prepare(const char* pszSql)
    {
        sqlite3_stmt* p = nullptr;
        sqlite3_prepare_v2(m_db, pszSql, -1, &p, nullptr);
        return p;
    }
    sqlite3* m_db = nullptr;
};
#endif

void PrintSummary()
{
    const std::vector<GENERATED> rg = Generate();
    CPhotoCache cache;
    FillIndex(cache, rg);
    CGpsNameSet names;
    SEARCH_TREE_ENV env;
    env.pGpsNames = &names;
    CSearchNode root, timeRoot, gpsRoot, tagRoot;
    CSearchNode* pNoExif = nullptr;

    const double dTime = BenchReport::TimeMs([&] { SearchTreeBuild::BuildTimeTree(cache, timeRoot, env); });
    const double dGps = BenchReport::TimeMs([&] { SearchTreeBuild::BuildGPSTree(cache, gpsRoot, env); });
    const double dTag = BenchReport::TimeMs([&] { SearchTreeBuild::BuildTagTree(cache, tagRoot, env); });
    const double dNoExif =
        BenchReport::TimeMs([&] { SearchTreeBuild::BuildNoExifTree(cache, root, pNoExif, env); });
    // The GPS tree has two levels: the root's children are the coarse places and their children
    // the fine ones.
    size_t nFine = 0;
    for (const CTreeNode* p : gpsRoot.m_rgChilds)
        nFine += p->m_rgChilds.size();
    std::printf("index: %d records, %zu bytes; years %zu, coarse places %zu, fine places %zu, tags %zu\n", RECORDS,
                size_t(cache.GetBufLen()), timeRoot.m_rgChilds.size(), gpsRoot.m_rgChilds.size(), nFine,
                tagRoot.m_rgChilds.size());

    // A latitude of 0 stands for a photo without a position. If no record has one, the first
    // record stays as the centre; the SQL box further down uses the same record.
    const GENERATED* pPlaced = &rg[0];
    for (const GENERATED& g : rg)
    {
        if (g.dLatitude != 0)
        {
            pPlaced = &g;
            break;
        }
    }
    auto month = MonthNode();
    auto box = GpsBoxNode(*pPlaced);
    auto tags = TwoTagNode();
    int nMonth = 0, nBox = 0, nTags = 0;
    // Asking for the tables here, ahead of the timed searches, keeps their building out of the
    // month search's figure. It is timed by hand around a single call, since a repeat would find
    // them already built.
    const auto tTables = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(cache.GetLookup());
    const double dTables =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tTables).count();
    std::printf("look-up tables built at the first search: %.1f ms\n", dTables);
    const double dMonth = BenchReport::TimeMs([&] { nMonth = OurSearch(cache, *month); });
    const double dBox = BenchReport::TimeMs([&] { nBox = OurSearch(cache, *box); });
    const double dTags = BenchReport::TimeMs([&] { nTags = OurSearch(cache, *tags); });
    std::printf("hits (ours): month %d, GPS box %d, two tags %d\n", nMonth, nBox, nTags);

    // The slots follow the order of the report at the end: time, GPS, tag and no-EXIF trees, then
    // month, box and tag searches. Without SQLite they stay at -1.
    double dPeer[7] = {-1, -1, -1, -1, -1, -1, -1};
#ifdef TREVIX_HAVE_SQLITE
    CSqlitePeer peer(rg);
    char szMonth[256], szBox[256], szTags[512];
    // The same bounds as in MonthNode; change both together.
    std::snprintf(szMonth, sizeof(szMonth), "SELECT path FROM photos WHERE date >= %d AND date < %d LIMIT 512",
                  SEARCH_YEAR * 10000 + SEARCH_MONTH * 100, SEARCH_YEAR * 10000 + SEARCH_MONTH * 100 + 32);
    // Cuts the centre to four decimals toward zero, so 48.85837 becomes 488583 / 10000 = 48.8583
    // and the box runs from 48.8383 to 48.8783.
    const double dLat = std::trunc(pPlaced->dLatitude * 10000) / 10000, dLon = std::trunc(pPlaced->dLongitude * 10000) / 10000;
    std::snprintf(szBox, sizeof(szBox),
                  "SELECT path FROM photos WHERE lat BETWEEN %.6f AND %.6f AND lon BETWEEN %.6f AND %.6f LIMIT 512",
                  dLat - 0.02, dLat + 0.02, dLon - 0.02, dLon + 0.02);
    // The inner select gathers rows with either tag and keeps the photos that have two different
    // ones. DISTINCT matters: a photo listing tag7 twice counts 1 and is dropped.
    std::snprintf(szTags, sizeof(szTags),
                  "SELECT p.path FROM photos p JOIN (SELECT photo FROM tags WHERE tag IN ('tag%d','tag%d') GROUP BY "
                  "photo HAVING COUNT(DISTINCT tag) = 2) t ON p.id = t.photo LIMIT 512",
                  TAG_A, TAG_B);
    // The same work on both sides: the searches find the same numbers of photos (the box within a photo or two on
    // its edge, where the truncated stored values and SQLite's doubles round apart).
    std::printf("hits (SQLite): month %d, GPS box %d, two tags %d\n", peer.Rows(szMonth), peer.Rows(szBox),
                peer.Rows(szTags));
    dPeer[0] = BenchReport::TimeMs([&] { peer.Rows("SELECT year, month FROM photos WHERE year > 0 GROUP BY year, month"); });
    dPeer[1] = BenchReport::TimeMs([&] {
        // Truncating lat * 10 gives cells of 0.1 degree and lat * 50 cells of 0.02 degree: 48.8583
        // falls in 488 and 2442. The two queries are timed together because BuildGPSTree makes
        // both levels in one call.
        peer.Rows("SELECT CAST(lat * 10 AS INT), CAST(lon * 10 AS INT) FROM photos WHERE lat != 0 GROUP BY 1, 2");
        peer.Rows("SELECT CAST(lat * 50 AS INT), CAST(lon * 50 AS INT) FROM photos WHERE lat != 0 GROUP BY 1, 2");
    });
    dPeer[2] = BenchReport::TimeMs([&] { peer.Rows("SELECT DISTINCT tag FROM tags"); });
    dPeer[3] = BenchReport::TimeMs([&] { peer.Rows("SELECT DISTINCT type FROM photos"); });
    dPeer[4] = BenchReport::TimeMs([&] { peer.Rows(szMonth); });
    dPeer[5] = BenchReport::TimeMs([&] { peer.Rows(szBox); });
    dPeer[6] = BenchReport::TimeMs([&] { peer.Rows(szTags); });
#endif
    BenchReport::PrintPair("BuildTimeTree 100k (goal < 100 ms)", dTime, dPeer[0], "SQLite");
    BenchReport::PrintPair("BuildGPSTree 100k (goal < 100 ms; peer: grid GROUP BY)", dGps, dPeer[1], "SQLite");
    BenchReport::PrintPair("BuildTagTree 100k (goal < 100 ms)", dTag, dPeer[2], "SQLite");
    BenchReport::PrintPair("BuildNoExifTree 100k (goal < 100 ms)", dNoExif, dPeer[3], "SQLite");
    BenchReport::PrintPair("Search month 100k (goal < 50 ms, ratio < 2)", dMonth, dPeer[4], "SQLite");
    BenchReport::PrintPair("Search GPS box 100k (goal < 50 ms, ratio < 2)", dBox, dPeer[5], "SQLite");
    BenchReport::PrintPair("Search two-tag AND 100k (goal < 50 ms, ratio < 1)", dTags, dPeer[6], "SQLite");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
