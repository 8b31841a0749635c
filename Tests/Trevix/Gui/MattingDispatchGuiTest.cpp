// The main window's matting pages on a real X display: MaskImage opens a page of the kind on a copy of the image and
// forbids switching away, refuses kinds it has no page for, reports a page it cannot prepare; a confirmed result
// goes back to the editor page it came from, where the after-extraction dialog places it. The host plug-in modes: the hand-over layer opens in an editor page
// (edit) or a matting page (extraction), its file is gone once read, and the result comes back as a new hand-over
// file, as the PSD for a layer without alpha, or not at all when nothing was removed; the program then closes.
#include <filesystem>

#include <wx/app.h>

#include "Lib/ImageCore/HandOver/HandOverColor.h"
#include "Lib/ImageCore/HandOver/HandOverFile.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Extraction/AfterMattingDlg.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"
#include "Tests/Trevix/Gui/ShellWindowFixture.h"

namespace
{
class MattingDispatchGui : public ShellWindowFixture
{
protected:
    // The matting pages in tab order.
    std::vector<CMaskPage*> MaskPages() const
    {
        std::vector<CMaskPage*> rg;
        for (int i = 0; i < m_pWindow->GetMainTabFrame().GetPageCount(); ++i)
            if (CSMainTabFrame::IsMaskPage(m_pWindow->GetMainTabFrame().GetPage(i)))
                rg.push_back(static_cast<CMaskPage*>(m_pWindow->GetMainTabFrame().GetPage(i)));
        return rg;
    }

    // A hand-over layer of w x h: every pixel mid grey, alpha (4 planes) opaque.
    std::string HandOver(const std::string& szName, int nPlanes, int w = 40, int h = 30)
    {
        const std::string szPath = m_dir.File(szName);
        HANDOVER_HEAD head;
        head.nWidth = w;
        head.nHeight = h;
        head.nPlanes = uint8_t(nPlanes);
        EXPECT_TRUE(WriteHandOverFile(szPath.c_str(), head, [&](int, uint16_t* p) {
            for (int i = 0; i < w * nPlanes; ++i)
                p[i] = (nPlanes == 4 && i % 4 == 3) ? 65535 : 30000;
        }));
        return szPath;
    }

