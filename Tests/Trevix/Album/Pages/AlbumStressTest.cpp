// The folder page re-reading the shown folder while a render thread draws the folder tree and the photo list, as
// the folder watcher's events make it do, with the volumes root rebuilt meanwhile: the re-reads delete nodes the
// tree's rows point to, so no row may be drawn between a re-read and the rebuild of the rows (run under the
// address sanitizer by the sanitized test runs).
#include <atomic>
#include <filesystem>
#include <thread>

#include "Src/Settings/GlobalData.h"
#include "Tests/Support/RenderPassLocks.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

namespace fs = std::filesystem;

namespace
{
// The rows a tree shows for a root: every node below it whose ancestors are expanded, depth first.
int ShownRows(const CTreeNode& node)
{
    int n = 0;
    for (const CTreeNode* pChild : node.m_rgChilds)
        n += 1 + (pChild->m_bExpanded ? ShownRows(*pChild) : 0);
    return n;
}

class AlbumStress : public CAlbumPageFixture
{
};

TEST_F(AlbumStress, WatcherReReadsWhileTheTreeAndTheListAreDrawn)
{
    constexpr int ROUNDS = 200;
    for (int i = 0; i < 8; ++i)
    {
        Put("home/Photos/S" + std::to_string(i) + "/p.jpg");
        Put("home/Photos/S" + std::to_string(i) + "/Deeper/q.jpg");
        Put("home/Photos/photo" + std::to_string(i) + ".jpg");
    }
    Put("volumes/Disk/v.jpg");
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    ASSERT_TRUE(StartPage());
    CSFolderTree& tree = Folders().GetTree();
    // The shown folder's sub-folders expanded, so its re-read deletes nodes that rows show.
    Folders().GetCurNode()->m_bExpanded = true;
    Folders().OnFolderExpand(Folders().GetCurNode());
    Settle();

    std::atomic<bool> bStop{false};
    std::atomic<int> nFrames{0};
    std::thread render([&] {
        unsigned int t = 0;
        while (!bStop)
        {
            {
                CRenderPassLocks locks(tree);
                tree.SetRedrawFlag();
                tree.RenderBaseLayer(t += 50);
            }
            {
                CRenderPassLocks locks(List());
                List().SetRedrawFlag();
                List().RenderBaseLayer(t);
            }
            ++nFrames;
        }
    });
    for (int i = 0; i < ROUNDS; ++i)
    {
        // Folders come and go on disk, as another program makes and removes them.
        const std::string szChanging = "home/Photos/S" + std::to_string(i % 8) + "/New" + std::to_string(i);
        if (i % 3 == 0)
            MakeFolder(szChanging);
        else
            fs::remove_all(m_dir.File("home/Photos/S" + std::to_string((i + 5) % 8) + "/New" + std::to_string(i - 1)));
        Page().PostMessage(CSAlbumPage::MSG_REFRESH_FOLDER, 0, 0, nullptr);
        if (i % 20 == 19)
            Page().PostMessage(CSAlbumPage::MSG_VOLUMES_CHANGED, 0, 0, nullptr);
        m_h.Pump();
    }
    while (nFrames < 10)
        std::this_thread::yield();
    bStop = true;
    render.join();
    Settle();

    // Nothing lost: the folder is still shown with all its photos, and the rows are the tree's shown nodes.
    ASSERT_EQ(FolderPath("home/Photos"), Folders().GetCurPath());
    int nPhotos = 0;
    for (int i = 0; i < List().GetItemCount(); ++i)
        nPhotos += List().GetPhotoItem(i)->IsFolder() ? 0 : 1;
    EXPECT_EQ(8, nPhotos);
    EXPECT_EQ(ShownRows(Folders().GetRootNode()), tree.GetItemCount());
    for (int i = 0; i < tree.GetItemCount(); ++i)
        EXPECT_NE(nullptr, tree.GetItemNode(i));
    EXPECT_EQ(Folders().GetCurNode(), tree.GetCurSelNode());
}
} // namespace
