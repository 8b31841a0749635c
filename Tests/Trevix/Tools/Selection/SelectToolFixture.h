// The selection tool tests' bench: the four drawing selection tools registered in their rows on a real editor page
// (ToolTestBench), a small ramp photo shown at a chosen zoom, input in document points through the window, a soft
// selection to combine with, the selection's own rasterisation of a closed outline as the reference of a shape, and
// the cursor type the window was last given. Main thread only.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/SelMask.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Trevix/Tools/Selection/FreeSelTool.h"
#include "Src/Trevix/Tools/Selection/PolygonSelTool.h"
#include "Src/Trevix/Tools/Selection/RectSelTool.h"
#include "Src/Trevix/Tools/Selection/RoundSelTool.h"
#include "Tests/Common/ToolTestBench.h"

class SelectToolFixture : public ToolTestBench
{
protected:
    static constexpr int W = 200;
    static constexpr int H = 150;
    // The soft selection: a horizontal ramp of 50 .. 208 over this rectangle, 0 elsewhere.
    static constexpr int SOFT_X = 60, SOFT_Y = 40, SOFT_W = 80, SOFT_H = 70;

    void SetUp() override
    {
        ASSERT_TRUE(OpenBench(W, H,
                              {{CToolManagement::ID_POLYGON_SEL, &m_polygon},
                               {CToolManagement::ID_RECT_SEL, &m_rect},
                               {CToolManagement::ID_ROUND_SEL, &m_round},
                               {CToolManagement::ID_FREE_SEL, &m_free}}));
        ASSERT_TRUE(SetView(1.0, wxPoint(0, 0)));
        m_map.m_pEditView = &View();
        // The auto-scroll pauses only count here.
        View().SetPause([](int) {});
        g_App.m_Resource.SetCursorLoader([this](const char* const* rgszXpm, int, int) {
            m_pLastPicture = rgszXpm;
            return wxCursor();
        });
    }
    void TearDown() override
    {
        g_App.m_Resource.SetCursorLoader(nullptr);
        ToolTestBench::TearDown();
    }

    // Makes the tool current through the palette, at the zoom ratio with the picture's top-left shown.
    void Take(CTool& tool, double dRatio = 1.0)
    {
        Palette().SelectTool(&tool);
        ASSERT_EQ(&tool, View().GetObject());
        ASSERT_TRUE(SetView(dRatio, wxPoint(0, 0)));
    }
    // The view's client point of a document point.
    wxPoint Client(wxPoint ptDoc) { return m_map.LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }
    // Keys through the window, each a keystroke's time after the one before (the window drops a key that goes down
    // again at once).
    void KeyDown(int nKey, bool bShift, bool bCtrl)
    {
        m_h.m_driver.Advance(CSpriteHarness::KEYSTROKE_MS);
        m_h.KeyDown(nKey, bShift, false, bCtrl);
    }
    void KeyUp(int nKey, bool bShift, bool bCtrl)
    {
        m_h.m_driver.Advance(CSpriteHarness::KEYSTROKE_MS);
        m_h.KeyUp(nKey, bShift, false, bCtrl);
    }

    void Press(wxPoint ptDoc, bool bLeft = true, int nMods = wxMOD_NONE)
    {
        m_h.MouseMove(View(), Client(ptDoc), nMods);
        if (bLeft)
            m_h.LeftDown(View(), Client(ptDoc), nMods);
        else
            m_h.RightDown(View(), Client(ptDoc), nMods);
    }
    void Release(wxPoint ptDoc, bool bLeft = true, int nMods = wxMOD_NONE)
    {
        if (bLeft)
            m_h.LeftUp(View(), Client(ptDoc), nMods);
        else
            m_h.RightUp(View(), Client(ptDoc), nMods);
    }
    // A move with the button of the drag held.
    void DragTo(wxPoint ptDoc, bool bLeft = true, int nMods = wxMOD_NONE)
    {
        if (bLeft)
            m_h.LeftDrag(View(), Client(ptDoc), nMods);
        else
            m_h.MouseMove(View(), Client(ptDoc), nMods);
    }
    // Press at a, moves through the points, release at the last.
    void Drag(wxPoint a, std::initializer_list<wxPoint> rgThrough, bool bLeft = true, int nMods = wxMOD_NONE)
    {
        Press(a, bLeft, nMods);
        wxPoint last = a;
        for (wxPoint pt : rgThrough)
        {
            DragTo(pt, bLeft, nMods);
            last = pt;
        }
        Release(last, bLeft, nMods);
    }
    void Click(wxPoint ptDoc, int nMods = wxMOD_NONE)
    {
        Press(ptDoc, true, nMods);
        Release(ptDoc, true, nMods);
    }

