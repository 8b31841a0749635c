// The single print dialog on the shipped layout, headless, with the recording print backend (A4 at 600 dpi): the
// size fields as a user types into them (the largest size, a width leading the height, values too small or too
// large, text with two points or none), the page preview's rectangles and colours, the photo's place on the printed
// page for the nine alignments, the preview too small to show the photo, the printed page (the dithered copy as it
// is at exactly 300 pixels per inch, else the quality resize), one page only, a failed resize stopping the job, a
// cancelled page setup never showing the dialog, and sizes typed while a second thread draws the preview.
#include "Src/Dialogs/Print/SinglePrintDlg.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Tests/Common/RecordingPrintBackend.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
const wchar_t* const LAYOUT = L"IDD_DLG_PRINT";
// A4 at the recording backend's 600 dpi: 600 device pixels per inch, the paper 8.2677 x 11.6929 inches.
constexpr int DPI = 600;

// A dialog that counts its print-time resizes and can make them fail.
class CCountingPrintDlg : public CSinglePrintDlg
{
public:
    bool ResizeForPrint(CHalvicImage16* pDst, int nWidth, int nHeight) override
    {
        m_nResizes++;
        return !m_bFailResize && CSinglePrintDlg::ResizeForPrint(pDst, nWidth, nHeight);
    }
    int m_nResizes = 0;
    bool m_bFailResize = false;
};

class SinglePrintDlgTest : public ::testing::Test
{
protected:
    // The photo: seeded noise of w x h flattened on white, and its dithered display copy, as the view hands them.
    void MakePhoto(uint32_t w, uint32_t h)
    {
        m_pPhoto = TestImages::Noise16(w, h, /*nSeed=*/7);
        ASSERT_TRUE(m_pPhoto->To8BitWithDither(&m_photo8, /*nType=*/1));
    }

