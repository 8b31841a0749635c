// Posted sprite messages: delivery on the main thread checked by the receiver's id, posting order across threads,
// handlers that post, the repaint fan-out, closing dialogs and a closing window.
#include "Lib/RenderWindow/Core/RenderCore.h"

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

using TestSprites::CFakeDialog;
using TestSprites::CLogSprite;
using TestSprites::CTestCore;

namespace
{
constexpr uint32_t MSG_TEST = 4242;

std::unique_ptr<CLogSprite> MakeSprite(CTestCore& core, const char* szName, std::vector<std::string>* pLog = nullptr)
{
    auto p = std::make_unique<CLogSprite>(szName, pLog);
    EXPECT_TRUE(p->Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 0));
    return p;
}
} // namespace

TEST(RenderCoreMessage, DeliveredOnceWithItsFields)
{
    CTestCore core;
    auto pTo = MakeSprite(core, "to");
    auto pFrom = MakeSprite(core, "from");
    pTo->PostMessage(MSG_TEST, 7, -3, pFrom.get());
    EXPECT_TRUE(pTo->m_rgMessages.empty()) << "nothing is delivered before the event loop runs";
    EXPECT_EQ(1u, core.DeliverPendingMessages());
    ASSERT_EQ(1u, pTo->m_rgMessages.size());
    const SPRITE_MES& m = pTo->m_rgMessages[0];
    EXPECT_EQ(MSG_TEST, m.nMessage);
    EXPECT_EQ(7u, m.wParam);
    EXPECT_EQ(-3, m.lParam);
    EXPECT_EQ(pFrom.get(), m.pFrom);
    EXPECT_EQ(pTo.get(), m.pTo);
    EXPECT_EQ(0u, core.GetPendingMessageCount());
    EXPECT_EQ(0u, core.DeliverPendingMessages());
    EXPECT_EQ(1u, pTo->m_rgMessages.size());
}

TEST(RenderCoreMessage, ReceiverDestroyedBeforeDeliveryGetsNothing)
{
    CTestCore core;
    auto pTo = MakeSprite(core, "to");
    pTo->PostMessage(MSG_TEST, 1, 0, nullptr);
    core.PostMessage(pTo.get(), MSG_TEST, 2, 0, nullptr); // the worker form, by address
    pTo.reset();
    EXPECT_EQ(2u, core.DeliverPendingMessages()); // a use after free here is caught by AddressSanitizer
    EXPECT_EQ(0u, core.GetPendingMessageCount()) << "dropped records are freed";
}

TEST(RenderCoreMessage, NewSpriteAtTheDeadReceiversAddressGetsNothing)
{
    // The registry answers by the id captured at posting, so a newer sprite that happens to occupy the dead
    // receiver's memory is not mistaken for it.
    CTestCore core;
    alignas(CLogSprite) unsigned char storage[sizeof(CLogSprite)];
    auto* pOld = new (storage) CLogSprite("old", nullptr);
    ASSERT_TRUE(pOld->Create(nullptr, &core, 0, wxRect(0, 0, 5, 5), 0));
    pOld->PostMessage(MSG_TEST, 1, 0, nullptr);
    pOld->~CLogSprite();
    auto* pNew = new (storage) CLogSprite("new", nullptr);
    ASSERT_TRUE(pNew->Create(nullptr, &core, 0, wxRect(0, 0, 5, 5), 0));
    ASSERT_TRUE(g_MemID.IsMemValid(static_cast<const void*>(storage))) << "the address is live again";
    core.DeliverPendingMessages();
    EXPECT_TRUE(pNew->m_rgMessages.empty());
    pNew->~CLogSprite();
}

TEST(RenderCoreMessage, PostingOrderIsKeptFromWorkerThreads)
{
    CTestCore core;
    auto pTo = MakeSprite(core, "to");
    constexpr int PER_THREAD = 2000;
    std::vector<std::thread> rgWorkers;
    for (int t = 0; t < 3; t++)
        rgWorkers.emplace_back([&core, &pTo, t] {
            for (int i = 0; i < PER_THREAD; i++)
                core.PostMessage(pTo.get(), MSG_TEST, static_cast<uint64_t>(i), t, nullptr);
        });
    // The main thread delivers while the workers post.
    size_t nDelivered = 0;
    while (nDelivered < 3 * PER_THREAD)
        nDelivered += core.DeliverPendingMessages();
    for (std::thread& th : rgWorkers)
        th.join();
    std::vector<int> rgNext(3, 0);
    for (const SPRITE_MES& m : pTo->m_rgMessages)
    {
        ASSERT_EQ(static_cast<uint64_t>(rgNext[m.lParam]), m.wParam) << "thread " << m.lParam;
        rgNext[m.lParam]++;
    }
    EXPECT_EQ((std::vector<int>{PER_THREAD, PER_THREAD, PER_THREAD}), rgNext);
}

