// The filter dialog base on the headless window with a test filter ("invert" by an amount) and a hand-stepped
// worker: the enlarged layout (view strip, views, bar, buttons), the view modes, each preview's result blended and
// masked (by canvas position for an offset layer), the mask menu and its commands, Apply, OK and Cancel with the
// backup file (Cancel gives the original back bit for bit; a backup that cannot be written applies nothing; a
// damaged one is reported), Apply and OK taking the finished, masked result of a preview still running, which
// recorded steps schemes may replay, and a step the undo store cannot write.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <wx/string.h>
#include <zlib.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Dialogs/Framework/FilterDialog.h"
#include "Tests/Common/FileSizeLimit.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/RenderWindow/Resource/ProgramLogCapture.h"
#include "Tests/Support/SteppedWorker.h"

namespace
{
// Width and height differ, so a mix-up of the two shows in the size and pixel checks.
constexpr int CANVAS_WIDTH = 16;
constexpr int CANVAS_HEIGHT = 12;
const wxRect WORK_AREA(0, 0, 800, 600);
// The same name is used for the layout file, for the dialog object inside it and for Create; the
// three must agree or the dialog is not found. The log lines are expected to carry it too.
const std::string LAYOUT = "IDD_DLG_TESTINVERT";
constexpr uint16_t INVERT_STEP_ID = 33;

// The test filter's layout: a 200 x 150 control column with OK, Cancel and Apply (labelled szApply) at its bottom.
std::string InvertLayout(const std::string& szApply = "dlgApply")
{
    // The button names are the numeric ids the tests look the buttons up by: 5100 is OK, 5101
    // Cancel and 1049 Apply. The layout's name and the Apply label are spliced in between the raw
    // string pieces.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name=")" +
           LAYOUT + R"(">
    <title>Invert</title>
    <size>200,150</size>
    <object class="wxButton" name="5100"><pos>1,115</pos><size>66,29</size><label>dlgOK</label></object>
    <object class="wxButton" name="5101"><pos>67,115</pos><size>66,29</size><label>dlgCancel</label></object>
    <object class="wxButton" name="1049"><pos>133,115</pos><size>66,29</size><label>)" +
           szApply + R"(</label></object>
  </object>
</resource>
)";
}

// The test filter's record: how far each colour moves toward its inverse, in percent.
struct INVERT_PARAM
{
    // Two 16-bit fields make 4 bytes, the size the log test expects in the line of the recorded
    // step.
    uint16_t nSize = sizeof(INVERT_PARAM);
    uint16_t nAmount = 100; // percent, 0..100
};

// Colour c becomes c + (65535 - 2c) * amount / 100 (the full inverse at 100); alpha becomes its inverse; the
// destination takes the source's size, or, when nOutWidth is set, that width (a filter that resizes).
class CAmountInvertJob : public CAlgorithm
{
public:
    using _PARAM_ = INVERT_PARAM;

    bool DoAlgorithm() override
    {
        // The parameter record reaches the job as an untyped pointer, so the type here must match
        // what CInvertDlg passes to StartJob.
        const auto* pParam = static_cast<const INVERT_PARAM*>(m_pParam);
        if (!m_pSrcImage || !m_pSrcImage->m_pBits || !m_pDstImage || !pParam)
            return false;
        // 0 means the width of the source. A test that wants a resizing filter sets the field
        // before it opens the dialog.
        const uint32_t nWidth = m_nOutWidth ? m_nOutWidth : m_pSrcImage->m_nWidth;
        if (!m_pDstImage->Create(nWidth, m_pSrcImage->m_nHeight))
            return false;
        // The modulo wraps around when the destination is wider than the source: at 21 columns
        // from 16, column 18 reads source column 2.
        for (uint32_t y = 0; y < m_pDstImage->m_nHeight; y++)
            for (uint32_t x = 0; x < nWidth; x++)
                *m_pDstImage->GetBuffer(int(x), int(y)) =
                    Inverted(m_pSrcImage->GetPixel(int(x % m_pSrcImage->m_nWidth), int(y)), pParam->nAmount);
        return true;
    }
    // Static, so that the tests can compute the expected pixel with the same arithmetic the job
    // uses.
    static CPixel16 Inverted(CPixel16 s, int nAmount)
    {
        // Worked in int because the move is negative for bright colours. 10000 at 60 percent gives
        // 10000 + 45535 * 60 / 100 = 37321; 40000 at 30 percent gives 40000 - 4339 = 35661, the
        // division cutting toward zero.
        auto move = [nAmount](int c) { return uint16_t(c + (65535 - 2 * c) * nAmount / 100); };
        // Alpha ignores the amount and is fully inverted, so a changed alpha shows that the filter
        // ran even at a small amount.
        return CPixel16(move(s.r), move(s.g), move(s.b), uint16_t(65535 - s.a));
    }
    uint32_t m_nOutWidth = 0;
};

// The smallest working filter dialog: it starts a preview when it is initialised, runs the invert
// job for each OnPreview and records a step after OK. The counters and m_bRecorded let the tests
// see what the base class called and whether the step was stored.
class CInvertDlg : public CFilterDialog
{
public:
    // Widens the name character by character, which is enough for a plain ASCII name. The layout
    // file must have been written before, as FILTER_ENV does in its constructor.
    bool Open() { return Create(std::wstring(LAYOUT.begin(), LAYOUT.end()), wxRect()); }
    bool OnInitDialog() override
    {
        // The base sets up the input copy and the views first; the preview needs the copy as its
        // source. If the base fails, no preview is started.
        if (!CFilterDialog::OnInitDialog())
            return false;
        // Because of this call the tests find a first job waiting at the worker, and Apply stays
        // disabled until that job has been run.
        Preview();
        return true;
    }
    void OnPreview() override
    {
        ++m_nPreviews;
        // The source is the input copy and not the layer, so a second preview replaces the first
        // instead of filtering its result again. At 100 percent twice in a row the layer still
        // shows one inversion.
        StartJob({m_job, m_param}, &m_imgInput, m_pOutput, PREVIEW_STEP);
    }
    void OnOK() override
    {
        // The base goes first because it waits for a running preview and settles the final pixels
        // of the layer. Recording before it would store a state that could still change.
        CFilterDialog::OnOK();
        // Backup returns false when the undo store cannot write the step. The result is kept for
        // the tests and does not stop the dialog from closing.
        m_bRecorded = Backup("hisInvert", INVERT_STEP_ID, &m_param, sizeof(m_param));
    }
    // The base calls this after a successful Apply. The test filter resets nothing and counts the
    // calls.
    void ResetParameters() override { ++m_nResets; }

    INVERT_PARAM m_param;
    CAmountInvertJob m_job;
    int m_nPreviews = 0;
    int m_nResets = 0;
    bool m_bRecorded = false;
};

bool SameImages(const CHalvicImage16& a, const CHalvicImage16& b)
{
    // The sizes are compared first and && stops at a difference, so memcmp never reads past the
    // smaller image. The comparison covers alpha as well.
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
}

std::string Narrow(const wchar_t* psz)
{
    // The dialog and the undo store hold wide paths, while the file checks in these tests work
    // with narrow strings.
    return wxString(psz).ToStdString();
}

// One noisy canvas-sized layer; a selection of the columns left of nSelected when nSelected >= 0.
void MakeDocument(COVDoc& doc, int nSelected = -1)
{
    // A fixed seed gives the same pixels in each document, and the noisy alpha lets a test notice
    // alpha that was blended or masked by mistake.
    auto pImage = TestImages::Noise16(CANVAS_WIDTH, CANVAS_HEIGHT, /*nSeed=*/3, /*bNoisyAlpha=*/true);
    // AddImageLayer is expected to return the number of layers, 1 here and 2 for a second layer
    // added by a test. A failed ASSERT ends this helper and not the calling test.
    ASSERT_EQ(1, doc.AddImageLayer(pImage.get(), L"background", -1));
    // A negative nSelected leaves the document without a selection. 0 would be different: a
    // selection that exists but is 0 everywhere.
    if (nSelected < 0)
        return;
    ASSERT_TRUE(doc.m_chSelection.Create(CANVAS_WIDTH, CANVAS_HEIGHT));
    // With nSelected = 6, columns 0 to 5 get 255 and columns 6 to 15 get 0.
    for (int y = 0; y < CANVAS_HEIGHT; y++)
        for (int x = 0; x < CANVAS_WIDTH; x++)
            doc.m_chSelection.Set(x, y, x < nSelected ? 255 : 0);
}

