// What the retouch tool tests share: a matting page on the headless window (its tool page holds the retouch brushes
// and the modify-selection tool) opened on a photo the test makes, the brush's settings kept in this run's folders,
// strokes through document points, as the brush base paints them between a press and a release, and a flat-coloured
// composite with its true alpha for the band solve: the band of a change and its distance from the truth.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Tools/MaskBandSolve.h"
#include "Src/Mask/Tools/MaskOptionBar.h"
#include "Src/Mask/Tools/MaskPaintTool.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Mask/Pages/MaskPageFixture.h"
#include "Tests/Mask/Tools/BrushTestSupport.h"

namespace RetouchTest
{
class CRetouchStage : public MaskPageTest::CMaskPageStage<MaskPageTest::CTestMaskPage>
{
protected:
    static void SetUpTestSuite() { BrushTest::UseTempSettings(); }

    // Opens the page on the photo (kept while the page lives).
    void OpenOn(std::unique_ptr<CHalvicImage16> pPhoto)
    {
        m_pPhoto = std::move(pPhoto);
        ASSERT_TRUE(m_pPhoto);
        Open(m_pPhoto.get());
    }
    CMaskDoc& Doc() { return m_page.GetDoc(); }
    CMaskToolPage& ToolPage() { return m_page.GetToolPage(); }
    void Choose(CMaskTool& tool)
    {
        ASSERT_TRUE(m_page.SelectTool(&tool));
        ASSERT_EQ(&tool, m_page.GetView().GetTool());
    }
    static void SetBrush(CMaskPaintTool& tool, int nSize, int nSoftness, int nOpacity)
    {
        tool.m_Brush.m_nBrushSize = nSize;
        tool.m_Brush.m_nSoftness = nSoftness;
        tool.m_Brush.m_nOpacity = nOpacity;
        tool.m_Brush.UpdateBrush();
    }
    // The segments of a stroke already started: a dot at the first point, then a segment to each further point.
    static void Paint(CMaskPaintTool& tool, std::initializer_list<wxPoint> path)
    {
        wxPoint last = *path.begin();
        tool.UpdateMask(last, last, /*bDrag=*/true);
        for (auto it = path.begin() + 1; it != path.end(); ++it)
        {
            tool.UpdateMask(last, *it, /*bDrag=*/true);
            last = *it;
        }
    }
    // A whole stroke.
    static void Stroke(CMaskPaintTool& tool, std::initializer_list<wxPoint> path)
    {
        tool.StartPaint();
        Paint(tool, path);
        tool.EndPaint();
    }
    // The working image as it is now becomes an undo step, as a run's end would make it.
    void RecordWorkingImage() { ASSERT_TRUE(m_page.GetHistory().Backup(MASK_HIS_WHOLE, L"test", 0, nullptr)); }
    // A copy of the working image as it is now.
    std::unique_ptr<CHalvicImage16> Snapshot()
    {
        auto p = std::make_unique<CHalvicImage16>();
        EXPECT_TRUE(p->DuplicateFrom(&Doc().m_imgWork));
        return p;
    }