TEST(RenderCoreMessage, HandlerPostingToItselfIsServedInALaterDelivery)
{
    CTestCore core;
    auto pTo = MakeSprite(core, "to");
    int nDepth = 0, nMaxDepth = 0;
    pTo->m_fnOnMessage = [&](const SPRITE_MES& m) {
        nMaxDepth = std::max(nMaxDepth, ++nDepth);
        if (m.wParam < 3)
            pTo->PostMessage(MSG_TEST, m.wParam + 1, 0, pTo.get());
        --nDepth;
    };
    pTo->PostMessage(MSG_TEST, 0, 0, nullptr);
    core.DeliverPendingMessages();
    EXPECT_EQ(1u, pTo->m_rgMessages.size());
    EXPECT_EQ(1u, core.GetPendingMessageCount());
    while (core.DeliverPendingMessages())
    {
    }
    EXPECT_EQ(4u, pTo->m_rgMessages.size());
    EXPECT_EQ(1, nMaxDepth) << "never delivered from inside a handler";
}

// A handler that opens a modal dialog runs a nested delivery loop: the records queued behind its own are delivered
// there, once each and in order, and its own record, still queued while it runs, is not delivered again.
TEST(RenderCoreMessage, NestedLoopInAHandlerDeliversEveryRecordOnce)
{
    CTestCore core;
    auto pTo = MakeSprite(core, "to");
    std::vector<uint64_t> rgSeen;
    pTo->m_fnOnMessage = [&](const SPRITE_MES& m) {
        rgSeen.push_back(m.wParam);
        if (m.wParam == 1)
            while (core.DeliverPendingMessages())
            {
            }
    };
    for (uint64_t i = 0; i < 4; i++)
        pTo->PostMessage(MSG_TEST, i, 0, nullptr);
    core.DeliverPendingMessages();
    EXPECT_EQ((std::vector<uint64_t>{0, 1, 2, 3}), rgSeen);
    EXPECT_EQ(0u, core.GetPendingMessageCount());
    EXPECT_EQ(0u, core.DeliverPendingMessages()) << "every record left the queue";
}

TEST(RenderCoreMessage, RepaintReachesEveryMessageSpriteBelow)
{
    // A page with two levels of message sprites and a plain sprite among them.
    CTestCore core;
    CLogSprite page("page", nullptr), a("a", nullptr), b("b", nullptr), aa("aa", nullptr);
    TestSprites::CSolidSprite plain;
    ASSERT_TRUE(page.Create(nullptr, &core, 0, wxRect(0, 0, 50, 50), 0));
    ASSERT_TRUE(a.Create(&page, nullptr, 0, wxRect(0, 0, 10, 10), 0));
    ASSERT_TRUE(b.Create(&page, nullptr, 0, wxRect(0, 0, 10, 10), 0));
    ASSERT_TRUE(plain.Create(&page, nullptr, 0, wxRect(0, 0, 10, 10), 0));
    ASSERT_TRUE(aa.Create(&a, nullptr, 0, wxRect(0, 0, 5, 5), 0));
    page.AppendChild(&a);
    page.AppendChild(&plain);
    page.AppendChild(&b);
    a.AppendChild(&aa);
    for (CSprite* p : {static_cast<CSprite*>(&page), static_cast<CSprite*>(&a), static_cast<CSprite*>(&b),
                       static_cast<CSprite*>(&aa), static_cast<CSprite*>(&plain)})
        p->m_bRedraw = false;
    page.PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
    while (core.DeliverPendingMessages())
    {
    }
    for (CLogSprite* p : {&page, &a, &b, &aa})
    {
        SCOPED_TRACE(p->m_szName);
        EXPECT_TRUE(p->m_bRedraw);
        ASSERT_EQ(1u, p->m_rgMessages.size());
        EXPECT_EQ(nullptr, p->m_rgMessages[0].pFrom);
    }
    EXPECT_FALSE(plain.m_bRedraw) << "a plain sprite is not a message sprite";
    a.RemoveChild(&aa);
    page.Free(false);
}