    // Removes the right half of the page's result and confirms it with the return button, as the user would.
    void ExtractAndReturn(CMaskPage& page, bool bRemove = true)
    {
        CHalvicImage16& work = page.GetDoc().m_imgWork;
        if (bRemove)
            for (uint32_t y = 0; y < work.m_nHeight; ++y)
                for (uint32_t x = work.m_nWidth / 2; x < work.m_nWidth; ++x)
                    work.GetBuffer(int(x), int(y))->a = 0;
        page.PostMessage(MSG_BUTTON_CLICKED, CMaskPage::RETURN_ID, 0, &page.GetReturnButton());
    }
};

TEST_F(MattingDispatchGui, MaskImageOpensAPageOfTheKindOnACopy)
{
    COrvaneDlg* pWindow = Open(0, false, /*bMaskPages=*/true);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(pWindow->DevelopFile(Photo("beach.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    CSEditPage* pEdit = EditPages()[0];
    const CHalvicImage16& image = pEdit->GetDoc().GetLayer(0)->m_Bmp;
    // The editor page is swapped out once the matting page is current, which frees the layer.
    CHalvicImage16 imgBefore;
    ASSERT_TRUE(imgBefore.DuplicateFrom(&image));

    ASSERT_TRUE(pWindow->MaskImage(image, IEditPageHost::MASK_KIND_INOUT_STROKE, &OnMaskingOverFromDoc,
                                   L"/photos/beach.png"));
    // The editor page's memory file is written behind the matting page, and its document freed at the writer's end.
    EXPECT_TRUE(pEdit->IsSwapOutPending() || !pEdit->IsResident());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !pEdit->IsSwapOutPending(); }));
    EXPECT_FALSE(pEdit->IsResident()) << "the editor page is swapped out behind the matting page";
    ASSERT_EQ(1u, MaskPages().size());
    CMaskPage* pMask = MaskPages()[0];
    EXPECT_EQ(pMask, pWindow->GetMainTabFrame().GetCurPage());
    EXPECT_EQ(std::wstring(Str("pageInout")), pMask->GetName());
    EXPECT_EQ(pEdit, pMask->m_pOpenerPage) << "the page it returns to";
    EXPECT_EQ(std::wstring(L"/photos/beach.png"), pMask->GetDoc().m_szPath);
    ASSERT_EQ(imgBefore.m_nTotalPixel, pMask->GetDoc().m_imgWork.m_nTotalPixel) << "a copy";
    EXPECT_EQ(0, std::memcmp(imgBefore.m_pBits, pMask->GetDoc().m_imgWork.m_pBits, imgBefore.m_nTotalPixel * 8));
    EXPECT_FALSE(pWindow->GetMainTabFrame().IsSwitchEnabled()) << "no switching away from a matting page";
    EXPECT_FALSE(pWindow->GetMainTabFrame().SetCurPage(pEdit, false));
    EXPECT_EQ((std::vector<int>{2}), m_pFactory->m_rgMaskKinds);
    // With a page for the kind and the after-extraction dialog the editor offers the extraction.
    EXPECT_TRUE(pWindow->CanMaskImage(IEditPageHost::MASK_KIND_INOUT));
    EXPECT_TRUE(m_rgTold.empty());
}

TEST_F(MattingDispatchGui, KindsWithoutAPageAndPagesThatCannotBePreparedOpenNothing)
{
    COrvaneDlg* pWindow = Open(0, false, /*bMaskPages=*/true);
    ASSERT_TRUE(pWindow);
    std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(16, 16);
    EXPECT_FALSE(pWindow->MaskImage(*pImage, 3, &OnMaskingOverFromDoc, nullptr));
    EXPECT_FALSE(pWindow->MaskImage(*pImage, -1, &OnMaskingOverFromDoc, nullptr));
    EXPECT_TRUE(m_rgTold.empty()) << "an unknown kind is refused silently";

    CHalvicImage16 empty;
    EXPECT_FALSE(pWindow->MaskImage(empty, IEditPageHost::MASK_KIND_COLOR_KEY, &OnMaskingOverFromDoc, nullptr));
    EXPECT_EQ(std::vector<wxString>{Str("unexpect")}, m_rgTold);
    EXPECT_TRUE(MaskPages().empty());
    EXPECT_TRUE(pWindow->GetMainTabFrame().IsSwitchEnabled());
    CloseWindow();

    // A build without matting pages opens none and says nothing.
    m_rgTold.clear();
    pWindow = Open(0);
    ASSERT_TRUE(pWindow);
    EXPECT_FALSE(pWindow->MaskImage(*pImage, IEditPageHost::MASK_KIND_INOUT, &OnMaskingOverFromDoc, nullptr));
    EXPECT_FALSE(pWindow->CanMaskImage(IEditPageHost::MASK_KIND_INOUT));
    EXPECT_TRUE(m_rgTold.empty());
}

TEST_F(MattingDispatchGui, AConfirmedResultReturnsToTheEditorPage)
{
    COrvaneDlg* pWindow = Open(0, false, /*bMaskPages=*/true);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(pWindow->DevelopFile(Photo("beach.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    CSEditPage* pEdit = EditPages()[0];
    ASSERT_TRUE(pWindow->MaskImage(pEdit->GetDoc().GetLayer(0)->m_Bmp, IEditPageHost::MASK_KIND_INOUT,
                                   &OnMaskingOverFromDoc, nullptr));
    // The after-extraction dialog runs its own loop: a chain of idle calls looks for it there and chooses the copy
    // onto a new layer, as a click on that tile does.
    bool bAnswered = false;
    bool bStop = false;
    std::function<void()> fnAnswer = [&] {
        if (bStop)
            return;
        for (CSprite* pSprite : pWindow->GetTopSprites())
            if (auto* pDialog = dynamic_cast<CAfterMattingDlg*>(pSprite); pDialog && pDialog->IsVisible(false))
            {
                pWindow->PostMessage(pDialog, MSG_PANEL_CLICKED, CAfterMattingDlg::TILE_DUPLICATE, 0,
                                     &pDialog->GetTilePanel());
                bAnswered = true;
                return;
            }
        wxTheApp->CallAfter(fnAnswer);
    };
    wxTheApp->CallAfter(fnAnswer);
    ExtractAndReturn(*MaskPages()[0]);
    const bool bClosed = CTestRenderWindow::PumpUntil([&] { return MaskPages().empty(); });
    bStop = true;
    ASSERT_TRUE(bClosed) << "the matting page closed";
    EXPECT_TRUE(bAnswered) << "the after-extraction dialog was shown";
    EXPECT_EQ(pEdit, pWindow->GetMainTabFrame().GetCurPage());
    EXPECT_TRUE(pWindow->GetMainTabFrame().IsSwitchEnabled());
    // The object, the left half, is copied onto a new layer as one undo step.
    ASSERT_EQ(2, pEdit->GetDoc().GetLayerCount());
    EXPECT_EQ(pEdit->GetDoc().GetLayer(0)->m_Bmp.m_nWidth / 2, pEdit->GetDoc().GetLayer(1)->m_Bmp.m_nWidth);
    EXPECT_EQ(2u, pEdit->GetHistory().m_rgHeads.size());
}

TEST_F(MattingDispatchGui, ExtractionPluginModesHandTheResultBack)
{
    struct
    {
        int nMode;
        int nPlanes;
        bool bRemove;
        const char* pszExpect; // "handover", "psd" or "none"
    } const rgCases[] = {
        {3, 4, true, "handover"}, {2, 4, true, "handover"}, {3, 3, true, "psd"}, {2, 3, true, "psd"},
        {3, 4, false, "none"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nMode) + "/" + std::to_string(c.nPlanes) + "/" + c.pszExpect);
        const std::string szPath = HandOver("layer.tmp", c.nPlanes);
        std::filesystem::remove(szPath + ".24bit.psd");
        COrvaneDlg* pWindow = Open(c.nMode, false, /*bMaskPages=*/true, szPath);
        ASSERT_TRUE(pWindow);
        EXPECT_FALSE(Exists(szPath)) << "the hand-over file is gone once read";
        ASSERT_EQ(1u, MaskPages().size());
        EXPECT_EQ((std::vector<int>{c.nMode - 2}), m_pFactory->m_rgMaskKinds);
        EXPECT_EQ(c.nPlanes == 3, pWindow->HasNoAlpha());
        ExtractAndReturn(*MaskPages()[0], c.bRemove);
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; })) << "the program closes";

        const std::string szExpect = c.pszExpect;
        EXPECT_EQ(szExpect == "handover", Exists(szPath));
        EXPECT_EQ(szExpect == "psd", Exists(szPath + ".24bit.psd"));
        if (szExpect == "handover")
        {
            int nRows = 0;
            std::vector<uint16_t> rgFirst, rgLast;
            ASSERT_EQ(HANDOVER_READ::Ok, ReadHandOverFile(
                                             szPath.c_str(),
                                             [](const HANDOVER_HEAD& head) {
                                                 return head.nWidth == 40 && head.nHeight == 30 && head.nPlanes == 4;
                                             },
                                             [&](int y, const uint16_t* p) {
                                                 nRows = y + 1;
                                                 if (y == 0)
                                                     rgFirst.assign(p, p + 40 * 4);
                                             }));
            EXPECT_EQ(30, nRows);
            const CPixel16 grey = aRGBToGamma16(GammaToWorking16(30000, 30000, 30000, 65535));
            EXPECT_EQ(grey.r, rgFirst[0]) << "the colour comes back as the host's encoding";
            EXPECT_EQ(65535, rgFirst[3]);
            EXPECT_EQ(0, rgFirst[39 * 4 + 3]) << "the removed half is transparent";
            std::filesystem::remove(szPath);
        }
        EXPECT_TRUE(m_rgTold.empty());
    }
}

