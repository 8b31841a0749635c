// The main window's after-extraction dialogs with the real dialog over an editor page's document: the completion
// callback shows it, and a tile chosen by a click (removing the background, cutting or copying the object) gives
// the document its layers and its one undo step; the check box makes the object the selection; a confirmed cancel
// leaves the document alone; the background tiles whose dialogs the program lacks are disabled.
#include "Src/Trevix/AfterExtractionDialogs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/AfterMattingDlg.h"
#include "Src/Mask/MaskPage.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Trevix/Edit/EditPageFixture.h"

namespace
{
constexpr uint32_t W = 8;
constexpr uint32_t H = 6;

class AfterExtractionDialogs : public EditPageFixture
{
protected:
    void SetUp() override
    {
        CDialogSprite::SetDialogWindow(&m_h);
        m_host.m_pAfterUi = &m_dialogs;
        ASSERT_NE(nullptr, MakePage(800, 600, W, H));
        // A floating photo layer over the background is current, so every tile is offered; the object is its left
        // three columns, one soft column beside them.
        std::unique_ptr<CHalvicImage16> pPhoto = TestImages::Ramp16(W, H);
        ASSERT_EQ(2, Doc().AddImageLayer(pPhoto.get(), L"photo", -1));
        m_mask.GetDoc().Create(Doc().GetCurImage());
        CHalvicImage16& work = m_mask.GetDoc().m_imgWork;
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                work.GetBuffer(int(x), int(y))->a = x < 3 ? 65535 : x == 3 ? 0x80FF : 0;
        m_mask.m_pOpenerPage = m_pPage.get();
    }
    void TearDown() override
    {
        m_mask.Free(true);
        CDialogSprite::SetDialogWindow(nullptr);
        EditPageFixture::TearDown();
    }

    COVDoc& Doc() { return m_pPage->GetDoc(); }
    std::vector<std::wstring> Steps()
    {
        std::vector<std::wstring> rg;
        for (const HIS_HEAD& head : m_pPage->GetHistory().m_rgHeads)
            rg.emplace_back(head.szName);
        return rg;
    }
    // The script of the dialog the callback opens: optionally tick the check box, then click the tile.
    CModalScript ClickTile(uint32_t nTile, bool bSelect)
    {
        CModalScript script;
        if (bSelect)
            script.Click(CAfterMattingDlg::IDC_SELECT_OBJECT);
        script.Do("click the tile", [nTile](CSpriteHarness& h, CPopupSprite& popup) {
            CAfterMattingDlg& dlg = dynamic_cast<CAfterMattingDlg&>(popup);
            const std::shared_ptr<_PANEL_ITEM_> pTile = dlg.GetTilePanel().GetItem(nTile);
            ASSERT_TRUE(pTile) << "no tile " << nTile;
            h.Click(dlg.GetTilePanel(), wxPoint(pTile->rect.x + pTile->rect.width / 2,
                                                pTile->rect.y + pTile->rect.height / 2));
            h.Pump();
        });
        return script;
    }

    CAfterExtractionDialogs m_dialogs{nullptr};
    CMaskPage m_mask{L"mask"};
};

struct TILE_CASE
{
    uint32_t nTile;
    int nLayers;        // layers afterwards
    uint32_t nTopWidth; // the top layer's width: the object alone is four columns wide
    const char* pszStep;
};

class AfterExtractionDialogsTile : public AfterExtractionDialogs, public ::testing::WithParamInterface<TILE_CASE>
{
};

TEST_P(AfterExtractionDialogsTile, TheChosenTileGivesItsLayersAndItsStep)
{
    const TILE_CASE& c = GetParam();
    m_h.ExpectModal(ClickTile(c.nTile, /*bSelect=*/false));
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the dialog was shown";
    ASSERT_EQ(c.nLayers, Doc().GetLayerCount());
    EXPECT_EQ(c.nTopWidth, Doc().GetLayer(c.nLayers - 1)->m_Bmp.m_nWidth);
    EXPECT_EQ(std::vector<std::wstring>{Str(c.pszStep)}, Steps());
    EXPECT_EQ(nullptr, Doc().m_chSelection.m_pBits) << "the box was not ticked";
}

INSTANTIATE_TEST_SUITE_P(Tiles, AfterExtractionDialogsTile,
                         ::testing::Values(TILE_CASE{CAfterMattingDlg::TILE_DELETE, 2, 4, "matDelete"},
                                           TILE_CASE{CAfterMattingDlg::TILE_SEPARATE, 3, 4, "matSeperate"},
                                           TILE_CASE{CAfterMattingDlg::TILE_DUPLICATE, 3, 4, "matduplicate"}),
                         [](const ::testing::TestParamInfo<TILE_CASE>& info) {
                             return std::string(info.param.pszStep);
                         });

TEST_F(AfterExtractionDialogs, TheTickedBoxMakesTheObjectTheSelection)
{
    m_h.ExpectModal(ClickTile(CAfterMattingDlg::TILE_DUPLICATE, /*bSelect=*/true));
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    const CChannel8& sel = Doc().m_chSelection;
    ASSERT_NE(nullptr, sel.m_pBits);
    ASSERT_EQ(W, sel.m_nWidth);
    EXPECT_EQ(0xFF, sel.m_pBits[0]);
    EXPECT_EQ(0x80, sel.m_pBits[3]);
    EXPECT_EQ(0x00, sel.m_pBits[4]);
}

TEST_F(AfterExtractionDialogs, AConfirmedCancelLeavesTheDocumentAlone)
{
    TestBoxes::CRecordedBoxes boxes(CDialogSprite::ID_YES);
    CModalScript script;
    script.Key(WXK_ESCAPE);
    m_h.ExpectModal(std::move(script));
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    EXPECT_EQ(std::vector<std::wstring>{Str("cancelmatwar")}, TestBoxes::ShownTexts());
    EXPECT_EQ(2, Doc().GetLayerCount());
    EXPECT_TRUE(Steps().empty());
}

TEST_F(AfterExtractionDialogs, TheBackgroundTilesWithoutTheirDialogsAreDisabled)
{
    TestBoxes::CRecordedBoxes boxes(CDialogSprite::ID_YES);
    CModalScript script = ClickTile(CAfterMattingDlg::TILE_CHANGE_BACK, /*bSelect=*/false);
    script.Do("look", [](CSpriteHarness&, CPopupSprite& popup) {
        CAfterMattingDlg& dlg = dynamic_cast<CAfterMattingDlg&>(popup);
        EXPECT_FALSE(dlg.IsNeedClose()) << "a disabled tile chooses nothing";
        EXPECT_FALSE(dlg.GetTilePanel().GetItem(CAfterMattingDlg::TILE_CHANGE_BACK)->bEnabled);
        EXPECT_FALSE(dlg.GetTilePanel().GetItem(CAfterMattingDlg::TILE_PRESET_BACK)->bEnabled);
        EXPECT_TRUE(dlg.GetTilePanel().GetItem(CAfterMattingDlg::TILE_DUPLICATE)->bEnabled);
    });
    script.Key(WXK_ESCAPE);
    m_h.ExpectModal(std::move(script));
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    EXPECT_TRUE(Steps().empty());
    EXPECT_TRUE(m_dialogs.HasAfterMattingDialog());
}
} // namespace
