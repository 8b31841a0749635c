// The single-photo print road shared by its end-to-end test and its benchmark: where the editor's print item and the
// print dialog's controls lie on the screen (read on the program's twin in this process, with the tests' recording
// print backend so that no GTK dialog opens there), and the steps a user takes in the started program, GTK's page
// setup and print dialogs answered through the X server. Each step returns what the program logged for it, or a text
// naming what failed. Main thread only.
#pragma once

#include <string>

#include <wx/gdicmn.h>

class CHalvicImage8;
class CProgramRun;
class CRoadLog;
class CRoadShots;

namespace PrintRoad
{
// The dialog's log lines of the placement and the print backend's line of a job's end.
extern const char* const PLACEMENT_LINE; // "Print placement: "
extern const char* const JOB_START_LINE; // "Print job started: "
extern const char* const JOB_END_LINE;   // "Print job ended: "

struct PLACES
{
    wxPoint ptPrint;  // the editor's print item
    wxRect rcDialog;  // the print dialog
    wxPoint ptWidth;  // its width field
    wxPoint ptAlignH; // its alignment buttons and their menus' left and top entries
    wxPoint ptAlignV;
    wxPoint ptLeft;
    wxPoint ptTop;
    wxPoint ptOk;
};

// Opens the photo in the twin and reads the places; false when a control is missing.
bool ReadPlaces(const std::string& szPhoto, PLACES* pPlaces);

// The print item clicked and the page setup answered with the paper of GTK's list at nPaper: the placement the
// dialog logged as it opened.
std::string OpenDialog(const CProgramRun& run, const CRoadLog& log, const PLACES& places, int nPaper,
                       CRoadShots* pShots);
// The width field's text replaced by szWidth: the placement logged after it.
std::string TypeWidth(const CRoadLog& log, const PLACES& places, const std::string& szWidth);
// An alignment button and its menu's entry: the placement logged after it.
std::string ChooseAlignment(const CRoadLog& log, const PLACES& places, wxPoint ptButton, wxPoint ptEntry);
// OK, then the print dialog answered with "Print to File" and the path (empty: cancelled): the job's end as logged.
std::string PrintTo(const CProgramRun& run, const CRoadLog& log, const PLACES& places, const std::string& szPdf,
                    CRoadShots* pShots);
// Page nPage of the PDF drawn at nDpi into *pPage, and where the photo lies on it (the pixels that are not the
// paper's white); empty when the page cannot be drawn.
wxRect PrintedPhoto(const std::string& szPdf, int nPage, int nDpi, CHalvicImage8* pPage);
} // namespace PrintRoad
