// What the roads of the filter dialogs share on top of the road harness: the four log lines every algorithm dialog
// writes, parsed ("Dialog opened: <layout>, layer <w>x<h> <crc>", "Preview ended: step <n>, ok <b>", "History step:
// <text>, id <n>, <len> bytes, replayable <b>", "Dialog ended: <layout>, <code>, layer <w>x<h> <crc>") and waited
// for; on the twin, the place of an editor menu's entry found by its label and the places of a dialog's controls;
// and in the started program, opening a dialog from a menu and waiting for its first preview, typing a value into a
// slider, and pressing a button with the log line it leads to. Every step photographs the screen into the road's
// folder. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

// The log line prefixes of the algorithm dialogs.
extern const char* const DIALOG_OPENED_LINE;  // "Dialog opened: "
extern const char* const PREVIEW_ENDED_LINE;  // "Preview ended: "
extern const char* const HISTORY_STEP_LINE;   // "History step: "
extern const char* const DIALOG_ENDED_LINE;   // "Dialog ended: "

// "Dialog opened: <layout>, layer <w>x<h> <crc>" and "Dialog ended: <layout>, <code>, layer <w>x<h> <crc>" (the
// CRC-32 of the current layer's 16-bit pixels, ImageCrc32, as eight hexadecimal digits).
struct DIALOG_LOG_STATE
{
    std::string szLayout;
    int nCode = 0;          // the end code (ended only)
    int nWidth = 0;
    int nHeight = 0;
    std::string szCrc;      // as written
    uint32_t uCrc = 0;
};
// "Preview ended: step <n>, ok <b>".
struct PREVIEW_LOG_END
{
    int nStep = -1;
    bool bOk = false;
};
// "History step: <text>, id <n>, <len> bytes, replayable <b>".
struct HISTORY_LOG_STEP
{
    std::string szText;
    int nID = -1;
    int nBytes = -1;
    bool bReplayable = false;
};

// The text after each prefix, parsed; false when it does not have the line's form.
bool ParseDialogOpened(const std::string& szRest, DIALOG_LOG_STATE* pState);
bool ParseDialogEnded(const std::string& szRest, DIALOG_LOG_STATE* pState);
bool ParsePreviewEnded(const std::string& szRest, PREVIEW_LOG_END* pEnd);
bool ParseHistoryStep(const std::string& szRest, HISTORY_LOG_STEP* pStep);

// Waits for the first such line from the nFrom-th on (for a layout: that layout's) and parses it; false when none
// came within nMs or it did not parse.
bool WaitDialogOpened(const CRoadLog& log, const std::string& szLayout, size_t nFrom, DIALOG_LOG_STATE* pState,
                      int nMs = CRoadLog::WAIT_MS);
bool WaitDialogEnded(const CRoadLog& log, const std::string& szLayout, size_t nFrom, DIALOG_LOG_STATE* pState,
                     int nMs = CRoadLog::WAIT_MS);
bool WaitPreviewEnded(const CRoadLog& log, size_t nFrom, PREVIEW_LOG_END* pEnd, int nMs = CRoadLog::WAIT_MS);
bool WaitHistoryStep(const CRoadLog& log, size_t nFrom, HISTORY_LOG_STEP* pStep, int nMs = CRoadLog::WAIT_MS);
// The parsed lines of one kind written from the nFrom-th on, in order.
std::vector<HISTORY_LOG_STEP> HistorySteps(const CRoadLog& log, size_t nFrom);
// Whether the steps are the one expected step, all four fields alike; what differs, otherwise.
::testing::AssertionResult IsOnlyHistoryStep(const std::vector<HISTORY_LOG_STEP>& rgSteps,
                                             const HISTORY_LOG_STEP& expected);

// Where a dialog and its controls lie on the screen, read on the twin, and how the screen looks with it open.
struct DIALOG_ROAD_PLACES
{
    wxRect rcDialog;
    CHalvicImage8 shown;
    std::map<unsigned int, wxPoint> ptControls; // the middle of each asked control
    std::map<unsigned int, wxPoint> ptNumbers;  // a slider's number button, which asks for a typed value
};

// Where an editor menu's entry lies, read on the twin: the strip button and its menu, and, for an entry of a
// sub-menu, the parent item that opens it when the pointer rests on it, and the open sub-menu.
struct DIALOG_MENU_PLACES
{
    ROAD_MENU_PLACES menu;    // ptEntry: the entry itself, in the menu or in the sub-menu
    bool bSubMenu = false;
    wxPoint ptParent;         // the item that opens the sub-menu
    wxRect rcSubMenu;
    CHalvicImage8 subShown;   // the screen with the sub-menu open
};
// The label the shipped string table gives the key, as a menu shows it.
std::wstring ShippedLabel(const char* pszKey);
// Pops the editor strip button's menu on the twin and finds its entry whose label is szLabel (the text the program
// shows), in the menu or one of its sub-menus: the places and the command. False when no entry has that label.
bool ReadMenuEntryByLabel(CRoadTwin& twin, uint32_t nStripItem, const std::wstring& szLabel,
                          DIALOG_MENU_PLACES* pPlaces, uint32_t* pnCommand);
