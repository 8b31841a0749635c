// The content-aware resize dialog on the headless window with a hand-stepped worker: OK before any change acts as
// Cancel; a 1:1 preset on a wide picture shrinks the width to the height, and OK gives the carver's own result, one
// step "CAR" that schemes do not replay and an undo that restores the document; the presets offered by the canvas's
// orientation; a layer that is not the base layer; the selection and saved masks on the base layer (Yes and No); the
// handle dragged left, up, beyond the picture and past its corner; a protection change analysing again; previews
// that reuse the analysis; and Cancel during an analysis or a preview.
#include "Src/Dialogs/Geometry/ContentResizeDlg.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Tests/Algorithm/Geometry/GeometryTestDocs.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Dialogs/Geometry/GeometryDlgTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

using namespace GeometryDlgTestKit;
using PARAM = CContentAwareScale::_PARAM_;

namespace
{
// Drives the content-aware resize dialog by scripts while its background jobs wait until a step
// calls RunToEnd, so that a test can look at the dialog before, between and after jobs.
// MakeDocument and the preset file come before Open. Ready then runs the analysis and the first
// preview, and a drag or a menu command after that starts further jobs. After OK the layer is
// compared with the carver run separately on a copy of the source, to the target the dialog
// reported. A replaced message box answers the yes/no questions and keeps their texts.
LOCK_RATIO Ratio(int32_t nWidth, int32_t nHeight, const wchar_t* pszName)
{
    return MakeLockRatio(pszName, nWidth, nHeight);
}

// The carver run alone on the image to the target, with the protection.
std::unique_ptr<CHalvicImage16> CarveAlone(const CHalvicImage16& source, int nx, int ny, const CChannel8* pProtect)
{
    // The expected picture is computed and not stored, so these tests hold the dialog to the
    // carver's output and not to fixed pixels. A null protection means none.
    PARAM param;
    param.nx = nx;
    param.ny = ny;
    param.pProtect = pProtect;
    return RunAlone<CContentAwareScale>(source, param);
}

// The answer the message box gives to a yes/no question, and what it was asked.
int g_nYesNoAnswer = CDialogSprite::ID_YES;
// Globals, because the message box hook is a plain function and cannot reach the fixture; the
// fixture's constructor resets both.
std::vector<std::wstring> g_rgAsked;
int AnswerYesNo(const std::wstring& szText, int nIcon, int nButtons, bool bCheck)
{
    g_rgAsked.push_back(szText);
    // Boxes with other buttons go on to the common recorder, so their texts end up in g_rgAsked
    // and in s_rgShown as well.
    return nButtons == MB_BUTTONS_YES_NO ? g_nYesNoAnswer : CDialogTestEnv::Record(szText, nIcon, nButtons, bCheck);
}

// Each test gets its own settings folder, worker and message box hook. The document is left to the
// test, since some tests need several or add layers and masks to it.
class ContentResizeDlg : public ::testing::Test
{
protected:
    // The configuration folder is redirected into the test's directory, so the presets read are
    // those a test wrote and not the user's.
    ContentResizeDlg()
        : m_config("XDG_CONFIG_HOME", m_env.m_dir.File("config")), m_worker(&m_env.m_h), m_install(&m_worker)
    {
        m_host.m_rcWork = wxRect(0, 0, 800, 600);
        // The former hook is kept for the destructor, which must put it back for the tests that
        // follow.
        m_pfnOldBox = SetDialogMessageBox(&AnswerYesNo);
        g_rgAsked.clear();
        g_nYesNoAnswer = CDialogSprite::ID_YES;
    }
    ~ContentResizeDlg() override { SetDialogMessageBox(m_pfnOldBox); }

