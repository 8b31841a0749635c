// The user catalogue file: a tree of catalogues written and read back byte for byte, damaged files read up to the
// damage, the limits on names, depth and count, the safe replacement of the file, and the catalogue commands' changes
// of the tree.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Src/Trevix/Album/Search/UserCatalogFile.h"
#include "Src/Trevix/Album/Search/UserCatalogTree.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Index/PhotoIndexFixture.h"
#include "Tests/Trevix/Album/Search/SearchFixture.h"

using namespace SearchTest;
using namespace UserCatalogFile;

namespace
{
std::unique_ptr<CSearchNode> CatalogRoot()
{
    return std::unique_ptr<CSearchNode>(Node(nullptr, L"searchnode", /*bCondition=*/false, /*bUser=*/true));
}

SEARCH_CONDITION Condition(int nSeed)
{
    SEARCH_CONDITION cond = EmptyCondition();
    cond.rgItems[SEARCH_CONDITION::WIDTH] = Item(COMP_ITEM::OP_RANGE, nSeed, nSeed * 10);
    cond.rgItems[SEARCH_CONDITION::FILE_NAME] = Item(COMP_ITEM::OP_WORDS, 0, 0, (L"w" + std::to_wstring(nSeed)).c_str());
    CopyToWideField((L"tag" + std::to_wstring(nSeed)).c_str(), cond.szTags, SEARCH_CONDITION::TAG_CHARS);
    cond.bTagAnd = uint8_t(nSeed & 1);
    return cond;
}

// Three catalogues, the second holding two.
std::unique_ptr<CSearchNode> SampleTree()
{
    auto root = CatalogRoot();
    UserCatalogTree::CreateCatalog(root.get(), L"Family", Condition(1));
    CSearchNode* pTrips = UserCatalogTree::CreateCatalog(root.get(), L"Trips", Condition(2));
    UserCatalogTree::CreateCatalog(pTrips, L"Rome", Condition(3));
    UserCatalogTree::CreateCatalog(pTrips, L"Oslo", Condition(4));
    UserCatalogTree::CreateCatalog(root.get(), L"Pets", Condition(5));
    return root;
}

std::vector<uint8_t> Bytes(const CSearchNode& root)
{
    std::vector<uint8_t> rg;
    for (const CTreeNode* p : root.m_rgChilds)
        WriteNodeToFile(rg, *dynamic_cast<const CSearchNode*>(p));
    return rg;
}

// The tree as text: names and depth in pre-order, with the flags a read node must have.
std::string Shape(const CTreeNode* p, int nDepth = 0)
{
    std::string sz;
    for (const CTreeNode* c : p->m_rgChilds)
    {
        const CSearchNode* n = dynamic_cast<const CSearchNode*>(c);
        sz += std::string(size_t(nDepth), '-') + Narrow(Name(n)) + (n->m_bUserNode && n->m_bHasCondition ? "" : "!") +
              (n->m_pParent == p ? "" : "?") + ";" + Shape(n, nDepth + 1);
    }
    return sz;
}

void PutU16(std::vector<uint8_t>& rg, size_t n, uint16_t v)
{
    rg[n] = uint8_t(v);
    rg[n + 1] = uint8_t(v >> 8);
}

// One record of the given length field, zero body of the given size, no children.
std::vector<uint8_t> RawRecord(uint16_t nLength, size_t nBody, const wchar_t* pszName = L"raw")
{
    std::vector<uint8_t> rg(2 + nBody, 0);
    PutU16(rg, 0, nLength);
    for (size_t i = 0; pszName[i] && 4 * i + 4 <= nBody; ++i)
        rg[2 + 4 * i] = uint8_t(pszName[i]);
    return rg;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> rg;
    for (const auto& p : parts)
        rg.insert(rg.end(), p.begin(), p.end());
    return rg;
}
} // namespace

