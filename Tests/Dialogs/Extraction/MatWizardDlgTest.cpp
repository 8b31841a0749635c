// The extraction method chooser, headless: the three tiles split the panel with one-pixel gaps also when its height
// is not a multiple of three (shipped layout and fixture layouts), each tile returns its method, Enter returns the
// first method, and Esc and Cancel choose nothing.
#include "Src/Dialogs/Extraction/MatWizardDlg.h"

#include <string>

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
class MatWizardDlgTest : public ::testing::Test
{
protected:
    // A layout like the shipped one whose panel place is nHeight pixels high.
    void WriteLayout(int nHeight)
    {
        const std::string szHeight = std::to_string(nHeight);
        const std::string szDialog = std::to_string(nHeight + 50);
        const std::string szButton = std::to_string(nHeight + 15);
        m_env.WriteLayout("IDD_TEST_MATWIZARD",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n"
                          "  <object class=\"wxDialog\" name=\"IDD_TEST_MATWIZARD\">\n"
                          "    <title>dlgMatWizardTitle</title>\n"
                          "    <size>480," + szDialog + "</size>\n"
                          "    <object class=\"wxStaticText\" name=\"1215\">\n"
                          "      <pos>10,8</pos><size>460," + szHeight + "</size><label></label>\n"
                          "    </object>\n"
                          "    <object class=\"wxButton\" name=\"5101\">\n"
                          "      <pos>1," + szButton + "</pos><size>478,29</size><label>dlgCancel</label>\n"
                          "    </object>\n"
                          "  </object>\n"
                          "</resource>\n");
    }

    int Run(CMatWizardDlg& dlg, const wchar_t* pszLayout, CModalScript script)
    {
        EXPECT_TRUE(dlg.Create(pszLayout, wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    CDialogTestEnv m_env;
};

TEST_F(MatWizardDlgTest, TilesSplitThePanelWithOnePixelGaps)
{
    const struct
    {
        const wchar_t* pszLayout;
        int nHeight; // the panel's height: 0 for the shipped layout (330)
        int rgTop[3];
        int rgHeight[3];
    } rgCases[] = {
        {L"IDD_DLG_MATWIZARD", 0, {0, 111, 221}, {110, 109, 109}},
        // 331: t1 = 110, t2 = 220; the last tile is a pixel taller.
        {L"IDD_TEST_MATWIZARD", 331, {0, 111, 221}, {110, 109, 110}},
        // 332: t1 = 110, t2 = 221; the middle and last tiles gain a pixel each.
        {L"IDD_TEST_MATWIZARD", 332, {0, 111, 222}, {110, 110, 110}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nHeight);
        if (c.nHeight > 0)
            WriteLayout(c.nHeight);
        CMatWizardDlg dlg;
        CModalScript script;
        script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            CMetroPanel& panel = dlg.GetTilePanel();
            ASSERT_EQ(3, panel.GetItemCount());
            const int nWidth = panel.m_rectInParent.width;
            for (int i = 0; i < 3; ++i)
            {
                const std::shared_ptr<_PANEL_ITEM_> pTile = panel.GetItemAt(i);
                EXPECT_EQ(static_cast<uint32_t>(i + 1), pTile->nID);
                EXPECT_EQ(wxRect(0, c.rgTop[i], nWidth, c.rgHeight[i]), pTile->rect) << i;
                EXPECT_STREQ(L"", pTile->szTip) << "the words are on the tile";
            }
        });
        script.Key(WXK_ESCAPE);
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, c.pszLayout, std::move(script)));
    }
}

TEST(MatWizardDlgPicture, TheChooserToLookAt)
{
    // Real text, over a dark window: a picture for a person to look at, written into the build tree.
    CDialogTestEnv env(800, 600, SpriteText::Real);
    CMatWizardDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_MATWIZARD", wxRect()));
    CModalScript script;
    script.Frames(2).Do("photograph", [&](CSpriteHarness& h, CPopupSprite& p) {
        EXPECT_FALSE(CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "mat-wizard").empty());
    });
    script.Key(WXK_ESCAPE);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), env.m_h.RunModal(dlg, std::move(script)));
}

TEST_F(MatWizardDlgTest, EachTileReturnsItsMethod)
{
    for (int nTile = 1; nTile <= 3; ++nTile)
    {
        SCOPED_TRACE(nTile);
        CMatWizardDlg dlg;
        CModalScript script;
        script.Do("click", [&](CSpriteHarness& h, CPopupSprite&) {
            const std::shared_ptr<_PANEL_ITEM_> pTile = dlg.GetTilePanel().GetItem(static_cast<uint32_t>(nTile));
            ASSERT_TRUE(pTile);
            h.Click(dlg.GetTilePanel(), wxPoint(pTile->rect.x + 20, pTile->rect.y + pTile->rect.height / 2));
            h.Pump();
        });
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(dlg, L"IDD_DLG_MATWIZARD", std::move(script)));
        EXPECT_EQ(nTile - 1, dlg.m_nMethod);
    }
}

TEST_F(MatWizardDlgTest, EnterChoosesTheFirstMethodAndEscAndCancelChooseNothing)
{
    const struct
    {
        const char* pszWhat;
        int nKey; // 0: the Cancel button
        int nEnd;
    } rgCases[] = {
        {"Enter", WXK_RETURN, CDialogSprite::ID_OK},
        {"Esc", WXK_ESCAPE, CDialogSprite::ID_CANCEL},
        {"Cancel", 0, CDialogSprite::ID_CANCEL},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CMatWizardDlg dlg;
        CModalScript script;
        if (c.nKey != 0)
            script.Key(c.nKey);
        else
            script.Click(CDialogSprite::ID_CANCEL);
        EXPECT_EQ(c.nEnd, Run(dlg, L"IDD_DLG_MATWIZARD", std::move(script)));
        EXPECT_EQ(CMatWizardDlg::METHOD_STROKE, dlg.m_nMethod);
    }
}
} // namespace