    // An opaque document with its opening recorded; the original is the layer as the undo store gives it back.
    void MakeDocument(int nWidth, int nHeight)
    {
        // A fresh undo store for each document (loops of cases make several).
        m_host.m_pHistory = nullptr;
        // The host's pointer was cleared just before, so it does not point at the old history
        // destroyed here. The old document is replaced after that, so it outlives the history made
        // for it.
        m_pHistory = std::make_unique<COVHistory>();
        m_pDoc = GeometryTestDocs::NewDocument(nWidth, nHeight);
        CHalvicImage16& layer = *m_pDoc->GetCurImage();
        // Sets full alpha on each pixel of the layer, which gives the tests an opaque picture
        // whatever NewDocument filled in.
        for (uint32_t i = 0; i < layer.m_nTotalPixel; i++)
            layer.m_pBits[i].a = 65535;
        ASSERT_TRUE(m_history().Create(m_pDoc.get()));
        ASSERT_TRUE(m_history().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        // The document makes a round trip through the undo store before m_original is copied. The
        // copy can then be compared bit for bit with the layer that a later undo brings back.
        ASSERT_TRUE(m_history().RestoreTop());
        ASSERT_TRUE(m_original.DuplicateFrom(m_pDoc->GetCurImage()));
        m_host.m_pDoc = m_pDoc.get();
        m_host.m_pHistory = &m_history();
    }
    void WritePresets(const std::vector<LOCK_RATIO>& rgPresets)
    {
        // The settings folder does not exist in a fresh test directory and has to be there before
        // the presets are saved.
        std::filesystem::create_directories(m_env.m_dir.File("config/Halvic Softwares"));
        CStructFile<LOCK_RATIO> file;
        file.m_rgItems = rgPresets;
        ASSERT_TRUE(SaveLockRatios(file));
    }

    // Created as the launcher creates it.
    static bool Open(CContentResizeDlg& dlg) { return dlg.Create(CContentResizeDlg::LAYOUT_NAME, wxRect()); }
    static void Command(CContentResizeDlg& dlg, uint32_t nCommand)
    {
        // Posts the command as if it came from the dialog's menu, without opening it. The effect
        // shows in the next step of the script.
        dlg.PostMessage(MSG_MENU_COMMAND, nCommand, 0, &dlg.GetMenu());
    }
    static std::wstring Label(CContentResizeDlg& dlg, unsigned int nID)
    {
        // An item that is missing or not a button gives an empty label, which fails the comparison
        // in the test instead of crashing.
        auto* pButton = dynamic_cast<CSButton*>(dlg.GetDlgItem(nID));
        return pButton ? pButton->GetText() : std::wstring();
    }
    // A press, moves and a release of the left button, in dialog coordinates.
    static void Drag(CContentResizeDlg& dlg, wxPoint ptFrom, wxPoint ptTo)
    {
        // The handlers are called directly and not through posted messages, so handle and target
        // can be read right after Drag returns.
        wxMouseEvent down(wxEVT_LEFT_DOWN), move(wxEVT_MOTION), up(wxEVT_LEFT_UP);
        // The pointer moves over the handle before the press, as it does with a real mouse.
        dlg.OnMouseMove(ptFrom, move);
        dlg.OnLButtonDown(ptFrom, down);
        // A stop halfway gives the dialog more than one move while the button is down.
        dlg.OnMouseMove(wxPoint((ptFrom.x + ptTo.x) / 2, (ptFrom.y + ptTo.y) / 2), move);
        dlg.OnMouseMove(ptTo, move);
        dlg.OnLButtonUp(ptTo, up);
    }
    // The press point on the handle.
    static wxPoint OnHandle(const CContentResizeDlg& dlg) { return dlg.GetHandle() - wxPoint(5, 5); }
    // The analysis and the first preview run; the dialog then shows the source.
    CModalScript& Ready(CModalScript& script)
    {
        // The two jobs run in separate steps, so that the dialog can take up the result of the
        // analysis and start the preview in between.
        return script.Do("analysis", [this](CSpriteHarness&, CPopupSprite&) { ASSERT_TRUE(m_worker.RunToEnd()); })
            .Do("first preview", [this](CSpriteHarness&, CPopupSprite&) { ASSERT_TRUE(m_worker.RunToEnd()); });
    }

    // The order of the members matters: the settings folder and the worker are built from m_env,
    // and m_install needs the worker. Destruction runs the other way round, so the worker is
    // uninstalled before it goes.
    CDialogTestEnv m_env;
    CScopedEnv m_config;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    // Declared before the history, so that the history is destroyed first.
    std::unique_ptr<COVDoc> m_pDoc;
    std::unique_ptr<COVHistory> m_pHistory;
    // A method that reads like a member. It may be called only after MakeDocument, because the
    // pointer behind it is null until then.
    COVHistory& m_history() { return *m_pHistory; }
    CHalvicImage16 m_original;
    DialogMessageBoxFn m_pfnOldBox = nullptr;
};

// ==================================================================== OK and the presets

TEST_F(ContentResizeDlg, OkBeforeAnyDragOrPresetClosesLikeCancel)
{
    MakeDocument(90, 60);
    const DOC_SNAPSHOT before(*m_pDoc);
    CContentResizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    CModalScript script;
    Ready(script).Do("the source is shown with the handle at its corner", [&](CSpriteHarness& h, CPopupSprite& p) {
        CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "content-resize-opened");
        const wxRect& rc = dlg.GetPictureOrigin();
        EXPECT_TRUE(dlg.GetViewArea().Contains(rc));
        // The handle lies at x + width and y + height, one past the last pixel of the shown
        // picture.
        EXPECT_EQ(wxPoint(rc.x + rc.width, rc.y + rc.height), dlg.GetHandle());
        EXPECT_FALSE(dlg.IsAnalysing());
    });
    // The OK button is clicked, yet the result is Cancel: with the target never touched there is
    // nothing to apply.
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_OK)));
    // The analysis and the first preview, and no job for the OK click.
    ASSERT_EQ(2u, m_worker.Jobs().size());
    EXPECT_EQ(CContentResizeDlg::JOB_ANALYSE, m_worker.Jobs()[0].nStepID);
    EXPECT_EQ(CContentResizeDlg::JOB_PREVIEW, m_worker.Jobs()[1].nStepID);
    EXPECT_EQ(1u, m_history().m_rgHeads.size()) << "no step";
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*m_pDoc), before));
}