// A saved mask of nWidth x nHeight at an offset, every sample v, named pszName.
std::shared_ptr<SEL_MASK> SavedMask(const wchar_t* pszName, int nWidth, int nHeight, CPointI ptOffset, uint8_t v)
{
    auto p = std::make_shared<SEL_MASK>();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the mask.
    EXPECT_TRUE(p->m_chMask.Create(uint32_t(nWidth), uint32_t(nHeight)));
    std::memset(p->m_chMask.m_pBits, v, p->m_chMask.m_nbyteSize);
    std::wcsncpy(p->m_szName, pszName, SEL_MASK_NAME_LEN - 1);
    p->m_ptOffset = ptOffset;
    // A saved mask keeps the size of its canvas besides its own, smaller channel; the offset
    // places the channel on that canvas.
    p->m_sizeCavas = CSizeI(CANVAS_WIDTH, CANVAS_HEIGHT);
    return p;
}

// What every test stands on: the window, the layout, a stepped worker and a host over the work area.
struct FILTER_ENV
{
    explicit FILTER_ENV(const std::string& szApply = "dlgApply") : worker(&env.m_h), install(&worker)
    {
        // Has to happen before a test calls Open, because Create looks the layout up by its name.
        env.WriteLayout(LAYOUT, InvertLayout(szApply));
        host.m_rcWork = WORK_AREA;
    }
    // The order of the members matters: they are built from top to bottom, and the worker takes
    // the address of env.m_h. In the reverse order of destruction the host and the worker are
    // unregistered before the window goes.
    CDialogTestEnv env;
    CSteppedWorker worker;
    CWorkerInstall install;
    // Starts without a document or undo store. A test that needs them sets m_pDoc and m_pHistory
    // before it opens the dialog.
    CTestDialogHost host;
};

const CSButton* Button(const CDialogSprite& dlg, unsigned int nID)
{
    // Null when the control is missing or is not a button, so callers can treat both in the same
    // way.
    return dynamic_cast<const CSButton*>(dlg.GetDlgItem(nID));
}

bool IsApplyEnabled(const CDialogSprite& dlg)
{
    const CSButton* p = Button(dlg, CDialogSprite::ID_APPLY);
    // A missing button counts as not enabled, so a lost Apply button fails the checks that expect
    // it enabled.
    return p && p->IsEnable();
}

// Whether the panel item shows the icon cell nCell of "viewmode.png".
bool ShowsCell(CPanelSprite& panel, unsigned int nID, int nCell)
{
    // Loads the icon picture again and compares pixels, so the check does not rest on any cell
    // number kept by the panel.
    CHalvicImageList list;
    const std::wstring szPath = g_App.m_BasicRes.GetSkinPath(L"viewmode.png");
    // A missing item, an unreadable picture or a cell beyond the list gives false, which fails the
    // callers' EXPECT_TRUE. The list is asked for its size after Create has succeeded, thanks to
    // the order of the conditions.
    const auto pItem = panel.GetItem(nID);
    if (!pItem || !list.Create(szPath.c_str(), CFilterDialog::VIEW_ICON_CELL) || nCell >= list.Size())
        return false;
    const CHalvicImage8& a = pItem->imgIcon;
    const CHalvicImage8& b = *list[unsigned(nCell)];
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
}
} // namespace

// ==================================================================== layout

TEST(FilterDialog, TheDialogSpreadsOverTheWorkAreaWithItsStripViewsBarAndButtonsUnderTheControlColumn)
{
    // The first label is a string key with a short text; the second has nine characters and is too
    // long for one cell. The row of buttons is split differently for the two.
    for (const char* pszApply : {"dlgApply", "Apply all"})
    {
        SCOPED_TRACE(pszApply);
        FILTER_ENV e(pszApply);
        COVDoc doc;
        MakeDocument(doc);
        e.host.m_pDoc = &doc;
        CInvertDlg dlg;
        ASSERT_TRUE(dlg.Open());
        // Taken before the modal run, because the dialog grows to the work area once it is open
        // and the layout's own size can then no longer be read from its rectangle.
        const wxSize org = dlg.m_rectInParent.GetSize();
        e.env.m_h.RunModal(dlg, CModalScript().Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            EXPECT_EQ(org, dlg.GetOrgSize());
            const int W0 = org.x;
            EXPECT_EQ(WORK_AREA, dlg.m_rectInParent);
            // The views start 35 pixels right of the control column and keep 5 pixels to the right
            // and bottom edges. With W0 = 200 this is x 235, width 560, so the right edge is at
            // 795 of 800.
            EXPECT_EQ(wxRect(W0 + 35, 35, 800 - 5 - W0 - 35, 600 - 40), dlg.GetViewsRect());
            EXPECT_EQ(wxRect(W0 + 5, 250, 15, 600 - 300), dlg.GetProgressRect());
            EXPECT_EQ(wxRect(W0 + 10, 50, 20, 170), dlg.GetViewPanel().m_rectInParent);

            // With a document and no selection or saved mask: four view modes, the canvas mode and the blend.
            CPanelSprite& panel = dlg.GetViewPanel();
            // The ids run in order but the icon cells do not: 10003 shows cell 3 and 10004 shows
            // cell 2.
            const unsigned rgIDs[] = {10001, 10002, 10003, 10004, 10005, 10006};
            // Items are 20 pixels high. After the fifth at 80 the next starts at 120, so one item
            // height stays free between the canvas mode and the blend.
            const int rgTops[] = {0, 20, 40, 60, 80, 120};
            const int rgCells[] = {0, 1, 3, 2, 4, 5};
            ASSERT_EQ(6, panel.GetItemCount());
            for (int i = 0; i < 6; i++)
            {
                const auto pItem = panel.GetItemAt(i);
                EXPECT_EQ(rgIDs[i], pItem->nID);
                EXPECT_EQ(wxRect(0, rgTops[i], 20, 20), pItem->rect);
                EXPECT_TRUE(ShowsCell(panel, rgIDs[i], rgCells[i])) << rgIDs[i];
            }
            EXPECT_STREQ(Str("viewCompH"), panel.GetItem(10003)->szTip);

            // The buttons share the bottom strip up to 32 pixels right of the layout's; a long Apply label takes
            // two cells.
            const int nRowWidth = (W0 - 2) + 32;
            // More than five characters make the label long. The row then has four cells, of which
            // Apply takes the last two.
            const int nCells = std::wstring(Button(dlg, CDialogSprite::ID_APPLY)->GetText()).size() > 5 ? 4 : 3;
            // Makes sure the two labels really reach both splits, whatever text the string table
            // gives for the first one.
            EXPECT_EQ(std::string(pszApply) == "Apply all" ? 4 : 3, nCells);
            // With W0 = 200 the row is 230 wide. Three cells give c = 76 and Apply runs from 153
            // with a width of 78, so it also takes the rest of the division. Four cells give c =
            // 57 and Apply runs from 115 with a width of 116.
            const int c = nRowWidth / nCells;
            EXPECT_EQ(wxRect(1, 600 - 30, c - 1, 29), dlg.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);
            EXPECT_EQ(wxRect(1 + c, 600 - 30, c - 1, 29), dlg.GetDlgItem(CDialogSprite::ID_CANCEL)->m_rectInParent);
            EXPECT_EQ(wxRect(1 + 2 * c, 600 - 30, 1 + nRowWidth - (1 + 2 * c), 29),
                      dlg.GetDlgItem(CDialogSprite::ID_APPLY)->m_rectInParent);

            // The result is shown; the backup file is only named; the first preview runs; Apply waits for it.
            EXPECT_EQ(CFilterDialog::VIEW_AFTER, dlg.GetViewMode());
            EXPECT_TRUE(dlg.GetAfterView().IsVisible(false));
            EXPECT_FALSE(dlg.GetBeforeView().IsVisible(false));
            // The result view shows the layer of the document itself, into which the preview
            // writes; the other view shows the input copy. A wrong pairing would show the same
            // picture twice or swap the two.
            EXPECT_EQ(doc.GetCurImage(), dlg.GetAfterView().GetBitmap16());
            EXPECT_EQ(&dlg.GetInputCopy(), dlg.GetBeforeView().GetBitmap16());
            EXPECT_NE(0, dlg.GetBackupPath()[0]);
            // The path is fixed when the dialog opens, but nothing is on disk until the first
            // Apply.
            EXPECT_FALSE(std::filesystem::exists(Narrow(dlg.GetBackupPath())));
            // This is the job started by OnInitDialog. The worker has not been stepped yet, so it
            // is unfinished and Apply must be disabled.
            EXPECT_EQ(1u, e.worker.Jobs().size());
            EXPECT_FALSE(IsApplyEnabled(dlg));
        }).Click(CDialogSprite::ID_CANCEL));
    }
}