    // The soft selection over SOFT_X, SOFT_Y, SOFT_W, SOFT_H.
    void SelectSoft()
    {
        CChannel8& sel = Doc().m_chSelection;
        ASSERT_TRUE(sel.Create(W, H));
        std::memset(sel.m_pBits, 0, sel.m_nbyteSize);
        for (int y = SOFT_Y; y < SOFT_Y + SOFT_H; ++y)
            for (int x = SOFT_X; x < SOFT_X + SOFT_W; ++x)
                sel.Set(x, y, uint8_t(50 + (x - SOFT_X) * 2));
    }
    // The selection's samples; empty without a selection.
    std::vector<uint8_t> Selection()
    {
        const CChannel8* p = Doc().GetCurSelection();
        return p ? std::vector<uint8_t>(p->m_pBits, p->m_pBits + p->m_nbyteSize) : std::vector<uint8_t>();
    }
    static std::vector<uint8_t> Samples(const CChannel8& ch)
    {
        return ch.m_pBits ? std::vector<uint8_t>(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize) : std::vector<uint8_t>();
    }
    // The closed outline through the points rasterised on a canvas-sized plane by the selection rasteriser.
    static void Rasterise(std::vector<CPointI> rgPoints, CChannel8* pOut)
    {
        ASSERT_TRUE(pOut->Create(W, H));
        std::memset(pOut->m_pBits, 0, pOut->m_nbyteSize);
        if (rgPoints.front() != rgPoints.back())
            rgPoints.push_back(rgPoints.front());
        ASSERT_TRUE(PolygonSelection(rgPoints.data(), int(rgPoints.size()), pOut));
    }
    // The saved mask "Lastarea" holds the selection's samples (at its offset), and the document has no selection.
    void ExpectStoredAsLastarea(const std::vector<uint8_t>& rgSelection)
    {
        EXPECT_EQ(nullptr, Doc().GetCurSelection());
        const std::vector<std::wstring> rgNames = MaskNames();
        const auto it = std::find(rgNames.begin(), rgNames.end(), std::wstring(Str("Lastarea")));
        ASSERT_NE(rgNames.end(), it);
        const SEL_MASK& mask = *Doc().m_rgpMasks[size_t(it - rgNames.begin())];
        ASSERT_FALSE(rgSelection.empty());
        size_t nSelected = 0;
        for (uint8_t v : rgSelection)
            nSelected += v != 0;
        size_t nStored = 0;
        for (int y = 0; y < int(mask.m_chMask.m_nHeight); ++y)
            for (int x = 0; x < int(mask.m_chMask.m_nWidth); ++x)
            {
                const uint8_t v = mask.m_chMask.Get(x, y);
                ASSERT_EQ(rgSelection[size_t((y + mask.m_ptOffset.y) * W + x + mask.m_ptOffset.x)], v);
                nStored += v != 0;
            }
        EXPECT_EQ(nSelected, nStored) << "every selected sample is stored";
    }
    // The saved masks' names, in order.
    std::vector<std::wstring> MaskNames()
    {
        std::vector<std::wstring> rg;
        for (const auto& pMask : Doc().m_rgpMasks)
            rg.emplace_back(pMask->m_szName);
        return rg;
    }

    // Forgets the cursor given so far, so CursorType tells what an action set.
    void ForgetCursor()
    {
        m_pLastPicture = nullptr;
        m_h.SetStandardCursor(wxCURSOR_WAIT);
    }
    // The tool cursor type the window was given since ForgetCursor; -1 for none.
    int CursorType()
    {
        for (int n = 0; n < TOOL_CURSOR_TYPES; ++n)
        {
            const ToolCursor::ENTRY entry = ToolCursor::Lookup(n);
            if (entry.kind == ToolCursor::Kind::Picture && m_pLastPicture && entry.rgszXpm == m_pLastPicture)
                return n;
            if (entry.kind == ToolCursor::Kind::Stock && !m_pLastPicture && m_h.GetStandardCursor() == entry.nStock &&
                entry.nStock != wxCURSOR_WAIT)
                return n;
        }
        return -1;
    }
    bool ViewHasCapture()
    {
        const std::vector<CMessageSprite*> rg = m_h.GetMouseCaptures();
        return std::find(rg.begin(), rg.end(), &View()) != rg.end();
    }

    // Converts points for the tests, whichever tool is current.
    class CPointMap : public CPreviewObject
    {
    };

    CPointMap m_map;
    CPolygonSelTool m_polygon;
    CRectSelTool m_rect;
    CRoundSelTool m_round;
    CFreeSelTool m_free;
    const char* const* m_pLastPicture = nullptr;
};