TEST(RenderCoreMessage, ClosingDialogAndClosingWindowDropMessages)
{
    CTestCore core;
    std::vector<std::string> log;
    CFakeDialog dialog("dialog", &log);
    ASSERT_TRUE(dialog.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 160));
    dialog.PostMessage(MSG_TEST, 1, 0, nullptr);
    dialog.m_bEnd = true;
    core.DeliverPendingMessages();
    EXPECT_TRUE(dialog.m_rgMessages.empty()) << "the dialog set its end code";
    dialog.m_bEnd = false;
    dialog.PostMessage(MSG_TEST, 2, 0, nullptr);
    core.DeliverPendingMessages();
    EXPECT_EQ(1u, dialog.m_rgMessages.size());

    core.SetClosing(true);
    dialog.PostMessage(MSG_TEST, 3, 0, nullptr);
    core.DeliverPendingMessages();
    EXPECT_EQ(1u, dialog.m_rgMessages.size()) << "nothing is delivered while the window closes";
    EXPECT_EQ(1u, core.GetPendingMessageCount()) << "the record waits for the window to go";
}

TEST(RenderCoreMessage, UnknownAndNullRecordsDoNothing)
{
    CTestCore core;
    core.DeliverMessage(nullptr);
    SPRITE_MES stray;
    core.DeliverMessage(&stray); // an announcement whose record is not queued
    core.PostMessage(nullptr, MSG_TEST, 0, 0, nullptr);
    EXPECT_EQ(1u, core.DeliverPendingMessages());
    EXPECT_EQ(0u, core.GetPendingMessageCount());
}

namespace
{
// A core that keeps every announcement as the window's event queue does: the record's address and its post number,
// from any thread.
class CAnnouncingCore : public CTestCore
{
public:
    struct ANNOUNCEMENT
    {
        const SPRITE_MES* p;
        uint64_t nSerial;
    };
    void AnnounceMessage(const SPRITE_MES* p) override
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_rgAnnounced.push_back({p, p->nSerial});
    }
    // The announcements made since the last call, in the order they were made.
    std::vector<ANNOUNCEMENT> TakeAnnouncements()
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return std::exchange(m_rgAnnounced, {});
    }

private:
    std::mutex m_cs;
    std::vector<ANNOUNCEMENT> m_rgAnnounced;
};
} // namespace

// Delivered records are reused for later posts. An announcement whose record a batch delivered already must not
// deliver the newer post that now sits at the same address: that one waits for its own announcement, in order.
TEST(RenderCoreMessage, StaleAnnouncementDoesNotDeliverALaterPostInTheSameRecord)
{
    CAnnouncingCore core;
    auto pTo = MakeSprite(core, "to");
    pTo->PostMessage(MSG_TEST, 1, 0, nullptr);
    pTo->PostMessage(MSG_TEST, 2, 0, nullptr);
    EXPECT_EQ(2u, core.DeliverPendingMessages()); // a batch: the two announcements go stale
    pTo->PostMessage(MSG_TEST, 3, 0, nullptr);
    pTo->PostMessage(MSG_TEST, 4, 0, nullptr);
    const auto a = core.TakeAnnouncements();
    ASSERT_EQ(4u, a.size());
    EXPECT_TRUE(a[2].p == a[0].p || a[2].p == a[1].p || a[3].p == a[0].p || a[3].p == a[1].p)
        << "the later posts reuse the delivered records";
    for (const auto& announcement : a)
        core.DeliverMessage(announcement.p, announcement.nSerial);
    ASSERT_EQ(4u, pTo->m_rgMessages.size());
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(i + 1, pTo->m_rgMessages[i].wParam);
    EXPECT_EQ(0u, core.GetPendingMessageCount());
}

namespace
{
class CKeepingSprite : public CMessageSprite
{
public:
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        if (!m_pKept)
            m_pKept = pMes;
        m_nReceived++;
        return true;
    }
    SpriteMessagePtr m_pKept;
    int m_nReceived = 0;
};
} // namespace

