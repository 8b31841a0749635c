// What the tests of the curves, blur and sharpen dialogs share: the headless window with a hand-stepped worker, the
// host with a one-layer document and its undo store (the opened layer recorded as the first step, so undo can go
// back to it), the layer as opened, the last recorded step's record, undo, and the scheme runner's replay of one
// stored step on a picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

class CFilterDlgTestBase : public ::testing::Test
{
protected:
    static constexpr uint32_t NOISE_SEED = 9;

    CFilterDlgTestBase() : m_worker(&m_env.m_h), m_install(&m_worker) { m_host.m_rcWork = wxRect(0, 0, 800, 600); }

    // The document: one layer of seeded noise (colour and alpha) of the size, recorded as the first step. The undo
    // store's 16-bit codec is lossy, with its decoded form a fixed point: the layer starts as the store gives it
    // back, so an undo to it can be compared bit for bit.
    void MakeLayer(int nWidth, int nHeight)
    {
        auto pNoise = TestImages::Noise16(nWidth, nHeight, NOISE_SEED);
        ASSERT_EQ(1, m_doc.AddImageLayer(pNoise.get(), L"background", -1));
        ASSERT_TRUE(m_history.Create(&m_doc));
        ASSERT_TRUE(m_history.Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0));
        ASSERT_TRUE(m_history.Restore(m_history.m_nCurStep, /*bSkipIfCurrent=*/false));
        m_pOriginal = std::make_unique<CHalvicImage16>();
        ASSERT_TRUE(m_pOriginal->DuplicateFrom(m_doc.GetCurImage()));
        m_host.m_pDoc = &m_doc;
        m_host.m_pHistory = &m_history;
    }

    const CHalvicImage16& Layer() { return *m_doc.GetCurImage(); }
    static bool SameImages(const CHalvicImage16& a, const CHalvicImage16& b)
    {
        return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
               std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
    }
    // The largest difference of a component between two pictures of one size (-1 for different sizes).
    static int LargestDifference(const CHalvicImage16& a, const CHalvicImage16& b)
    {
        if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight)
            return -1;
        const uint16_t* pa = reinterpret_cast<const uint16_t*>(a.m_pBits);
        const uint16_t* pb = reinterpret_cast<const uint16_t*>(b.m_pBits);
        int nWorst = 0;
        for (size_t i = 0; i < size_t(a.m_nTotalPixel) * 4; ++i)
            nWorst = std::max(nWorst, std::abs(int(pa[i]) - int(pb[i])));
        return nWorst;
    }

    const HIS_HEAD& LastHead() const { return m_history.m_rgHeads.back(); }
    std::vector<uint8_t> LastRecord() const
    {
        const HIS_HEAD& head = LastHead();
        const uint8_t* p = head.GetParam();
        return p ? std::vector<uint8_t>(p, p + head.nParamLen) : std::vector<uint8_t>();
    }
    void Undo() { ASSERT_TRUE(m_history.Restore(m_history.m_nCurStep - 1, /*bSkipIfCurrent=*/true)); }

    // The algorithm run directly, on this thread, with the record on the picture.
    template <class ALG>
    static void RunDirect(ALG& algorithm, typename ALG::_PARAM_& param, const CHalvicImage16& source,
                          CHalvicImage16* pResult)
    {
        algorithm.m_pSrcImage = const_cast<CHalvicImage16*>(&source);
        algorithm.m_pDstImage = pResult;
        algorithm.m_pParam = &param;
        EXPECT_TRUE(algorithm.DoAlgorithm());
    }

    // The scheme runner's replay of one stored step on the picture; false when it refused.
    static bool Replay(uint16_t nStepID, const std::vector<uint8_t>& rgRecord, const CHalvicImage16& source,
                       CHalvicImage16* pResult)
    {
        auto pScheme = SchemeTestKit::Scheme({SchemeTestKit::Step(nStepID, rgRecord)});
        CAutomationScheme runner;
        runner.m_pSrcImage = const_cast<CHalvicImage16*>(&source);
        runner.m_pDstImage = pResult;
        runner.m_pParam = pScheme.get();
        return runner.DoAlgorithm();
    }

    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    COVDoc m_doc;
    COVHistory m_history;
    std::unique_ptr<CHalvicImage16> m_pOriginal; // the layer as opened
};