// Opens the command's dialog on the twin as its menu entry does, reads the places of the dialog and the asked
// controls (a slider's number button as well), photographs it and cancels it. False when no dialog of the type
// opened or a control is missing.
template <class TDialog>
bool ReadDialogPlaces(CRoadTwin& twin, uint32_t nCommand, const std::vector<unsigned int>& rgIDs,
                      DIALOG_ROAD_PLACES* pPlaces);
// The reading itself, on the shown dialog.
bool ReadShownDialogPlaces(CRoadTwin& twin, CDialogSprite& dialog, const std::vector<unsigned int>& rgIDs,
                           DIALOG_ROAD_PLACES* pPlaces);
// Posts the command to the twin's editor page.
void PostEditCommand(CRoadTwin& twin, uint32_t nCommand);

// The start every dialog road makes, in two steps around the reading of its places on the twin. First the photo
// written where the program will read it and read back here as the program reads it (*pRead); false when either
// fails.
bool RoadWritePhotoAsRead(const CHalvicImage16& photo, const std::string& szPath, CHalvicImage16* pRead);
// Then the program started on it (-o) with the road's settings and log, past its editor page's opening and its first
// painted frame; false, with the step that failed and the program's errors in *pszFailed, otherwise.
bool RoadStartOnPhoto(CProgramRun& run, const CShellFolders& folders, const CRoadLog& log, const std::string& szPhoto,
                      std::string* pszFailed);

// In the started program: a click on the strip button, the pointer on the sub-menu's parent item when the entry lies in
// a sub-menu, a click on the entry, the dialog's "Dialog opened"
// line and its first "Preview ended" line, the screen still; a screenshot named szStep. False, with the step that
// failed in *pszFailed, otherwise.
bool RoadOpenDialog(const CRoadLog& log, const DIALOG_MENU_PLACES& menu, const std::string& szLayout,
                    const DIALOG_ROAD_PLACES& dialog, CRoadShots& shots, const std::string& szStep,
                    DIALOG_LOG_STATE* pOpened, std::string* pszFailed);
// Types the text as the slider's value: a click on its number button, the value field cleared and typed, Return;
// the preview it starts ended well and the screen still; a screenshot named szStep.
bool RoadTypeIntoSlider(const CRoadLog& log, const DIALOG_ROAD_PLACES& dialog, unsigned int nSlider,
                        const std::string& szText, CRoadShots& shots, const std::string& szStep,
                        std::string* pszFailed);
// Replaces the text of an edit field: a click into it, the old text (up to nOldChars characters) taken away key by
// key from its end, the new text typed.
bool RoadTypeIntoField(wxPoint ptField, const std::string& szText, int nOldChars);
// A click on the dialog's control and the screen still afterwards; a screenshot named szStep.
bool RoadPressControl(const DIALOG_ROAD_PLACES& dialog, unsigned int nID, CRoadShots& shots,
                      const std::string& szStep, std::string* pszFailed);
// Ends the dialog with its button (OK or Cancel) as RoadPressControl presses it, then waits for its "Dialog ended"
// line into *pEnded and gives the history steps written since the press in *pSteps.
bool RoadEndDialog(const CRoadLog& log, const DIALOG_ROAD_PLACES& dialog, const std::string& szLayout,
                   unsigned int nButton, CRoadShots& shots, const std::string& szStep, DIALOG_LOG_STATE* pEnded,
                   std::vector<HISTORY_LOG_STEP>* pSteps, std::string* pszFailed);
// On the twin, with the menu just popped: waits until it is open and still, reads the screen point of its item for
// the command and closes it again; (-1, -1) when it did not open or has no such item.
wxPoint ReadPoppedMenuItem(CRoadTwin& twin, CSMenu& menu, uint32_t nCommand);

template <class TDialog>
bool ReadDialogPlaces(CRoadTwin& twin, uint32_t nCommand, const std::vector<unsigned int>& rgIDs,
                      DIALOG_ROAD_PLACES* pPlaces)
{
    bool bRead = false;
    const bool bShown = twin.ReadModal<TDialog>([&] { PostEditCommand(twin, nCommand); }, [&](TDialog& dialog) {
        bRead = ReadShownDialogPlaces(twin, dialog, rgIDs, pPlaces);
        dialog.OnCancel();
    });
    return bShown && bRead;
}