TEST(FilterDialog, TheStripOffersTheCanvasAndBlendOnlyWithADocumentAndTheMaskOnlyWithSomethingToMaskBy)
{
    struct CASE
    {
        const char* pszWhat;
        bool bDoc;
        bool bSelection;
        bool bSavedMask;
        int nItems;
        int nMaskCell; // -1: no mask item
    };
    const CASE rgCases[] = {
        {"no document", false, false, false, 4, -1},
        {"a document without selection or saved masks", true, false, false, 6, -1},
        {"a selection: the mask is in use", true, true, false, 7, CFilterDialog::MASK_ON_CELL},
        {"saved masks only: no mask in use yet", true, false, true, 7, CFilterDialog::MASK_OFF_CELL},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        FILTER_ENV e;
        // The document is built in every row; bDoc decides whether the host hands it to the
        // dialog.
        COVDoc doc;
        MakeDocument(doc, c.bSelection ? 4 : -1);
        if (c.bSavedMask)
            doc.m_rgpMasks.push_back(SavedMask(L"sky", 4, 4, CPointI(0, 0), 255));
        if (c.bDoc)
            e.host.m_pDoc = &doc;
        CInvertDlg dlg;
        ASSERT_TRUE(dlg.Open());
        e.env.m_h.RunModal(dlg, CModalScript().Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            CPanelSprite& panel = dlg.GetViewPanel();
            EXPECT_EQ(c.nItems, panel.GetItemCount());
            if (c.nMaskCell >= 0)
                EXPECT_TRUE(ShowsCell(panel, CFilterDialog::ID_ITEM_MASK, c.nMaskCell));
            // A selection is taken as the mask at once, as the document's own channel. A saved
            // mask is offered but not chosen by itself, so GetMask stays null in that row.
            EXPECT_EQ(c.bSelection && c.bDoc ? doc.GetCurSelection() : nullptr, dlg.GetMask());
        }).Click(CDialogSprite::ID_CANCEL));
    }
}

// ==================================================================== view modes

TEST(FilterDialog, EachModePlacesTheViewsAndOtherItemsOrTheSameModeChangeNothing)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc);
    e.host.m_pDoc = &doc;
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(dlg, CModalScript().Do("modes", [&](CSpriteHarness& h, CPopupSprite&) {
        const wxRect rc = dlg.GetViewsRect();
        struct CASE
        {
            int nMode;
            bool bBefore, bAfter;
            wxRect rcBefore, rcAfter; // checked where shown
        };
        // Mode 0 shows the input alone, 1 the result alone, 2 both side by side and 3 both one
        // above the other. The halves come from integer division, so an odd size leaves one pixel
        // unused. The canvas mode, 4, has a test of its own.
        const CASE rgCases[] = {
            {0, true, false, rc, wxRect()},
            {1, false, true, wxRect(), rc},
            {2, true, true, wxRect(rc.x, rc.y, rc.width / 2, rc.height),
             wxRect(rc.x + rc.width / 2, rc.y, rc.width / 2, rc.height)},
            {3, true, true, wxRect(rc.x, rc.y, rc.width, rc.height / 2),
             wxRect(rc.x, rc.y + rc.height / 2, rc.width, rc.height / 2)},
        };
        // The dialog opens in mode 1, so the first row is already a change, and so is each row
        // after it.
        for (const CASE& c : rgCases)
        {
            SCOPED_TRACE(c.nMode);
            // As the strip reports a click.
            h.PostMessage(&dlg, MSG_PANEL_CLICKED, 10001 + uint64_t(c.nMode), 0, &dlg.GetViewPanel());
            // A posted message is handled when the queue is pumped; without this the checks would
            // see the previous mode.
            h.Pump();
            EXPECT_EQ(c.nMode, dlg.GetViewMode());
            EXPECT_EQ(c.bBefore, dlg.GetBeforeView().IsVisible(false));
            EXPECT_EQ(c.bAfter, dlg.GetAfterView().IsVisible(false));
            if (c.bBefore)
                EXPECT_EQ(c.rcBefore, dlg.GetBeforeView().m_rectInParent);
            if (c.bAfter)
                EXPECT_EQ(c.rcAfter, dlg.GetAfterView().m_rectInParent);
            // Item 10001 + m stands for mode m. Checking all five ids shows that the former mode
            // loses its mark when the new one gets it.
            for (int m = 0; m < 5; m++)
                EXPECT_EQ(m == c.nMode, dlg.GetViewPanel().GetItem(10001 + unsigned(m))->bChecked.load()) << m;
        }
        // 10008 and 10009 are taken as view modes that do not exist; a click from elsewhere is no view choice.
        for (uint64_t nItem : {10008u, 10009u})
            h.PostMessage(&dlg, MSG_PANEL_CLICKED, nItem, 0, &dlg.GetViewPanel());
        // 10001 would select mode 0 if it came from the strip. The sender is null here, so it has
        // to be ignored.
        h.PostMessage(&dlg, MSG_PANEL_CLICKED, 10001, 0, nullptr);
        h.Pump();
        // Mode 3 is what the last row of the table left, so none of the three messages had an
        // effect.
        EXPECT_EQ(3, dlg.GetViewMode());
        EXPECT_TRUE(dlg.GetViewPanel().GetItem(10004)->bChecked.load());
        EXPECT_EQ(WORK_AREA, dlg.m_rectInParent);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST(FilterDialog, ABottomLayerUnderAVisibleLayerStartsOnTheCanvasNarrowAndLeavingItWidensAgain)
{
    for (bool bAboveVisible : {true, false})
    {
        SCOPED_TRACE(bAboveVisible ? "layer above visible" : "layer above hidden");
        FILTER_ENV e;
        COVDoc doc;
        MakeDocument(doc);
        auto pTop = TestImages::Flat16(4, 4, CPixel16(1, 2, 3, 65535));
        ASSERT_EQ(2, doc.AddImageLayer(pTop.get(), L"top", -1));
        // The visibility of the upper layer is the one thing that differs between the two passes.
        // Hidden, it covers nothing and the dialog opens in its usual result mode.
        doc.GetLayer(1)->m_bVisible = bAboveVisible ? 1 : 0;
        // A newly added layer becomes the current one, so the bottom layer has to be made current
        // again before the dialog opens.
        doc.SetCurLayer(0);
        // Cleared here, so that the 1 checked later must come from the dialog.
        doc.m_bChanged = 0;
        e.host.m_pDoc = &doc;
        CInvertDlg dlg;
        ASSERT_TRUE(dlg.Open());
        e.env.m_h.RunModal(dlg, CModalScript().Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            const int W0 = dlg.GetOrgSize().x;
            // The return leaves this step alone; the click on Cancel still follows and closes the
            // dialog.
            if (!bAboveVisible)
            {
                EXPECT_EQ(CFilterDialog::VIEW_AFTER, dlg.GetViewMode());
                return;
            }
            EXPECT_EQ(CFilterDialog::VIEW_CANVAS, dlg.GetViewMode());
            EXPECT_FALSE(dlg.GetBeforeView().IsVisible(false));
            EXPECT_FALSE(dlg.GetAfterView().IsVisible(false));
            // In canvas mode the dialog ends where the views would begin, W0 + 35, which uncovers
            // the rest of the work area.
            EXPECT_EQ(wxRect(0, 0, W0 + 35, 600), dlg.m_rectInParent);
            EXPECT_EQ(1, doc.m_bChanged) << "the editor shows the layer the filter writes into";
            dlg.SetViewMode(CFilterDialog::VIEW_SIDE_BY_SIDE);
            EXPECT_EQ(WORK_AREA, dlg.m_rectInParent);
            EXPECT_TRUE(dlg.GetBeforeView().IsVisible(false));
        }).Click(CDialogSprite::ID_CANCEL));
    }
}

// ==================================================================== the end of a preview

TEST(FilterDialog, AFinishedPreviewIsBlendedThenMaskedAndEnablesApply)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc, /*nSelected=*/6);
    e.host.m_pDoc = &doc;
    CHalvicImage16 original;
    // The copy has to be made before the dialog runs, because the preview writes its result
    // straight into the layer of the document.
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("multiply at 60 % inside the selection",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // Set while the first job is still waiting. Blending happens when a
                         // preview ends, so the values of that moment count and no new job is
                         // needed.
                         dlg.SetBlending(BLEND_MULTIPLY, 60);
                         ASSERT_TRUE(e.worker.RunToEnd());
                     })
                 .Do("check", [&](CSpriteHarness&, CPopupSprite&) {
                     // The checks stand in a step of their own, so the window has had a turn to
                     // handle the end of the job. Blending, masking and enabling Apply belong to
                     // that handling.
                     EXPECT_TRUE(IsApplyEnabled(dlg));
                     const CHalvicImage16& layer = *doc.GetCurImage();
                     for (int y = 0; y < CANVAS_HEIGHT; y++)
                         for (int x = 0; x < CANVAS_WIDTH; x++)
                         {
                             const CPixel16 u = original.GetPixel(x, y);
                             if (x >= 6)
                             {
                                 // Where the selection is 0 the whole pixel comes back, alpha
                                 // included, although the filter and the blend had changed it.
                                 ASSERT_EQ(u, layer.GetPixel(x, y)) << "outside the selection " << x << "," << y;
                                 continue;
                             }
                             const CPixel16 f = CAmountInvertJob::Inverted(u, 100);
                             CPixel16 b = f;
                             // The original is the lower pixel and the filter's result the upper
                             // one; b receives the blend at full strength before the opacity is
                             // applied.
                             BlendPixel(&u, &f, &b, BLEND_MULTIPLY);
                             // The opacity mixes the blend with the original: with a blend of
                             // 10000 over an original of 20000, 60 percent gives (600000 + 800000)
                             // / 100 = 14000. Alpha takes no part and stays as the filter made it.
                             const CPixel16 expected(uint16_t((b.r * 60 + u.r * 40) / 100),
                                                     uint16_t((b.g * 60 + u.g * 40) / 100),
                                                     uint16_t((b.b * 60 + u.b * 40) / 100), f.a);
                             ASSERT_EQ(expected, layer.GetPixel(x, y)) << x << "," << y;
                         }
                 })
                 .Click(CDialogSprite::ID_CANCEL));
}

