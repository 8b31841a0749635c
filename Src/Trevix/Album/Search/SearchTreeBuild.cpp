// The tree builders of the search page. The GPS clusters are found through a grid of cells one tolerance wide, so
// each position is compared only with the entries of its own and the eight neighbouring cells: the same clusters as
// comparing it with every entry, at a cost that does not grow with the number of places.
#include "Src/Trevix/Album/Search/SearchTreeBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Search/GpsNameSet.h"
#include "Src/Trevix/Album/Search/SearchIndexWalk.h"
#include "Src/Trevix/Album/Search/SearchMatch.h"
#include "Src/Trevix/Album/Search/SearchNode.h"

namespace
{
using namespace SearchTreeBuild;

constexpr const char* MONTH_KEYS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Years the 14-bit year field can hold.
constexpr int YEAR_COUNT = 1 << 14;
// ShotDate values: year x 10000 + month x 100 + day; a month's range reaches day 32.
constexpr int32_t YEAR_FACTOR = 10000;
constexpr int32_t MONTH_FACTOR = 100;
constexpr int32_t MONTH_END_DAY = 32;
// Image types of the no-EXIF nodes (CImageCodec::GetImageType): JPEG, camera raw, and the others between them.
constexpr int TYPE_JPEG = 1;
constexpr int TYPE_RAW = 8;
constexpr int TYPE_OTHER_FIRST = 2;
// Tags of a record that become nodes.
constexpr int MAX_TAGS = 16;

std::wstring Text(const SEARCH_TREE_ENV& env, const char* pszKey)
{
    if (env.fnText)
        return env.fnText(pszKey);
    return std::wstring(pszKey, pszKey + std::char_traits<char>::length(pszKey));
}

CHalvicImage8* Icon(const SEARCH_TREE_ENV& env, int nCell)
{
    return env.fnIcon ? env.fnIcon(nCell) : nullptr;
}

CSearchNode* NewNode(CSearchNode& parent, const std::wstring& szName, CHalvicImage8* pIcon)
{
    CSearchNode* pNode = new CSearchNode;
    pNode->m_bHasCondition = 1;
    pNode->m_strName = szName.c_str();
    pNode->m_pIcon = pIcon;
    CSearchNode::AppendChild(&parent, pNode);
    return pNode;
}

void SetItem(CSearchNode& node, int nItem, uint32_t nOperator, int32_t nValue1, int32_t nValue2)
{
    COMP_ITEM& item = node.m_Condition.rgItems[nItem];
    item.nOperator = nOperator;
    item.nValue1 = nValue1;
    item.nValue2 = nValue2;
}

// --- GPS clusters ---

struct POSITION
{
    double dLatitude;
    double dLongitude;
};

uint64_t CellKey(int64_t x, int64_t y)
{
    return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y);
}

using CELL_MAP = std::unordered_map<uint64_t, std::vector<int>>;

// Calls fn with each entry of the cell (x, y) and its eight neighbours until fn returns false; false then.
template <class FN>
bool ForNeighbours(const CELL_MAP& map, int64_t x, int64_t y, FN fn)
{
    for (int64_t dx = -1; dx <= 1; ++dx)
    {
        for (int64_t dy = -1; dy <= 1; ++dy)
        {
            auto it = map.find(CellKey(x + dx, y + dy));
            if (it == map.end())
                continue;
            for (int i : it->second)
            {
                if (!fn(i))
                    return false;
            }
        }
    }
    return true;
}

// Positions of which no two lie less than the tolerance apart in both coordinates, in first-seen order.
class CClusterList
{
public:
    explicit CClusterList(double dDegrees) : m_dDegrees(dDegrees) {}

    void Add(const POSITION& pos)
    {
        const int64_t x = Cell(pos.dLatitude), y = Cell(pos.dLongitude);
        const bool bNew = ForNeighbours(m_mapCells, x, y, [&](int i) {
            return !(std::fabs(m_rgEntries[size_t(i)].dLatitude - pos.dLatitude) < m_dDegrees &&
                     std::fabs(m_rgEntries[size_t(i)].dLongitude - pos.dLongitude) < m_dDegrees);
        });
        if (!bNew)
            return;
        m_mapCells[CellKey(x, y)].push_back(int(m_rgEntries.size()));
        m_rgEntries.push_back(pos);
    }

    const std::vector<POSITION>& Entries() const { return m_rgEntries; }

private:
    // Bounded, so a damaged record's absurd coordinate still converts; such positions share the end cells.
    int64_t Cell(double d) const { return int64_t(std::clamp(std::floor(d / m_dDegrees), -CELL_LIMIT, CELL_LIMIT)); }
    static constexpr double CELL_LIMIT = 1e15;

