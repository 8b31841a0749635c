// The two background dialogs on a real X display, over a real editor page of the main window after an extraction,
// with input through the X server: the new-background tile, a photo from the chooser seam, the canvas mode chosen
// from the menu and OK, the flattened document checked against a Porter-Duff reference computed here; the
// generated-background tile, the radial type, a dragged control point, a press on the shadow pad and OK, the
// flattened document checked against the last preview and against a reference computed here. Screenshots of both
// dialogs are kept in the build tree (<build>/RenderWindow/background-*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Adjust/GraphicMaker.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Dialogs/Extraction/AfterMattingDlg.h"
#include "Src/Dialogs/Extraction/ChangeBaseDlg.h"
#include "Src/Dialogs/Extraction/GraphicBackDlg.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/FrameDriver.h"
#include "Tests/Trevix/Gui/ModalSteps.h"
#include "Tests/Trevix/Gui/ShellWindowFixture.h"

namespace
{
// The editor's photo and the object the extraction leaves on it: a soft-edged disc, so partly transparent pixels
// show how the object is laid over the new background.
constexpr uint32_t PHOTO_W = 320;
constexpr uint32_t PHOTO_H = 240;
constexpr double OBJECT_RADIUS = 80;
constexpr double OBJECT_EDGE = 24;
class BackgroundDialogsXvfbTest : public ShellWindowFixture
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
        ShellWindowFixture::SetUp();
        m_pMain = Open(0, false, /*bMaskPages=*/true);
        ASSERT_TRUE(m_pMain);
        ASSERT_TRUE(m_pMain->DevelopFile(Photo("beach.png", PHOTO_W, PHOTO_H), EDIT_OPEN_PHOTO, nullptr, 0));
        m_pEdit = EditPages()[0];
        m_pMain->Raise();
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pMain->IsActivatedWindow(); }))
            << "clicks through the X server reach an active window only";
    }
    void TearDown() override
    {
        SetDialogFileChooser(nullptr);
        ShellWindowFixture::TearDown();
    }

    // Opens the in/out matting page on the editor's photo and gives it the disc as its result; the result is
    // confirmed by Confirm, which opens the after-extraction dialog.
    void Extract()
    {
        ASSERT_TRUE(m_pMain->MaskImage(m_pEdit->GetDoc().GetLayer(0)->m_Bmp, IEditPageHost::MASK_KIND_INOUT,
                                       &OnMaskingOverFromDoc, nullptr));
        CMaskPage* pMask = MaskPage();
        ASSERT_TRUE(pMask);
        CHalvicImage16& work = pMask->GetDoc().m_imgWork;
        for (uint32_t y = 0; y < work.m_nHeight; ++y)
            for (uint32_t x = 0; x < work.m_nWidth; ++x)
                work.GetBuffer(int(x), int(y))->a = uint16_t(
                    std::lround(65535 * TestImages::DiscCoverage(PHOTO_W, PHOTO_H, OBJECT_RADIUS, OBJECT_EDGE, x, y)));
        ASSERT_TRUE(m_object.DuplicateFrom(&work));
    }
    void Confirm()
    {
        CMaskPage* pMask = MaskPage();
        pMask->PostMessage(MSG_BUTTON_CLICKED, CMaskPage::RETURN_ID, 0, &pMask->GetReturnButton());
    }
    CMaskPage* MaskPage() const
    {
        for (int i = 0; i < m_pWindow->GetMainTabFrame().GetPageCount(); ++i)
            if (CSMainTabFrame::IsMaskPage(m_pWindow->GetMainTabFrame().GetPage(i)))
                return static_cast<CMaskPage*>(m_pWindow->GetMainTabFrame().GetPage(i));
        return nullptr;
    }

    // The dialog of type T once it is shown and faded in, else null.
    template <class T>
    T* Shown() const
    {
        for (CSprite* pSprite : m_pMain->GetTopSprites())
            if (auto* p = dynamic_cast<T*>(pSprite);
                p && p->IsVisible(false) && p->m_nAlpha >= CDialogSprite::SMALL_DIALOG_ALPHA && p->GetEndCode() == 0)
                return p;
        return nullptr;
    }
    wxPoint OnScreen(const CSprite& sprite, wxPoint ptClient) const
    {
        return m_pMain->ClientToScreen(sprite.ClientToTop(ptClient));
    }
    static wxPoint Centre(const wxRect& rc) { return wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2); }
    void ClickAt(wxPoint ptScreen)
    {
        EXPECT_TRUE(m_sim.MouseMove(ptScreen));
        EXPECT_TRUE(m_sim.MouseClick());
    }
    void ClickControl(CDialogSprite& dlg, unsigned int nID)
    {
        const CDialogControl* pControl = dlg.GetDlgItem(nID);
        ASSERT_TRUE(pControl) << "no control " << nID;
        ClickAt(OnScreen(dlg, Centre(pControl->m_rectInParent)));
    }
    void ClickTile(uint32_t nTile)
    {
        CAfterMattingDlg* pDlg = Shown<CAfterMattingDlg>();
        ASSERT_TRUE(pDlg);
        const std::shared_ptr<_PANEL_ITEM_> pTile = pDlg->GetTilePanel().GetItem(nTile);
        ASSERT_TRUE(pTile) << "no tile " << nTile;
        ClickAt(OnScreen(pDlg->GetTilePanel(), Centre(pTile->rect)));
    }
    // A step that waits until the window painted twice after the step before it, then writes the screen.
    void Photograph(CModalSteps& steps, const std::string& szName)
    {
        steps.Then(
            "paint " + szName,
            [this] {
                if (m_nPaintsBefore == 0)
                    m_nPaintsBefore = m_pMain->GetPaintCount() + 1;
                return m_pMain->GetPaintCount() > m_nPaintsBefore + 1;
            },
            [this, szName] {
                m_nPaintsBefore = 0;
                CHalvicImage8 screen;
                ASSERT_TRUE(m_pMain->CopyScreen(&screen));
                // The screen has no alpha: the canvas's own is left from composing.
                for (uint32_t i = 0; i < screen.m_nTotalPixel; i++)
                    screen.m_pBits[i].a = 255;
                EXPECT_FALSE(CFrameDriver::WritePng(screen, "background-" + szName).empty());
            });
    }
    // Runs the flow: the result confirmed, the steps done in the loops it opens, the matting page closed at its end.
    void RunFlow(CModalSteps& steps)
    {
        steps.Begin();
        Confirm();
        EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return MaskPage() == nullptr; })) << "the matting page closed";
        EXPECT_TRUE(steps.IsDone());
        EXPECT_TRUE(m_rgTold.empty()) << m_rgTold.front().ToStdString();
    }
    void Flatten(CHalvicImage16* pFlat)
    {
        EXPECT_TRUE(m_pEdit->GetDoc().GetFlatImage(pFlat, /*bVisibleOnly=*/true, CPixel16(0, 0, 0, 65535)));
    }

    COrvaneDlg* m_pMain = nullptr;
    CSEditPage* m_pEdit = nullptr;
    CHalvicImage16 m_object; // the extraction's result
    wxUIActionSimulator m_sim;
    uint64_t m_nPaintsBefore = 0;
};

