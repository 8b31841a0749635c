// The text tool in the real window with input through the X server and the real fonts: a click on the photo opens a
// new text layer, "Hello" and one character outside ASCII are typed on the keyboard, the size is changed on the
// tool's panel through its size dialog, and the confirm box records the layer as one "hisText" step. The typed text
// and the confirmed layer are photographed into the build tree.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include <wx/uiaction.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Tools/Text/TextTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"
#include "Tests/Trevix/TestSettingsStore.h"

namespace
{
constexpr uint32_t W = 800;
constexpr uint32_t H = 600;
constexpr wchar_t NON_ASCII = 0xE9; // e with acute accent

// The X keyboard of the test server has no key for the accented letter: a key without symbols gets it for the test's
// life (the server's mapping, seen by every client), and loses it again at the end.
class CSpareKey
{
public:
    explicit CSpareKey(KeySym sym)
    {
        m_pDisplay = XOpenDisplay(nullptr);
        if (!m_pDisplay)
            return;
        int nMin = 0, nMax = 0, nPer = 0;
        XDisplayKeycodes(m_pDisplay, &nMin, &nMax);
        KeySym* pMap = XGetKeyboardMapping(m_pDisplay, KeyCode(nMin), nMax - nMin + 1, &nPer);
        for (int k = nMax; k >= nMin && !m_nKey; --k)
        {
            bool bFree = true;
            for (int i = 0; i < nPer; ++i)
                bFree &= pMap[(k - nMin) * nPer + i] == NoSymbol;
            if (bFree)
                m_nKey = k;
        }
        XFree(pMap);
        if (!m_nKey)
            return;
        KeySym rgSyms[2] = {sym, sym};
        XChangeKeyboardMapping(m_pDisplay, m_nKey, 2, rgSyms, 1);
        XSync(m_pDisplay, False);
    }
    ~CSpareKey()
    {
        if (m_pDisplay && m_nKey)
        {
            KeySym rgNone[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(m_pDisplay, m_nKey, 2, rgNone, 1);
            XSync(m_pDisplay, False);
        }
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    bool IsMapped() const { return m_nKey != 0; }

private:
    Display* m_pDisplay = nullptr;
    int m_nKey = 0;
};

class TextToolXvfbTest : public CToolWindowStage
{
protected:
    void SetUp() override
    {
        CToolWindowStage::SetUp();
        if (IsSkipped())
            return;
        UseTestSettingsStore();
        TEXT_SET set;
        std::wcscpy(set.szFont, L"DejaVu Sans");
        set.nSize = 36;
        set.nLinespace = 20;
        set.bAntialias = 1;
        set.color = CPixel16(65535, 65535, 65535, 65535);
        CTextTool::WriteSettings(set);
    }
    std::wstring Text() const
    {
        return m_pTool && m_pTool->m_pTextLayer ? std::wstring(m_pTool->m_pTextLayer->m_szText) : std::wstring();
    }

    CTextTool* m_pTool = nullptr;
};
} // namespace

TEST_F(TextToolXvfbTest, ClickTypeResizeAndConfirmMakeATextLayer)
{
    ASSERT_TRUE(OpenPhoto(*TestImages::Ramp16(W, H)));
    CTextTool& tool = TakeTool<CTextTool>(CToolManagement::ID_TEXT);
    m_pTool = &tool;
    CSEditView& view = m_pPage->GetView();
    ASSERT_EQ(&tool, view.GetObject());
    COVDoc& doc = m_pPage->GetDoc();
    CDocumentPointer pointer(*m_pWindow, view, tool);

    ASSERT_TRUE(pointer.MoveTo(wxPoint(150, 200)));
    ASSERT_TRUE(pointer.Click());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return tool.m_pTextLayer != nullptr; })) << "no layer opened";
    ASSERT_EQ(2, doc.GetLayerCount());

    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Text("Hello"));
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return Text() == L"Hello"; }))
        << "typed: " << wxString(Text()).ToStdString();
    {
        CSpareKey key(XK_eacute);
        ASSERT_TRUE(key.IsMapped()) << "no free key for the accented letter";
        // The simulator finds the key through its own connection, opened after the mapping changed.
        wxUIActionSimulator accent;
        ASSERT_TRUE(accent.Char(NON_ASCII));
        EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return Text() == std::wstring(L"Hello") + NON_ASCII; }))
            << "typed: " << wxString(Text()).ToStdString();
    }
    const uint32_t nSmallWidth = tool.m_pTextLayer->m_Bmp.m_nWidth;
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("text-tool-typed").empty());

    // The size item opens the size dialog; the new size is typed into it and taken with Return.
    bool bAsked = false;
    m_pWindow->ExpectModal([&](CPopupSprite&) {
        bAsked = true;
        wxUIActionSimulator keys;
        for (int i = 0; i < 4; ++i)
        {
            keys.Char(WXK_END);
            keys.Char(WXK_BACK);
        }
        keys.Text("72");
        keys.Char(WXK_RETURN);
    });
    const size_t nTopSprites = m_pWindow->GetTopSprites().size();
    const std::shared_ptr<_PANEL_ITEM_> pSize = tool.m_Panel.GetItem(CTextTool::ITEM_SIZE);
    ASSERT_TRUE(pSize);
    const wxPoint ptItem = tool.m_Panel.ClientToTop(pSize->rect.GetTopLeft() + wxPoint(pSize->rect.width / 2,
                                                                                       pSize->rect.height / 2));
    constexpr int SIZE_ITEM_INDEX = 1;
    ASSERT_TRUE(MovePointerUntil(sim, m_pWindow->ClientToScreen(ptItem),
                                 [&] { return tool.m_Panel.GetHovered() == SIZE_ITEM_INDEX; }));
    ASSERT_TRUE(sim.MouseClick());
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return tool.m_pTextSet && tool.m_pTextSet->nSize == 72; }))
        << "asked: " << bAsked << ", size " << (tool.m_pTextSet ? tool.m_pTextSet->nSize : 0);
    EXPECT_GT(tool.m_pTextLayer->m_Bmp.m_nWidth, nSmallWidth) << "rendered again at the new size";
    // The closed dialog's fade ends first, so the screen shows the text alone.
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetTopSprites().size() == nTopSprites; }));

    // The confirm box at the frame's bottom-right corner.
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    wxRect rcConfirm;
    {
        // The render thread lays the frame out under the view's lock.
        std::lock_guard<std::recursive_mutex> lock(view.m_csLock);
        rcConfirm = tool.m_rcConfirm;
    }
    ASSERT_TRUE(pointer.MoveToShowPoint(wxPoint(rcConfirm.x + 6, rcConfirm.y + 6)));
    ASSERT_EQ(2, tool.m_nHitState) << "over the confirm box";
    ASSERT_TRUE(pointer.Click());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetObject() == nullptr; })) << "not confirmed";
    ASSERT_EQ(2u, m_pPage->GetHistory().m_rgHeads.size());
    EXPECT_STREQ(Str("hisText"), m_pPage->GetHistory().m_rgHeads.back().szName);
    EXPECT_EQ(HIS_TYPE_DOCUMENT, m_pPage->GetHistory().m_rgHeads.back().nType);
    auto pLayer = std::dynamic_pointer_cast<CTextLayer>(doc.GetLayer(1));
    ASSERT_TRUE(pLayer);
    EXPECT_EQ(std::wstring(L"Hello") + NON_ASCII, std::wstring(pLayer->m_szText));
    EXPECT_EQ(72, pLayer->m_TextSet.nSize);
    doc.SetContentChangedFlag();
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("text-tool-confirmed").empty());
}