// The dialog opens with normal at 100 percent, and the document has no selection, so neither the
// blend nor the mask may change a pixel. The comparison is exact and includes alpha.
TEST(FilterDialog, NormalAtFullOpacityWithoutMaskLeavesThePreviewAsTheFilterMadeIt)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc);
    e.host.m_pDoc = &doc;
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(dlg, CModalScript()
                                .Do("preview", [&](CSpriteHarness&, CPopupSprite&) { e.worker.RunToEnd(); })
                                .Do("check", [&](CSpriteHarness&, CPopupSprite&) {
                                    const CHalvicImage16& layer = *doc.GetCurImage();
                                    for (uint32_t i = 0; i < layer.m_nTotalPixel; i++)
                                        ASSERT_EQ(CAmountInvertJob::Inverted(original.m_pBits[i], 100),
                                                  layer.m_pBits[i]);
                                })
                                .Click(CDialogSprite::ID_CANCEL));
}

TEST(FilterDialog, AResultOfAnotherSizeIsNeitherBlendedNorMasked)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc, /*nSelected=*/4);
    e.host.m_pDoc = &doc;
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    CInvertDlg dlg;
    // Set before Open, since the first preview is started while the dialog is being initialised.
    dlg.m_job.m_nOutWidth = CANVAS_WIDTH + 5;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(dlg, CModalScript()
                                .Do("preview",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // Difference at 30 percent and the selection would both
                                        // change the picture visibly if they were applied, so an
                                        // unchanged filter result shows that both were skipped.
                                        dlg.SetBlending(BLEND_DIFFERENCE, 30);
                                        e.worker.RunToEnd();
                                    })
                                .Do("check", [&](CSpriteHarness&, CPopupSprite&) {
                                    const CHalvicImage16& layer = *doc.GetCurImage();
                                    // 16 + 5 = 21 columns. This must hold before the loop below
                                    // reads up to column 20.
                                    ASSERT_EQ(uint32_t(CANVAS_WIDTH + 5), layer.m_nWidth);
                                    for (int y = 0; y < CANVAS_HEIGHT; y++)
                                        for (int x = 0; x < CANVAS_WIDTH + 5; x++)
                                            ASSERT_EQ(CAmountInvertJob::Inverted(
                                                          original.GetPixel(x % CANVAS_WIDTH, y), 100),
                                                      layer.GetPixel(x, y));
                                    // Another size is still a valid result of a filter, so Apply
                                    // becomes available.
                                    EXPECT_TRUE(IsApplyEnabled(dlg));
                                })
                                .Click(CDialogSprite::ID_CANCEL));
}

// ==================================================================== the mask

TEST(FilterDialog, ASavedMaskLimitsAnOffsetLayerByTheCanvasPositionOfItsPixels)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc);
    // A 10 x 6 layer 3 columns left of the canvas and 8 rows down; the saved mask covers canvas columns 2..9 of
    // rows 6..11 with 128 (the rest of the canvas is 0 after the rebuild).
    auto pLayerImage = TestImages::Noise16(10, 6, /*nSeed=*/8, /*bNoisyAlpha=*/true);
    ASSERT_EQ(2, doc.AddImageLayer(pLayerImage.get(), L"layer", -1));
    // Layer pixel (x, y) now lies at canvas position (x - 3, y + 8). Layer columns 0 to 2 fall
    // left of the canvas and rows 4 and 5 below its 12 rows.
    doc.GetCurLayer()->m_ptOffset = CPointI(-3, 8);
    doc.m_rgpMasks.push_back(SavedMask(L"half", 8, 6, CPointI(2, 6), 128));
    e.host.m_pDoc = &doc;
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("choose the saved mask, preview",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         // The first preview is brought to its end, so that the mask command
                         // starts a second job at once. During a running job it would merely be
                         // noted as pending, and the count of 2 below would fail.
                         e.worker.RunToEnd();
                         h.Pump();
                         dlg.OnMaskCommand(CFilterDialog::MASK_SAVED_FIRST);
                         EXPECT_EQ(0, dlg.GetSavedMaskIndex());
                         ASSERT_EQ(2u, e.worker.Jobs().size());
                         e.worker.RunToEnd();
                     })
                 .Do("check", [&](CSpriteHarness&, CPopupSprite&) {
                     const CHalvicImage16& layer = *doc.GetCurImage();
                     for (int y = 0; y < 6; y++)
                         for (int x = 0; x < 10; x++)
                         {
                             // Of the columns on the canvas, layer columns 3 and 4 land on canvas
                             // columns 0 and 1, where the mask is 0. Columns 5 to 9 land on 2 to
                             // 6, where it is 128.
                             const int cx = x - 3, cy = y + 8;
                             const CPixel16 u = original.GetPixel(x, y);
                             const CPixel16 f = CAmountInvertJob::Inverted(u, 100);
                             const CPixel16 r = layer.GetPixel(x, y);
                             // A pixel off the canvas has no mask sample. It keeps the filter's
                             // result, unlike a pixel under a sample of 0.
                             if (cx < 0 || cy >= CANVAS_HEIGHT)
                                 ASSERT_EQ(f, r) << "off the canvas: the result stays " << x << "," << y;
                             else if (cx >= 2 && cx < 10)
                             {
                                 // 128: each colour goes 127/255 of the way back; alpha stays the result's.
                                 auto back = [](int c, int o) { return uint16_t(c + (o - c) * 127 / 255); };
                                 // 127 is 255 - 128, the share given back to the original. A
                                 // result of 50000 over an original of 20000 becomes 50000 - 30000
                                 // * 127 / 255 = 35059, the division cutting toward zero.
                                 ASSERT_EQ(CPixel16(back(f.r, u.r), back(f.g, u.g), back(f.b, u.b), f.a), r)
                                     << x << "," << y;
                             }
                             else
                                 ASSERT_EQ(u, r) << "mask 0: the whole pixel back " << x << "," << y;
                         }
                 })
                 .Click(CDialogSprite::ID_CANCEL));
}