    // Creates the dialog from the layout over the photo and runs it with the script; the end code.
    int Run(CSinglePrintDlg& dlg, CModalScript script)
    {
        EXPECT_TRUE(dlg.SetPhoto(m_pPhoto.get(), &m_photo8));
        EXPECT_TRUE(dlg.Create(LAYOUT, wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    static std::wstring FieldText(CSinglePrintDlg& dlg, unsigned int nID)
    {
        auto* pEdit = dynamic_cast<CEditSprite*>(dlg.GetDlgItem(nID));
        return pEdit ? pEdit->GetString() : std::wstring(L"<no field>");
    }
    // Replaces the field's text by typing, as a user selects it all and types.
    static void TypeInto(CSpriteHarness& h, CSinglePrintDlg& dlg, unsigned int nID, const std::wstring& szText)
    {
        h.Click(*dlg.GetDlgItem(nID));
        h.Key('A', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true);
        h.Type(szText);
        h.Pump();
    }
    // Lets an open or closing menu's fade end.
    static void SettleMenu(CSpriteHarness& h, CSMenu& menu)
    {
        for (int i = 0; i < 30 && menu.GetAnimationState() != CSMenu::ANIM_NONE; i++)
            h.m_driver.Step();
        h.m_driver.Step();
        h.Pump();
    }
    // Opens an alignment button's menu and picks its entry nChoice (0..2), checking the entries' texts.
    static void ChooseAlign(CSpriteHarness& h, CSinglePrintDlg& dlg, bool bAcross, int nChoice)
    {
        static const char* const rgKeys[2][3] = {{"Top", "Center", "Bottom"}, {"Left", "Center", "Right"}};
        h.Click(*dlg.GetDlgItem(bAcross ? CSinglePrintDlg::IDC_ALIGN_H : CSinglePrintDlg::IDC_ALIGN_V));
        h.Pump();
        CSMenu& menu = dlg.GetAlignMenu();
        SettleMenu(h, menu);
        ASSERT_EQ(3u, menu.GetItemCount());
        for (int i = 0; i < 3; i++)
            EXPECT_STREQ(Str(rgKeys[bAcross][i]), menu.GetItem(size_t(i)).szLabel.c_str());
        const unsigned int nFirst = bAcross ? CSinglePrintDlg::CMD_ALIGN_LEFT : CSinglePrintDlg::CMD_ALIGN_TOP;
        const int i = menu.FindItem(nullptr, nFirst + unsigned(nChoice));
        ASSERT_GE(i, 0);
        const SPRITE_MENU_ITEM& item = menu.GetItem(size_t(i));
        h.Click(menu, wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2));
        SettleMenu(h, menu);
        ASSERT_EQ(nChoice, bAcross ? dlg.GetAlignH() : dlg.GetAlignV());
        auto* pButton = dynamic_cast<CSButton*>(
            dlg.GetDlgItem(bAcross ? CSinglePrintDlg::IDC_ALIGN_H : CSinglePrintDlg::IDC_ALIGN_V));
        ASSERT_TRUE(pButton);
        EXPECT_STREQ(Str(rgKeys[bAcross][nChoice]), pButton->GetText());
    }

    CDialogTestEnv m_env;
    CScopedPrintBackend m_backend{std::make_shared<CRecordingPrintBackend>(DPI)};
    std::unique_ptr<CHalvicImage16> m_pPhoto;
    CHalvicImage8 m_photo8;
};
} // namespace

// ==================================================================== the size fields

TEST(SinglePrintDlgNumber, TheLeadingNumberIsRead)
{
    const struct
    {
        const wchar_t* pszText;
        bool bRead;
        double dValue;
    } rgCases[] = {
        {L"4", true, 4.0},           {L"8.26", true, 8.26},  {L"1.2.3", true, 1.2}, {L".5", true, 0.5},
        {L"3.", true, 3.0},          {L"", false, 0},        {L".", false, 0},      {L"abc", false, 0},
        {L"x4", false, 0},           {L"12ab", true, 12.0},
        // Only the first 32 characters count: the digit after them is not read.
        {L"00000000000000000000000000000001" L"5", true, 1.0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::string(wxString(c.pszText).utf8_str()));
        double dValue = -1;
        EXPECT_EQ(c.bRead, CSinglePrintDlg::ReadLeadingNumber(c.pszText, &dValue));
        if (c.bRead)
            EXPECT_DOUBLE_EQ(c.dValue, dValue);
        else
            EXPECT_EQ(-1, dValue) << "nothing is stored";
    }
}

struct TYPED_CASE
{
    const char* pszName;
    unsigned int nField;    // the field typed into
    const wchar_t* pszText; // what the user types over the field's text
    double dWidth;          // the stored size afterwards
    double dHeight;
    const wchar_t* pszWidthField; // what the fields show afterwards
    const wchar_t* pszHeightField;
};

class SinglePrintDlgTyped : public SinglePrintDlgTest, public ::testing::WithParamInterface<TYPED_CASE>
{
};

// A 3000 x 2000 photo on A4: 11.69 x 3000 > 8.27 x 2000, so the width meets the paper: 8.2677 x 5.5118 inches,
// shown truncated to hundredths.
TEST_P(SinglePrintDlgTyped, ATypedSizeSetsBothSizesAndRewritesTheOtherField)
{
    const TYPED_CASE& c = GetParam();
    MakePhoto(3000, 2000);
    CSinglePrintDlg dlg;
    CModalScript script;
    script.Do("type", [&](CSpriteHarness& h, CPopupSprite&) {
        EXPECT_EQ(L"8.26", FieldText(dlg, CSinglePrintDlg::IDC_WIDTH));
        EXPECT_EQ(L"5.51", FieldText(dlg, CSinglePrintDlg::IDC_HEIGHT));
        TypeInto(h, dlg, c.nField, c.pszText);
        EXPECT_DOUBLE_EQ(c.dWidth, dlg.GetPrintWidth());
        EXPECT_DOUBLE_EQ(c.dHeight, dlg.GetPrintHeight());
        EXPECT_EQ(c.pszWidthField, FieldText(dlg, CSinglePrintDlg::IDC_WIDTH));
        EXPECT_EQ(c.pszHeightField, FieldText(dlg, CSinglePrintDlg::IDC_HEIGHT));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
}

constexpr unsigned int W = CSinglePrintDlg::IDC_WIDTH;
constexpr unsigned int H = CSinglePrintDlg::IDC_HEIGHT;

INSTANTIATE_TEST_SUITE_P(
    Sizes, SinglePrintDlgTyped,
    ::testing::Values(
        // 4 x 2000 / 3000 = 2.666.. truncated; the typed field keeps its own text ("4.0", not "4").
        TYPED_CASE{"WidthLeads", W, L"4.0", 4.0, 2.66, L"4.0", L"2.66"},
        TYPED_CASE{"HeightLeads", H, L"2", 3.0, 2.0, L"3", L"2"},
        // Not above 0.1 inch: ignored on every keystroke.
        TYPED_CASE{"TenthIgnored", W, L"0.1", 8.26, 5.51, L"0.1", L"5.51"},
        TYPED_CASE{"TwentiethIgnored", W, L"0.05", 8.26, 5.51, L"0.05", L"5.51"},
        // Above the largest: the largest is stored and the typed field shows it too.
        TYPED_CASE{"WidthClamped", W, L"20", 8.26, 5.51, L"8.26", L"5.51"},
        TYPED_CASE{"HeightClamped", H, L"9", 8.26, 5.51, L"8.26", L"5.51"},
        // Two points: the number before the second; 1.2 x 2 / 3 = 0.8.
        TYPED_CASE{"TwoPoints", W, L"1.2.3", 1.2, 0.8, L"1.2.3", L"0.8"},
        // No number at all: nothing changes.
        TYPED_CASE{"NoNumber", H, L".", 8.26, 5.51, L"8.26", L"."},
        // Letters are refused by the field's filter.
        TYPED_CASE{"LettersFiltered", W, L"a3b", 3.0, 2.0, L"3", L"2"}),
    [](const ::testing::TestParamInfo<TYPED_CASE>& info) { return std::string(info.param.pszName); });

// ==================================================================== the preview and the place on the page

TEST_F(SinglePrintDlgTest, ThePreviewShowsTheGreyPageWithThePhotoRoundedInSizeAndTruncatedInPlace)
{
    MakePhoto(3000, 2000);
    CSinglePrintDlg dlg;
    CModalScript script;
    script.Do("look", [&](CSpriteHarness& h, CPopupSprite&) {
        auto pShown = CSpriteHarness::RenderNow(dlg);
        ASSERT_TRUE(pShown);
        CSpriteHarness::WritePng(*pShown, "SinglePrintDlg-preview");
        // The area of 1099 is 300 x 350 at (10, 8), 30 pixels down on the canvas: the paper (0.707 wide for 1 high)
        // fills its height, 350 x 8.2677 / 11.6929 = 247.5 wide; the 52 spare pixels split 26 and 26.
        EXPECT_EQ(wxRect(36, 38, 248, 350), dlg.GetPageRect());
        // The photo, 8.26 x 5.51 centred: top 3.0914 x 350 / 11.6929 = 92.53, truncated to 92; height 5.51 x 350 /
        // 11.6929 = 164.93, rounded to 165; width 8.26 x 248 / 8.2677 = 247.77, rounded to 248.
        EXPECT_EQ(wxRect(36, 38 + 92, 248, 165), dlg.GetPhotoRect());
        // Grey paper above and below the photo, the photo's own pixels inside it.
        EXPECT_EQ(CPixel8(230, 230, 230, 255), pShown->GetPixel(100, 45));
        EXPECT_EQ(CPixel8(230, 230, 230, 255), pShown->GetPixel(100, 38 + 92 + 165 + 5));
        EXPECT_NE(CPixel8(230, 230, 230, 255), pShown->GetPixel(100, 38 + 92 + 80));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
    EXPECT_EQ(0, m_backend->m_nPrintCalls) << "Cancel prints nothing";
}

class SinglePrintDlgAlign : public SinglePrintDlgTest, public ::testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P(SinglePrintDlgAlign, ThePlaceOnThePageFollowsTheAlignmentInPrinterPixels)
{
    const int nAcross = std::get<0>(GetParam()), nDown = std::get<1>(GetParam());
    MakePhoto(300, 200);
    // 4 x 2.66 inches at 600 dpi: 2400 x 1596 pixels. Across, the spare 4.2677 inches give 1280.3 pixels for the
    // centre and 2560.6 for the right; down, the spare 9.0329 inches give 2709.9 and 5419.7; all truncated.
    const int rgX[3] = {0, 1280, 2560};
    const int rgY[3] = {0, 2709, 5419};
    CSinglePrintDlg dlg;
    CModalScript script;
    script.Do("align", [&](CSpriteHarness& h, CPopupSprite&) {
        TypeInto(h, dlg, CSinglePrintDlg::IDC_WIDTH, L"4");
        ChooseAlign(h, dlg, /*bAcross=*/true, nAcross);
        ChooseAlign(h, dlg, /*bAcross=*/false, nDown);
        CSpriteHarness::RenderNow(dlg);
        EXPECT_EQ(wxRect(rgX[nAcross], rgY[nDown], 4 * DPI, 1596), dlg.GetPrintRect());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
}

std::string AlignName(const ::testing::TestParamInfo<std::tuple<int, int>>& info)
{
    static const char* const rgAcross[3] = {"Left", "Center", "Right"};
    static const char* const rgDown[3] = {"Top", "Middle", "Bottom"};
    return std::string(rgAcross[std::get<0>(info.param)]) + rgDown[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Nine, SinglePrintDlgAlign, ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, 3)),
                         AlignName);

TEST_F(SinglePrintDlgTest, APhotoTooSmallToShowKeepsTheLastPlace)
{
    MakePhoto(3000, 2000);
    // A preview area of 20 x 20: the page is 14 pixels wide, and a photo of 0.2 inch would be a third of a pixel.
    m_env.WriteLayout("IDD_DLG_PRINT", R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="IDD_DLG_PRINT">
    <title>dlgPrintTitle</title>
    <size>300,200</size>
    <object class="wxStaticText" name="1099"><pos>10,8</pos><size>20,20</size><label></label></object>
    <object class="wxTextCtrl" name="1001"><pos>40,8</pos><size>100,26</size><label></label></object>
    <object class="wxTextCtrl" name="1002"><pos>40,40</pos><size>100,26</size><label></label></object>
    <object class="wxButton" name="1192"><pos>150,8</pos><size>100,26</size><label>Center</label></object>
    <object class="wxButton" name="1193"><pos>150,40</pos><size>100,26</size><label>Center</label></object>
    <object class="wxButton" name="5100"><pos>1,160</pos><size>148,29</size><label>dlgOK</label></object>
    <object class="wxButton" name="5101"><pos>150,160</pos><size>148,29</size><label>dlgCancel</label></object>
  </object>
</resource>
)");
    CSinglePrintDlg dlg;
    CModalScript script;
    script.Do("shrink", [&](CSpriteHarness& h, CPopupSprite&) {
        CSpriteHarness::RenderNow(dlg);
        const wxRect rtFull = dlg.GetPrintRect();
        EXPECT_EQ(8.26 * DPI, rtFull.width) << "the full size was placed";
        TypeInto(h, dlg, CSinglePrintDlg::IDC_WIDTH, L"0.2");
        EXPECT_DOUBLE_EQ(0.2, dlg.GetPrintWidth());
        CSpriteHarness::RenderNow(dlg);
        EXPECT_EQ(rtFull, dlg.GetPrintRect()) << "under 2 pixels the place is not computed again";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
}

// ==================================================================== printing

TEST_F(SinglePrintDlgTest, AtExactly300PerInchTheDitheredCopyPrintsUnresized)
{
    // 2478 pixels wide: the largest width, 8.26 inches, is 2478 pixels at 300 per inch.
    MakePhoto(2478, 1600);
    CCountingPrintDlg dlg;
    wxRect rtPrint;
    CModalScript script;
    script.Do("place", [&](CSpriteHarness&, CPopupSprite&) {
        CSpriteHarness::RenderNow(dlg);
        rtPrint = dlg.GetPrintRect();
    });
    script.Click(CDialogSprite::ID_OK);
    ASSERT_EQ(int(CDialogSprite::ID_OK), Run(dlg, std::move(script)));
    EXPECT_EQ(0, dlg.m_nResizes);
    ASSERT_EQ(1u, m_backend->m_rgPages.size()) << "HasPage(2) ends the job after one page";
    const CRecordingPrintPage& page = *m_backend->m_rgPages[0];
    ASSERT_EQ(1u, page.m_rgBlits.size());
    const RECORDED_BLIT& blit = page.m_rgBlits[0];
    EXPECT_EQ(CRectI(rtPrint.x, rtPrint.y, rtPrint.width, rtPrint.height), blit.rtDst);
    EXPECT_EQ(2478, blit.nSrcWidth);
    EXPECT_EQ(1600, blit.nSrcHeight);
    EXPECT_EQ(m_photo8.GetPixel(0, 0), blit.pxTopLeft) << "the dithered copy itself";
    EXPECT_EQ(m_photo8.GetPixel(2477, 1599), blit.pxBottomRight);
}

TEST_F(SinglePrintDlgTest, AnotherWidthPrintsTheQualityResizeAtThePreviewsPlace)
{
    MakePhoto(3000, 2000);
    CCountingPrintDlg dlg;
    wxRect rtPrint;
    CModalScript script;
    script.Do("size", [&](CSpriteHarness& h, CPopupSprite&) {
        TypeInto(h, dlg, CSinglePrintDlg::IDC_WIDTH, L"4");
        ChooseAlign(h, dlg, /*bAcross=*/true, CSinglePrintDlg::ALIGN_NEAR);
        CSpriteHarness::RenderNow(dlg);
        rtPrint = dlg.GetPrintRect();
    });
    script.Click(CDialogSprite::ID_OK);
    ASSERT_EQ(int(CDialogSprite::ID_OK), Run(dlg, std::move(script)));
    EXPECT_EQ(1, dlg.m_nResizes);
    ASSERT_EQ(1u, m_backend->m_rgPages.size());
    ASSERT_EQ(1u, m_backend->m_rgPages[0]->m_rgBlits.size());
    const RECORDED_BLIT& blit = m_backend->m_rgPages[0]->m_rgBlits[0];
    EXPECT_EQ(CRectI(0, 2709, 2400, 1596), blit.rtDst);
    EXPECT_EQ(CRectI(rtPrint.x, rtPrint.y, rtPrint.width, rtPrint.height), blit.rtDst);
    // 4 x 300 by 2.66 x 300 pixels, resampled as the resizer's quality road does it with the print settings.
    EXPECT_EQ(1200, blit.nSrcWidth);
    EXPECT_EQ(798, blit.nSrcHeight);
    CImageSize resize;
    resize.m_Param.m_nMethod = 1;
    resize.m_Param.m_nQuality = 90;
    resize.m_Param.m_nSharpen = 100;
    CHalvicImage16 expected16;
    CHalvicImage8 expected;
    ASSERT_TRUE(resize.AdvancedResize(m_pPhoto.get(), &expected16, 1200, 798));
    ASSERT_TRUE(expected16.To8Bit(&expected, /*nType=*/1));
    EXPECT_EQ(expected.GetPixel(0, 0), blit.pxTopLeft);
    EXPECT_EQ(expected.GetPixel(1199, 797), blit.pxBottomRight);
    EXPECT_EQ(1200u, dlg.GetPrintBitmap().m_nWidth) << "the printed copy replaced the preview's";
}

TEST_F(SinglePrintDlgTest, AFailedResizeStopsTheJobAndTheDialogStillCloses)
{
    MakePhoto(3000, 2000);
    CCountingPrintDlg dlg;
    dlg.m_bFailResize = true;
    CModalScript script;
    script.Click(CDialogSprite::ID_OK);
    EXPECT_EQ(int(CDialogSprite::ID_OK), Run(dlg, std::move(script)));
    EXPECT_EQ(1, dlg.m_nResizes);
    EXPECT_TRUE(m_backend->m_bJobStopped);
    ASSERT_EQ(1u, m_backend->m_rgPages.size());
    EXPECT_TRUE(m_backend->m_rgPages[0]->m_rgBlits.empty()) << "nothing drawn";
}

TEST_F(SinglePrintDlgTest, OnlyPageOneExistsAndOnlyPageZeroIsDrawn)
{
    MakePhoto(300, 200);
    CSinglePrintDlg dlg;
    EXPECT_TRUE(dlg.HasPage(1));
    EXPECT_FALSE(dlg.HasPage(2));
    EXPECT_FALSE(dlg.HasPage(0));
    CRecordingPrintPage page(CSizeI(100, 100), CRectI(0, 0, 100, 100), /*bKeepPixels=*/false);
    EXPECT_FALSE(dlg.OnPrintPage(1, &page));
    EXPECT_FALSE(dlg.OnPrintPage(0, nullptr));
    EXPECT_FALSE(dlg.OnPrintPage(0, &page)) << "no photo handed over";
    EXPECT_TRUE(page.m_rgBlits.empty());
}

TEST_F(SinglePrintDlgTest, ACancelledPageSetupNeverShowsTheDialog)
{
    MakePhoto(300, 200);
    m_backend->m_bConfirmSetup = false;
    CSinglePrintDlg dlg;
    EXPECT_EQ(0, Run(dlg, CModalScript()));
    EXPECT_EQ(1, m_backend->m_nSetupCalls);
    EXPECT_EQ(0, m_backend->m_nPrintCalls);
}

TEST_F(SinglePrintDlgTest, WithoutAPhotoTheDialogDoesNotOpen)
{
    CSinglePrintDlg dlg;
    ASSERT_TRUE(dlg.Create(LAYOUT, wxRect()));
    EXPECT_EQ(0, m_env.m_h.RunModal(dlg, CModalScript()));
    EXPECT_EQ(0, m_backend->m_nPrintCalls);
}

// ==================================================================== threads

TEST_F(SinglePrintDlgTest, SizesTypedWhileTheRenderThreadDrawsThePreviewStayConsistent)
{
    MakePhoto(600, 400);
    CSinglePrintDlg dlg;
    CModalScript script;
    script.Do("type while drawing", [&](CSpriteHarness& h, CPopupSprite&) {
        std::atomic<bool> bStop{false};
        std::atomic<int> nDrawn{0};
        std::thread render([&] {
            while (!bStop.load())
            {
                // As the render pass: the window's render lock, then the dialog's own (DrawPreview takes it).
                h.Lock(true);
                dlg.DrawPreview();
                h.Lock(false);
                const wxRect rt = dlg.GetPrintRect();
                // Width and height of one placement keep the photo's 3:2 within the sizes' truncation to hundredths
                // of an inch (6 pixels at 600 dpi); a width of one size with the height of another misses by 200.
                EXPECT_NEAR(rt.width * 2.0 / 3.0, rt.height, 7.0);
                nDrawn++;
            }
        });
        while (nDrawn.load() == 0)
            std::this_thread::yield();
        for (const wchar_t* psz : {L"4", L"6.5", L"2", L"7.25"})
        {
            TypeInto(h, dlg, CSinglePrintDlg::IDC_WIDTH, psz);
            ChooseAlign(h, dlg, /*bAcross=*/true, CSinglePrintDlg::ALIGN_FAR);
            TypeInto(h, dlg, CSinglePrintDlg::IDC_HEIGHT, L"3");
        }
        bStop = true;
        render.join();
        EXPECT_GT(nDrawn.load(), 0);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
}