TEST(UserCatalog, TreeOfCataloguesRoundTripsByteForByte)
{
    auto root = SampleTree();
    const std::vector<uint8_t> rg = Bytes(*root);
    ASSERT_EQ(rg.size(), 5u * (2 + 7855));
    // The first record: length 7855, the name at 2, the condition at 130, the child count at 7855.
    EXPECT_EQ(rg[0] | rg[1] << 8, 7855);
    EXPECT_EQ(rg[2], 'F');
    EXPECT_EQ(rg[2 + 4 * 6], 0); // "Family" terminated
    EXPECT_EQ(rg[130 + 536 + 4], 1); // Width item's first value
    EXPECT_EQ(rg[7855] | rg[7856] << 8, 0);
    EXPECT_EQ(rg[2 * 7857 - 2] | rg[2 * 7857 - 1] << 8, 2); // Trips has two children

    auto back = CatalogRoot();
    ASSERT_TRUE(LoadUserTree(*back, rg.data(), rg.size()));
    EXPECT_EQ(Shape(back.get()), "Family;Trips;-Rome;-Oslo;Pets;");
    const CSearchNode* pOslo = Child(Child(back.get(), 1), 1);
    EXPECT_EQ(std::memcmp(&pOslo->m_Condition, &Child(Child(root.get(), 1), 1)->m_Condition, sizeof(SEARCH_CONDITION)),
              0);
    EXPECT_EQ(Bytes(*back), rg);
}

TEST(UserCatalog, FileIsReplacedWholeAndAFailedWriteKeepsTheOldOne)
{
    CTempDir dir;
    const std::wstring szFile = PhotoIndexTest::Wide(dir.File("UserSearchTree.db"));
    auto root = SampleTree();
    ASSERT_TRUE(SaveUserTree(*root, szFile));
    const std::vector<uint8_t> rgFirst = PhotoIndexTest::ReadFile(dir.File("UserSearchTree.db"));
    EXPECT_EQ(rgFirst, Bytes(*root));

    // Loading fills only an empty root.
    auto loaded = CatalogRoot();
    ASSERT_TRUE(LoadUserTree(*loaded, szFile));
    EXPECT_EQ(Shape(loaded.get()), "Family;Trips;-Rome;-Oslo;Pets;");
    ASSERT_TRUE(LoadUserTree(*loaded, szFile));
    EXPECT_EQ(loaded->m_rgChilds.size(), 3u);

    // A folder that cannot take the temp file: the save fails and the old file stays.
    if (geteuid() != 0)
    {
        ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
        auto other = CatalogRoot();
        UserCatalogTree::CreateCatalog(other.get(), L"Other", Condition(9));
        EXPECT_FALSE(SaveUserTree(*other, szFile));
        chmod(dir.Path().c_str(), 0700);
        EXPECT_EQ(PhotoIndexTest::ReadFile(dir.File("UserSearchTree.db")), rgFirst);
    }
    // Missing and empty files give no catalogues.
    auto none = CatalogRoot();
    EXPECT_FALSE(LoadUserTree(*none, PhotoIndexTest::Wide(dir.File("missing.db"))));
    PhotoIndexTest::WriteFile(dir.File("empty.db"), {});
    EXPECT_FALSE(LoadUserTree(*none, PhotoIndexTest::Wide(dir.File("empty.db"))));
    EXPECT_TRUE(none->m_rgChilds.empty());
}