// A handler may keep the record it was given; later posts never write into it.
TEST(RenderCoreMessage, RecordKeptByAHandlerIsNotReused)
{
    CTestCore core;
    CKeepingSprite to;
    ASSERT_TRUE(to.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 0));
    to.PostMessage(MSG_TEST, 1, 0, nullptr);
    core.DeliverPendingMessages();
    for (uint64_t i = 2; i <= 200; i++)
        to.PostMessage(MSG_TEST, i, 0, nullptr);
    while (core.DeliverPendingMessages())
    {
    }
    EXPECT_EQ(200, to.m_nReceived);
    ASSERT_TRUE(to.m_pKept);
    EXPECT_EQ(1u, to.m_pKept->wParam);
    EXPECT_EQ(MSG_TEST, to.m_pKept->nMessage);
}

// A record the caller built itself reaches the receiver as that very record, so the caller may keep and read it.
TEST(RenderCoreMessage, CallersOwnRecordReachesTheReceiverItself)
{
    CTestCore core;
    CKeepingSprite to;
    ASSERT_TRUE(to.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 0));
    SpriteMessagePtr pMes(new SPRITE_MES);
    pMes->pTo = &to;
    pMes->nToID = g_MemID.FindID(&to);
    pMes->nMessage = MSG_TEST;
    pMes->wParam = 9;
    core.PostSpriteMessage(pMes);
    EXPECT_EQ(1u, core.DeliverPendingMessages());
    EXPECT_EQ(pMes.get(), to.m_pKept.get());
    EXPECT_TRUE(pMes->bDelivered);
    EXPECT_EQ(0u, core.GetPendingMessageCount());
}

namespace
{
// Ends its own life on the first message it gets, as a sprite that closes itself does.
class CSelfEndingSprite : public CMessageSprite
{
public:
    explicit CSelfEndingSprite(int* pnReceived) : m_pnReceived(pnReceived) {}
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> /*pMes*/) override
    {
        (*m_pnReceived)++;
        delete this;
        return true;
    }

private:
    int* m_pnReceived;
};
} // namespace

// Records queued one after another for the same receiver: once a handler ended that receiver, the rest of the
// batch is dropped (a use after free here is caught by AddressSanitizer).
TEST(RenderCoreMessage, ReceiverEndedByItsOwnHandlerGetsNoLaterRecordOfTheBatch)
{
    CTestCore core;
    int nReceived = 0;
    auto* pTo = new CSelfEndingSprite(&nReceived);
    ASSERT_TRUE(pTo->Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 0));
    for (uint64_t i = 0; i < 3; i++)
        pTo->PostMessage(MSG_TEST, i, 0, nullptr);
    EXPECT_EQ(3u, core.DeliverPendingMessages());
    EXPECT_EQ(1, nReceived);
    EXPECT_EQ(0u, core.GetPendingMessageCount());
}

// Workers post while the main thread delivers each record by its announcement, with a whole batch now and then:
// every record arrives once, each worker's in posting order, and announcements of records a batch delivered (whose
// memory may carry a newer post by then) deliver nothing.
TEST(RenderCoreMessage, WorkerPostsDeliveredByTheirAnnouncementsOnceEachInOrder)
{
    CAnnouncingCore core;
    auto pTo = MakeSprite(core, "to");
    constexpr int THREADS = 3;
    constexpr int PER_THREAD = 2000;
    std::vector<std::thread> rgWorkers;
    for (int t = 0; t < THREADS; t++)
        rgWorkers.emplace_back([&core, &pTo, t] {
            for (int i = 0; i < PER_THREAD; i++)
                core.PostMessage(pTo.get(), MSG_TEST, static_cast<uint64_t>(i), t, nullptr);
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int nRound = 0; pTo->m_rgMessages.size() < static_cast<size_t>(THREADS * PER_THREAD) &&
                         std::chrono::steady_clock::now() < deadline;
         nRound++)
    {
        for (const auto& announcement : core.TakeAnnouncements())
            core.DeliverMessage(announcement.p, announcement.nSerial);
        if (nRound % 16 == 15)
            core.DeliverPendingMessages();
    }
    for (std::thread& th : rgWorkers)
        th.join();
    for (const auto& announcement : core.TakeAnnouncements())
        core.DeliverMessage(announcement.p, announcement.nSerial);
    std::vector<int> rgNext(THREADS, 0);
    for (const SPRITE_MES& m : pTo->m_rgMessages)
    {
        ASSERT_EQ(static_cast<uint64_t>(rgNext[m.lParam]), m.wParam) << "thread " << m.lParam;
        rgNext[m.lParam]++;
    }
    EXPECT_EQ(std::vector<int>(THREADS, PER_THREAD), rgNext);
    EXPECT_EQ(0u, core.GetPendingMessageCount());
}