TEST_F(MattingDispatchGui, EditPluginModeOpensTheLayerAndReturnsTheResult)
{
    const std::string szPath = HandOver("edit.tmp", 4, 24, 16);
    COrvaneDlg* pWindow = Open(1, false, false, szPath);
    ASSERT_TRUE(pWindow);
    EXPECT_FALSE(Exists(szPath));
    ASSERT_EQ(1u, EditPages().size());
    CSEditPage& page = *EditPages()[0];
    EXPECT_TRUE(page.m_bPluginPage);
    ASSERT_EQ(1, page.GetDoc().GetLayerCount());
    const std::shared_ptr<COVLayer> pLayer = page.GetDoc().GetLayer(0);
    EXPECT_EQ(std::wstring(Str("pluginLayer")), pLayer->m_szName);
    EXPECT_FALSE(pLayer->m_bFloating);
    EXPECT_EQ(24, page.GetDoc().m_sizeCavas.width);
    EXPECT_EQ(GammaToWorking16(30000, 30000, 30000, 65535), pLayer->m_Bmp.GetPixel(5, 5));

    pWindow->SaveResultToPlugin(pLayer->m_Bmp);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
    EXPECT_TRUE(Exists(szPath));
}

TEST_F(MattingDispatchGui, AMissingOrDamagedHandOverOpensNothingAndIsKept)
{
    const std::string szPhoto = Photo("photo.png");
    const std::vector<uint8_t> rgPhoto = ReadBytes(szPhoto);
    for (int nMode : {1, 3})
    {
        SCOPED_TRACE(nMode);
        m_rgTold.clear();
        // A photo given where the hand-over file belongs is refused and never deleted.
        COrvaneDlg* pWindow = Open(nMode, false, /*bMaskPages=*/true, szPhoto);
        ASSERT_TRUE(pWindow);
        EXPECT_TRUE(EditPages().empty());
        EXPECT_TRUE(MaskPages().empty());
        EXPECT_EQ(std::vector<wxString>{Str("unexpect")}, m_rgTold);
        EXPECT_EQ(rgPhoto, ReadBytes(szPhoto));
        CloseWindow();
    }
}
} // namespace
