// The loaders under load: a render thread draws a photo list (queuing a task for every empty cell and reading the
// others) while the main thread resets the list again and again and handles the loaders' messages, all in the
// documented lock order (sprite lock, then the first loader's, then the second's). Run under ThreadSanitizer and
// AddressSanitizer it proves the absence of races, use after free and deadlock; here it also checks that the cells
// of the last list all get their pictures.
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Tests/RenderWindow/DataView/HelpLoaderFixture.h"

using namespace HelpLoaderFixture;

namespace
{
// Cells of one list; tasks to queue before the test ends; resets at least.
constexpr int LIST_ITEMS = 30;
constexpr int MIN_TASKS = 1000;
constexpr int MIN_RESETS = 20;
// Passes the render thread draws of each list before the next reset.
constexpr int PASSES_PER_LIST = 3;

// A photo list stand-in. Draw runs on the render thread; Reset and HandleMessage on the main thread.
class CStressList
{
public:
    explicit CStressList(std::vector<std::wstring> rgPaths) : m_rgPaths(std::move(rgPaths)) {}
    ~CStressList() { Reset(0); }

    // One render pass: every empty cell asks the first loader for its picture; the others are read.
    void Draw()
    {
        std::lock_guard<std::mutex> sprite(m_csSprite);
        CHelpLoaderLock loaders;
        for (size_t i = 0; i < m_rgItems.size(); ++i)
        {
            ITEM& item = *m_rgItems[i];
            if (!item.img.m_pBits)
            {
                if (loaders.First())
                {
                    loaders.First()->HelpLoad(item.nID, &item.img, HELP_LOAD_QUICK,
                                              m_rgPaths[i % m_rgPaths.size()].c_str(), Requester(), item.nID,
                                              &item.exif);
                    ++m_nQueued;
                }
                continue;
            }
            m_nChecksum += item.img.GetPixel(int(item.img.m_nWidth) - 1, int(item.img.m_nHeight) - 1).g +
                           item.exif.m_nHeight;
        }
    }

    // Frees every cell and makes nItems new ones.
    void Reset(int nItems)
    {
        std::lock_guard<std::mutex> sprite(m_csSprite);
        CHelpLoaderLock loaders;
        m_rgItems.clear();
        for (int i = 0; i < nItems; ++i)
            m_rgItems.push_back(std::make_unique<ITEM>());
    }

    // The message handler: the cell named by the message is redrawn, if it still exists.
    void HandleMessage(const CFakeSpriteServices::POSTED& m)
    {
        ASSERT_EQ(MSG_THUMBNAIL_READY, m.nId);
        std::lock_guard<std::mutex> sprite(m_csSprite);
        CHelpLoaderLock loaders;
        for (const auto& pItem : m_rgItems)
            if (pItem->nID == m.wParam)
            {
                EXPECT_NE(nullptr, pItem->img.m_pBits) << "a message follows a written picture";
                if (pItem->img.m_pBits)
                    m_nChecksum += pItem->img.GetPixel(0, 0).r;
            }
    }

    int CountEmptyCells()
    {
        std::lock_guard<std::mutex> sprite(m_csSprite);
        CHelpLoaderLock loaders;
        int n = 0;
        for (const auto& pItem : m_rgItems)
            n += pItem->img.m_pBits ? 0 : 1;
        return n;
    }

    int Queued() const { return m_nQueued.load(); }

    static CMessageSprite* Requester() { return CFakeSpriteServices::FakeSprite(1); }

private:
    std::mutex m_csSprite;
    std::vector<std::unique_ptr<ITEM>> m_rgItems;
    std::vector<std::wstring> m_rgPaths;
    std::atomic<int> m_nQueued{0};
    uint64_t m_nChecksum = 0;
};

// The render thread: draws a pass each time the main thread asks for some, until told to stop.
class CRenderThread
{
public:
    explicit CRenderThread(CStressList& list) : m_list(list), m_thread([this] { Run(); }) {}
    ~CRenderThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_cs);
            m_bStop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    // Asks for n passes and returns once they were drawn.
    void DrawPasses(int n)
    {
        std::unique_lock<std::mutex> lock(m_cs);
        m_nAsked += n;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_nDrawn == m_nAsked; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_cs);
        for (;;)
        {
            m_cv.wait(lock, [this] { return m_bStop || m_nDrawn < m_nAsked; });
            if (m_bStop)
                return;
            lock.unlock();
            m_list.Draw();
            lock.lock();
            ++m_nDrawn;
            m_cv.notify_all();
        }
    }

    CStressList& m_list;
    std::mutex m_cs;
    std::condition_variable m_cv;
    int m_nAsked = 0;
    int m_nDrawn = 0;
    bool m_bStop = false;
    std::thread m_thread;
};
} // namespace

TEST_F(HelpLoaderTest, StressListResetWhileTasksAreQueued)
{
    CStressList list({Files().Path("photo.jpg"), Files().Path("plain.png"), Files().Path("damaged.jpg"),
                      Files().Path("two")});
    {
        CRenderThread render(list);
        int nResets = 0;
        while (list.Queued() < MIN_TASKS || nResets < MIN_RESETS)
        {
            list.Reset(LIST_ITEMS);
            ++nResets;
            render.DrawPasses(PASSES_PER_LIST);
            for (const auto& m : Posted())
                list.HandleMessage(m);
            m_services.ClearPosted();
        }
        EXPECT_GE(list.Queued(), MIN_TASKS);

        // The last list stays: one more pass queues its empty cells, and every one of them gets a picture.
        render.DrawPasses(1);
        WaitIdle();
        EXPECT_EQ(0, list.CountEmptyCells());
        for (const auto& m : Posted())
            list.HandleMessage(m);
    }
    EXPECT_LT(m_rgDecodes[0].load(), list.Queued()) << "tasks of removed or finished cells were dropped";

    // Tasks still queued when the loaders stop are dropped with the queue (TearDown stops them right away).
    list.Reset(LIST_ITEMS);
    list.Draw();
}
