// The batch print road's places and steps.
#include "Tests/Trevix/Gui/BatchPrintRoad.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/utils.h>

#include <cwchar>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Src/Algorithm/Print/PrintPrepare.h"
#include "Src/Dialogs/Print/BatchPrintDlg.h"
#include "Src/Trevix/Album/Pages/AlbumCommandRules.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/RecordingPrintBackend.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace BatchPrintRoad
{
// Drives the batch print dialog of a running program by clicks on measured points, and follows it
// through its log. Measure comes first and takes the points from a dialog built in this process;
// OpenDialog then selects the photos and answers the page setup, and ArrangeFourBySix needs the
// dialog that it leaves open. PreparedFourBySix works without the window: it runs the print
// preparation directly to give the picture expected on the page.
const char* const OPENED_LINE = "Dialog opened: IDD_DLG_BATCH_PRINT";
const char* const ARRANGED_LINE = "Batch print arranged: ";
const char* const PREPARING_LINE = "Batch print preparing: ";

namespace
{
const wxRect SCREEN(0, 0, 1280, 1024);
// Row of "4 x 6" in the size list: the custom row, then the default presets by area (wallet, 3.5 x 5, 4 x 6, ...).
constexpr int FOUR_BY_SIX_ROW = 3;
} // namespace

// The ASSERTs leave this void function early, so after a failure the remaining places are unset;
// the caller has to check for a fatal failure.
void Measure(COrvaneDlg& window, CSAlbumPage& album, wxPoint ptEmptyList, PLACES* p)
{
    const auto screenOf = [&](const CSprite& sprite, const wxRect& rc) {
        return window.ClientToScreen(sprite.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    };
    p->ptEmptyList = ptEmptyList;
    const auto pTool = album.GetToolPanel().GetItem(AlbumTool::PRINT);
    ASSERT_TRUE(pTool);
    p->ptPrintTool = screenOf(album.GetToolPanel(), pTool->rect);
    // Declared before the dialog, so the recording backend is in place when the dialog is built
    // and is removed only after it is destroyed.
    CScopedPrintBackend backend(std::make_shared<CRecordingPrintBackend>());
    CBatchPrintDlg dlg;
    const CMeasuredDialog measured(dlg);
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH_PRINT", wxRect()));
    ASSERT_TRUE(dlg.OnInitDialog());
    CFlatSimpleList* pSizes = dlg.GetSizeList();
    // Row 3 counts from zero, so the list needs at least four rows.
    ASSERT_GT(pSizes->GetItemCount(), FOUR_BY_SIX_ROW);
    p->ptFourBySix = screenOf(*pSizes, wxRect(0, pSizes->GetItemYPos(FOUR_BY_SIX_ROW), pSizes->m_rectInParent.width,
                                              pSizes->GetItemHeight()));
    const auto pCopyAll = dlg.GetPanel().GetItem(CBatchPrintDlg::ITEM_ADD_COPY_ALL);
    ASSERT_TRUE(pCopyAll);
    p->ptCopyAll = screenOf(dlg.GetPanel(), pCopyAll->rect);
    p->ptArrange = screenOf(dlg, dlg.GetDlgItem(CBatchPrintDlg::IDC_ARRANGE)->m_rectInParent);
    p->ptOk = screenOf(dlg, dlg.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);
}

bool Still()
{
    // The pause gives the last input time to show its effect; a screen that has not begun to
    // change would already count as still.
    wxMilliSleep(300);
    return RoadWaitForStillScreen(SCREEN);
}

// Returns an empty string on success, otherwise the reason of the failure.
std::string OpenDialog(const CProgramRun& run, const CRoadLog& log, const PLACES& places, CRoadShots* pShots)
{
    // Marked before any input, so an opened line left by an earlier dialog does not satisfy the
    // wait below.
    const size_t nMark = log.Mark();
    if (!RoadInput::Click(places.ptEmptyList) || !RoadInput::Key('A', wxMOD_CONTROL) || !Still())
        return "the photos could not be selected";
    // Counted before the click, so the page setup window it brings up is not part of the count.
    const size_t nWindows = RoadWindows(run.Pid()).size();
    if (!RoadInput::Click(places.ptPrintTool))
        return "the print tool could not be clicked";
    if (!RoadAnswerPageSetup(run.Pid(), nWindows, ROAD_PAPER_A4, pShots))
        return "no page setup answered";
    if (!log.WaitFor(OPENED_LINE, nullptr, nMark) || !Still())
        return "the dialog did not open";
    return std::string();
}

// Returns the text WaitFor puts into szArranged, or a reason when a step failed; neither case is
// flagged, so callers must look at the content. Each copy is one click on the copy-all item, and
// nCopies of 0 adds none.
std::string ArrangeFourBySix(const CRoadLog& log, const PLACES& places, int nCopies)
{
    const size_t nMark = log.Mark();
    if (!RoadInput::Click(places.ptFourBySix) || !Still())
        return "4 x 6 could not be chosen";
    for (int i = 0; i < nCopies; ++i)
        if (!RoadInput::Click(places.ptCopyAll) || !Still())
            return "no copies added";
    std::string szArranged;
    if (!RoadInput::Click(places.ptArrange) || !log.WaitFor(ARRANGED_LINE, &szArranged, nMark) || !Still())
        return "not arranged";
    return szArranged;
}

bool PreparedFourBySix(const std::string& szPhoto, const std::string& szOut, CHalvicImage8* pOnPage)
{
    // Must outlive DoAlgorithm, as the task holds only a pointer into this string.
    const std::wstring szSource = wxString::FromUTF8(szPhoto).ToStdWstring();
    CPrintPrepare prepare;
    CPrintPrepare::PRINT_TASK task{};
    task.pszSource = szSource.c_str();
    // Copies at most OUTPUT_PATH_LEN - 1 characters; the zeroed task supplies the terminator, and
    // a longer path is cut.
    std::wcsncpy(task.szOutput, wxString::FromUTF8(szOut).wc_str(), CPrintPrepare::OUTPUT_PATH_LEN - 1);
    task.nWidth = 4 * CPrintPrepare::PRINT_DPI;
    task.nHeight = 6 * CPrintPrepare::PRINT_DPI;
    task.nFitMode = CPrintPrepare::FIT_SMART_CROP;
    // The list takes a copy, so the task has to be complete by now.
    prepare.m_rgTasks.push_back(task);
    CHalvicImage8 prepared;
    if (!prepare.DoAlgorithm() || !prepared.LoadFromData(task.szOutput))
        return false;
    // The preparation keeps a copy in its photo's orientation; printing turns it as the page holds it.
    if (prepared.m_nHeight > prepared.m_nWidth)
        return CBatchPrintOutput::TurnAnticlockwise(prepared, pOnPage);
    return pOnPage->DuplicateFrom(&prepared);
}
} // namespace BatchPrintRoad
