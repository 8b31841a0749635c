// The saved-masks list drawn by a render thread while the main thread stores, replaces and deletes saved masks: the
// rows draw from their own thumbnail copies, so nothing the main thread frees or rebuilds is read by the drawing
// (run under ThreadSanitizer by the thread-labelled test runs).
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Tests/Support/RenderPassLocks.h"
#include "Tests/Trevix/Edit/Panels/MaskPanelFixture.h"

namespace
{
class MaskListStress : public MaskPanelFixture
{
};

TEST_F(MaskListStress, RenderThreadDrawsRowsWhileMasksAreStoredReplacedAndDeleted)
{
    constexpr int ROUNDS = 1000;
    Page(64, 48);
    CSMaskList& list = Masks().GetList();
    Masks().MoveSprite(0, 0, 220, 400);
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
        SelectRect(i % 50, (i * 7) % 40, 1 + i % 13, 1 + i % 7, static_cast<uint8_t>(1 + i % 255));
        Masks().AddMaskWithName(i % 3 ? L"a" : L"b");  // stored, then replaced in place
        Masks().AddMaskWithName(Str("Lastarea"));
        if (i % 4 == 3)
            Masks().DeleteMask(0);
        if (i % 10 == 9)
            Masks().RecoverMask(static_cast<int>(Doc().m_rgpMasks.size()) - 1);
    }
    // The drawing ran alongside the changes before it stops.
    while (nFrames < 10)
        std::this_thread::yield();
    bStop = true;
    render.join();

    ASSERT_EQ(static_cast<int>(Doc().m_rgpMasks.size()), list.GetItemCount());
    for (int i = 0; i < list.GetItemCount(); ++i)
    {
        const CHalvicImage8* pRow = list.GetRowThumb(i);
        ASSERT_TRUE(pRow);
        EXPECT_NE(pRow, &Doc().m_rgpMasks[static_cast<size_t>(i)]->m_Thumbnail) << "a row of its own";
        EXPECT_TRUE(TestImages::ImagesNear(Doc().m_rgpMasks[static_cast<size_t>(i)]->m_Thumbnail, *pRow, 0));
    }
}
} // namespace