TEST_F(ContentResizeDlg, ASquarePresetOnAWidePictureShrinksTheWidthToTheHeightAndOkAppliesTheCarversResult)
{
    MakeDocument(90, 60);
    // The order in the file matters: on this wide canvas both presets are listed, so the square
    // one is the second and has the command CMD_PRESET_FIRST + 1.
    WritePresets({Ratio(16, 9, L"Wide"), Ratio(1, 1, L"Square")});
    CContentResizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    wxSize target;
    CModalScript script;
    Ready(script)
        .Do("square", [&](CSpriteHarness&, CPopupSprite&) { Command(dlg, CContentResizeDlg::CMD_PRESET_FIRST + 1); })
        .Do("preview", [&](CSpriteHarness& h, CPopupSprite& p) {
            const wxRect& rc = dlg.GetPictureOrigin();
            // The height is kept and the width cut, so the handle slides left along the bottom
            // until its distance from the left edge equals the shown height.
            EXPECT_EQ(rc.y + rc.height, dlg.GetHandle().y) << "along the bottom edge";
            EXPECT_EQ(rc.x + rc.height, dlg.GetHandle().x) << "to the square's corner";
            EXPECT_EQ(L"Square", Label(dlg, CContentResizeDlg::IDC_RATIO));
            // Kept for the checks after the run, which need the exact width the dialog worked
            // with.
            target = dlg.GetTarget();
            ASSERT_TRUE(m_worker.RunToEnd());
            CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "content-resize-square");
        });
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_OK)));
    EXPECT_EQ(60, target.y);
    // The width is worked out from a handle position in whole screen pixels, so 59 or 61 is as
    // good as 60. The checks below therefore use target.x and not 60.
    EXPECT_NEAR(60, target.x, 1) << "the handle lies on screen pixels";
    // The analysis, the first preview and the preview for the preset. A new target can use the
    // analysis already made.
    ASSERT_EQ(3u, m_worker.Jobs().size()) << "no analysis for the preset";

    const auto pExpected = CarveAlone(m_original, target.x, target.y, nullptr);
    EXPECT_TRUE(SameImages(*pExpected, *m_pDoc->GetCurImage()));
    EXPECT_EQ(CSizeI(target.x, 60), m_pDoc->m_sizeCavas) << "the base layer's canvas follows";
    ASSERT_EQ(2u, m_history().m_rgHeads.size());
    const HIS_HEAD& head = m_history().m_rgHeads.back();
    // A record of the whole document, since the canvas size changes together with the layer; the
    // undo below has to bring back both.
    EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);
    EXPECT_STREQ(Str("CAR"), head.szName);
    EXPECT_EQ(0, head.nParamType);
    EXPECT_EQ(0, head.bAutomation) << "schemes do not replay it";
    EXPECT_EQ(0, head.nParamLen);
    ASSERT_TRUE(m_history().Restore(0, true));
    EXPECT_TRUE(SameImages(m_original, *m_pDoc->GetCurImage())) << "undo restores the layer bit for bit";
    EXPECT_EQ(CSizeI(90, 60), m_pDoc->m_sizeCavas);
}

