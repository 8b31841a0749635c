// The in/out page on the sprite harness, shared by its page tests and its run tests: the matting page tests' stage
// with an in/out page on it, and helpers that mark the planes and stand in for the marking tools.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Algorithm/Matting/Strokes/StrokeGrowRun.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Tests/Mask/Pages/MaskPageFixture.h"

namespace InOutPageTest
{
using MaskPageTest::CIdTool;

// A plane of the photo's size, 0 everywhere but nValue in the rectangle.
inline std::shared_ptr<CChannel8> RectPlane(uint32_t w, uint32_t h, const CRectI& rc, uint8_t nValue = 255)
{
    auto p = std::make_shared<CChannel8>();
    if (!p->Create(w, h))
        return nullptr;
    std::fill_n(p->m_pBits, p->m_nbyteSize, uint8_t(0));
    for (int y = rc.y; y < rc.y + rc.height; ++y)
        for (int x = rc.x; x < rc.x + rc.width; ++x)
            p->Set(x, y, nValue);
    return p;
}

// The in/out page on the stage, before it is opened.
class CInOutPageFixture : public MaskPageTest::CMaskPageStage<CInOutMaskPage>
{
protected:
    // Puts planes into the inside and outer channels (null leaves a channel without a plane) and brings the
    // parameter page up to date, as a marking tool does.
    void Mark(std::shared_ptr<CChannel8> pInside, std::shared_ptr<CChannel8> pOuter)
    {
        CMaskDoc& doc = m_page.GetDoc();
        ASSERT_EQ(MASK_INOUT_CHANNELS, doc.GetChannelCount());
        doc.m_rgpChannels[MASK_CHANNEL_INSIDE] = pInside ? pInside : std::make_shared<CChannel8>();
        doc.m_rgpChannels[MASK_CHANNEL_OUTER] = pOuter ? pOuter : std::make_shared<CChannel8>();
        m_page.GetParamPage().UpdateInterface();
    }

    // Makes the tool one of the page's tools (as the parameter page's tools are).
    CIdTool& AddTool(unsigned int nID)
    {
        m_rgTools.push_back(std::make_unique<CIdTool>(nID));
        m_page.AddTool(m_rgTools.back().get());
        return *m_rgTools.back();
    }

    bool ApplyEnabled() { return m_page.GetParamPage().GetApplyButton().IsEnable(); }

    // The next stroke growth opens the progress box: the worker runs the growth job there, as the program's worker
    // would, and the box ends with it. Set before the call that grows.
    void ExpectGrowth()
    {
        m_h.ExpectModal(CModalScript().Do("grow the strokes", [this](CSpriteHarness&, CPopupSprite&) {
            ASSERT_FALSE(m_worker.Jobs().empty());
            EXPECT_NE(nullptr, dynamic_cast<CStrokeGrowRun*>(m_worker.Jobs().back().pAlgorithm));
            EXPECT_TRUE(m_worker.RunToEnd());
        }));
    }

    // The view's client point over a photo point, for input through the harness (a tool must be current: it does
    // the conversion the view's tools do).
    wxPoint ViewPointOf(CPointI p)
    {
        CMaskView& view = m_page.GetView();
        const wxPoint s = view.GetTool()->LogicToScreen(wxPoint(p.x, p.y));
        const wxRect rcShow = view.GetRectShow();
        return wxPoint(s.x + rcShow.x, s.y + rcShow.y);
    }
};
} // namespace InOutPageTest