TEST(UserCatalog, BadLengthsEndTheReadingWithTheEarlierCataloguesKept)
{
    auto root = CatalogRoot();
    UserCatalogTree::CreateCatalog(root.get(), L"Good", Condition(1));
    const std::vector<uint8_t> rgGood = Bytes(*root);
    const std::vector<uint8_t> rgAfter = rgGood; // a well-formed record behind the bad one, never reached
    struct CASE
    {
        const char* szWhy;
        std::vector<uint8_t> rgBad;
        bool bLast = false; // the damage is the end of the file (a record cut short)
    } cases[] = {
        {"length 0", RawRecord(0, 200)},
        {"length 1", RawRecord(1, 200)},
        {"length 129, no room for a name and count", RawRecord(129, 200)},
        {"length 8193", RawRecord(8193, 8193)},
        {"length 65535", RawRecord(65535, 300)},
        {"record cut short", RawRecord(7855, 4000), true},
        {"a lone length byte", std::vector<uint8_t>{0x01}, true},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        const std::vector<uint8_t> rg = c.bLast ? Join({rgGood, c.rgBad}) : Join({rgGood, c.rgBad, rgAfter});
        auto back = CatalogRoot();
        LoadUserTree(*back, rg.data(), rg.size());
        EXPECT_EQ(Shape(back.get()), "Good;");
    }
    // Lengths from 130 up to 8192 are read: the condition is what lies between the name and the count.
    for (uint16_t nLength : {uint16_t(130), uint16_t(131), uint16_t(1000), uint16_t(8192)})
    {
        SCOPED_TRACE(nLength);
        std::vector<uint8_t> rg = RawRecord(nLength, nLength, L"odd");
        if (nLength > 140)
            rg[2 + 128 + 4] = 77; // item 0's first value
        auto back = CatalogRoot();
        ASSERT_TRUE(LoadUserTree(*back, rg.data(), rg.size()));
        EXPECT_EQ(Shape(back.get()), "odd;");
        EXPECT_EQ(Child(back.get(), 0)->m_Condition.rgItems[0].nValue1, nLength > 140 ? 77 : 0);
    }
}

TEST(UserCatalog, NamesAndTextsAreCutAndTerminated)
{
    auto root = CatalogRoot();
    const std::wstring sz40(40, L'n');
    CSearchNode* pNode = UserCatalogTree::CreateCatalog(root.get(), sz40.c_str(), Condition(1));
    EXPECT_EQ(Name(pNode), std::wstring(31, L'n'));
    // A name set some other way is cut on the way out.
    pNode->m_strName = sz40.c_str();
    std::vector<uint8_t> rg = Bytes(*root);
    // Unterminated texts in the file: a full name field and full word and tag fields.
    for (size_t i = 0; i < 32; ++i)
        rg[2 + 4 * i] = 'x';
    for (size_t i = 0; i < 64; ++i)
        rg[130 + 12 + 4 * i] = 'y';
    for (size_t i = 0; i < 256; ++i)
        rg[130 + 6700 + 4 * i] = 'z';
    auto back = CatalogRoot();
    ASSERT_TRUE(LoadUserTree(*back, rg.data(), rg.size()));
    const CSearchNode* p = Child(back.get(), 0);
    EXPECT_EQ(Name(p), std::wstring(31, L'x'));
    EXPECT_EQ(std::wcslen(p->m_Condition.rgItems[0].szText), 63u);
    EXPECT_EQ(std::wcslen(p->m_Condition.szTags), 255u);
}

TEST(UserCatalog, DepthAndCountAreBounded)
{
    // A chain deeper than the cap: the catalogues down to the cap are kept.
    auto root = CatalogRoot();
    CSearchNode* p = root.get();
    for (int i = 0; i < MAX_DEPTH + 8; ++i)
        p = UserCatalogTree::CreateCatalog(p, L"d", Condition(i));
    const std::vector<uint8_t> rgDeep = Bytes(*root);
    auto back = CatalogRoot();
    ASSERT_TRUE(LoadUserTree(*back, rgDeep.data(), rgDeep.size()));
    int nDepth = 0;
    for (const CTreeNode* q = back.get(); !q->m_rgChilds.empty(); q = q->m_rgChilds[0])
        ++nDepth;
    EXPECT_EQ(nDepth, MAX_DEPTH);

    // A record claiming 65535 children, each record after it valid: no more than MAX_NODES nodes in all.
    std::vector<uint8_t> rgOne = RawRecord(7855, 7855, L"c");
    std::vector<uint8_t> rgMany(rgOne.size() * size_t(MAX_NODES + 11));
    for (size_t n = 0; n < rgMany.size(); n += rgOne.size())
        std::memcpy(rgMany.data() + n, rgOne.data(), rgOne.size());
    PutU16(rgMany, rgOne.size() - 2, 0xFFFF);
    auto many = CatalogRoot();
    ASSERT_TRUE(LoadUserTree(*many, rgMany.data(), rgMany.size()));
    ASSERT_EQ(many->m_rgChilds.size(), 1u);
    EXPECT_EQ(many->m_rgChilds[0]->m_rgChilds.size(), size_t(MAX_NODES - 1));
}