    double m_dDegrees;
    std::vector<POSITION> m_rgEntries;
    CELL_MAP m_mapCells;
};

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The fine entries whose item values meet a coarse node's two near items, in fine-list order.
class CFineIndex
{
public:
    explicit CFineIndex(const std::vector<POSITION>& rgFine)
    {
        for (const POSITION& pos : rgFine)
        {
            const int32_t nLat = SearchMatch::ScaledCoordinate(pos.dLatitude);
            const int32_t nLon = SearchMatch::ScaledCoordinate(pos.dLongitude);
            m_mapCells[CellKey(FloorDiv(nLat, COARSE_TOLERANCE), FloorDiv(nLon, COARSE_TOLERANCE))].push_back(
                int(m_rgValues.size()));
            m_rgValues.push_back({nLat, nLon});
        }
    }

    std::vector<int> Members(const COMP_ITEM& lat, const COMP_ITEM& lon) const
    {
        std::vector<int> rg;
        COMP_ITEM latItem = lat, lonItem = lon;
        auto meets = [&](int i) {
            return latItem.Meet(m_rgValues[size_t(i)].first, nullptr) &&
                   lonItem.Meet(m_rgValues[size_t(i)].second, nullptr);
        };
        if (lat.nValue1 == 0 || lon.nValue1 == 0)
        {
            // A zero value is met by any position: every entry is a candidate.
            for (int i = 0; i < int(m_rgValues.size()); ++i)
            {
                if (meets(i))
                    rg.push_back(i);
            }
            return rg;
        }
        const int64_t x = FloorDiv(lat.nValue1, COARSE_TOLERANCE), y = FloorDiv(lon.nValue1, COARSE_TOLERANCE);
        ForNeighbours(m_mapCells, x, y, [&](int i) {
            if (meets(i))
                rg.push_back(i);
            return true;
        });
        std::sort(rg.begin(), rg.end());
        return rg;
    }

private:
    std::vector<std::pair<int32_t, int32_t>> m_rgValues;
    CELL_MAP m_mapCells;
};

// A GPS node: its two near items, then its name (the user's name of the place, else the label).
CSearchNode* NewGpsNode(CSearchNode& parent, const POSITION& pos, int nTolerance, const char* pszFormat,
                        const SEARCH_TREE_ENV& env)
{
    CSearchNode* pNode = NewNode(parent, L"", Icon(env, ICON_GPS));
    SetItem(*pNode, SEARCH_CONDITION::LATITUDE, COMP_ITEM::OP_NEAR, SearchMatch::ScaledCoordinate(pos.dLatitude),
            nTolerance);
    SetItem(*pNode, SEARCH_CONDITION::LONGITUDE, COMP_ITEM::OP_NEAR, SearchMatch::ScaledCoordinate(pos.dLongitude),
            nTolerance);
    const int nName = env.pGpsNames ? env.pGpsNames->FindNameInSet(pNode) : -1;
    if (nName >= 0)
    {
        pNode->m_strName = env.pGpsNames->m_rgItems[size_t(nName)].szName;
        return pNode;
    }
    // The index stores longitudes west-positive.
    char szLabel[64];
    std::snprintf(szLabel, sizeof(szLabel), pszFormat, std::fabs(pos.dLatitude), pos.dLatitude > 0 ? 'N' : 'S',
                  std::fabs(pos.dLongitude), pos.dLongitude > 0 ? 'W' : 'E');
    pNode->m_strName = std::wstring(szLabel, szLabel + std::char_traits<char>::length(szLabel)).c_str();
    return pNode;
}

std::wstring Lower(const wchar_t* psz)
{
    std::wstring sz(psz);
    for (wchar_t& c : sz)
        c = wchar_t(std::towlower(wint_t(c)));
    return sz;
}
} // namespace

void SearchTreeBuild::BuildTimeTree(CPhotoCache& cache, CSearchNode& timeRoot, const SEARCH_TREE_ENV& env)
{
    timeRoot.FreeChilds();
    std::vector<int> rgYears;
    std::vector<std::pair<int, int>> rgMonths;
    std::vector<uint16_t> rgSeenMonths(YEAR_COUNT, 0); // per year: bit m set when month m was seen; bit 0 the year
    WalkIndex(cache, 0, [&](const INDEX_ITEM& item) {
        const int nYear = item.head.nYear;
        if (nYear <= 0 || nYear >= YEAR_COUNT)
            return true;
        uint16_t& bits = rgSeenMonths[size_t(nYear)];
        if (!(bits & 1))
        {
            bits |= 1;
            rgYears.push_back(nYear);
        }
        const int nMonth = item.head.nMonth;
        if (nMonth >= 1 && nMonth <= 12 && !(bits & (1u << nMonth)))
        {
            bits = uint16_t(bits | (1u << nMonth));
            rgMonths.push_back({nYear, nMonth});
        }
        return true;
    });
    for (int nYear : rgYears)
    {
        char szYear[16];
        std::snprintf(szYear, sizeof(szYear), "%d", nYear);
        CSearchNode* pYear =
            NewNode(timeRoot, std::wstring(szYear, szYear + std::char_traits<char>::length(szYear)), Icon(env, ICON_TIME));
        SetItem(*pYear, SEARCH_CONDITION::SHOT_DATE, COMP_ITEM::OP_DATE_RANGE, nYear * YEAR_FACTOR,
                (nYear + 1) * YEAR_FACTOR - 1);
        for (const auto& ym : rgMonths)
        {
            if (ym.first != nYear)
                continue;
            CSearchNode* pMonth = NewNode(*pYear, Text(env, MONTH_KEYS[ym.second - 1]), nullptr);
            pMonth->m_nData = uint32_t(ym.second);
            const int32_t nFrom = nYear * YEAR_FACTOR + ym.second * MONTH_FACTOR;
            SetItem(*pMonth, SEARCH_CONDITION::SHOT_DATE, COMP_ITEM::OP_DATE_RANGE, nFrom, nFrom + MONTH_END_DAY);
        }
        pYear->Sort(CTreeNode::SORT_BY_DATA);
    }
    timeRoot.Sort(CTreeNode::SORT_BY_NAME);
}