TEST_F(ContentResizeDlg, ThePresetsOfferedFollowTheCanvassOrientation)
{
    // A square ratio suits both orientations, while 3:2 is for wide and 2:3 for tall canvases. The
    // entries with a zero or a negative side must not turn up in any list.
    WritePresets({Ratio(1, 1, L"Square"), Ratio(3, 2, L"Landscape"), Ratio(2, 3, L"Portrait"),
                  Ratio(0, 5, L"Broken"), Ratio(4, -3, L"Negative")});
    struct CASE
    {
        int nWidth, nHeight;
        std::vector<std::wstring> rgNames;
    } rgCases[] = {
        {90, 60, {L"Square", L"Landscape"}},
        {60, 90, {L"Square", L"Portrait"}},
        {60, 60, {L"Square", L"Landscape", L"Portrait"}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nWidth);
        MakeDocument(c.nWidth, c.nHeight);
        CContentResizeDlg dlg;
        ASSERT_TRUE(Open(dlg));
        std::vector<std::wstring> rgListed;
        size_t nItems = 0;
        // The first click on the ratio button comes before the analysis has run and must open no
        // menu; the click after Ready opens it. The script is a temporary that lives until this
        // whole statement ends, so the references passed along the chain stay valid.
        m_env.m_h.RunModal(dlg, Ready(CModalScript()
                                          .Click(CContentResizeDlg::IDC_RATIO)
                                          .Do("the menu is for later", [](CSpriteHarness&, CPopupSprite&) {}))
                                    .Click(CContentResizeDlg::IDC_RATIO)
                                    .Do("listed",
                                        [&](CSpriteHarness&, CPopupSprite&) {
                                            // The names are copied while the dialog is open and
                                            // compared after it has closed.
                                            for (const LOCK_RATIO& r : dlg.GetListedPresets())
                                                rgListed.push_back(r.szName);
                                            nItems = dlg.GetMenu().GetItemCount();
                                        })
                                    .Key(WXK_ESCAPE)
                                    .Frames(30)
                                    .Click(CDialogSprite::ID_CANCEL));
        EXPECT_EQ(c.rgNames, rgListed);
        // For the 60 x 60 canvas, for example, three presets fit and the menu has 2 + 3 = 5 items.
        EXPECT_EQ(2 + c.rgNames.size(), nItems) << "custom, a separator and the presets";
    }
}

