// Extraction runs of the in/out page with the real matting engine on the real worker, on synthetic composites whose
// trimap comes from the true alpha: the page's result equals what the measuring tool's in/out matting (the same
// engine call on the same photo and trimap) gives, at 2 MP and through the accelerator at 12 MP; a second Space while
// a run is busy replaces it quietly with one recorded step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Src/Algorithm/Matting/InOut/MattingAccelerator.h"
#include "Src/Algorithm/Matting/InOut/TrimapMatting.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Mask/Pages/InOutMaskPageFixture.h"

using namespace InOutPageTest;

namespace
{
constexpr uint32_t COMPOSITE_SEED = 21;
// The unknown band's radius at 2 MP, scaled with the photo's side: about a tenth of the pixels are unknown.
constexpr double BAND_RADIUS_2MP = 12.0;
constexpr double PIXELS_2MP = 1732.0 * 1155.0;

struct PROBLEM
{
    SyntheticComposite::COMPOSITE comp;
    std::unique_ptr<CChannel8> pTrimap;
};

PROBLEM MakeProblem(uint32_t w, uint32_t h)
{
    PROBLEM p;
    p.comp = SyntheticComposite::Make(w, h, COMPOSITE_SEED);
    if (p.comp.pAlpha)
    {
        const int nRadius = static_cast<int>(std::lround(BAND_RADIUS_2MP * std::sqrt(double(w) * h / PIXELS_2MP)));
        p.pTrimap = SyntheticComposite::MakeTrimap(*p.comp.pAlpha, std::max(nRadius, 1));
    }
    return p;
}

class InOutRun : public CInOutPageFixture
{
protected:
    void SetUp() override
    {
        CInOutPageFixture::SetUp();
        ASSERT_TRUE(m_real.Started());
    }

    // What the measuring tool's "matte --method inout" computes for the photo and trimap. Run while no page is the
    // worker's message target, so its end reaches nobody.
    void Reference(const PROBLEM& p, CHalvicImage16* pOut)
    {
        ASSERT_EQ(nullptr, m_real.Worker().GetCallSprite());
        CInOutMatting::_PARAM_ rec;
        ASSERT_TRUE(MakeTrimapRecord(*p.pTrimap, &rec));
        ASSERT_TRUE(RunInOutOnWorker(p.comp.pImage.get(), &rec, pOut));
    }

    // The trimap written into channels 0 and 1 as the marking tools leave them: 255 inside, 255 over the band.
    void MarkTrimap(const CChannel8& trimap)
    {
        auto pInside = std::make_shared<CChannel8>();
        auto pOuter = std::make_shared<CChannel8>();
        ASSERT_TRUE(SplitTrimap(trimap, pInside.get(), pOuter.get()));
        Mark(pInside, pOuter);
    }

    // Until no run of the page is out: each end delivered, a waiting run started and waited for in turn.
    void WaitForRuns()
    {
        while (m_page.IsRunBusy())
        {
            m_real.Worker().WaitWhileBusy();
            m_h.Pump();
        }
    }

