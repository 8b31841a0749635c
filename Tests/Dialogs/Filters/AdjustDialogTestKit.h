// What the tests of the adjustment dialogs share: the headless window with a hand-stepped worker, a host with a
// one-layer document and its undo store, the layer as it was opened, a direct run of an algorithm with a record, the
// scheme runner's replay of a recorded step, and the check that undoing the last step gives the opened layer back.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace AdjustDialogTestKit
{
using TestImages::SameImages;

// ALG run on the calling thread from source into a new image with the record; null when it fails.
template <class ALG>
std::unique_ptr<CHalvicImage16> RunDirect(const CHalvicImage16& source, typename ALG::_PARAM_ param)
{
    ALG algorithm;
    auto pResult = std::make_unique<CHalvicImage16>();
    algorithm.m_pSrcImage = const_cast<CHalvicImage16*>(&source);
    algorithm.m_pDstImage = pResult.get();
    algorithm.m_pParam = &param;
    return algorithm.DoAlgorithm() ? std::move(pResult) : nullptr;
}

// The step of a history head replayed by the scheme runner on source; null when the replay fails.
inline std::unique_ptr<CHalvicImage16> Replay(const CHalvicImage16& source, const HIS_HEAD& head)
{
    if (!head.GetParam())
        return nullptr;
    const std::vector<uint8_t> rgParam(head.GetParam(), head.GetParam() + head.nParamLen);
    auto pScheme = SchemeTestKit::Scheme({SchemeTestKit::Step(head.nParamType, rgParam)});
    CAutomationScheme runner;
    auto pResult = std::make_unique<CHalvicImage16>();
    runner.m_pSrcImage = const_cast<CHalvicImage16*>(&source);
    runner.m_pDstImage = pResult.get();
    runner.m_pParam = pScheme.get();
    return runner.DoAlgorithm() ? std::move(pResult) : nullptr;
}

// The window, a stepped worker and the host with a one-layer noise document of the given size and its history.
class CAdjustDialogTest : public ::testing::Test
{
protected:
    static constexpr int LAYER_WIDTH = 40;
    static constexpr int LAYER_HEIGHT = 24;
    static constexpr uint32_t LAYER_SEED = 5;

    // The document opens with pLayer, or a noise layer of LAYER_WIDTH x LAYER_HEIGHT when it is null.
    explicit CAdjustDialogTest(std::unique_ptr<CHalvicImage16> pLayer = nullptr)
        : m_worker(&m_env.m_h), m_install(&m_worker),
          m_pOriginal(pLayer ? std::move(pLayer) : TestImages::Noise16(LAYER_WIDTH, LAYER_HEIGHT, LAYER_SEED))
    {
        m_host.m_rcWork = wxRect(0, 0, 800, 600);
        EXPECT_EQ(1, m_doc.AddImageLayer(m_pOriginal.get(), L"background", -1));
        EXPECT_TRUE(m_history.Create(&m_doc));
        // The opening record an editor page writes, which undo goes back to. The store keeps layers in its own
        // 16-bit form: the layer is taken back from that record, so it is what every undo gives back bit for bit.
        EXPECT_TRUE(m_history.Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        EXPECT_TRUE(m_history.Restore(0, false));
        EXPECT_TRUE(m_pOriginal->DuplicateFrom(m_doc.GetCurImage()));
        m_host.m_pDoc = &m_doc;
        m_host.m_pHistory = &m_history;
    }

    // Ends the running preview and every preview its end starts again, handling the end messages.
    void RunPreviews()
    {
        m_env.m_h.Pump();
        while (m_worker.IsBusy())
        {
            ASSERT_TRUE(m_worker.RunToEnd());
            m_env.m_h.Pump();
        }
    }

    CHalvicImage16& Layer() { return *m_doc.GetCurImage(); }
    const CHalvicImage16& Original() const { return *m_pOriginal; }
    size_t StepCount() const { return m_history.m_rgHeads.size(); }
    const HIS_HEAD& LastStep() const { return m_history.m_rgHeads.back(); }

    // Undo of the last step gives the opened layer back bit for bit, and redo works.
    void ExpectUndoRestoresTheOpenedLayer()
    {
        const int nCur = m_history.m_nCurStep;
        ASSERT_TRUE(m_history.Restore(nCur - 1, false));
        EXPECT_TRUE(SameImages(Original(), Layer())) << "undo";
        EXPECT_TRUE(m_history.Restore(nCur, false)) << "redo";
    }

    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    COVDoc m_doc;
    COVHistory m_history;
    std::unique_ptr<CHalvicImage16> m_pOriginal;
};
} // namespace AdjustDialogTestKit
