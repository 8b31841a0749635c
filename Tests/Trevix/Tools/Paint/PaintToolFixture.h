// What the brush tool tests share: the tool on the real editor page and view of the tool bench (with the view
// command fixture's settings store, colour picker stand-in and scripted boxes), strokes through the window's input or
// straight into the tool, the overlay as the view would paint it, the document's stream and the undo store.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Tools/ToolManagement.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

template <class TOOL>
class PaintToolFixture : public EditViewCommandFixture
{
protected:
    bool Open(uint32_t w, uint32_t h, unsigned int nID)
    {
        m_nID = nID;
        return OpenBench(w, h, {{nID, &m_tool}}) != nullptr;
    }
    // The tool made current through the palette, the view at 1:1 with the picture's top-left shown.
    bool Enter()
    {
        Palette().SelectTool(&m_tool);
        if (View().GetObject() != &m_tool)
            return false;
        return SetView(1.0, wxPoint(0, 0));
    }
    void Leave() { Palette().SelectTool(nullptr); }
    // The brush as the dialog would leave it.
    void SetBrush(int nSize, int nSoftness, int nOpacity)
    {
        m_tool.m_Brush.m_nBrushSize = nSize;
        m_tool.m_Brush.m_nSoftness = nSoftness;
        m_tool.m_Brush.m_nOpacity = nOpacity;
        m_tool.m_Brush.UpdateBrush();
    }

    // ---------------------------------------------------------------- input through the window
    wxPoint Client(wxPoint ptDoc) { return m_tool.LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }
    void Press(wxPoint a, bool bLeft = true)
    {
        m_h.MouseMove(View(), Client(a));
        if (bLeft)
            m_h.LeftDown(View(), Client(a));
        else
            m_h.RightDown(View(), Client(a));
    }
    void DragThrough(std::initializer_list<wxPoint> rgPoints)
    {
        for (wxPoint pt : rgPoints)
            m_h.LeftDrag(View(), Client(pt));
    }
    void Release(wxPoint pt, bool bLeft = true)
    {
        if (bLeft)
            m_h.LeftUp(View(), Client(pt));
        else
            m_h.RightUp(View(), Client(pt));
    }
    // A left-button stroke: press at a, drag through the points, release at the last (or at a).
    void Stroke(wxPoint a, std::initializer_list<wxPoint> rgPoints = {})
    {
        Press(a);
        DragThrough(rgPoints);
        Release(rgPoints.size() ? *(rgPoints.end() - 1) : a);
        m_h.Pump();
    }

    // ---------------------------------------------------------------- looking at the result
    CHalvicImage16& Layer() { return Doc().GetCurLayer()->m_Bmp; }
    COVHistory& His() { return m_pPage->GetHistory(); }
    const HIS_HEAD& LastHead() { return His().m_rgHeads.back(); }
    // The rectangle a type-13 step carries (x, y, width, height as four i32).
    static CRectI StepRect(const HIS_HEAD& head)
    {
        CRectI rc;
        std::memcpy(&rc, head.rgParam, sizeof(rc));
        return rc;
    }
    std::vector<uint8_t> Stream() { return DocumentStream(Doc(), /*bWithMasks=*/false); }
    // The first step, and the document brought back from it, so it holds what the undo store gives back.
    void RecordOpen()
    {
        RecordOpening();
        ASSERT_TRUE(His().RestoreTop());
    }
    // The overlay as the view's render pass paints it (the show area's size).
    std::unique_ptr<CHalvicImage8> Overlay()
    {
        auto pCanvas = std::make_unique<CHalvicImage8>();
        const wxRect rc = View().GetRectShow();
        EXPECT_TRUE(pCanvas->Create(uint32_t(rc.width), uint32_t(rc.height)));
        std::memset(static_cast<void*>(pCanvas->m_pBits), 0, pCanvas->m_nbyteSize);
        m_tool.OnRender(pCanvas.get(), 0);
        return pCanvas;
    }
    // Undo of the last step gives rgBefore back and redo the document as it is now, byte for byte.
    void ExpectUndoRedoExact(const std::vector<uint8_t>& rgBefore)
    {
        const std::vector<uint8_t> rgAfter = Stream();
        ASSERT_NE(rgBefore, rgAfter) << "the step changed nothing";
        m_pPage->HistoryFromCommand(CMD_UNDO);
        EXPECT_TRUE(rgBefore == Stream()) << "undo";
        m_pPage->HistoryFromCommand(CMD_REDO);
        EXPECT_TRUE(rgAfter == Stream()) << "redo";
    }
    // The collapsed step asks for a whole-layer record; the undo store may keep a whole document instead.
    void ExpectWholeLayerStep()
    {
        EXPECT_TRUE(LastStepType() == HIS_TYPE_LAYER || LastStepType() == HIS_TYPE_DOCUMENT) << LastStepType();
    }
    static bool SameImage(const CHalvicImage16& a, const CHalvicImage16& b)
    {
        return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
               std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
    }

    TOOL m_tool;
    unsigned int m_nID = 0;
    wxMouseEvent m_mouse;
    wxKeyEvent m_key;
};