TEST(FilterDialog, TheMaskMenuListsTheWholeLayerTheSelectionAndTheSavedMasksAndChecksTheOneInUse)
{
    // No dialog is opened here; PrepareMaskMenu is called directly with a menu, a mask and a
    // document. The environment still supplies what Str and the menu need.
    CDialogTestEnv env;
    COVDoc doc;
    MakeDocument(doc);
    doc.m_rgpMasks.push_back(SavedMask(L"sky", 4, 4, CPointI(0, 0), 255));
    doc.m_rgpMasks.push_back(SavedMask(L"face", 4, 4, CPointI(1, 1), 255));
    COVDoc docSelected;
    MakeDocument(docSelected, 3);
    struct ITEM
    {
        uint32_t nID; // 0: separator
        const wchar_t* pszLabel;
        bool bChecked;
    };
    struct CASE
    {
        const char* pszWhat;
        COVDoc* pDoc;
        // The mask in use is given as a pointer to the very channel held by the document, and the
        // check mark is expected at the item that channel belongs to. Null means the whole layer.
        const CChannel8* pMask;
        std::vector<ITEM> rgItems;
    };
    // Command 100 is the whole layer, 101 the selection, and saved mask i has 9001 + i. The
    // separator is expected just where saved masks follow, and 101 just where the document has a
    // selection.
    const CASE rgCases[] = {
        {"no document", nullptr, nullptr, {{100, Str("menuMaskSelAll"), true}}},
        {"saved masks without a selection",
         &doc,
         nullptr,
         {{100, Str("menuMaskSelAll"), true}, {0, nullptr, false}, {9001, L"sky", false}, {9002, L"face", false}}},
        {"the second saved mask in use",
         &doc,
         &doc.m_rgpMasks[1]->m_chMask,
         {{100, Str("menuMaskSelAll"), false}, {0, nullptr, false}, {9001, L"sky", false}, {9002, L"face", true}}},
        {"the selection in use",
         &docSelected,
         docSelected.GetCurSelection(),
         {{100, Str("menuMaskSelAll"), false}, {101, Str("menuMaskSelCur"), true}}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CSMenu menu;
        // An item from an earlier use. The count checked below fails unless PrepareMaskMenu
        // empties the menu before it fills it.
        menu.AddMenuItemI(L"X", 555, L"left over", nullptr, nullptr, nullptr, 0);
        PrepareMaskMenu(&menu, c.pMask, c.pDoc);
        // ASSERT, because the loop below indexes the menu by the expected items.
        ASSERT_EQ(c.rgItems.size(), menu.GetItemCount());
        for (size_t i = 0; i < c.rgItems.size(); i++)
        {
            const SPRITE_MENU_ITEM& item = menu.GetItem(i);
            if (c.rgItems[i].nID == 0)
            {
                EXPECT_TRUE(item.IsSeparator()) << i;
                // A separator has no label or command to compare, and its pszLabel is null, from
                // which no string may be built.
                continue;
            }
            EXPECT_EQ(c.rgItems[i].nID, item.nCommandID) << i;
            EXPECT_EQ(std::wstring(c.rgItems[i].pszLabel), item.szLabel) << i;
            EXPECT_EQ(c.rgItems[i].bChecked, item.bChecked) << i;
        }
    }
}

TEST(FilterDialog, MaskCommandsChooseTheMaskFollowTheIconAndAlwaysPreviewAgain)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc, /*nSelected=*/5);
    doc.m_rgpMasks.push_back(SavedMask(L"sky", 4, 4, CPointI(2, 2), 200));
    e.host.m_pDoc = &doc;
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(dlg, CModalScript().Do("commands", [&](CSpriteHarness& h, CPopupSprite&) {
        CPanelSprite& panel = dlg.GetViewPanel();
        // Ends the preview of the opening, so that each command below can start a job of its own.
        e.worker.RunToEnd();
        struct CASE
        {
            const char* pszWhat;
            uint32_t nCommand;
            bool bRecoverFails;
            const CChannel8* pExpectedMask; // null: the own mask, checked by the saved index
            int nSavedIndex;
            bool bMask;
            bool bPreview;
        };
        const CChannel8* pSelection = doc.GetCurSelection();
        // The rows build on one another: each starts from the mask the row before has left. The
        // failing rebuild therefore keeps the selection, and 9002 keeps saved mask 0, since the
        // list holds one mask. 102 is no mask command and is the one row without a preview.
        const CASE rgCases[] = {
            {"the whole layer", CFilterDialog::MASK_WHOLE_LAYER, false, nullptr, -1, false, true},
            {"the selection", CFilterDialog::MASK_SELECTION, false, pSelection, -1, true, true},
            {"the selection again still previews", CFilterDialog::MASK_SELECTION, false, pSelection, -1, true, true},
            {"a saved mask that cannot be rebuilt keeps the selection", 9001, true, pSelection, -1, true, true},
            {"the saved mask", 9001, false, nullptr, 0, true, true},
            {"a saved mask beyond the list keeps it", 9002, false, nullptr, 0, true, true},
            {"not a mask command", 102, false, nullptr, 0, true, false},
            {"the whole layer again", CFilterDialog::MASK_WHOLE_LAYER, false, nullptr, -1, false, true},
        };
        for (const CASE& c : rgCases)
        {
            SCOPED_TRACE(c.pszWhat);
            // Makes the host refuse to rebuild a saved mask in the row that tests this, and lets
            // it work again in the next.
            e.host.m_bRecoverFails = c.bRecoverFails;
            // Taken before the command, so the check below counts the jobs of this row alone.
            const size_t nJobs = e.worker.Jobs().size();
            // As the mask menu reports a choice.
            h.PostMessage(&dlg, MSG_MENU_COMMAND, c.nCommand, 0, &dlg.GetMaskMenu());
            h.Pump();
            EXPECT_EQ(c.nSavedIndex, dlg.GetSavedMaskIndex());
            // The selection is used as the document's own channel and can be compared by address.
            // A saved mask is rebuilt into a channel of the dialog, so it is recognised by its
            // index and its samples.
            if (c.pExpectedMask || !c.bMask)
                EXPECT_EQ(c.pExpectedMask, dlg.GetMask());
            else
            {
                ASSERT_NE(nullptr, dlg.GetMask());
                // The 4 x 4 mask at offset (2, 2) covers canvas positions 2 to 5 in both
                // directions. (3, 3) lies inside and holds 200; (1, 1) lies outside and holds 0.
                EXPECT_EQ(200, *dlg.GetMask()->GetBuffer(3, 3)) << "the saved mask at its offset";
                EXPECT_EQ(0, *dlg.GetMask()->GetBuffer(1, 1));
            }
            EXPECT_TRUE(ShowsCell(panel, CFilterDialog::ID_ITEM_MASK,
                                  c.bMask ? CFilterDialog::MASK_ON_CELL : CFilterDialog::MASK_OFF_CELL));
            EXPECT_EQ(nJobs + (c.bPreview ? 1 : 0), e.worker.Jobs().size());
            // The job must be finished before the next row, because a preview asked for during a
            // running job is held back and would not add to the count.
            e.worker.RunToEnd();
            h.Pump();
        }
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST(FilterDialog, TheMaskButtonOpensTheMenuBesideItWithTheMaskInUseChecked)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc, /*nSelected=*/5);
    e.host.m_pDoc = &doc;
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(dlg, CModalScript().Do("open", [&](CSpriteHarness& h, CPopupSprite&) {
        // Sent as the strip reports a click on its mask item, with the strip as the sender.
        h.PostMessage(&dlg, MSG_PANEL_CLICKED, CFilterDialog::ID_ITEM_MASK, 0, &dlg.GetViewPanel());
        h.Pump();
        const std::vector<CPopupSprite*> rgPopups = h.GetPopups();
        ASSERT_FALSE(rgPopups.empty());
        // The popup opened last stands at the back of the list, so this shows that the menu lies
        // on top of the dialog.
        EXPECT_EQ(&dlg.GetMaskMenu(), rgPopups.back());
        CSMenu& menu = dlg.GetMaskMenu();
        // The whole layer and the selection. Without saved masks there is no separator and nothing
        // after it.
        ASSERT_EQ(2u, menu.GetItemCount());
        EXPECT_TRUE(menu.GetItem(1).bChecked) << "the selection the dialog opened with";
        EXPECT_EQ(&dlg, menu.GetOwner());
        // Closes the menu, and the frame lets the window finish that, so that the click on Cancel
        // reaches the dialog.
        h.Key(WXK_ESCAPE);
        h.RenderFrame();
    }).Click(CDialogSprite::ID_CANCEL));
}

// ==================================================================== Apply, OK, Cancel

TEST(FilterDialog, TwoAppliesThenCancelGiveTheOriginalLayerBackBitForBit)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc);
    e.host.m_pDoc = &doc;
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    // Filled while the dialog is open, and used after it has closed to see whether the file is
    // gone.
    std::string szBackup;
    CHalvicImage16 afterSecond;
    const int nCode = e.env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("invert fully", [&](CSpriteHarness&, CPopupSprite&) { e.worker.RunToEnd(); })
                 .Click(CDialogSprite::ID_APPLY)
                 .Do("applied; preview at 30 %",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         szBackup = Narrow(dlg.GetBackupPath());
                         EXPECT_TRUE(dlg.IsApplied());
                         EXPECT_TRUE(std::filesystem::exists(szBackup));
                         EXPECT_EQ(1, dlg.m_nResets);
                         EXPECT_FALSE(IsApplyEnabled(dlg));
                         // Apply makes the shown result the new input copy, so the next preview
                         // filters the applied picture and not the original.
                         EXPECT_TRUE(SameImages(*doc.GetCurImage(), dlg.GetInputCopy()));
                         // The second pass uses another amount. Two full inversions would cancel
                         // out and leave the original, and the test could then not tell a restore
                         // from doing nothing.
                         dlg.m_param.nAmount = 30;
                         dlg.Preview();
                         e.worker.RunToEnd();
                     })
                 .Click(CDialogSprite::ID_APPLY)
                 .Do("applied twice",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // One more call for the second Apply, so a repeated Apply resets the
                         // parameters again.
                         EXPECT_EQ(2, dlg.m_nResets);
                         ASSERT_TRUE(afterSecond.DuplicateFrom(doc.GetCurImage()));
                         // Alpha is inverted twice and is back at its start; the colours make the
                         // difference. A colour of 10000 goes to 55535 and then to 55535 - 13660 =
                         // 41875.
                         EXPECT_FALSE(SameImages(original, afterSecond));
                     })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(CDialogSprite::ID_CANCEL, nCode);
    // The backup holds the layer from before the first Apply. A backup written anew by the second
    // Apply would bring back the once inverted layer here.
    EXPECT_TRUE(SameImages(original, *doc.GetCurImage()));
    EXPECT_FALSE(std::filesystem::exists(szBackup));
    // Restoring also clears the applied state, so the dialog does not count as applied after it
    // has closed.
    EXPECT_FALSE(dlg.IsApplied());
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
}