TEST(UserCatalog, DeletingACatalogueRemovesItsSubtreeAndTheSavedFileFollows)
{
    CTempDir dir;
    const std::wstring szFile = PhotoIndexTest::Wide(dir.File("UserSearchTree.db"));
    auto root = SampleTree();
    CSearchNode* pTrips = const_cast<CSearchNode*>(Child(root.get(), 1));
    const CTreeNode* pRome = pTrips->m_rgChilds[0];
    EXPECT_TRUE(UserCatalogTree::IsInSubtree(pRome, pTrips));
    EXPECT_FALSE(UserCatalogTree::IsInSubtree(Child(root.get(), 0), pTrips));
    // The root and nodes that are no catalogues stay.
    EXPECT_FALSE(UserCatalogTree::DeleteCatalog(root.get()));
    std::unique_ptr<CSearchNode> stray(Node(nullptr, L"stray", true, true));
    EXPECT_FALSE(UserCatalogTree::DeleteCatalog(stray.get()));
    ASSERT_TRUE(UserCatalogTree::DeleteCatalog(pTrips));
    ASSERT_TRUE(SaveUserTree(*root, szFile));
    auto back = CatalogRoot();
    ASSERT_TRUE(LoadUserTree(*back, szFile));
    EXPECT_EQ(Shape(back.get()), "Family;Pets;");

    // Editing replaces name and condition; a new catalogue expands its parent.
    CSearchNode* pPets = const_cast<CSearchNode*>(Child(back.get(), 1));
    ASSERT_TRUE(UserCatalogTree::EditCatalog(pPets, L"Cats", Condition(7)));
    EXPECT_EQ(Name(pPets), L"Cats");
    EXPECT_EQ(pPets->m_Condition.rgItems[SEARCH_CONDITION::WIDTH].nValue1, 7);
    EXPECT_FALSE(UserCatalogTree::EditCatalog(back.get(), L"x", Condition(1)));
    EXPECT_NE(UserCatalogTree::CreateCatalog(pPets, L"Kitten", Condition(8)), nullptr);
    EXPECT_TRUE(pPets->m_bExpanded);
    std::unique_ptr<CSearchNode> plain(Node(nullptr, L"plain"));
    EXPECT_EQ(UserCatalogTree::CreateCatalog(plain.get(), L"no", Condition(1)), nullptr);
}

TEST(TreeNodeSearch, NewNodeIsZeroAndDeletingItDeletesItsSubtree)
{
    CSearchNode fresh;
    EXPECT_EQ(fresh.m_bHasCondition + fresh.m_bTagNode + fresh.m_bUserNode + fresh.m_nFound, 0);
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&fresh.m_Condition),
                                   reinterpret_cast<const uint8_t*>(&fresh.m_Condition) + sizeof(SEARCH_CONDITION)),
              std::vector<uint8_t>(sizeof(SEARCH_CONDITION), 0));
    auto root = SampleTree();
    EXPECT_EQ(Child(Child(root.get(), 1), 0)->GetLevel(), 2);
    root->FreeChilds();
    EXPECT_TRUE(root->m_rgChilds.empty());
    // Sorting catalogues by name uses the base's sort.
    auto sorted = SampleTree();
    sorted->Sort(CTreeNode::SORT_BY_NAME);
    EXPECT_EQ(ChildNames(sorted.get()), (std::vector<std::wstring>{L"Family", L"Pets", L"Trips"}));
}