TEST_F(ContentResizeDlg, WithoutAPresetFileTheRatioMenuHoldsOnlyCustom)
{
    MakeDocument(90, 60);
    std::filesystem::create_directories(m_env.m_dir.File("config/Halvic Softwares"));
    // A two-byte record length followed by one record of that length, so the file is complete in
    // itself and the length is the reason for refusing it.
    std::vector<uint8_t> rg(2 + 200);
    StreamIo::PutU16(rg.data(), 200); // a newer, longer record: the file is refused
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the dialog is created.
    std::ofstream(m_env.m_dir.File("config/Halvic Softwares/lockratio_mac.set"), std::ios::binary)
        .write(reinterpret_cast<const char*>(rg.data()), rg.size());
    CContentResizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    size_t nItems = 0;
    CModalScript script;
    Ready(script)
        .Click(CContentResizeDlg::IDC_RATIO)
        .Do("menu", [&](CSpriteHarness&, CPopupSprite&) { nItems = dlg.GetMenu().GetItemCount(); })
        .Key(WXK_ESCAPE)
        .Frames(30);
    m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_CANCEL));
    // With no presets the separator is left out as well, so one item remains and not two.
    EXPECT_EQ(1u, nItems);
    EXPECT_TRUE(dlg.GetListedPresets().empty());
}

// ==================================================================== layers, selection and masks

TEST_F(ContentResizeDlg, OnALayerAboveTheBaseOnlyThatLayerChanges)
{
    MakeDocument(90, 60);
    COVLayer* pTop = GeometryTestDocs::AddLayer(*m_pDoc, 50, 40, CPointI(5, 6), 7);
    // The dialog works on the current layer, so the upper one has to be made current before it
    // opens.
    m_pDoc->m_nCurLayer = 1;
    GeometryTestDocs::AddSelection(*m_pDoc, 3);
    // Both layers are copied: the upper one as the carver's source, the base to show that it was
    // not touched.
    CHalvicImage16 top, base;
    ASSERT_TRUE(top.DuplicateFrom(&pTop->m_Bmp));
    ASSERT_TRUE(base.DuplicateFrom(&m_pDoc->m_rgpLayers[0]->m_Bmp));
    CContentResizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    wxSize target;
    CModalScript script;
    Ready(script).Do("narrower", [&](CSpriteHarness&, CPopupSprite&) {
        const wxRect& rc = dlg.GetPictureOrigin();
        // Released at three fifths of the width on the bottom edge, so only the width shrinks, to
        // about 30 of 50.
        Drag(dlg, OnHandle(dlg), wxPoint(rc.x + rc.width * 3 / 5, rc.y + rc.height));
        target = dlg.GetTarget();
        ASSERT_TRUE(m_worker.RunToEnd());
    });
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_OK)));
    // The source is the copy of the upper layer, since m_original holds the base. The protection
    // is null although the document has a selection: a selection protects nothing until it is
    // chosen.
    EXPECT_TRUE(SameImages(*CarveAlone(top, target.x, target.y, nullptr), pTop->m_Bmp));
    // Makes sure the drag really narrowed the layer; a comparison at the full width would prove
    // little.
    EXPECT_LT(target.x, 50);
    EXPECT_TRUE(SameImages(base, m_pDoc->m_rgpLayers[0]->m_Bmp));
    EXPECT_EQ(CSizeI(90, 60), m_pDoc->m_sizeCavas);
    EXPECT_TRUE(g_rgAsked.empty()) << "the canvas did not change: nothing to ask";
    EXPECT_NE(nullptr, m_pDoc->GetCurSelection());
}