// The largest difference of blue, green and red between the image and a reference function over its pixels, with
// the place where it occurs.
struct MAX_ERROR
{
    double dError = 0;
    int x = -1, y = -1;
};
template <class FN>
MAX_ERROR CompareWith(const CHalvicImage16& img, FN fnExpected)
{
    MAX_ERROR worst;
    for (int y = 0; y < int(img.m_nHeight); ++y)
        for (int x = 0; x < int(img.m_nWidth); ++x)
        {
            const CPixel16 px = img.GetPixel(x, y);
            double rgExpected[3];
            fnExpected(x, y, rgExpected);
            const double d = std::max({std::fabs(px.b - rgExpected[0]), std::fabs(px.g - rgExpected[1]),
                                       std::fabs(px.r - rgExpected[2])});
            if (d > worst.dError)
                worst = {d, x, y};
        }
    return worst;
}

// The document's compositor weighs a layer in 8-bit steps (alpha >> 8, out of 256), so its flattened picture lies
// within one 8-bit level of an exact blend, even where the object is opaque.
constexpr double FLATTEN_TOLERANCE = 257;

// c over b with alpha a (0..1), per colour channel.
double Over(double c, double b, double a)
{
    return c * a + b * (1 - a);
}
} // namespace

TEST_F(BackgroundDialogsXvfbTest, ANewPhotoFromTheChooserBecomesTheBaseUnderTheObject)
{
    // The new photo is smaller than the canvas; in the mode "as new" the canvas takes its size.
    constexpr uint32_t NEW_W = 280, NEW_H = 200;
    const std::string szPath = m_dir.File("new-back.png");
    auto pPhoto = TestImages::Checker8(NEW_W, NEW_H, /*nCell=*/20, CPixel8(40, 160, 60, 255),
                                       CPixel8(230, 200, 120, 255));
    ASSERT_TRUE(pPhoto->SaveToFile(wxString(szPath).wc_str(), false));
    int nChosen = 0;
    SetDialogFileChooser([&](const FILE_CHOOSER_REQUEST&, std::wstring& szChosen) {
        ++nChosen;
        szChosen = wxString(szPath).ToStdWstring();
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(Extract());

    CModalSteps steps(*m_pMain);
    steps.Then("after-extraction dialog", [&] { return Shown<CAfterMattingDlg>() != nullptr; },
               [&] { ClickTile(CAfterMattingDlg::TILE_CHANGE_BACK); });
    steps.Then("change-background dialog", [&] { return Shown<CChangeBaseDlg>() != nullptr; },
               [&] { ClickControl(*Shown<CChangeBaseDlg>(), CChangeBaseDlg::IDC_CANVAS); });
    steps.Then(
        "canvas menu",
        [&] {
            CChangeBaseDlg* pDlg = Shown<CChangeBaseDlg>();
            return pDlg && pDlg->GetCanvasMenu().IsVisible(false) &&
                   pDlg->GetCanvasMenu().GetItemCount() == size_t(CChangeBaseDlg::CANVAS_MODES) &&
                   pDlg->GetCanvasMenu().GetAnimationState() == CSMenu::ANIM_NONE;
        },
        [&] {
            CSMenu& menu = Shown<CChangeBaseDlg>()->GetCanvasMenu();
            const int i = menu.FindItem(nullptr, CChangeBaseDlg::CANVAS_NEW + 1);
            ASSERT_GE(i, 0);
            const SPRITE_MENU_ITEM& item = menu.GetItem(size_t(i));
            ClickAt(OnScreen(menu, wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2)));
        });
    steps.Then("mode chosen", [&] {
        CChangeBaseDlg* pDlg = Shown<CChangeBaseDlg>();
        return pDlg && pDlg->GetCanvasType() == CChangeBaseDlg::CANVAS_NEW && !pDlg->GetCanvasMenu().IsVisible(false);
    }, [] {});
    Photograph(steps, "change-dialog");
    steps.Then("OK", [&] { return Shown<CChangeBaseDlg>() != nullptr; },
               [&] { ClickControl(*Shown<CChangeBaseDlg>(), CDialogSprite::ID_OK); });
    RunFlow(steps);
    EXPECT_EQ(1, nChosen) << "the chooser opened with the dialog";

    // The photo as it is became the base and the canvas; the object kept its place to the canvas centre.
    const COVDoc& doc = m_pEdit->GetDoc();
    ASSERT_EQ(2, doc.GetLayerCount());
    EXPECT_EQ(CSizeI(int(NEW_W), int(NEW_H)), doc.m_sizeCavas);
    const CHalvicImage16& base = doc.GetLayer(0)->m_Bmp;
    ASSERT_EQ(NEW_W, base.m_nWidth);
    const CPointI ptObject(-int(PHOTO_W - NEW_W) / 2, -int(PHOTO_H - NEW_H) / 2);
    EXPECT_EQ(ptObject, doc.GetLayer(1)->m_ptOffset);
    EXPECT_EQ(2u, m_pEdit->GetHistory().m_rgHeads.size()) << "opening and the new background";

    CHalvicImage16 flat;
    Flatten(&flat);
    ASSERT_EQ(NEW_W, flat.m_nWidth);
    // Each pixel: the object over the new base by its alpha (the base is opaque).
    const MAX_ERROR worst = CompareWith(flat, [&](int x, int y, double* rgOut) {
        const CPixel16 b = base.GetPixel(x, y);
        const CPixel16 o = m_object.GetPixel(x - ptObject.x, y - ptObject.y);
        const double a = o.a / 65535.0;
        rgOut[0] = Over(o.b, b.b, a);
        rgOut[1] = Over(o.g, b.g, a);
        rgOut[2] = Over(o.r, b.r, a);
    });
    EXPECT_LE(worst.dError, FLATTEN_TOLERANCE) << "at " << worst.x << ", " << worst.y;
}

TEST_F(BackgroundDialogsXvfbTest, AGeneratedBackgroundWithAShadowReplacesTheDocument)
{
    ASSERT_NO_FATAL_FAILURE(Extract());
    IAlgorithmWorker* pWorker = CAlgorithmDialog::GetWorker();
    ASSERT_TRUE(pWorker) << "the main window runs the algorithm worker";
    // The preview is settled when the worker is idle and the ends it posted were handled without starting another
    // job or a restart.
    auto settled = [&](CGraphicBackDlg* pDlg) {
        if (!pDlg || pWorker->IsBusy())
            return false;
        while (m_pMain->DeliverPendingMessages() > 0)
        {
        }
        return !pWorker->IsBusy() && !pDlg->IsRePreviewPending();
    };
    const wxPoint ptTarget(95, 90); // where the second point is dragged, in percent
    const wxPoint ptPadPress(24, 16); // the press on the shadow pad, from its centre
    CHalvicImage16 preview, graphic, shadow;
    wxRect rcShadow;

    CModalSteps steps(*m_pMain);
    steps.Then("after-extraction dialog", [&] { return Shown<CAfterMattingDlg>() != nullptr; },
               [&] { ClickTile(CAfterMattingDlg::TILE_PRESET_BACK); });
    steps.Then("generated-background dialog", [&] { return settled(Shown<CGraphicBackDlg>()); }, [&] {
        CGraphicBackDlg& dlg = *Shown<CGraphicBackDlg>();
        const std::shared_ptr<_PANEL_ITEM_> pItem = dlg.GetStylePanel().GetItem(GRAPHIC_RADIAL);
        ASSERT_TRUE(pItem);
        ClickAt(OnScreen(dlg.GetStylePanel(), Centre(pItem->rect)));
    });
    steps.Then("radial type", [&] { return Shown<CGraphicBackDlg>() && Shown<CGraphicBackDlg>()->GetType() == GRAPHIC_RADIAL; }, [&] {
        CGraphicBackDlg& dlg = *Shown<CGraphicBackDlg>();
        EXPECT_TRUE(m_sim.MouseMove(OnScreen(dlg, Centre(dlg.GetPointRect(1)))));
        EXPECT_TRUE(m_sim.MouseDown());
    });
    steps.Then("point held", [&] { return Shown<CGraphicBackDlg>() && Shown<CGraphicBackDlg>()->GetDragPoint() == 1; }, [&] {
        CGraphicBackDlg& dlg = *Shown<CGraphicBackDlg>();
        const wxPoint a = Centre(dlg.GetPointRect(1));
        const wxPoint b = CGraphicBackDlg::MapPoint(dlg.GetGradientRect(), ptTarget);
        constexpr int STEPS = 4;
        for (int i = 1; i <= STEPS; ++i)
            EXPECT_TRUE(m_sim.MouseMove(OnScreen(dlg, a + (b - a) * i / STEPS)));
        EXPECT_TRUE(m_sim.MouseUp());
    });
    steps.Then("point dropped", [&] { return Shown<CGraphicBackDlg>() && Shown<CGraphicBackDlg>()->GetDragPoint() == -1; }, [&] {
        CGraphicBackDlg& dlg = *Shown<CGraphicBackDlg>();
        ClickAt(OnScreen(dlg, Centre(dlg.GetShadowPad()) + ptPadPress));
    });
    steps.Then("shadow placed", [&] {
        CGraphicBackDlg* pDlg = Shown<CGraphicBackDlg>();
        return pDlg && pDlg->GetShadowOffset() != wxPoint(0, 0) && settled(pDlg);
    }, [&] {
        const CGraphicBackDlg& dlg = *Shown<CGraphicBackDlg>();
        ASSERT_TRUE(preview.DuplicateFrom(dlg.GetOutput()));
        ASSERT_TRUE(graphic.DuplicateFrom(&dlg.GetGraphic()));
        ASSERT_TRUE(shadow.DuplicateFrom(&dlg.GetShadow()));
        rcShadow = dlg.GetShadowRect();
        EXPECT_EQ(ptPadPress, dlg.GetShadowOffset()) << "the press point minus the pad's centre";
        const wxPoint pt = dlg.GetPoint(GRAPHIC_RADIAL, 1).pt;
        // The point is kept in hundredths of the area, so the drag lands within two pixels of the pointer.
        EXPECT_NEAR(ptTarget.x, pt.x, 2);
        EXPECT_NEAR(ptTarget.y, pt.y, 2);
    });
    Photograph(steps, "generated-dialog");
    steps.Then("OK", [&] { return Shown<CGraphicBackDlg>() != nullptr; },
               [&] { ClickControl(*Shown<CGraphicBackDlg>(), CDialogSprite::ID_OK); });
    RunFlow(steps);
    ASSERT_TRUE(preview.m_pBits && shadow.m_pBits) << "the preview with its shadow was seen";

    // Two layers: the background, and the object with its shadow where the preview showed them.
    const COVDoc& doc = m_pEdit->GetDoc();
    ASSERT_EQ(2, doc.GetLayerCount());
    EXPECT_STREQ(Str("NewGraphicLayer"), doc.GetLayer(0)->m_szName);
    EXPECT_EQ(2u, m_pEdit->GetHistory().m_rgHeads.size()) << "opening and the new background";
    CHalvicImage16 flat;
    Flatten(&flat);
    ASSERT_EQ(PHOTO_W, flat.m_nWidth);
    ASSERT_EQ(PHOTO_H, flat.m_nHeight);
    const MAX_ERROR toPreview = CompareWith(flat, [&](int x, int y, double* rgOut) {
        const CPixel16 p = preview.GetPixel(x, y);
        rgOut[0] = p.b;
        rgOut[1] = p.g;
        rgOut[2] = p.r;
    });
    EXPECT_LE(toPreview.dError, FLATTEN_TOLERANCE)
        << "the result is the last preview; at " << toPreview.x << ", " << toPreview.y;
    // The reference: the background darkened by the shadow's alpha (a black shadow over it), then the object over
    // that by its own alpha.
    const MAX_ERROR toReference = CompareWith(flat, [&](int x, int y, double* rgOut) {
        const CPixel16 g = graphic.GetPixel(x, y);
        const bool bInShadow = rcShadow.Contains(x, y);
        const double as = bInShadow ? shadow.GetPixel(x - rcShadow.x, y - rcShadow.y).a / 65535.0 : 0;
        const CPixel16 o = m_object.GetPixel(x, y);
        const double ao = o.a / 65535.0;
        rgOut[0] = Over(o.b, g.b * (1 - as), ao);
        rgOut[1] = Over(o.g, g.g * (1 - as), ao);
        rgOut[2] = Over(o.r, g.r * (1 - as), ao);
    });
    EXPECT_LE(toReference.dError, FLATTEN_TOLERANCE) << "at " << toReference.x << ", " << toReference.y;
}
