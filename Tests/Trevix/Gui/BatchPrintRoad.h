// The batch print road shared by its end-to-end test and its benchmark: where the album's print tool and the batch
// print dialog's controls lie on the screen (read on the album's twin in this process, with the tests' recording
// print backend so that no GTK dialog opens there), and the steps a user takes in the started program, GTK's page
// setup answered through the X server. Main thread only.
#pragma once

#include <string>

#include <wx/gdicmn.h>

class CHalvicImage8;
class COrvaneDlg;
class CProgramRun;
class CRoadLog;
class CRoadShots;
class CSAlbumPage;

namespace BatchPrintRoad
{
// The dialog framework's line of the dialog's opening, and the dialog's lines of an arrangement and of OK.
extern const char* const OPENED_LINE;   // "Dialog opened: IDD_DLG_BATCH_PRINT"
extern const char* const ARRANGED_LINE; // "Batch print arranged: "
extern const char* const PREPARING_LINE; // "Batch print preparing: "

struct PLACES
{
    wxPoint ptEmptyList;  // the album list's empty part
    wxPoint ptPrintTool;  // the album's print tool
    wxPoint ptFourBySix;  // "4 x 6" in the size list (the default presets)
    wxPoint ptCopyAll;    // the panel's copy-for-all item
    wxPoint ptArrange;
    wxPoint ptOk;
};

// Reads the places on the twin's album and a dialog built (not run) on its window; a failed expectation when a
// control is missing.
void Measure(COrvaneDlg& window, CSAlbumPage& album, wxPoint ptEmptyList, PLACES* pPlaces);
// Waits a moment and until the screen stands still; false when it does not.
bool Still();
// Every photo of the album selected, the print tool, the page setup answered with A4: empty when the dialog opened
// and stood still, else what failed.
std::string OpenDialog(const CProgramRun& run, const CRoadLog& log, const PLACES& places, CRoadShots* pShots);
// "4 x 6", nCopies clicks on the copy-for-all item, arrange: the arrangement as logged ("<n> copies, <m> pages"), or
// what failed.
std::string ArrangeFourBySix(const CRoadLog& log, const PLACES& places, int nCopies);
// The copy of a photo that the dialog's preparation makes for a 4 x 6 inch copy in the smart crop (written to
// szOut), as it lies on an A4 page: wider than high. False when it cannot be made.
bool PreparedFourBySix(const std::string& szPhoto, const std::string& szOut, CHalvicImage8* pOnPage);
} // namespace BatchPrintRoad