TEST_F(ContentResizeDlg, OnTheBaseLayerYesDropsTheSelectionAndSavedMasksAndNoKeepsThem)
{
    // Both answers end in OK and a resized layer; they differ in what becomes of the selection and
    // the masks.
    for (const int nAnswer : {int(CDialogSprite::ID_YES), int(CDialogSprite::ID_NO)})
    {
        SCOPED_TRACE(nAnswer);
        MakeDocument(90, 60);
        GeometryTestDocs::AddSelection(*m_pDoc, 3);
        GeometryTestDocs::AddMask(*m_pDoc, 12, 9, CPointI(2, 3), 4);
        g_nYesNoAnswer = nAnswer;
        g_rgAsked.clear();
        CContentResizeDlg dlg;
        ASSERT_TRUE(Open(dlg));
        CModalScript script;
        Ready(script).Do("shorter", [&](CSpriteHarness&, CPopupSprite&) {
            const wxRect& rc = dlg.GetPictureOrigin();
            // Straight up along the right edge to half the height, so the target is 90 wide and
            // about 30 high.
            Drag(dlg, OnHandle(dlg), wxPoint(rc.x + rc.width, rc.y + rc.height / 2));
            ASSERT_TRUE(m_worker.RunToEnd());
        });
        EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_OK)));
        // One question covers the selection and the saved mask together.
        ASSERT_EQ(1u, g_rgAsked.size());
        EXPECT_EQ(std::wstring(Str("CavasChangeToDeleteMask")), g_rgAsked[0]);
        const bool bKept = nAnswer == int(CDialogSprite::ID_NO);
        EXPECT_EQ(bKept, m_pDoc->GetCurSelection() != nullptr);
        EXPECT_EQ(bKept ? 1u : 0u, m_pDoc->m_rgpMasks.size());
        EXPECT_EQ(90, m_pDoc->m_sizeCavas.width);
        EXPECT_NEAR(30, m_pDoc->m_sizeCavas.height, 1);
    }
}

// ==================================================================== the handle

TEST_F(ContentResizeDlg, TheHandleMovesAlongTheBottomOrRightEdgeAndTheTargetStaysWithinOneAndTheSource)
{
    MakeDocument(90, 60);
    // The ranges allow one pixel for the rounding between screen and picture: 0.5 of 90 is 45, so
    // 44 to 46, and 0.25 of 60 is 15, so 14 to 16. The side with the larger cut wins: at (0.5,
    // 0.9) the width is cut by a half and the height, short by only a tenth, stays 60.
    struct CASE
    {
        const char* pszWhat;
        double dX, dY; // the release point as parts of the picture (0 its left or top edge, 1 its right or bottom)
        int nMinWidth, nMaxWidth, nMinHeight, nMaxHeight;
    } rgCases[] = {
        {"toward the left", 0.5, 0.9, 44, 46, 60, 60},
        {"upward", 0.9, 0.25, 90, 90, 14, 16},
        {"far left of the picture", -3, 0.8, 1, 2, 60, 60},
        {"far above the picture", 0.8, -3, 90, 90, 1, 2},
        {"past the corner", 2, 2, 90, 90, 60, 60},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // The worker serves all cases and its job list keeps growing, so each case counts from
        // here. A case must add three jobs, also the one past the corner, where the target ends at
        // the full size.
        const size_t nJobsBefore = m_worker.Jobs().size();
        CContentResizeDlg dlg;
        ASSERT_TRUE(Open(dlg));
        wxSize target;
        wxPoint handle;
        wxRect rc;
        CModalScript script;
        Ready(script).Do("drag", [&](CSpriteHarness&, CPopupSprite&) {
            // Copied and not referenced, because the checks below run after the dialog has closed.
            rc = dlg.GetPictureOrigin();
            Drag(dlg, OnHandle(dlg),
                 wxPoint(rc.x + static_cast<int>(rc.width * c.dX), rc.y + static_cast<int>(rc.height * c.dY)));
            handle = dlg.GetHandle();
            target = dlg.GetTarget();
            EXPECT_FALSE(dlg.IsDragging());
        });
        m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_CANCEL));
        EXPECT_TRUE(handle.x == rc.x + rc.width || handle.y == rc.y + rc.height) << "on the right or bottom edge";
        EXPECT_LE(handle.x, rc.x + rc.width);
        EXPECT_LE(handle.y, rc.y + rc.height);
        // Strictly greater: even a release far outside leaves the handle short of the left and top
        // edges, as the target keeps at least one pixel each way.
        EXPECT_GT(handle.x, rc.x);
        EXPECT_GT(handle.y, rc.y);
        EXPECT_GE(target.x, c.nMinWidth);
        EXPECT_LE(target.x, c.nMaxWidth);
        EXPECT_GE(target.y, c.nMinHeight);
        EXPECT_LE(target.y, c.nMaxHeight);
        // The analysis, the first preview and the release's preview.
        ASSERT_EQ(nJobsBefore + 3, m_worker.Jobs().size());
    }
}