TEST(FilterDialog, CancelWithoutApplyPutsTheInputCopyBack)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc);
    e.host.m_pDoc = &doc;
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    // Cleared after opening, so the 1 checked at the end was set while the dialog ran.
    doc.m_bChanged = 0;
    const int nCode = e.env.m_h.RunModal(dlg, CModalScript()
                                                  .Do("preview", [&](CSpriteHarness&, CPopupSprite&) {
                                                      e.worker.RunToEnd();
                                                  })
                                                  .Key(WXK_ESCAPE));
    // Escape is expected to end the dialog in the same way as the Cancel button.
    EXPECT_EQ(CDialogSprite::ID_CANCEL, nCode);
    // Nothing was applied, so there is no backup file and the input copy is the source of the
    // restore.
    EXPECT_TRUE(SameImages(original, *doc.GetCurImage()));
    EXPECT_EQ(1, doc.m_bChanged);
    EXPECT_FALSE(e.worker.IsBusy());
}

TEST(FilterDialog, ApplyThenOKKeepsTheResultDeletesTheBackupAndRecordsAStepSchemesCannotReplay)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc);
    COVHistory history;
    // The undo store is tied to the document and must exist before OK, where the dialog records
    // its step through the host.
    ASSERT_TRUE(history.Create(&doc));
    e.host.m_pDoc = &doc;
    e.host.m_pHistory = &history;
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    std::string szBackup;
    const int nCode = e.env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("preview", [&](CSpriteHarness&, CPopupSprite&) { e.worker.RunToEnd(); })
                 .Click(CDialogSprite::ID_APPLY)
                 .Do("backup written",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The path is kept for the check after OK, which has to delete the file
                         // because the original is no longer needed.
                         szBackup = Narrow(dlg.GetBackupPath());
                         EXPECT_TRUE(std::filesystem::exists(szBackup));
                     })
                 .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(CDialogSprite::ID_OK, nCode);
    EXPECT_FALSE(std::filesystem::exists(szBackup));
    // OK follows Apply without a new preview, so the layer must show one inversion. If OK ran the
    // filter once more on the applied picture, the original would be back.
    for (uint32_t i = 0; i < original.m_nTotalPixel; i++)
        ASSERT_EQ(CAmountInvertJob::Inverted(original.m_pBits[i], 100), doc.GetCurImage()->m_pBits[i]);
    EXPECT_TRUE(dlg.m_bRecorded);
    ASSERT_FALSE(history.m_rgHeads.empty());
    // The step carries one set of parameters, while several applied passes may lie behind the
    // picture. Replaying those parameters alone could give another result.
    EXPECT_EQ(0, history.m_rgHeads.back().bAutomation) << "a step after Apply cannot be replayed";
    EXPECT_EQ(std::wstring(Str("hisInvert")), history.m_rgHeads.back().szName);
}

TEST(FilterDialog, OnlyAStepWithoutMaskApplyOrBlendingIsReplayable)
{
    struct CASE
    {
        const char* pszWhat;
        bool bSelection;
        uint16_t nMode;
        uint16_t nOpacity;
        bool bReplayable;
    };
    // Mask, mode and opacity are not part of INVERT_PARAM, so a replay from the record could not
    // repeat them. 120 percent mixes in nothing of the original and therefore counts like 100.
    const CASE rgCases[] = {
        {"plain", false, BLEND_NORMAL, 100, true},
        {"an opacity above 100 counts as full", false, BLEND_NORMAL, 120, true},
        {"a selection limits it", true, BLEND_NORMAL, 100, false},
        {"a blend mode", false, BLEND_SCREEN, 100, false},
        {"an opacity below 100", false, BLEND_NORMAL, 99, false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        FILTER_ENV e;
        COVDoc doc;
        MakeDocument(doc, c.bSelection ? 4 : -1);
        COVHistory history;
        ASSERT_TRUE(history.Create(&doc));
        e.host.m_pDoc = &doc;
        e.host.m_pHistory = &history;
        CInvertDlg dlg;
        // Differs from the default of 100, so the comparison of the recorded bytes also shows that
        // the dialog's actual value was stored.
        dlg.m_param.nAmount = 77;
        ASSERT_TRUE(dlg.Open());
        EXPECT_EQ(CDialogSprite::ID_OK, e.env.m_h.RunModal(dlg, CModalScript()
                                                                     .Do("preview",
                                                                         [&](CSpriteHarness&, CPopupSprite&) {
                                                                             // Set before the job ends, since the end of the
                                                                             // preview is where the blend is applied.
                                                                             dlg.SetBlending(c.nMode, c.nOpacity);
                                                                             e.worker.RunToEnd();
                                                                         })
                                                                     .Click(CDialogSprite::ID_OK)));
        // Asked after the dialog has closed; the answer must still describe the run that just
        // ended.
        EXPECT_EQ(c.bReplayable, dlg.IsReplayable());
        ASSERT_TRUE(dlg.m_bRecorded);
        const HIS_HEAD& head = history.m_rgHeads.back();
        EXPECT_EQ(c.bReplayable ? 1 : 0, head.bAutomation);
        if (c.bReplayable)
        {
            EXPECT_EQ(INVERT_STEP_ID, head.nParamType);
            ASSERT_NE(nullptr, head.GetParam());
            // The bytes of the whole record are compared, the size field included, because a
            // replay reads them back as INVERT_PARAM.
            EXPECT_EQ(0, std::memcmp(head.GetParam(), &dlg.m_param, sizeof(dlg.m_param)));
        }
    }
}

// "layer 16x12 <crc>" of an image, the CRC taken over its pixel bytes in one piece.
std::string LayerText(const CHalvicImage16& img)
{
    // crc32 with a null buffer gives the start value; the second call then takes the pixel bytes
    // in one go.
    const uLong nCrc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(img.m_pBits), uInt(img.m_nbyteSize));
    char sz[64];
    std::snprintf(sz, sizeof(sz), "layer %ux%u %08lx", unsigned(img.m_nWidth), unsigned(img.m_nHeight), nCrc);
    // Checks the program's own ImageCrc32 against zlib, so the log lines compared below do not
    // rest on one implementation alone.
    EXPECT_EQ(uint32_t(nCrc), ImageCrc32(img));
    return sz;
}

TEST(FilterDialog, TheLogNamesTheLayerAsOpenedAndAsLeftEachPreviewsEndAndTheRecordedStep)
{
    // The two ways out differ in two points of the log: OK adds the history line, and the last
    // line names another layer CRC.
    for (const unsigned int nEnd : {CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL})
    {
        SCOPED_TRACE(nEnd);
        FILTER_ENV e;
        CProgramLogCapture log; // after the window, whose own lines are not the dialog's
        COVDoc doc;
        MakeDocument(doc);
        COVHistory history;
        ASSERT_TRUE(history.Create(&doc));
        e.host.m_pDoc = &doc;
        e.host.m_pHistory = &history;
        // Taken before the dialog opens, because its first preview overwrites the layer.
        const std::string szOpened = LayerText(*doc.GetCurImage());
        CInvertDlg dlg;
        ASSERT_TRUE(dlg.Open());
        ASSERT_EQ(int(nEnd), e.env.m_h.RunModal(dlg, CModalScript()
                                                         .Do("preview", [&](CSpriteHarness&, CPopupSprite&) {
                                                             e.worker.RunToEnd();
                                                         })
                                                         .Click(nEnd)));
        std::vector<std::string> rgExpected = {"Dialog opened: " + LAYOUT + ", " + szOpened,
                                               "Preview ended: step 0, ok 1"};
        // The text gives the step's name, its id 33, the size of INVERT_PARAM and whether the step
        // can be replayed. Cancel records nothing and so must not log it.
        if (nEnd == CDialogSprite::ID_OK)
            rgExpected.push_back("History step: " + wxString(Str("hisInvert")).ToStdString() + ", id " +
                                 std::to_string(INVERT_STEP_ID) + ", 4 bytes, replayable 1");
        // After OK the layer holds the inverted pixels, after Cancel the ones it opened with.
        const std::string szEnded = LayerText(*doc.GetCurImage());
        EXPECT_EQ(nEnd == CDialogSprite::ID_OK, szEnded != szOpened);
        rgExpected.push_back("Dialog ended: " + LAYOUT + ", " + std::to_string(nEnd) + ", " + szEnded);
        // The complete list is compared, so an additional line or another order fails as well.
        EXPECT_EQ(rgExpected, log.Lines());
    }
}

