// The single-photo print road's places and steps.
#include "Tests/Trevix/Gui/PrintRoad.h"

#include <algorithm>
#include <memory>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Dialogs/Print/SinglePrintDlg.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Tests/Common/RecordingPrintBackend.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace PrintRoad
{
// Finds out where a user would click, then performs the clicks on a separately started program.
// ReadPlaces comes first: it opens the photo in a twin inside this process and stores screen
// positions in PLACES, which the later steps use as they are. OpenDialog must succeed before
// TypeWidth, ChooseAlignment or PrintTo, since those click inside the open dialog. The steps that
// wait on the log mark it before they act, so that a line from an earlier step can't answer for
// them. PrintedPhoto then measures the page in the resulting PDF.
const char* const PLACEMENT_LINE = "Print placement: ";
const char* const JOB_START_LINE = "Print job started: ";
const char* const JOB_END_LINE = "Print job ended: ";

namespace
{
// The position of the entry of the menu the button pops, read on the twin's dialog; (-1, -1) when none showed.
wxPoint ReadMenuEntry(CRoadTwin& twin, CSinglePrintDlg& dialog, unsigned int nButton, unsigned int nCommand)
{
    // The menu counts as open only once its animation is over, so the entry's position is read
    // from a menu at rest. The cast gives null for a popup of another type, which keeps the pump
    // going.
    dialog.PostMessage(MSG_BUTTON_CLICKED, nButton, 0, nullptr);
    CSMenu* pMenu = nullptr;
    if (!CRoadTwin::PumpUntil([&] {
            pMenu = dynamic_cast<CSMenu*>(twin.Window()->GetTopPopup());
            return pMenu && pMenu->GetAnimationState() == CSMenu::ANIM_NONE;
        }))
        return wxPoint(-1, -1);
    const wxPoint pt = twin.MenuItem(*pMenu, nCommand);
    pMenu->CancelMenu(false);
    // Without this wait the next call could find the old menu still on top and look up its own
    // command there.
    CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != pMenu; });
    return pt;
}
} // namespace

bool ReadPlaces(const std::string& szPhoto, PLACES* pPlaces)
{
    PLACES& p = *pPlaces;
    // Installed before the twin opens and, being declared first, removed only after the twin is
    // gone.
    CScopedPrintBackend backend(std::make_shared<CRecordingPrintBackend>());
    CRoadTwin twin;
    if (!twin.Open(szPhoto))
        return false;
    CSEditPage* pEdit = twin.EditPage();
    CPanelSprite& commands = pEdit->GetView().GetCommandPanel();
    const auto pItem = commands.GetItem(CSEditView::ITEM_PRINT);
    if (!pItem)
        return false;
    p.ptPrint = twin.ScreenOf(commands, pItem->rect);
    bool bRead = false;
    const bool bOpened =
        twin.ReadModal<CSinglePrintDlg>([&] { pEdit->GetView().OnPrint(); }, [&](CSinglePrintDlg& dialog) {
            const _CTRL_INFO_* pWidth = dialog.GetCtrlInfo(CSinglePrintDlg::IDC_WIDTH);
            const _CTRL_INFO_* pAlignH = dialog.GetCtrlInfo(CSinglePrintDlg::IDC_ALIGN_H);
            const _CTRL_INFO_* pAlignV = dialog.GetCtrlInfo(CSinglePrintDlg::IDC_ALIGN_V);
            const CDialogControl* pOk = dialog.GetDlgItem(CDialogSprite::ID_OK);
            if (pWidth && pAlignH && pAlignV && pOk)
            {
                p.rcDialog = twin.ScreenRect(dialog);
                p.ptWidth = twin.ScreenOf(dialog, pWidth->rect);
                p.ptAlignH = twin.ScreenOf(dialog, pAlignH->rect);
                p.ptAlignV = twin.ScreenOf(dialog, pAlignV->rect);
                p.ptOk = twin.ScreenOf(dialog, pOk->m_rectInParent);
                p.ptLeft = ReadMenuEntry(twin, dialog, CSinglePrintDlg::IDC_ALIGN_H, CSinglePrintDlg::CMD_ALIGN_LEFT);
                p.ptTop = ReadMenuEntry(twin, dialog, CSinglePrintDlg::IDC_ALIGN_V, CSinglePrintDlg::CMD_ALIGN_TOP);
                bRead = p.ptLeft.x >= 0 && p.ptTop.x >= 0;
            }
            // Runs even when a control was missing, so that the dialog is closed on each path
            // through this callback.
            dialog.OnCancel();
        });
    return bOpened && bRead;
}

