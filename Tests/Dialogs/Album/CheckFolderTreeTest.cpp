// The check-box folder tree: each row drawn with the checked or the unchecked box by its folder's mark or an
// ancestor's, and a sub-folder read later copying the mark. (That every click on a row toggles, with no selection
// band, is the search scope dialog's test.)
#include "Src/Dialogs/Album/CheckFolderTree.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Folder/FolderNode.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Support/SpriteHarness.h"

namespace fs = std::filesystem;

namespace
{
class CheckFolderTreeTest : public ::testing::Test
{
protected:
    CheckFolderTreeTest()
    {
        fs::create_directories(m_dir.File("home/A/A1"));
        fs::create_directories(m_dir.File("home/B"));
    }
    ~CheckFolderTreeTest() override
    {
        m_tree.SetRoot(nullptr);
        m_tree.Free(true);
        m_root.Free();
        m_h.Pump();
    }

    // The tree over the temp home root, its root folder open.
    void MakeTree()
    {
        ASSERT_TRUE(m_tree.Create(nullptr, &m_h, 2, wxRect(10, 10, 260, 200), 2));
        m_h.AddTopSprite(&m_tree);
        InitRootFolder(&m_root, nullptr, {wxString::FromUTF8(m_dir.File("home/")).ToStdWstring()});
        Top()->m_bExpanded = true;
        m_tree.SetRoot(&m_root);
        m_tree.UpdateTable();
    }
    CFolderNode* Top() { return static_cast<CFolderNode*>(m_root.m_rgChilds[0]); }
    CFolderNode* Child(const char* pszName)
    {
        for (CTreeNode* p : Top()->m_rgChilds)
            if (std::wstring(p->m_strName.m_pStr) == wxString::FromUTF8(pszName).ToStdWstring())
                return static_cast<CFolderNode*>(p);
        return nullptr;
    }

    CSpriteHarness m_h{640, 480};
    CTempDir m_dir;
    CFolderNode m_root;
    CSCheckFolderTree m_tree;
};

TEST_F(CheckFolderTreeTest, RowsShowTheBoxOfTheirFolderOrAnAncestorsMark)
{
    MakeTree();
    ASSERT_TRUE(m_tree.CheckPicture(true) && m_tree.CheckPicture(false));
    EXPECT_NE(m_tree.CheckPicture(true), m_tree.CheckPicture(false));
    CFolderNode* pA = Child("A");
    CFolderNode* pB = Child("B");
    ASSERT_TRUE(pA && pB);
    pA->Check(true);
    ASSERT_TRUE(CSpriteHarness::RenderNow(m_tree));
    EXPECT_EQ(m_tree.CheckPicture(true), pA->m_pIcon);
    EXPECT_EQ(m_tree.CheckPicture(false), pB->m_pIcon);
    EXPECT_EQ(m_tree.CheckPicture(false), Top()->m_pIcon);

    // A's sub-folder, read after A was chosen, copies the mark and shows checked once its row is drawn.
    SearchNode(pA, 1, nullptr);
    pA->m_bExpanded = true;
    m_tree.UpdateTable();
    ASSERT_EQ(1u, pA->m_rgChilds.size());
    auto* pA1 = static_cast<CFolderNode*>(pA->m_rgChilds[0]);
    EXPECT_TRUE(pA1->m_bChecked);
    pA1->m_bChecked = false; // covered by A all the same
    ASSERT_TRUE(CSpriteHarness::RenderNow(m_tree));
    EXPECT_EQ(m_tree.CheckPicture(true), pA1->m_pIcon);
}

} // namespace