TEST(FilterDialog, ADialogWithoutDocumentLogsNoLayer)
{
    // The log starts before the window here and holds its lines too, which is why the checks pick
    // out lines by how they start.
    CProgramLogCapture log;
    FILTER_ENV e;
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_CANCEL));
    const std::vector<std::string> rgOpened = log.LinesStarting("Dialog opened: ");
    ASSERT_EQ(1u, rgOpened.size());
    EXPECT_EQ("Dialog opened: " + LAYOUT + ", layer none", rgOpened[0]);
    // 5101 is the id of Cancel, the code the dialog ended with.
    EXPECT_EQ(std::vector<std::string>{"Dialog ended: " + LAYOUT + ", 5101, layer none"},
              log.LinesStarting("Dialog ended: "));
}

TEST(FilterDialog, ABackupThatCannotBeWrittenAppliesNothingAndCancelStillGivesTheOriginalBack)
{
    struct CASE
    {
        const char* pszWhat;
        bool bFullDisk;   // else the name is taken by a file already there
    };
    for (const CASE& c : {CASE{"a full disk", true}, CASE{"the name already taken", false}})
    {
        SCOPED_TRACE(c.pszWhat);
        FILTER_ENV e;
        COVDoc doc;
        MakeDocument(doc);
        e.host.m_pDoc = &doc;
        CHalvicImage16 original;
        ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
        CInvertDlg dlg;
        ASSERT_TRUE(dlg.Open());
        std::string szBackup;
        const int nCode = e.env.m_h.RunModal(
            dlg, CModalScript()
                     .Do("preview, then Apply without room",
                         [&](CSpriteHarness& h, CPopupSprite&) {
                             e.worker.RunToEnd();
                             h.Pump();
                             // The path is known from the opening on, before any file exists,
                             // which lets the test occupy the name in advance.
                             szBackup = Narrow(dlg.GetBackupPath());
                             if (!c.bFullDisk)
                             {
                                 // An empty file under the backup's name. Apply must refuse and
                                 // not write over a file it did not create.
                                 FILE* pFile = std::fopen(szBackup.c_str(), "wb");
                                 ASSERT_TRUE(pFile);
                                 std::fclose(pFile);
                             }
                             std::unique_ptr<CFileSizeLimit> pLimit;
                             if (c.bFullDisk)
                             {
                                 // 64 bytes are far too few: 16 x 12 pixels of four 16-bit
                                 // components are 1536 bytes. The limit ends with pLimit at the
                                 // end of this step, so the later steps can write again.
                                 pLimit = std::make_unique<CFileSizeLimit>(64);
                                 ASSERT_TRUE(pLimit->IsSet());
                             }
                             // Called directly and not by a click in the script, so that it runs
                             // while the limit of this step is still in force.
                             dlg.OnApply();
                         })
                     .Do("nothing applied",
                         [&](CSpriteHarness&, CPopupSprite&) {
                             ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                             EXPECT_EQ(std::wstring(Str("errorApply")), CDialogTestEnv::s_rgShown[0].szText);
                             EXPECT_EQ(3, CDialogTestEnv::s_rgShown[0].nIcon);
                             // The backup comes before the change: without it Cancel could not
                             // restore the layer, so Apply stops before it resets the parameters
                             // or replaces the input copy.
                             EXPECT_FALSE(dlg.IsApplied());
                             EXPECT_EQ(0, dlg.m_nResets);
                             // The input copy still holds the original, and Cancel takes the layer
                             // from it.
                             EXPECT_TRUE(SameImages(original, dlg.GetInputCopy()));
                             // Checked for the full disk alone. In the other case the file belongs
                             // to the test and is expected to be there.
                             if (c.bFullDisk)
                                 EXPECT_FALSE(std::filesystem::exists(szBackup)) << "no partial backup is left";
                         })
                     .Click(CDialogSprite::ID_CANCEL));
        EXPECT_EQ(CDialogSprite::ID_CANCEL, nCode);
        EXPECT_TRUE(SameImages(original, *doc.GetCurImage()));
        // Removes the file the test made. After the full disk there is none, and the failed call
        // is of no consequence.
        std::remove(szBackup.c_str());
    }
}

TEST(FilterDialog, CancelAfterApplyWithADamagedBackupSaysTheOriginalCouldNotBeRestored)
{
    // The two ways a backup can be unusable: it cannot be opened, or it opens but ends after 20
    // bytes.
    for (bool bRemove : {true, false})
    {
        SCOPED_TRACE(bRemove ? "gone" : "cut short");
        FILTER_ENV e;
        COVDoc doc;
        MakeDocument(doc);
        e.host.m_pDoc = &doc;
        CInvertDlg dlg;
        ASSERT_TRUE(dlg.Open());
        CHalvicImage16 applied;
        const int nCode =
            e.env.m_h.RunModal(dlg, CModalScript()
                                        .Do("preview", [&](CSpriteHarness&, CPopupSprite&) { e.worker.RunToEnd(); })
                                        .Click(CDialogSprite::ID_APPLY)
                                        .Do("damage the backup, preview at 50 %, cancel",
                                            [&](CSpriteHarness&, CPopupSprite&) {
                                                const std::string szBackup = Narrow(dlg.GetBackupPath());
                                                if (bRemove)
                                                    std::filesystem::remove(szBackup);
                                                else
                                                    std::filesystem::resize_file(szBackup, 20);
                                                // After Apply the input copy is the applied picture.
                                                // This is the best state Cancel can still return to.
                                                ASSERT_TRUE(applied.DuplicateFrom(&dlg.GetInputCopy()));
                                                // A further preview makes the layer differ from the
                                                // applied picture, so the last comparison shows that
                                                // Cancel took this preview back.
                                                dlg.m_param.nAmount = 50;
                                                dlg.Preview();
                                                e.worker.RunToEnd();
                                            })
                                        .Do("cancel", [&](CSpriteHarness&, CPopupSprite&) { dlg.OnCancel(); }));
        // The dialog closes on the last applied state and says so, instead of closing as if it had restored.
        EXPECT_EQ(CDialogSprite::ID_CANCEL, nCode);
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(std::wstring(Str("errorRestore")), CDialogTestEnv::s_rgShown[0].szText);
        EXPECT_TRUE(SameImages(applied, *doc.GetCurImage()));
        // The unusable file is not left behind either.
        EXPECT_FALSE(std::filesystem::exists(Narrow(dlg.GetBackupPath())));
    }
}

TEST(FilterDialog, ApplyAndOKDuringAPreviewTakeItsFinishedMaskedResult)
{
    for (bool bOK : {false, true})
    {
        SCOPED_TRACE(bOK ? "OK" : "Apply");
        FILTER_ENV e;
        COVDoc doc;
        // The selection covers columns 0 to 6, so a result taken before it was masked would show
        // in columns 7 to 15.
        MakeDocument(doc, /*nSelected=*/7);
        e.host.m_pDoc = &doc;
        CHalvicImage16 original;
        ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
        CInvertDlg dlg;
        ASSERT_TRUE(dlg.Open());
        CModalScript script;
        script.Do("a change while the first preview runs, then the button", [&](CSpriteHarness&, CPopupSprite&) {
            // The first job, at 100 percent, has not been run yet. The new preview is therefore
            // held back as pending and must run later with 60.
            dlg.m_param.nAmount = 60;
            dlg.Preview();
            EXPECT_TRUE(dlg.IsRePreviewPending());
            // The script does not step the worker here. OnOK and OnApply themselves have to wait
            // for the running job and for the restart, or they would take an unfinished picture.
            if (bOK)
                dlg.OnOK();
            else
                dlg.OnApply();
        });
        // OnOK has ended the dialog already; after Apply it is still open and needs a click to end
        // the run.
        if (!bOK)
            script.Click(CDialogSprite::ID_CANCEL);
        const int nCode = e.env.m_h.RunModal(dlg, script);
        EXPECT_EQ(bOK ? CDialogSprite::ID_OK : CDialogSprite::ID_CANCEL, nCode);
        // The first job and one restart. Taking the result of the first alone would leave the
        // count at 1 and the picture at 100 percent.
        EXPECT_EQ(2u, e.worker.Jobs().size()) << "the restart ran with the last value";
        if (!bOK)
        {
            // Apply took the masked result into the input copy; Cancel put the original back.
            for (int y = 0; y < CANVAS_HEIGHT; y++)
                for (int x = 0; x < CANVAS_WIDTH; x++)
                {
                    const CPixel16 u = original.GetPixel(x, y);
                    // Read after the dialog has closed: Cancel restores the layer, while the input
                    // copy still holds what Apply took.
                    ASSERT_EQ(x < 7 ? CAmountInvertJob::Inverted(u, 60) : u, dlg.GetInputCopy().GetPixel(x, y));
                }
            EXPECT_TRUE(SameImages(original, *doc.GetCurImage()));
            continue;
        }
        for (int y = 0; y < CANVAS_HEIGHT; y++)
            for (int x = 0; x < CANVAS_WIDTH; x++)
            {
                const CPixel16 u = original.GetPixel(x, y);
                ASSERT_EQ(x < 7 ? CAmountInvertJob::Inverted(u, 60) : u, doc.GetCurImage()->GetPixel(x, y));
            }
        // No job may go on running once the dialog has closed, as it would write into an image the
        // dialog no longer watches.
        EXPECT_FALSE(e.worker.IsBusy());
    }
}

