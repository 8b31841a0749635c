// The layer list drawn by a render thread while the main thread adds, deletes, merges and moves layers through the
// panel and rebuilds the rows after each change: the rows compare themselves with the document under its lock and
// build thumbnails with their layer locked (run under ThreadSanitizer by the thread-labelled test runs).
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/WideText.h"
#include "Tests/Support/RenderPassLocks.h"
#include "Tests/Trevix/Edit/Panels/LayerPanelFixture.h"

namespace
{
class LayerPanelStress : public LayerPanelFixture
{
};

TEST_F(LayerPanelStress, RenderThreadDrawsRowsWhileLayersAreAddedDeletedMergedAndMoved)
{
    constexpr int ROUNDS = 500;
    ThreeLayers();
    CTempDir dir;
    const std::wstring szPhoto = S2W(dir.File("layer.png"));
    ASSERT_TRUE(TestImages::Ramp8(12, 9)->SaveToFile(szPhoto.c_str(), true));
    ChooseFileWith(szPhoto);
    CSLayerList& list = List();
    ASSERT_TRUE(list.RecreateCavas());
    std::atomic<bool> bStop{false};
    std::atomic<int> nFrames{0};
    std::thread render([&] {
        unsigned int t = 0;
        while (!bStop)
        {
            // As the render thread draws: the render lock, then the sprite locks from the top down to the list.
            CRenderPassLocks locks(list);
            list.SetRedrawFlag();
            list.RenderBaseLayer(t += 50);
            ++nFrames;
        }
    });
    for (int i = 0; i < ROUNDS; ++i)
    {
        switch (i % 5)
        {
        case 0:
        case 1:
            Layers().OnLoadLayer();
            break;
        case 2:
            Layers().OnLayerSwap(/*bUp=*/false);
            break;
        case 3:
            Layers().OnMerge();
            break;
        default:
            Layers().OnDel();
            break;
        }
        // The editor page's refresh after a change, as the view reports it.
        Refresh();
    }
    while (nFrames < 10)
        std::this_thread::yield();
    bStop = true;
    render.join();

    // The rows match the document and each shows its layer.
    const int nCount = Doc().GetLayerCount();
    ASSERT_EQ(nCount, list.GetItemCount());
    for (int nRow = 0; nRow < nCount; ++nRow)
        EXPECT_EQ(Doc().GetLayer(nCount - 1 - nRow), list.GetLayerNode(nRow)->m_pLayer) << nRow;
}
} // namespace