// ==================================================================== protection and the analysis

TEST_F(ContentResizeDlg, AProtectionChangeAnalysesAgainResetsTheRatioLabelAndKeepsTheHandle)
{
    MakeDocument(90, 60);
    // The selection exists from the start, but the dialog uses it as protection only after the
    // command further down.
    GeometryTestDocs::AddSelection(*m_pDoc, 3);
    CChannel8 selection; // OK may drop the document's own
    ASSERT_TRUE(selection.DuplicateFrom(m_pDoc->GetCurSelection()));
    WritePresets({Ratio(1, 1, L"Square")});
    CContentResizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    wxPoint handle;
    const uint16_t* pMapBefore = nullptr;
    CModalScript script;
    Ready(script)
        .Do("square", [&](CSpriteHarness&, CPopupSprite&) { Command(dlg, CContentResizeDlg::CMD_PRESET_FIRST); })
        .Do("preview", [&](CSpriteHarness&, CPopupSprite&) {
            // The address of the map serves as a mark of the analysis: the same pointer after the
            // preview means that it was not built anew.
            pMapBefore = dlg.GetCarver().m_pHSeanMap.get();
            ASSERT_TRUE(pMapBefore);
            ASSERT_TRUE(m_worker.RunToEnd());
            EXPECT_EQ(pMapBefore, dlg.GetCarver().m_pHSeanMap.get()) << "the preview reused the analysis";
            handle = dlg.GetHandle();
            Command(dlg, CContentResizeDlg::CMD_PROTECT_SELECTION);
        })
        .Do("analysing again", [&](CSpriteHarness&, CPopupSprite&) {
            EXPECT_TRUE(dlg.IsAnalysing());
            // The ratio button is disabled until the analysis ends, so no preset can be chosen on
            // seams that are being replaced.
            EXPECT_FALSE(dlg.GetDlgItem(CContentResizeDlg::IDC_RATIO)->IsEnable());
            // The label falls back to custom although the handle stays at the square's corner, as
            // checked below.
            EXPECT_EQ(std::wstring(Str("dlgCustom")), Label(dlg, CContentResizeDlg::IDC_RATIO));
            EXPECT_EQ(std::wstring(Str("menuMaskSelCur")), Label(dlg, CContentResizeDlg::IDC_PROTECT));
            EXPECT_EQ(handle, dlg.GetHandle());
            ASSERT_TRUE(m_worker.RunToEnd());
        })
        .Do("the preview follows with the protection", [&](CSpriteHarness&, CPopupSprite&) {
            ASSERT_TRUE(m_worker.RunToEnd());
        });
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_OK)));
    // In order: analysis, first preview, preview of the preset, analysis with the protection,
    // preview with the protection.
    ASSERT_EQ(5u, m_worker.Jobs().size());
    EXPECT_EQ(CContentResizeDlg::JOB_ANALYSE, m_worker.Jobs()[3].nStepID);
    EXPECT_EQ(CContentResizeDlg::JOB_PREVIEW, m_worker.Jobs()[4].nStepID);
    const int nx = dlg.GetTarget().x;
    EXPECT_NEAR(60, nx, 1);
    // Carved with the copied selection: the yes/no answer is Yes by default, so the document may
    // no longer have its own.
    const auto pExpected = CarveAlone(m_original, nx, 60, &selection);
    EXPECT_TRUE(SameImages(*pExpected, *m_pDoc->GetCurImage())) << "the layer carries the protection";
}