    // Every item of the table on the bar with its rectangle, kind, caption and tip (string-table keys; null: none).
    static void ExpectBarItems(CPanelSprite& bar, std::initializer_list<MASK_OPTION_ITEM> rgItems)
    {
        for (const MASK_OPTION_ITEM& item : rgItems)
        {
            SCOPED_TRACE(item.nID);
            const auto p = bar.GetItem(item.nID);
            ASSERT_TRUE(p);
            EXPECT_EQ(item.rect, p->rect);
            EXPECT_EQ(item.nKind, p->nKind);
            EXPECT_STREQ(item.pszTextKey ? Str(item.pszTextKey) : L"", p->szText);
            EXPECT_STREQ(item.pszTipKey ? Str(item.pszTipKey) : L"", p->szTip);
        }
    }
    // A click on an item of the tool's option bar, as the bar reports it.
    static void ClickBarItem(CMaskTool& tool, uint32_t nItem)
    {
        wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
        pMes->nMessage = MSG_PANEL_CLICKED;
        pMes->wParam = nItem;
        tool.ProcessMessage(pMes);
    }
    // A flat-coloured composite: the true alpha of a synthetic matte, one object colour over one backdrop colour,
    // so the colour-line model the solver rests on holds exactly.
    void OpenFlatComposite(uint32_t w, uint32_t h)
    {
        SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(w, h, /*nSeed=*/77);
        ASSERT_TRUE(comp.pAlpha);
        m_pTruth = std::move(comp.pAlpha);
        const CPixel16 F(52000, 20000, 9000), B(6000, 40000, 12000);
        auto pPhoto = TestImages::Flat16(w, h, B);
        for (uint32_t i = 0; i < pPhoto->m_nTotalPixel; ++i)
        {
            const double a = m_pTruth->m_pBits[i] / 65535.0;
            CPixel16& p = pPhoto->m_pBits[i];
            p.r = uint16_t(a * F.r + (1 - a) * B.r + 0.5);
            p.g = uint16_t(a * F.g + (1 - a) * B.g + 0.5);
            p.b = uint16_t(a * F.b + (1 - a) * B.b + 0.5);
        }
        OpenOn(std::move(pPhoto));
    }
    // Pixels within the band's radius of any painted pixel, by brute force.
    std::vector<uint8_t> BandOf(const CChannel8& paint) const
    {
        const int w = int(paint.m_nWidth), h = int(paint.m_nHeight);
        const int R = MaskBandSolve::BAND_RADIUS;
        std::vector<uint8_t> band(size_t(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (!paint.Get(x, y))
                    continue;
                for (int dy = -R; dy <= R; ++dy)
                    for (int dx = -R; dx <= R; ++dx)
                        if (dx * dx + dy * dy <= R * R && x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h)
                            band[size_t(y + dy) * w + size_t(x + dx)] = 1;
            }
        return band;
    }
    // What a band solve moved: colours nowhere, alpha nowhere beyond the band (both asserted); the pixels beyond the
    // band and those of the band whose alpha moved, counted.
    struct BAND_COUNTS
    {
        int nOutside = 0;
        int nChanged = 0;
    };
    static void CountBandChanges(const CHalvicImage16& before, const CHalvicImage16& after,
                                 const std::vector<uint8_t>& band, BAND_COUNTS* pCounts)
    {
        const uint32_t w = after.m_nWidth;
        for (uint32_t i = 0; i < after.m_nTotalPixel; ++i)
        {
            const CPixel16 a = before.m_pBits[i], b = after.m_pBits[i];
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "colour of pixel " << i % w << "," << i / w;
            if (band[i])
            {
                pCounts->nChanged += a.a != b.a;
                continue;
            }
            ++pCounts->nOutside;
            ASSERT_EQ(a.a, b.a) << "pixel " << i % w << "," << i / w << " lies beyond the band";
        }
    }
    // Sum of |alpha - true alpha| over the band, on 0..1.
    double BandSAD(const CHalvicImage16& img, const std::vector<uint8_t>& band) const
    {
        double d = 0;
        for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
            if (band[i])
                d += std::abs(int(img.m_pBits[i].a) - int(m_pTruth->m_pBits[i])) / 65535.0;
        return d;
    }
    static int MaxAlphaError(const CHalvicImage16& a, const CHalvicImage16& b)
    {
        int n = 0;
        for (uint32_t i = 0; i < a.m_nTotalPixel && i < b.m_nTotalPixel; ++i)
            n = std::max(n, std::abs(int(a.m_pBits[i].a) - int(b.m_pBits[i].a)));
        return n;
    }
    // Sets every working pixel's alpha: 65535 where the truth is at least half, else 0 (a rough extraction).
    void RoughAlpha()
    {
        for (uint32_t i = 0; i < Doc().m_imgWork.m_nTotalPixel; ++i)
            Doc().m_imgWork.m_pBits[i].a = m_pTruth->m_pBits[i] >= 32768 ? 65535 : 0;
    }

    std::unique_ptr<CChannel16> m_pTruth;
    std::unique_ptr<CHalvicImage16> m_pPhoto;
};
} // namespace RetouchTest
