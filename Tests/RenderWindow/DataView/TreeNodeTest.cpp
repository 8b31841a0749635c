// Tree node: freeing a subtree through each child's own Free or through ClearNode, what Free keeps, the level
// counted through parent pointers, releasing the name pictures of a subtree, and sorting the direct children by
// name (without case, nameless first) and by data.
#include "Lib/RenderWindow/DataView/TreeNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/RenderWindow/DataView/TreeTestFixture.h"

using namespace TreeTest;

namespace
{
// A node type that records which of its operations ran.
class CTracingNode : public CTreeNode
{
public:
    explicit CTracingNode(std::vector<std::string>* pLog, std::string szName) : m_pLog(pLog), m_szName(std::move(szName))
    {
    }
    ~CTracingNode() override { m_pLog->push_back("delete " + m_szName); }
    void Free() override
    {
        m_pLog->push_back("free " + m_szName);
        CTreeNode::Free();
    }
    std::vector<std::string>* m_pLog;
    std::string m_szName;
};

std::string ChildNames(const CTreeNode& node)
{
    std::string s;
    for (const CTreeNode* p : node.m_rgChilds)
        s += (s.empty() ? "" : " ") + (p->m_strName.m_pStr ? Narrow(p->m_strName.m_pStr) : std::string("(none)"));
    return s;
}

void Fill(CHalvicImage8& img)
{
    ASSERT_TRUE(img.Create(4, 4));
}
} // namespace

TEST(TreeNode, FreeFreesEachChildThroughItsOwnFreeAndKeepsDataAndIcon)
{
    std::vector<std::string> log;
    CHalvicImage8 icon;
    {
        CTreeNode root;
        root.m_strName = L"root";
        root.m_bExpanded = true;
        root.m_nData = 42;
        root.m_pIcon = &icon;
        Fill(root.m_bmpName);
        auto* a = new CTracingNode(&log, "a");
        a->m_rgChilds.push_back(new CTracingNode(&log, "a1"));
        root.m_rgChilds.push_back(a);
        root.m_rgChilds.push_back(new CTracingNode(&log, "b"));
        root.Free();
        EXPECT_EQ((std::vector<std::string>{"free a", "free a1", "delete a1", "delete a", "free b", "delete b"}), log);
        EXPECT_TRUE(root.m_rgChilds.empty());
        EXPECT_FALSE(root.m_bExpanded);
        EXPECT_EQ(nullptr, root.m_strName.m_pStr);
        EXPECT_EQ(nullptr, root.m_bmpName.m_pBits);
        EXPECT_EQ(42u, root.m_nData);
        EXPECT_EQ(&icon, root.m_pIcon);
    }
}

TEST(TreeNode, ClearNodeEmptiesChildrenWithoutTheirOwnFree)
{
    std::vector<std::string> log;
    CTreeNode root;
    auto* a = new CTracingNode(&log, "a");
    a->m_rgChilds.push_back(new CTracingNode(&log, "a1"));
    root.m_rgChilds.push_back(a);
    root.ClearNode();
    EXPECT_EQ((std::vector<std::string>{"delete a1", "delete a"}), log);
    EXPECT_TRUE(root.m_rgChilds.empty());
}

TEST(TreeNode, TheDestructorDeletesTheWholeSubtree)
{
    std::vector<std::string> log;
    {
        CTreeNode root;
        auto* a = new CTracingNode(&log, "a");
        a->m_rgChilds.push_back(new CTracingNode(&log, "a1"));
        root.m_rgChilds.push_back(a);
    }
    // The root's destructor frees each child through the child's own Free, which takes the grandchildren along.
    EXPECT_EQ((std::vector<std::string>{"free a", "free a1", "delete a1", "delete a"}), log);
}

TEST(TreeNode, LevelCountsAncestorsAndNameBitmapsGoForTheWholeSubtree)
{
    CTreeNode root;
    CTreeNode* a = AddNode(&root, L"a");
    CTreeNode* b = AddNode(a, L"b");
    CTreeNode* c = AddNode(b, L"c");
    EXPECT_EQ(0, root.GetLevel());
    EXPECT_EQ(1, a->GetLevel());
    EXPECT_EQ(3, c->GetLevel());
    for (CTreeNode* p : {&root, a, b, c})
        Fill(p->m_bmpName);
    a->FreeNameBmp();
    EXPECT_NE(nullptr, root.m_bmpName.m_pBits);
    for (CTreeNode* p : {a, b, c})
        EXPECT_EQ(nullptr, p->m_bmpName.m_pBits);
}

TEST(TreeNode, SortOrdersTheDirectChildrenByNameOrByData)
{
    CTreeNode root;
    const struct
    {
        const wchar_t* pszName;
        uint32_t nData;
    } rgNodes[] = {{L"delta", 3}, {L"Alpha", 0xFFFFFFFFu}, {nullptr, 7}, {L"charlie", 1}, {L"BRAVO", 0}};
    for (const auto& n : rgNodes)
    {
        CTreeNode* p = new CTreeNode();
        p->m_strName = n.pszName;
        p->m_nData = n.nData;
        root.m_rgChilds.push_back(p);
    }
    CTreeNode* pGrand = AddNode(root.m_rgChilds[0], L"z");
    AddNode(root.m_rgChilds[0], L"a");

    root.Sort(CTreeNode::SORT_BY_NAME);
    EXPECT_EQ("(none) Alpha BRAVO charlie delta", ChildNames(root));
    // Only the direct children move.
    EXPECT_EQ(pGrand, root.m_rgChilds[4]->m_rgChilds[0]);

    root.Sort(CTreeNode::SORT_BY_DATA); // unsigned: 0xFFFFFFFF is the largest
    EXPECT_EQ("BRAVO charlie delta (none) Alpha", ChildNames(root));

    root.Sort(5); // any other kind changes nothing
    EXPECT_EQ("BRAVO charlie delta (none) Alpha", ChildNames(root));
}