TEST_F(ContentResizeDlg, ProtectionWithoutMasksTellsSoAndASavedMaskThatCannotBeRebuiltKeepsTheProtection)
{
    MakeDocument(90, 60);
    CContentResizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    CModalScript script;
    Ready(script)
        .Click(CContentResizeDlg::IDC_PROTECT)
        .Do("a saved mask appears", [&](CSpriteHarness&, CPopupSprite&) {
            // With neither a selection nor a saved mask, the click on the protect button gives a
            // message in place of a menu.
            ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
            EXPECT_EQ(std::wstring(Str("nomasktoselect")), CDialogTestEnv::s_rgShown[0].szText);
            // The mask is added while the dialog is open, so the command that follows finds one it
            // can name.
            GeometryTestDocs::AddMask(*m_pDoc, 12, 9, CPointI(2, 3), 4);
            // Makes the host fail to rebuild the mask; the dialog must then keep its earlier
            // state, which is no protection and the saved mask index -1.
            m_host.m_bRecoverFails = true;
            Command(dlg, CContentResizeDlg::CMD_PROTECT_SAVED_FIRST);
        })
        .Do("kept", [&](CSpriteHarness&, CPopupSprite&) {
            EXPECT_EQ(nullptr, dlg.GetProtection());
            EXPECT_EQ(-1, dlg.GetSavedMask());
            EXPECT_FALSE(dlg.IsAnalysing());
            m_host.m_bRecoverFails = false;
            Command(dlg, CContentResizeDlg::CMD_PROTECT_SAVED_FIRST);
        })
        .Do("rebuilt", [&](CSpriteHarness&, CPopupSprite&) {
            ASSERT_NE(nullptr, dlg.GetProtection());
            // The rebuilt protection has the width of the picture, 90, and not the 12 of the saved
            // mask.
            EXPECT_EQ(90u, dlg.GetProtection()->m_nWidth);
            EXPECT_EQ(0, dlg.GetSavedMask());
            EXPECT_TRUE(dlg.IsAnalysing());
        });
    m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_CANCEL));
    // The failed attempt counts too: one rebuild for each of the two commands.
    EXPECT_EQ(2, m_host.m_nMasksRecovered);
}

TEST_F(ContentResizeDlg, CancelDuringTheAnalysisOrAPreviewLeavesTheDocumentAsItWas)
{
    for (const bool bDuringPreview : {false, true})
    {
        SCOPED_TRACE(bDuringPreview);
        MakeDocument(90, 60);
        const DOC_SNAPSHOT before(*m_pDoc);
        CContentResizeDlg dlg;
        ASSERT_TRUE(Open(dlg));
        CModalScript script;
        // Without the preview part the script is the Cancel click alone, so the analysis is still
        // waiting when the dialog closes.
        if (bDuringPreview)
            Ready(script).Do("drag", [&](CSpriteHarness&, CPopupSprite&) {
                const wxRect& rc = dlg.GetPictureOrigin();
                // The drag starts a preview that no step runs, so Cancel comes while it is
                // outstanding.
                Drag(dlg, OnHandle(dlg), wxPoint(rc.x + rc.width / 2, rc.y + rc.height));
            });
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL),
                  m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_CANCEL)));
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*m_pDoc), before));
        EXPECT_EQ(1u, m_history().m_rgHeads.size());
    }
}
} // namespace