std::string OpenDialog(const CProgramRun& run, const CRoadLog& log, const PLACES& places, int nPaper,
                       CRoadShots* pShots)
{
    // Both are taken before the click. The test opens the dialog several times with the same
    // placement text, and only the mark tells the new line from the old ones.
    const size_t nMark = log.Mark();
    const size_t nWindows = RoadWindows(run.Pid()).size();
    if (!RoadInput::Click(places.ptPrint))
        return "the print item could not be clicked";
    if (!RoadAnswerPageSetup(run.Pid(), nWindows, nPaper, pShots))
        return "no page setup answered";
    std::string szPlacement;
    if (!log.WaitFor(PLACEMENT_LINE, &szPlacement, nMark))
        return "no placement logged";
    if (!RoadWaitForStillScreen(places.rcDialog))
        return "the dialog did not settle";
    return szPlacement;
}

std::string TypeWidth(const CRoadLog& log, const PLACES& places, const std::string& szWidth)
{
    const size_t nMark = log.Mark();
    // Ctrl+A selects the old text, so the first key typed replaces it instead of adding to it.
    if (!RoadInput::Click(places.ptWidth) || !RoadInput::Key('A', wxMOD_CONTROL) || !RoadInput::Type(szWidth))
        return "the width could not be typed";
    // A line for each key typed: the last one counts.
    if (!log.WaitFor(PLACEMENT_LINE + szWidth + " x", nullptr, nMark) || !RoadWaitForStillScreen(places.rcDialog))
        return "no placement logged";
    // With "12" typed, the line for the first key has "1 x" and does not satisfy the wait for "12
    // x".
    return log.Last(PLACEMENT_LINE);
}

std::string ChooseAlignment(const CRoadLog& log, const PLACES& places, wxPoint ptButton, wxPoint ptEntry)
{
    const size_t nMark = log.Mark();
    std::string szPlacement;
    // The screen must settle between the two clicks, because ptEntry is where the entry lies once
    // the menu has finished opening.
    if (!RoadInput::Click(ptButton) || !RoadWaitForStillScreen(places.rcDialog) || !RoadInput::Click(ptEntry) ||
        !log.WaitFor(PLACEMENT_LINE, &szPlacement, nMark) || !RoadWaitForStillScreen(places.rcDialog))
        return "no placement logged";
    return szPlacement;
}

std::string PrintTo(const CProgramRun& run, const CRoadLog& log, const PLACES& places, const std::string& szPdf,
                    CRoadShots* pShots)
{
    const size_t nMark = log.Mark();
    const size_t nWindows = RoadWindows(run.Pid()).size();
    std::string szEnd;
    if (!RoadInput::Click(places.ptOk))
        return "OK could not be clicked";
    if (!RoadAnswerPrintDialog(run.Pid(), nWindows, szPdf, pShots))
        return "no print dialog answered";
    if (!log.WaitFor(JOB_END_LINE, &szEnd, nMark))
        return "no job end logged";
    // The text after the prefix, such as "printed 1 pages" or "cancelled". The dialog may still be
    // on the screen here, so callers wait for it to go.
    return szEnd;
}

wxRect PrintedPhoto(const std::string& szPdf, int nPage, int nDpi, CHalvicImage8* pPage)
{
    if (!RoadRenderPdfPage(szPdf, nPage, nDpi, pPage))
        return wxRect();
    // One channel below 220 is enough: (255, 255, 100) counts as photo, while white and a pale
    // grey of 230 count as paper.
    return RoadBoundsOf(*pPage, [](const CPixel8& px) { return std::min({px.r, px.g, px.b}) < 220; });
}
} // namespace PrintRoad
