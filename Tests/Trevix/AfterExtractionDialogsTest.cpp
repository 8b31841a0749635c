// The main window's after-extraction dialogs with the real dialog over an editor page's document: the completion
// callback shows it, and a tile chosen by a click (removing the background, cutting or copying the object) gives
// the document its layers and its one undo step; the check box makes the object the selection; a confirmed cancel
// leaves the document alone; the new-background tile puts a chosen photo under the object and the generated-background
// tile replaces the document by the background and the object; after either, undo brings back the document stream
// as it was before, byte for byte, and redo the result.
#include "Src/Trevix/AfterExtractionDialogs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Extraction/AfterMattingDlg.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestStreamFile.h"
#include "Tests/Support/SteppedWorker.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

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

    // The document as the undo store writes it: every layer, without the selection and the saved masks.
    std::vector<uint8_t> DocStream()
    {
        CTestStreamFile file;
        EXPECT_TRUE(Doc().Serialize(file.Get(), /*bLoad=*/false, /*bWithMasks=*/false));
        return file.Bytes();
    }
    // Chooses the tile in the after-extraction dialog and ends the background dialog it opens with OK: the photo of
    // the change-background dialog comes from the chooser, the generated background's preview runs to its end first.
    bool RunBackgroundTile(uint32_t nTile)
    {
        CTempDir dir;
        auto pPhoto = TestImages::Noise8(2 * W, 2 * H, /*nSeed=*/4);
        const std::string szPath = dir.File("new-back.png");
        EXPECT_TRUE(pPhoto->SaveToFile(std::wstring(szPath.begin(), szPath.end()).c_str(), false));
        const DialogFileChooserFn fnOld =
            SetDialogFileChooser([&](const FILE_CHOOSER_REQUEST&, std::wstring& szChosen) {
                szChosen.assign(szPath.begin(), szPath.end());
                return true;
            });
        CSteppedWorker worker(&m_h);
        CAlgorithmDialog::SetWorker(&worker);
        m_h.ExpectModal(ClickTile(nTile, /*bSelect=*/false));
        CModalScript background;
        background.Do("let the preview end", [&](CSpriteHarness& h, CPopupSprite&) {
            for (int i = 0; i < 4 && worker.IsBusy(); i++)
            {
                worker.RunToEnd();
                h.Pump();
            }
        });
        background.Click(CDialogSprite::ID_OK);
        m_h.ExpectModal(std::move(background));
        const bool bDone = OnMaskingOverFromDoc(&m_mask);
        CAlgorithmDialog::SetWorker(nullptr);
        SetDialogFileChooser(fnOld);
        EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "both dialogs were shown";
        return bDone;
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

TEST_F(AfterExtractionDialogs, TheChangeBackgroundTilePutsAPhotoUnderTheObject)
{
    ASSERT_TRUE(RunBackgroundTile(CAfterMattingDlg::TILE_CHANGE_BACK));
    // The photo (twice the canvas, kept in smart mode) is the base; the object lies above the photo layer.
    ASSERT_EQ(3, Doc().GetLayerCount());
    EXPECT_EQ(CSizeI(int(2 * W), int(2 * H)), Doc().m_sizeCavas);
    EXPECT_EQ(2 * W, Doc().GetLayer(0)->m_Bmp.m_nWidth);
    EXPECT_EQ(W, Doc().GetLayer(2)->m_Bmp.m_nWidth);
    EXPECT_EQ(CPointI(int(W / 2), int(H / 2)), Doc().GetLayer(2)->m_ptOffset) << "centred as before";
    EXPECT_EQ(std::vector<std::wstring>{Str("matChangeBack")}, Steps());
}

TEST_F(AfterExtractionDialogs, TheGeneratedBackgroundTileReplacesTheDocument)
{
    ASSERT_TRUE(RunBackgroundTile(CAfterMattingDlg::TILE_PRESET_BACK));
    ASSERT_EQ(2, Doc().GetLayerCount());
    EXPECT_STREQ(Str("NewGraphicLayer"), Doc().GetLayer(0)->m_szName);
    EXPECT_STREQ(L"photo", Doc().GetLayer(1)->m_szName);
    EXPECT_EQ(std::vector<std::wstring>{Str("matChangeBack")}, Steps());
}

class AfterExtractionDialogsUndo : public AfterExtractionDialogs, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(AfterExtractionDialogsUndo, UndoAfterOkGivesTheFormerDocumentAndRedoTheResult)
{
    // The state before the extraction is a step of its own, as opening the photo makes it.
    ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0));
    const std::vector<uint8_t> rgBefore = DocStream();
    ASSERT_TRUE(RunBackgroundTile(GetParam()));
    ASSERT_EQ((std::vector<std::wstring>{L"open", Str("matChangeBack")}), Steps());
    const std::vector<uint8_t> rgAfter = DocStream();
    ASSERT_NE(rgBefore, rgAfter) << "the dialog changed the document";

    m_pPage->HistoryFromCommand(CMD_UNDO);
    EXPECT_EQ(0, m_pPage->GetHistory().m_nCurStep);
    EXPECT_TRUE(rgBefore == DocStream()) << "undo gives the document before the dialog, byte for byte";
    m_pPage->HistoryFromCommand(CMD_REDO);
    EXPECT_EQ(1, m_pPage->GetHistory().m_nCurStep);
    EXPECT_TRUE(rgAfter == DocStream()) << "redo gives the dialog's result";
}

INSTANTIATE_TEST_SUITE_P(Tiles, AfterExtractionDialogsUndo,
                         ::testing::Values(CAfterMattingDlg::TILE_CHANGE_BACK, CAfterMattingDlg::TILE_PRESET_BACK),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == CAfterMattingDlg::TILE_CHANGE_BACK ? std::string("ChangeBackground")
                                                                                     : std::string("Generated");
                         });
} // namespace
