// The thumbnail loaders' batches: the tasks queued while a loader works are taken together and their files decoded
// in parallel through the strip runner, folder pictures on the loader's own thread, and every task runs exactly once
// whatever the runner does (runs them on its threads, skips some as a stopped job does, or fails to hand them out).
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Tests/Common/FaultyStripRunner.h"
#include "Tests/Common/ThreadStripRunner.h"
#include "Tests/RenderWindow/DataView/HelpLoaderFixture.h"

using namespace HelpLoaderFixture;

namespace
{
constexpr int PHOTOS = 12;

// What the first loader's decoder saw: the decodes of each path and whether each ran on the loader's thread.
struct DECODES
{
    std::mutex cs;
    std::map<std::wstring, int> perPath;
    int nOnLoader = 0;
    int nElsewhere = 0;
};

class HelpLoaderBatchTest : public HelpLoaderTest
{
protected:
    // Queues one task that holds the first loader at a gate, then the photos and a folder behind it, so that they
    // wait in the queue together; opens the gate and waits until both loaders are idle.
    void LoadTogether(std::vector<std::unique_ptr<ITEM>>& rgItems, DECODES& decodes)
    {
        auto pGate = std::make_shared<CGate>();
        CHelpLoaderThread* pLoader = First();
        First()->SetThumbDecoder([&, pGate, pLoader](const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pOut,
                                                            bool bPrecise, bool* pbEmbedded, uint16_t* pHeight,
                                                            uint16_t* pWidth) {
            {
                std::lock_guard<std::mutex> lock(decodes.cs);
                const bool bFirst = decodes.perPath.empty();
                ++decodes.perPath[pszPath];
                (int(syscall(SYS_gettid)) == pLoader->GetThreadID() ? decodes.nOnLoader : decodes.nElsewhere)++;
                if (!bFirst)
                    return CImageCodec::LoadThumb(pszPath, nSize, pOut, bPrecise, pbEmbedded, pHeight, pWidth);
            }
            pGate->Arrive();
            return CImageCodec::LoadThumb(pszPath, nSize, pOut, bPrecise, pbEmbedded, pHeight, pWidth);
        });
        rgItems.push_back(std::make_unique<ITEM>());
        First()->HelpLoad(rgItems[0]->nID, &rgItems[0]->img, HELP_LOAD_QUICK, Files().Path("plain.png").c_str(),
                          Requester(), 0, nullptr);
        pGate->WaitArrived();
        for (int i = 1; i <= PHOTOS; ++i)
        {
            rgItems.push_back(std::make_unique<ITEM>());
            // Alternate files, each path its own task: a photo with an embedded thumbnail and a plain PNG.
            const std::wstring szPath = Files().Path(i % 2 ? "photo.jpg" : "plain.png");
            First()->HelpLoad(rgItems.back()->nID, &rgItems.back()->img, HELP_LOAD_QUICK, szPath.c_str(), Requester(),
                              uint32_t(i), nullptr);
        }
        rgItems.push_back(std::make_unique<ITEM>());
        First()->HelpLoad(rgItems.back()->nID, &rgItems.back()->img, HELP_LOAD_QUICK, Files().Path("two").c_str(),
                          Requester(), 99, nullptr);
        pGate->Open();
        WaitIdle();
    }

    // Every item got a picture, and one message came from the first loader for each.
    void ExpectEveryItemServedOnce(const std::vector<std::unique_ptr<ITEM>>& rgItems)
    {
        for (const auto& pItem : rgItems)
            EXPECT_FALSE(IsTargetEmpty(*pItem));
        int nFirstMessages = 0;
        for (const auto& posted : Posted())
            nFirstMessages += posted.lParam == int64_t(reinterpret_cast<intptr_t>(First())) ? 1 : 0;
        EXPECT_EQ(int(rgItems.size()), nFirstMessages);
    }
};
} // namespace

TEST_F(HelpLoaderBatchTest, QueuedFilesAreDecodedOnTheRunnersThreadsAndFoldersOnTheLoader)
{
    const CThreadStripRunner runner(4);
    std::vector<std::unique_ptr<ITEM>> rgItems;
    DECODES decodes;
    LoadTogether(rgItems, decodes);
    ExpectEveryItemServedOnce(rgItems);
    // The first task ran alone on the loader; the twelve behind it on the runner's threads; the folder's two
    // previews on the loader again.
    EXPECT_EQ(PHOTOS, decodes.nElsewhere);
    EXPECT_EQ(1 + 2, decodes.nOnLoader);
    EXPECT_EQ(1 + PHOTOS / 2, decodes.perPath[Files().Path("plain.png")]) << "each task decoded once";
    EXPECT_EQ(PHOTOS / 2, decodes.perPath[Files().Path("photo.jpg")]);
    EXPECT_EQ(PHOTOS / 2, m_rgDecodes[1].load()) << "each embedded thumbnail is followed by one precise pass";
}

TEST_F(HelpLoaderBatchTest, TasksTheRunnerDidNotRunAreRunOnTheLoaderExactlyOnce)
{
    for (const auto fault : {CFaultyStripRunner::Fault::SkipOddStrips, CFaultyStripRunner::Fault::ThrowAtOnce,
                             CFaultyStripRunner::Fault::ThrowAfterTwo})
    {
        SCOPED_TRACE(int(fault));
        m_services.ClearPosted();
        m_rgDecodes[1] = 0;
        const CFaultyStripRunner runner(fault);
        std::vector<std::unique_ptr<ITEM>> rgItems;
        DECODES decodes;
        LoadTogether(rgItems, decodes);
        ExpectEveryItemServedOnce(rgItems);
        EXPECT_EQ(1 + PHOTOS / 2, decodes.perPath[Files().Path("plain.png")]);
        EXPECT_EQ(PHOTOS / 2, decodes.perPath[Files().Path("photo.jpg")]);
    }
}