void SearchTreeBuild::BuildGPSTree(CPhotoCache& cache, CSearchNode& gpsRoot, const SEARCH_TREE_ENV& env)
{
    gpsRoot.FreeChilds();
    CClusterList coarse(COARSE_DEGREES), fine(FINE_DEGREES);
    WalkIndex(cache, 0, [&](const INDEX_ITEM& item) {
        // 0 is what the index stores for a photo without a position; a position that is not a number is none.
        if (item.head.dLatitude == 0 || !std::isfinite(item.head.dLatitude) || !std::isfinite(item.head.dLongitude))
            return true;
        const POSITION pos{item.head.dLatitude, item.head.dLongitude};
        coarse.Add(pos);
        fine.Add(pos);
        return true;
    });
    const CFineIndex fineIndex(fine.Entries());
    for (const POSITION& pos : coarse.Entries())
    {
        CSearchNode* pCoarse = NewGpsNode(gpsRoot, pos, COARSE_TOLERANCE, "%.1f%c,%.1f%c", env);
        for (int i : fineIndex.Members(pCoarse->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE],
                                       pCoarse->m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE]))
            NewGpsNode(*pCoarse, fine.Entries()[size_t(i)], FINE_TOLERANCE, "%.2f%c,%.2f%c", env);
    }
}

void SearchTreeBuild::BuildTagTree(CPhotoCache& cache, CSearchNode& tagRoot, const SEARCH_TREE_ENV& env)
{
    tagRoot.FreeChilds();
    std::vector<std::wstring> rgTags;
    std::unordered_set<std::wstring> setSeen;
    WalkIndex(cache, WALK_TAGS, [&](const INDEX_ITEM& item) {
        if (item.szTags.empty())
            return true;
        CPhotoCache::_TAG_ rgParsed[MAX_TAGS];
        const int nTags = CPhotoCache::ParseTags(item.szTags.c_str(), rgParsed, MAX_TAGS);
        for (int i = 0; i < nTags; ++i)
        {
            if (setSeen.insert(Lower(rgParsed[i].szTag)).second)
                rgTags.emplace_back(rgParsed[i].szTag);
        }
        return true;
    });
    for (const std::wstring& szTag : rgTags)
    {
        CSearchNode* pNode = NewNode(tagRoot, szTag, Icon(env, ICON_TAG));
        pNode->m_bTagNode = 1;
        CopyToWideField(szTag.c_str(), pNode->m_Condition.szTags, SEARCH_CONDITION::TAG_CHARS);
        pNode->m_Condition.bTagAnd = 1;
    }
}

void SearchTreeBuild::BuildNoExifTree(CPhotoCache& cache, CSearchNode& root, CSearchNode*& pNoExifNode,
                                      const SEARCH_TREE_ENV& env)
{
    if (!pNoExifNode)
    {
        pNoExifNode = new CSearchNode;
        pNoExifNode->m_strName = Text(env, "noexif").c_str();
        pNoExifNode->m_pIcon = Icon(env, ICON_NO_EXIF);
        CSearchNode::AppendChild(&root, pNoExifNode);
    }
    pNoExifNode->FreeChilds();
    std::vector<int> rgTypes;
    bool rgSeen[256] = {};
    WalkIndex(cache, 0, [&](const INDEX_ITEM& item) {
        if (!rgSeen[item.head.byType])
        {
            rgSeen[item.head.byType] = true;
            rgTypes.push_back(item.head.byType);
        }
        return true;
    });
    bool bOther = false;
    for (int nType : rgTypes)
    {
        if (nType == TYPE_JPEG || nType == TYPE_RAW)
        {
            CSearchNode* pNode = NewNode(*pNoExifNode, Text(env, nType == TYPE_JPEG ? "JPGFile" : "RAWFile"), nullptr);
            SetItem(*pNode, SEARCH_CONDITION::FILE_TYPE, COMP_ITEM::OP_EQUAL, nType, 0);
            SetItem(*pNode, SEARCH_CONDITION::HAVE_EXIF, COMP_ITEM::OP_EQUAL, 0, 0);
        }
        else if (!bOther)
        {
            bOther = true;
            CSearchNode* pNode = NewNode(*pNoExifNode, Text(env, "OtherType"), nullptr);
            SetItem(*pNode, SEARCH_CONDITION::FILE_TYPE, COMP_ITEM::OP_RANGE, TYPE_OTHER_FIRST, TYPE_RAW);
        }
    }
}