TEST(FilterDialog, TheTwoViewsKeepTheirZoomInStep)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc);
    e.host.m_pDoc = &doc;
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(dlg, CModalScript().Do("zoom", [&](CSpriteHarness& h, CPopupSprite&) {
        e.worker.RunToEnd();
        dlg.SetViewMode(CFilterDialog::VIEW_SIDE_BY_SIDE);
        // Lets the window handle the change of mode first, so the zoom set next is not overwritten
        // by the new placing of the views.
        h.Pump();
        dlg.GetBeforeView().SetRatio(4.0);
        h.Pump();
        EXPECT_DOUBLE_EQ(4.0, dlg.GetAfterView().GetRatio());
        // Now the other direction with another value, which shows that the views follow each other
        // both ways and that neither falls back to the former ratio.
        dlg.GetAfterView().SetRatio(2.0);
        h.Pump();
        EXPECT_DOUBLE_EQ(2.0, dlg.GetBeforeView().GetRatio());
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST(FilterDialog, SideBySideShowsTheOriginalLeftAndTheMaskedResultRight)
{
    // Written for a person to look at: <build>/RenderWindow/filter-dialog-side-by-side.png.
    FILTER_ENV e;
    COVDoc doc;
    {
        // A ramp and not noise, so that the inverted half is easy to tell by eye. The image is
        // needed until the layer has been added and is released at the end of this block.
        auto pPhoto = TestImages::Ramp16(320, 200);
        ASSERT_EQ(1, doc.AddImageLayer(pPhoto.get(), L"photo", -1));
    }
    ASSERT_TRUE(doc.m_chSelection.Create(320, 200));
    // Selects the left half, columns 0 to 159, so one half of the result is inverted and the other
    // stays as it was.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            doc.m_chSelection.Set(x, y, x < 160 ? 255 : 0);
    e.host.m_pDoc = &doc;
    CInvertDlg dlg;
    ASSERT_TRUE(dlg.Open());
    e.env.m_h.RunModal(dlg, CModalScript()
                                .Do("preview side by side",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        e.worker.RunToEnd();
                                        dlg.SetViewMode(CFilterDialog::VIEW_SIDE_BY_SIDE);
                                    })
                                .Frames(3)
                                .Do("shoot",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // Draws the dialog into an image at once; the checks below
                                        // read that image and not the window.
                                        const auto pShot = CSpriteHarness::RenderNow(dlg, CPixel8(0, 0, 0, 255));
                                        ASSERT_TRUE(pShot);
                                        EXPECT_FALSE(
                                            CSpriteHarness::WritePng(*pShot, "filter-dialog-side-by-side").empty());
                                        // The two views show different pictures: the right one is half inverted.
                                        const wxRect rcLeft = dlg.GetBeforeView().m_rectInParent;
                                        const wxRect rcRight = dlg.GetAfterView().m_rectInParent;
                                        const int y = rcLeft.y + rcLeft.height / 2;
                                        // Both samples are taken at the same relative spot, half
                                        // way down and a quarter of the way in, on the side that
                                        // the selection lets the filter change.
                                        const CPixel8 left = pShot->GetPixel(rcLeft.x + rcLeft.width / 4, y);
                                        const CPixel8 right = pShot->GetPixel(rcRight.x + rcRight.width / 4, y);
                                        EXPECT_NE(left.r, right.r);
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
}

// ==================================================================== a step the undo store cannot write

TEST(UndoWriteFailureFilter, AnAppliedFilterWhoseStepCannotBeWrittenIsToldAndKeptAndUndoAndRedoStillWork)
{
    FILTER_ENV e;
    COVDoc doc;
    MakeDocument(doc);
    COVHistory history;
    ASSERT_TRUE(history.Create(&doc));
    // Records the opened document as step 0, so that undo has a state to go back to before the
    // first filter.
    ASSERT_TRUE(history.Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    e.host.m_pDoc = &doc;
    e.host.m_pHistory = &history;
    // Runs one complete filter session with Apply and OK. With bFullDisk the undo store is kept
    // from growing between the two, so Apply succeeds and recording the step fails.
    auto runFilter = [&](uint16_t nAmount, bool bFullDisk) {
        CInvertDlg dlg;
        dlg.m_param.nAmount = nAmount;
        ASSERT_TRUE(dlg.Open());
        // Declared outside the script, because the limit is set in one step and has to last
        // through the click on OK.
        std::unique_ptr<CFileSizeLimit> pFull;
        const int nCode = e.env.m_h.RunModal(
            dlg, CModalScript()
                     .Do("preview", [&](CSpriteHarness&, CPopupSprite&) { e.worker.RunToEnd(); })
                     .Click(CDialogSprite::ID_APPLY)
                     .Do("the disk fills up",
                         [&](CSpriteHarness&, CPopupSprite&) {
                             if (!bFullDisk)
                                 return;
                             struct stat st;
                             // The limit is the present size of the undo file, so writing even one
                             // more byte to its end fails. Apply has written its backup before
                             // this step and is not affected.
                             ASSERT_EQ(0, stat(Narrow(history.m_szFileName).c_str(), &st));
                             pFull = std::make_unique<CFileSizeLimit>(uint64_t(st.st_size));
                             ASSERT_TRUE(pFull->IsSet());
                         })
                     .Click(CDialogSprite::ID_OK));
        // Lifts the limit before the checks and the following restores, which need the files to
        // work as usual.
        pFull.reset();
        EXPECT_EQ(CDialogSprite::ID_OK, nCode);
        // OK closes the dialog in both runs; a step that could not be stored shows in m_bRecorded
        // and not in the end code.
        EXPECT_EQ(!bFullDisk, dlg.m_bRecorded);
    };
    runFilter(/*nAmount=*/100, /*bFullDisk=*/false);
    // The states as the undo store gives them back (its records keep the layer in its own 16-bit form).
    ASSERT_TRUE(history.RestoreTop());
    CHalvicImage16 first;
    ASSERT_TRUE(first.DuplicateFrom(doc.GetCurImage()));
    // Goes back to the opened document, which becomes the input of the second run and leaves the
    // first filter's step ahead for redo.
    ASSERT_TRUE(history.Restore(0, true));
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    // Neither the first run nor the restores showed a message, so the single one counted below
    // comes from the failed step.
    ASSERT_TRUE(CDialogTestEnv::s_rgShown.empty());

    runFilter(/*nAmount=*/40, /*bFullDisk=*/true);
    ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
    EXPECT_EQ(std::wstring(Str("errorRecord")), CDialogTestEnv::s_rgShown[0].szText);
    // The layer stays as shown: the second filter's result.
    for (uint32_t i = 0; i < original.m_nTotalPixel; i++)
        ASSERT_EQ(CAmountInvertJob::Inverted(original.m_pBits[i], 40), doc.GetCurImage()->m_pBits[i]);
    // The first filter's step waits for redo, the opening for undo.
    ASSERT_EQ(2u, history.m_rgHeads.size());
    EXPECT_EQ(0, history.m_nCurStep);
    // Redo from step 0 to 1 and then undo back to 0. Both read the undo file again, so this also
    // shows that the failed write left its earlier records readable.
    ASSERT_TRUE(history.Restore(1, true));
    EXPECT_TRUE(SameImages(first, *doc.GetCurImage()));
    ASSERT_TRUE(history.Restore(0, true));
    EXPECT_TRUE(SameImages(original, *doc.GetCurImage()));
}
