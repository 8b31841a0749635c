// The folder tree's photo counts read back from its canvas, the drop-target row while files are dragged over it,
// photos dropped on a folder row, and the tag strip's folder names.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Folder/FolderNode.h"
#include "Src/Trevix/Album/Pages/FolderTreeCtrls.h"
#include "Tests/Support/SpriteHarness.h"
#include "Tests/Common/TestEnv.h"

namespace fs = std::filesystem;

namespace
{
// Drives the tree control without the folder page. Tests that need rows call MakeTree first; the
// tag strip test does without it, so the destructor has to cope with a tree that was never
// created.
class FolderTreeCtrlTest : public ::testing::Test
{
protected:
    FolderTreeCtrlTest()
    {
        // EXPECT is used because a fatal ASSERT returns from its function, which a constructor
        // does not allow.
        EXPECT_TRUE(m_icons.Create(g_App.m_BasicRes.GetSkinPath(L"foldertree.png").c_str(), 16));
        fs::create_directories(m_dir.File("home/Pics"));
        fs::create_directories(m_dir.File("home/Empty"));
        std::ofstream(m_dir.File("home/Pics/old.jpg")) << "old";
    }

    ~FolderTreeCtrlTest() override
    {
        // The tree lets go of the nodes before m_root frees them, since its rows point to them;
        // pending work is pumped while the members still exist.
        m_tree.SetRoot(nullptr);
        m_tree.Free(true);
        m_root.Free();
        m_h.Pump();
    }

    // The tree over the temp home root, read one level down and expanded.
    void MakeTree()
    {
        ASSERT_TRUE(m_tree.Create(nullptr, &m_h, 2, wxRect(10, 10, 260, 200), 2));
        m_h.AddTopSprite(&m_tree);
        // Puts the home folder in as the root's first child, which Top() relies on.
        InitRootFolder(&m_root, &m_icons, {Home()});
        // Expanded before UpdateTable, which builds the rows from the nodes' state at that moment;
        // otherwise Pics and Empty would have no rows.
        Top()->m_bExpanded = true;
        m_tree.SetRoot(&m_root);
        m_tree.UpdateTable();
    }

    std::wstring Home() const { return wxString::FromUTF8(m_dir.File("home/")).ToStdWstring(); }
    // Valid only after MakeTree, as the root has no child before it.
    CFolderNode* Top() { return static_cast<CFolderNode*>(m_root.m_rgChilds[0]); }
    int RowOf(const CFolderNode* pNode)
    {
        for (int i = 0; i < m_tree.GetItemCount(); ++i)
            if (m_tree.GetItemNode(i) == pNode)
                return i;
        return -1;
    }
    // x 200 lies inside the 260 wide tree and y is the middle of the row.
    wxPoint RowPoint(int nRow) { return wxPoint(200, m_tree.GetItemYPos(nRow) + m_tree.GetItemHeight() / 2); }

    // Members are destroyed in reverse order, so the harness, declared first, outlives the tree
    // that was added to it.
    CSpriteHarness m_h{640, 480};
    CTempDir m_dir;
    CHalvicImageList m_icons;
    CFolderNode m_root;
    CSFolderTree m_tree;
};

// The expected picture is the tree drawn with count 0 plus the digits put on by hand. Comparing
// whole canvases also catches digits drawn on a wrong row or pixels left over from the previous
// count.
TEST_F(FolderTreeCtrlTest, PhotoCountsAreDrawnOverTheIconAsDigitsBelowAHundredAndAPlusAbove)
{
    MakeTree();
    CFolderNode* pTop = Top();
    const int nRow = RowOf(pTop);
    ASSERT_GE(nRow, 0);
    const struct
    {
        int nCount;
        const wchar_t* pszShown; // null: nothing drawn
    } rgCases[] = {{0, nullptr}, {7, L"7"}, {42, L"42"}, {99, L"99"}, {100, L"+"}, {5000, L"+"}};
    // The tree's own canvas, as its last drawing left it.
    auto canvasNow = [&](CHalvicImage8* pCopy) {
        // The canvas is copied because the next drawing changes it.
        ASSERT_TRUE(CSpriteHarness::RenderNow(m_tree));
        const CHalvicImage8& canvas = m_tree.m_bmpCavas;
        ASSERT_TRUE(pCopy->Create(canvas.m_nWidth, canvas.m_nHeight));
        std::copy_n(canvas.m_pBits, canvas.m_nTotalPixel, pCopy->m_pBits);
    };
    pTop->m_nPhotoCount = 0;
    CHalvicImage8 blank;
    canvasNow(&blank);
    const CHalvicImage8* pBlank = &blank;
    const TREE_ITEM_FLAT row = m_tree.GetItem(nRow);
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nCount);
        pTop->m_nPhotoCount = c.nCount;
        CHalvicImage8 drawn;
        canvasNow(&drawn);
        const CHalvicImage8* pDrawn = &drawn;
        CHalvicImage8 expected;
        ASSERT_TRUE(expected.Create(pBlank->m_nWidth, pBlank->m_nHeight));
        std::copy_n(pBlank->m_pBits, pBlank->m_nTotalPixel, expected.m_pBits);
        if (c.pszShown)
        {
            // The x position depends on the length of the text, not on the count: 7 and + are
            // narrow, 42 and 99 are wide, so 5000 sits where 7 does.
            const int x = row.nExpanderRight + (wcslen(c.pszShown) == 1 ? CSFolderTree::COUNT_X_NARROW
                                                                      : CSFolderTree::COUNT_X_WIDE);
            g_App.m_BasicRes.PutDigi(&expected, c.pszShown, x, m_tree.GetItemYPos(nRow) + CSFolderTree::COUNT_Y,
                                     g_App.m_Skin.m_rgSkinColor[5], false);
        }
        EXPECT_TRUE(std::equal(expected.m_pBits, expected.m_pBits + expected.m_nTotalPixel, pDrawn->m_pBits,
                               [](const CPixel8& a, const CPixel8& b) {
                                   return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
                               }));
        if (c.nCount == 42)
            CSpriteHarness::WritePng(*pDrawn, "album-folder-tree-count");
    }
}