    // The real worker in place of the stage's stepped one.
    CTestAlgorithmWorker m_real{/*nHelpers=*/HELPERS_AUTOMATIC, &m_h};
    CWorkerInstall m_realInstall{&m_real.Worker()};
};

void ExpectSameImage(const CHalvicImage16& expected, const CHalvicImage16& actual)
{
    ASSERT_EQ(expected.m_nWidth, actual.m_nWidth);
    ASSERT_EQ(expected.m_nHeight, actual.m_nHeight);
    for (uint32_t i = 0; i < expected.m_nTotalPixel; ++i)
        if (std::memcmp(&expected.m_pBits[i], &actual.m_pBits[i], sizeof(CPixel16)) != 0)
        {
            const CPixel16 e = expected.m_pBits[i], a = actual.m_pBits[i];
            FAIL() << "first difference at " << i % expected.m_nWidth << "," << i / expected.m_nWidth << ": expected "
                   << e.r << " " << e.g << " " << e.b << " " << e.a << ", got " << a.r << " " << a.g << " " << a.b
                   << " " << a.a;
        }
}

struct SIZE
{
    const char* pszName;
    uint32_t w, h;
    int nRatio; // the accelerator's reduction factor: 1 runs the matting directly
};

class InOutRunSizes : public InOutRun, public ::testing::WithParamInterface<SIZE>
{
};

TEST_P(InOutRunSizes, SpaceGivesExactlyTheResultOfTheMeasuringToolsInOutMatting)
{
    const SIZE& s = GetParam();
    const PROBLEM p = MakeProblem(s.w, s.h);
    ASSERT_TRUE(p.pTrimap);
    ASSERT_EQ(s.nRatio, CMattingAccelerator::GetImageSizeRatio(p.comp.pImage.get()));
    CHalvicImage16 reference;
    Reference(p, &reference);

    Open(p.comp.pImage.get());
    MarkTrimap(*p.pTrimap);
    ASSERT_TRUE(ApplyEnabled());
    m_h.Key(WXK_SPACE);
    WaitForRuns();

    const CMaskDoc& doc = m_page.GetDoc();
    EXPECT_TRUE(MaskPageTest::ShownBoxes().empty());
    ExpectSameImage(reference, doc.m_imgWork);
    // The engine really matted: the sure parts are opaque and clear (the accelerator's enlargement may leave them a
    // level or so off), the band holds partial alpha.
    constexpr int SURE_TOLERANCE = 257; // one 8-bit level
    uint32_t nPartial = 0;
    int nWorstSure = 0;
    for (uint32_t i = 0; i < doc.m_imgWork.m_nTotalPixel; ++i)
    {
        const int a = doc.m_imgWork.m_pBits[i].a;
        if (p.pTrimap->m_pBits[i] == SyntheticComposite::TRIMAP_FORE)
            nWorstSure = std::max(nWorstSure, 65535 - a);
        else if (p.pTrimap->m_pBits[i] == SyntheticComposite::TRIMAP_BACK)
            nWorstSure = std::max(nWorstSure, a);
        else if (a != 0 && a != 65535)
            ++nPartial;
    }
    EXPECT_LE(nWorstSure, s.nRatio == 1 ? 0 : SURE_TOLERANCE);
    EXPECT_GT(nPartial, 0u);
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep()) << "one restart step";
    EXPECT_TRUE(m_page.GetReturnButton().IsEnable());
    EXPECT_TRUE(ApplyEnabled());
}

INSTANTIATE_TEST_SUITE_P(Photos, InOutRunSizes,
                         ::testing::Values(SIZE{"TwoMP", 1732, 1155, 1}, SIZE{"TwelveMPThroughTheAccelerator", 4243,
                                                                              2828, 3}),
                         [](const ::testing::TestParamInfo<SIZE>& info) { return std::string(info.param.pszName); });

TEST_F(InOutRun, SpaceAgainWhileARunIsBusyAbortsItWithoutAMessageAndRecordsOnlyTheSecondRun)
{
    const PROBLEM p = MakeProblem(640, 480);
    ASSERT_TRUE(p.pTrimap);
    CHalvicImage16 reference;
    Reference(p, &reference);

    Open(p.comp.pImage.get());
    MarkTrimap(*p.pTrimap);
    m_h.Key(WXK_SPACE);
    m_h.Key(WXK_SPACE);
    EXPECT_TRUE(m_page.IsRePreviewPending()) << "the second press waits for the first run's end";
    WaitForRuns();

    EXPECT_TRUE(MaskPageTest::ShownBoxes().empty()) << "the abort is no error";
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep());
    EXPECT_FALSE(m_page.GetHistory().CanUndo());
    ExpectSameImage(reference, m_page.GetDoc().m_imgWork);
    EXPECT_TRUE(ApplyEnabled());
}
} // namespace
