// Shared set-up of the layers panel tests: an editor page on the headless window (start mode 0, so it has the panel)
// whose document has a ramp background and two floating layers "L1" and "L2", the first undo step recorded, and
// helpers that draw the list, point at its rows, read the undo store and the document stream, and stand in for the
// file chooser.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Tests/Common/TestStreamFile.h"
#include "Tests/Support/RenderPassLocks.h"
#include "Tests/Trevix/Edit/Panels/MaskPanelFixture.h"

class LayerPanelFixture : public MaskPanelFixture
{
protected:
    // The canvas, the layers' sizes and where the list lies in its panel.
    static constexpr uint32_t CANVAS_W = 64;
    static constexpr uint32_t CANVAS_H = 48;
    static constexpr int PANEL_W = 220;
    static constexpr int PANEL_H = 400;

    void TearDown() override
    {
        SetDialogFileChooser(nullptr);
        MaskPanelFixture::TearDown();
    }

    // The page with a background only, its panel at a known size and the first step recorded.
    void OneLayer(uint32_t w = CANVAS_W, uint32_t h = CANVAS_H)
    {
        Page(w, h);
        Layers().MoveSprite(0, 0, PANEL_W, PANEL_H);
        ASSERT_TRUE(His().Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0));
        Refresh();
    }
    // The page with the background, "L1" (20 x 10 red at its centred place) and "L2" (10 x 10 green) on top, current.
    void ThreeLayers()
    {
        Page(CANVAS_W, CANVAS_H);
        Layers().MoveSprite(0, 0, PANEL_W, PANEL_H);
        ASSERT_NE(0, Doc().AddImageLayer(TestImages::Flat16(20, 10, CPixel16(65535, 0, 0, 65535)).get(), L"L1", -1));
        ASSERT_NE(0, Doc().AddImageLayer(TestImages::Flat16(10, 10, CPixel16(0, 65535, 0, 65535)).get(), L"L2", -1));
        ASSERT_TRUE(His().Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0));
        Refresh();
    }

    CSLayerPage& Layers() { return m_pPage->GetLayerPage(); }
    CSLayerList& List() { return Layers().GetList(); }
    COVHistory& His() { return m_pPage->GetHistory(); }

    // The rows and the buttons follow the document, as the editor page refreshes them after a change.
    void Refresh()
    {
        Layers().UpdateList();
        Layers().UpdateInterface();
        m_h.Pump();
    }
    // One drawing of the list (its render step under the render pass's locks), and the canvas it left.
    const CHalvicImage8& DrawList()
    {
        CSLayerList& list = List();
        EXPECT_TRUE(list.RecreateCavas());
        CRenderPassLocks locks(list);
        list.SetRedrawFlag();
        list.RenderBaseLayer(m_h.m_driver.Now());
        return list.m_bmpCavas;
    }
    // The list point (x, dy) of row nRow (dy from the row's top).
    wxPoint RowPoint(int nRow, int x, int dy) const
    {
        return wxPoint(x, nRow * CSLayerList::ROW_HEIGHT + dy);
    }
    // The pointer moves to the point and presses there.
    void PressAt(wxPoint pt)
    {
        m_h.MouseMove(List(), pt);
        m_h.LeftDown(List(), pt);
        m_h.LeftUp(List(), pt);
        m_h.Pump();
    }
    // A released button of the column, as the panel reports it.
    void PressButton(uint32_t nButton)
    {
        Layers().PostMessage(MSG_PANEL_CLICKED, nButton, 0, &Layers().GetTools());
        m_h.Pump();
    }

    // The layers' names, bottom first.
    std::vector<std::wstring> LayerNames()
    {
        std::vector<std::wstring> rg;
        for (const auto& p : Doc().m_rgpLayers)
            rg.push_back(p->m_szName);
        return rg;
    }
    // The document stream as written now.
    std::vector<uint8_t> Stream()
    {
        CTestStreamFile file;
        EXPECT_TRUE(Doc().Serialize(file.Get(), /*bLoad=*/false, /*bWithMasks=*/false));
        return file.Bytes();
    }
    // The steps up to the current one (steps undone are not counted), and the current step.
    size_t Steps() const { return static_cast<size_t>(m_pPage->GetHistory().m_nCurStep + 1); }
    const HIS_HEAD& LastStep() const
    {
        const COVHistory& his = m_pPage->GetHistory();
        return his.m_rgHeads[static_cast<size_t>(his.m_nCurStep)];
    }
    size_t ToolResets() const { return m_host.CallsOf("reset-tool").size(); }

    // The file chooser answers with the path (empty: cancelled) and keeps what it was asked.
    void ChooseFileWith(const std::wstring& szPath)
    {
        SetDialogFileChooser([this, szPath](const FILE_CHOOSER_REQUEST& request, std::wstring& szOut) {
            m_rgChooserRequests.push_back(request);
            szOut = szPath;
            return !szPath.empty();
        });
    }

    std::vector<FILE_CHOOSER_REQUEST> m_rgChooserRequests;
};