// A false result does not mean that the target stayed: it comes back for the same row and also for
// the point below the rows, where the target is cleared to -1.
TEST_F(FolderTreeCtrlTest, DraggingOverMarksTheRowUnderThePointerAndLeavingItClearsIt)
{
    MakeTree();
    const int nRow = RowOf(Top());
    EXPECT_TRUE(m_tree.OnDragOver(RowPoint(nRow)));
    EXPECT_EQ(nRow, m_tree.GetDropTargetItem());
    EXPECT_FALSE(m_tree.OnDragOver(RowPoint(nRow))) << "the same row again changes nothing";
    // With a height of 200 this is y 198, below the few rows of this small tree.
    EXPECT_FALSE(m_tree.OnDragOver(wxPoint(200, m_tree.m_rectInParent.height - 2)));
    EXPECT_EQ(-1, m_tree.GetDropTargetItem());
}

// Three files cover the three outcomes: new.jpg moves, old.jpg stays because Pics already has that
// name, and notes.txt stays because it is no photo. The two old.jpg files differ in content, so a
// replacement would show.
TEST_F(FolderTreeCtrlTest, PhotosDroppedOnARowMoveIntoItsFolderWithoutReplacingAnything)
{
    MakeTree();
    const CFolderNode* pPics = nullptr;
    // The folder is searched by path, so the order in which the children were read does not
    // matter.
    for (CTreeNode* p : Top()->m_rgChilds)
        if (static_cast<CFolderNode*>(p)->GetPathText() == Home() + L"Pics/")
            pPics = static_cast<CFolderNode*>(p);
    ASSERT_TRUE(pPics);
    const int nRow = RowOf(pPics);
    ASSERT_GE(nRow, 0);
    fs::create_directories(m_dir.File("from"));
    std::ofstream(m_dir.File("from/new.jpg")) << "new";
    std::ofstream(m_dir.File("from/old.jpg")) << "other";
    std::ofstream(m_dir.File("from/notes.txt")) << "text";
    wxArrayString files;
    for (const char* psz : {"from/new.jpg", "from/old.jpg", "from/notes.txt"})
        files.Add(wxString::FromUTF8(m_dir.File(psz)));
    // Static because the handler is a plain function pointer and its lambda can capture nothing;
    // set to 0 here since the value would outlive a repeated run.
    static int s_nReports;
    s_nReports = 0;
    const DialogMessageBoxFn pfnOld = SetDialogMessageBox([](const std::wstring&, int, int, bool) {
        ++s_nReports;
        return 5100;
    });
    // Marks the row first, so the -1 after the drop shows that dropping clears the mark.
    m_tree.OnDragOver(RowPoint(nRow));
    EXPECT_TRUE(m_tree.OnDropFile(RowPoint(nRow), files));
    SetDialogMessageBox(pfnOld);
    EXPECT_EQ(-1, m_tree.GetDropTargetItem());
    EXPECT_TRUE(fs::exists(m_dir.File("home/Pics/new.jpg")));
    EXPECT_FALSE(fs::exists(m_dir.File("from/new.jpg")));
    std::ifstream old(m_dir.File("home/Pics/old.jpg"));
    std::string szOld;
    old >> szOld;
    EXPECT_EQ("old", szOld) << "never replaced";
    EXPECT_TRUE(fs::exists(m_dir.File("from/old.jpg")));
    EXPECT_TRUE(fs::exists(m_dir.File("from/notes.txt")));
    // Two files stayed behind, yet there is a single report for the whole drop.
    EXPECT_EQ(1, s_nReports);

    EXPECT_FALSE(m_tree.OnDropFile(wxPoint(200, m_tree.m_rectInParent.height - 2), files)) << "no row";
}

// Either kind of slash is cut, but a lone slash stays, or the file system root would have an empty
// name; an empty path stays empty.
TEST_F(FolderTreeCtrlTest, TagStripNamesFoldersWithoutTheirFinalSlash)
{
    CFolderNode root;
    const struct
    {
        const wchar_t* pszSubPath;
        const wchar_t* pszName;
    } rgCases[] = {{L"/home/user/", L"/home/user"}, {L"Pics/", L"Pics"}, {L"/", L"/"}, {L"a\\", L"a"}, {L"", L""}};
    CSFolderTag tag;
    for (const auto& c : rgCases)
    {
        CFolderNode node;
        node.m_strSubPath = c.pszSubPath;
        EXPECT_EQ(std::wstring(c.pszName), tag.GetNodeName(&node)) << wxString(c.pszSubPath);
    }
    CFolderNode node;
    const std::wstring szLong(200, L'x');
    node.m_strSubPath = szLong.c_str();
    // NAME_CHARS - 3 letters and two dots make NAME_CHARS - 1 characters, which leaves one place
    // for the terminating null.
    EXPECT_EQ(std::wstring(CSFolderTag::NAME_CHARS - 3, L'x') + L"..", tag.GetNodeName(&node)) << "cut to the buffer";
}
} // namespace
