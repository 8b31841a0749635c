// The filter dialogs' road steps: their log lines parsed and waited for, their places read on the twin, and the
// steps a user takes in them in the started program.
#include "Tests/Trevix/Gui/DialogRoad.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/string.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Trevix/Edit/Page/EditPage.h"

// Checks filter dialogs in two halves. The twin, whose menus and controls are reached directly,
// yields screen places and photographs through the Read functions; the Road functions then click
// and type at those places in the started program and follow it by its log and its screen. Where
// earlier lines could match too, a step marks the log before the input and searches from that
// mark, so the order mark, input, wait matters. The Parse functions turn the text after one of
// these prefixes into fields, and the Wait functions join them to the log. Failure comes back as
// false, often with the failed step named.
const char* const DIALOG_OPENED_LINE = "Dialog opened: ";
const char* const PREVIEW_ENDED_LINE = "Preview ended: ";
const char* const HISTORY_STEP_LINE = "History step: ";
const char* const DIALOG_ENDED_LINE = "Dialog ended: ";

namespace
{
// "layer <w>x<h> <crc>" at the end of a state line, the CRC-32 as eight hexadecimal digits.
bool ParseLayer(const std::string& szText, DIALOG_LOG_STATE* pState)
{
    char szCrc[32] = {};
    // The width of 31 leaves room for the terminating zero in szCrc. "layer 6x4 0000abcd" gives
    // width 6, height 4 and the text "0000abcd"; fewer than three fields is a refusal, though
    // pState may then be partly filled.
    if (std::sscanf(szText.c_str(), "layer %dx%d %31s", &pState->nWidth, &pState->nHeight, szCrc) != 3)
        return false;
    pState->szCrc = szCrc;
    char* pEnd = nullptr;
    pState->uCrc = static_cast<uint32_t>(std::strtoul(szCrc, &pEnd, 16));
    // The whole token has to be hexadecimal: "00zz" stops strtoul at the first z, so *pEnd is not
    // 0 and the line is refused.
    return pEnd && pEnd != szCrc && *pEnd == 0;
}

// The first line of the kind from nFrom on whose text after the prefix starts with szAfter.
bool WaitParsed(const CRoadLog& log, const char* pszPrefix, const std::string& szAfter, size_t nFrom, int nMs,
                const std::function<bool(const std::string&)>& fnParse)
{
    std::string szRest;
    // The log hands back only what follows the searched text, so szAfter is put in front again;
    // the parsers need the layout name and its comma to find their fields.
    return log.WaitFor(pszPrefix + szAfter, &szRest, nFrom, nMs) && fnParse(szAfter + szRest);
}

// Returns false in every case, so that a step can name its failure and leave in one statement. A
// caller that doesn't want the name may pass null.
bool Fail(std::string* pszFailed, const std::string& szStep)
{
    if (pszFailed)
        *pszFailed = szStep;
    return false;
}
} // namespace

bool ParseDialogOpened(const std::string& szRest, DIALOG_LOG_STATE* pState)
{
    // The layout name ends at the first comma, so it can't hold ", " itself: "Film, layer 6x4
    // 0000abcd" splits into "Film" and the layer text, with + 2 stepping over the comma and the
    // space.
    const size_t nComma = szRest.find(", ");
    if (nComma == std::string::npos)
        return false;
    pState->szLayout = szRest.substr(0, nComma);
    return ParseLayer(szRest.substr(nComma + 2), pState);
}

bool ParseDialogEnded(const std::string& szRest, DIALOG_LOG_STATE* pState)
{
    const size_t nComma = szRest.find(", ");
    if (nComma == std::string::npos)
        return false;
    pState->szLayout = szRest.substr(0, nComma);
    // One field more than in the opened line: in "Film, 1, layer 6x4 0000abcd" the rest after the
    // name starts with the code 1, and the layer text starts after the next comma.
    const std::string szAfter = szRest.substr(nComma + 2);
    const size_t nNext = szAfter.find(", ");
    if (nNext == std::string::npos || std::sscanf(szAfter.c_str(), "%d", &pState->nCode) != 1)
        return false;
    return ParseLayer(szAfter.substr(nNext + 2), pState);
}

bool ParsePreviewEnded(const std::string& szRest, PREVIEW_LOG_END* pEnd)
{
    int nOk = -1;
    // nOk starts at -1 and is accepted only as 0 or 1, so a line with another number counts as
    // unreadable and not as a failed preview.
    if (std::sscanf(szRest.c_str(), "step %d, ok %d", &pEnd->nStep, &nOk) != 2 || (nOk != 0 && nOk != 1))
        return false;
    pEnd->bOk = nOk == 1;
    return true;
}

bool ParseHistoryStep(const std::string& szRest, HISTORY_LOG_STEP* pStep)
{
    // The text may hold commas itself: the fields are found from the end.
    const size_t nId = szRest.rfind(", id ");
    if (nId == std::string::npos)
        return false;
    int nReplayable = -1;
    // With "Crop, free, id 12, 340 bytes, replayable 1" the last ", id " is at position 10:
    // scanning from there gives 12, 340 and 1, and the ten characters before it, "Crop, free", are
    // the step's text.
    if (std::sscanf(szRest.c_str() + nId, ", id %d, %d bytes, replayable %d", &pStep->nID, &pStep->nBytes,
                    &nReplayable) != 3 ||
        (nReplayable != 0 && nReplayable != 1))
        return false;
    pStep->szText = szRest.substr(0, nId);
    pStep->bReplayable = nReplayable == 1;
    return true;
}

bool WaitDialogOpened(const CRoadLog& log, const std::string& szLayout, size_t nFrom, DIALOG_LOG_STATE* pState,
                      int nMs)
{
    // The comma behind the layout makes the match exact: a wait for "Film" does not take a line of
    // a layout "FilmGrain", which merely starts the same way.
    return WaitParsed(log, DIALOG_OPENED_LINE, szLayout + ",", nFrom, nMs,
                      [&](const std::string& sz) { return ParseDialogOpened(sz, pState); });
}

bool WaitDialogEnded(const CRoadLog& log, const std::string& szLayout, size_t nFrom, DIALOG_LOG_STATE* pState,
                     int nMs)
{
    return WaitParsed(log, DIALOG_ENDED_LINE, szLayout + ",", nFrom, nMs,
                      [&](const std::string& sz) { return ParseDialogEnded(sz, pState); });
}

bool WaitPreviewEnded(const CRoadLog& log, size_t nFrom, PREVIEW_LOG_END* pEnd, int nMs)
{
    // No text is asked for after the prefix, so the first preview line from nFrom on is taken,
    // whatever its step number and even if it reports a failure. Callers check bOk themselves.
    return WaitParsed(log, PREVIEW_ENDED_LINE, "", nFrom, nMs,
                      [&](const std::string& sz) { return ParsePreviewEnded(sz, pEnd); });
}

bool WaitHistoryStep(const CRoadLog& log, size_t nFrom, HISTORY_LOG_STEP* pStep, int nMs)
{
    return WaitParsed(log, HISTORY_STEP_LINE, "", nFrom, nMs,
                      [&](const std::string& sz) { return ParseHistoryStep(sz, pStep); });
}

std::vector<HISTORY_LOG_STEP> HistorySteps(const CRoadLog& log, size_t nFrom)
{
    std::vector<HISTORY_LOG_STEP> rg;
    // Works on the lines present now and does not wait, so call it after a line that is known to
    // come later than the steps. An nFrom beyond the last line gives an empty list.
    const std::vector<std::string> rgLines = log.Lines();
    const size_t nPrefix = std::strlen(HISTORY_STEP_LINE);
    for (size_t i = nFrom; i < rgLines.size(); ++i)
    {
        HISTORY_LOG_STEP step;
        // The prefix is compared first, so substr runs only on lines at least that long. History
        // lines that do not parse are left out silently.
        if (rgLines[i].compare(0, nPrefix, HISTORY_STEP_LINE) == 0 && ParseHistoryStep(rgLines[i].substr(nPrefix), &step))
            rg.push_back(step);
    }
    return rg;
}

::testing::AssertionResult IsOnlyHistoryStep(const std::vector<HISTORY_LOG_STEP>& rgSteps,
                                             const HISTORY_LOG_STEP& expected)
{
    const auto Text = [](const HISTORY_LOG_STEP& step) {
        return "\"" + step.szText + "\", id " + std::to_string(step.nID) + ", " + std::to_string(step.nBytes) +
               " bytes, replayable " + (step.bReplayable ? "1" : "0");
    };
    // The count is checked before rgSteps[0] is touched; an empty list is a failure with "0
    // history steps", not a crash.
    if (rgSteps.size() != 1)
        return ::testing::AssertionFailure() << rgSteps.size() << " history steps instead of one";
    const HISTORY_LOG_STEP& step = rgSteps[0];
    if (step.szText != expected.szText || step.nID != expected.nID || step.nBytes != expected.nBytes ||
        step.bReplayable != expected.bReplayable)
        return ::testing::AssertionFailure() << "history step " << Text(step) << ", expected " << Text(expected);
    return ::testing::AssertionSuccess();
}

namespace
{
// The index of the first item labelled szLabel, -1 when none.
int FindLabel(const CSMenu& menu, const std::wstring& szLabel)
{
    for (size_t i = 0; i < menu.GetItemCount(); ++i)
        if (!menu.GetItem(i).IsSeparator() && menu.GetItem(i).szLabel == szLabel)
            return static_cast<int>(i);
    return -1;
}

// The item's rectangle in the menu's client coordinates.
wxRect ItemRect(const CSMenu& menu, size_t nIndex)
{
    const SPRITE_MENU_ITEM& item = menu.GetItem(nIndex);
    return wxRect(0, item.nTop, menu.GetMenuWidth(), item.nItemHeight);
}

void CloseMenus(CRoadTwin& twin, CSMenu& menu)
{
    menu.CancelMenu(false);
    // Waits until no popup at all is left on the twin, sub-menus included, so that the next
    // reading starts from the bare window.
    CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() == nullptr; });
}
} // namespace

std::wstring ShippedLabel(const char* pszKey)
{
    return wxString::FromUTF8(ShippedText(wxString(pszKey).wc_str())).ToStdWstring();
}

bool ReadMenuEntryByLabel(CRoadTwin& twin, uint32_t nStripItem, const std::wstring& szLabel,
                          DIALOG_MENU_PLACES* pPlaces, uint32_t* pnCommand)
{
    ROAD_MENU_PLACES& p = pPlaces->menu;
    // A negative x means the strip has no such button. Nothing has popped up yet, so leaving here
    // needs no CloseMenus; every return after the menu is shown has to close it.
    p.ptButton = twin.StripButton(nStripItem);
    if (p.ptButton.x < 0)
        return false;
    CSMenu* pMenu = twin.PopStripMenu(nStripItem);
    if (!pMenu)
        return false;
    p.rcMenu = twin.ScreenRect(*pMenu, wxRect(0, 0, pMenu->GetMenuWidth(), pMenu->GetMenuHeight()));
    // Taken before a sub-menu opens, because RoadOpenDialog compares the program's screen with
    // this picture right after the click on the strip button.
    bool bRead = twin.Photograph(&p.shown);
    // The top level is searched before the sub-menus, so a label found in both is taken from the
    // top. On this path bSubMenu keeps the value the caller gave it.
    const int nTop = FindLabel(*pMenu, szLabel);
    if (nTop >= 0)
    {
        *pnCommand = pMenu->GetItem(size_t(nTop)).nCommandID;
        p.ptEntry = twin.ScreenOf(*pMenu, ItemRect(*pMenu, size_t(nTop)));
        CloseMenus(twin, *pMenu);
        return bRead;
    }
    for (size_t i = 0; i < pMenu->GetItemCount(); ++i)
    {
        CSMenu* pSub = pMenu->GetItem(i).pSubMenu;
        // An item without a sub-menu, or one that points back to the menu itself, counts as not
        // holding the label. The search goes one level deep.
        const int nEntry = pSub && pSub != pMenu ? FindLabel(*pSub, szLabel) : -1;
        if (nEntry < 0)
            continue;
        // The pointer resting on the parent item opens the sub-menu.
        const wxRect rcParent = ItemRect(*pMenu, i);
        wxMouseEvent evt(wxEVT_MOTION);
        pMenu->OnMouseMove(wxPoint(rcParent.x + rcParent.width / 2, rcParent.y + rcParent.height / 2), evt);
        // The places below are right only once the sub-menu is open and its animation is over. If
        // the photograph had already failed the wait is skipped, but the code still runs on to
        // CloseMenus and returns false.
        bRead = bRead && CRoadTwin::PumpUntil([&] {
                    return pMenu->GetOpenSubMenu() == pSub && pSub->IsVisible(false) &&
                           pSub->GetAnimationState() == CSMenu::ANIM_NONE;
                });
        pPlaces->bSubMenu = true;
        pPlaces->ptParent = twin.ScreenOf(*pMenu, rcParent);
        pPlaces->rcSubMenu = twin.ScreenRect(*pSub, wxRect(0, 0, pSub->GetMenuWidth(), pSub->GetMenuHeight()));
        p.ptEntry = twin.ScreenOf(*pSub, ItemRect(*pSub, size_t(nEntry)));
        *pnCommand = pSub->GetItem(size_t(nEntry)).nCommandID;
        // A second picture, now with the sub-menu open; RoadOpenDialog waits for it after resting
        // the pointer on ptParent.
        bRead = bRead && twin.Photograph(&pPlaces->subShown);
        CloseMenus(twin, *pMenu);
        return bRead;
    }
    CloseMenus(twin, *pMenu);
    return false;
}

bool ReadShownDialogPlaces(CRoadTwin& twin, CDialogSprite& dialog, const std::vector<unsigned int>& rgIDs,
                           DIALOG_ROAD_PLACES* pPlaces)
{
    // The dialog must already be shown and settled on the twin, since nothing here waits for it.
    // An ID the dialog doesn't have ends the reading with false and leaves pPlaces partly filled.
    pPlaces->rcDialog = twin.ScreenRect(dialog);
    for (unsigned int nID : rgIDs)
    {
        CDialogControl* pControl = dialog.GetDlgItem(nID);
        if (!pControl)
            return false;
        pPlaces->ptControls[nID] = twin.ScreenOf(dialog, pControl->m_rectInParent);
        if (auto* pSlider = dynamic_cast<CSliderSprite*>(pControl))
        {
            CSButton& number = pSlider->GetNumberButton();
            // The number button is its own reference for the conversion, so its rectangle starts
            // at (0, 0); the control above is given by its place in the dialog, with the dialog as
            // reference. RoadTypeIntoSlider needs this entry, so it works only for IDs read here
            // as sliders.
            pPlaces->ptNumbers[nID] = twin.ScreenOf(number, wxRect(wxPoint(0, 0), number.m_rectInParent.GetSize()));
        }
    }
    return twin.Photograph(&pPlaces->shown);
}

void PostEditCommand(CRoadTwin& twin, uint32_t nCommand)
{
    // The command is posted, not run here: its effect comes when the twin's events are handled.
    // Without an edit page nothing happens.
    if (CSEditPage* pEdit = twin.EditPage())
        pEdit->PostMessage(MSG_MENU_COMMAND, nCommand, 0, pEdit);
}

bool RoadWritePhotoAsRead(const CHalvicImage16& photo, const std::string& szPath, CHalvicImage16* pRead)
{
    // The picture is loaded back from the file just written, so that expected values are computed
    // from what a reader of the file gets, including any change the format makes.
    return RoadWritePhoto(photo, szPath) &&
           LoadFlatPicture(wxString::FromUTF8(szPath).wc_str(), pRead) != FLAT_LOAD_FAILED;
}

bool RoadStartOnPhoto(CProgramRun& run, const CShellFolders& folders, const CRoadLog& log, const std::string& szPhoto,
                      std::string* pszFailed)
{
    // Adds the program's error output to the step's name. Unlike Fail it writes through pszFailed
    // unchecked, so a string is required here.
    const auto fail = [&](const char* pszStep) {
        *pszFailed = std::string(pszStep) + "\n" + run.Errors();
        return false;
    };
    if (!run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)))
        return fail("the program did not start");
    if (!log.WaitFor("Editor page opened: 1 layers"))
        return fail("no editor page opened");
    // The page's log line alone doesn't show that anything is on the screen; the steps that follow
    // click and compare pixels, so the first painted frame is awaited as well.
    if (!run.WaitForOutput(FIRST_FRAME_LINE))
        return fail("no first frame painted");
    return true;
}

bool RoadOpenDialog(const CRoadLog& log, const DIALOG_MENU_PLACES& menu, const std::string& szLayout,
                    const DIALOG_ROAD_PLACES& dialog, CRoadShots& shots, const std::string& szStep,
                    DIALOG_LOG_STATE* pOpened, std::string* pszFailed)
{
    // The click is followed by a wait until the menu's area looks as it did on the twin, so the
    // next input doesn't arrive before the menu is drawn.
    if (!RoadInput::Click(menu.menu.ptButton) || !RoadWaitForScreen(menu.menu.shown, menu.menu.rcMenu))
        return Fail(pszFailed, szStep + ": the menu");
    if (menu.bSubMenu && (!RoadInput::Move(menu.ptParent) || !RoadWaitForScreen(menu.subShown, menu.rcSubMenu)))
        return Fail(pszFailed, szStep + ": the sub-menu");
    // Marked before the click on the entry: a mark taken afterwards could miss a line logged at
    // once, and none at all could match an earlier opening of the same layout.
    const size_t nMark = log.Mark();
    if (!RoadInput::Click(menu.menu.ptEntry))
        return Fail(pszFailed, szStep + ": the menu entry");
    if (!WaitDialogOpened(log, szLayout, nMark, pOpened))
        return Fail(pszFailed, szStep + ": " + DIALOG_OPENED_LINE + szLayout);
    PREVIEW_LOG_END end;
    if (!WaitPreviewEnded(log, nMark, &end) || !end.bOk)
        return Fail(pszFailed, szStep + ": the first preview");
    // The log tells that the preview has ended, not that it is painted, so the shot waits until
    // the dialog's area stops changing.
    if (!RoadWaitForStillScreen(dialog.rcDialog))
        return Fail(pszFailed, szStep + ": the dialog drawn");
    shots.Take(szStep);
    return true;
}

bool RoadTypeIntoSlider(const CRoadLog& log, const DIALOG_ROAD_PLACES& dialog, unsigned int nSlider,
                        const std::string& szText, CRoadShots& shots, const std::string& szStep,
                        std::string* pszFailed)
{
    const auto it = dialog.ptNumbers.find(nSlider);
    if (it == dialog.ptNumbers.end())
        return Fail(pszFailed, szStep + ": no such slider");
    if (!RoadInput::Click(it->second) || !RoadWaitForStillScreen(dialog.rcDialog))
        return Fail(pszFailed, szStep + ": the value box");
    // Marked only after the value box is open and the screen is still, so that a preview that
    // ended earlier isn't taken for the one of the typed value.
    const size_t nMark = log.Mark();
    // The box shows the value with the caret at its end: cleared key by key, then typed.
    bool bTyped = RoadInput::Key(WXK_END);
    // INPUT_CHARS presses clear the box without knowing how long the old value is. The first key
    // that can't be sent ends the loop, and bTyped carries the failure to the check below.
    for (int i = 0; i < CSliderSprite::INPUT_CHARS && bTyped; ++i)
        bTyped = RoadInput::Key(WXK_BACK);
    if (!bTyped || !RoadInput::Type(szText) || !RoadInput::Key(WXK_RETURN))
        return Fail(pszFailed, szStep + ": typing");
    PREVIEW_LOG_END end;
    if (!WaitPreviewEnded(log, nMark, &end) || !end.bOk)
        return Fail(pszFailed, szStep + ": the preview of the typed value");
    if (!RoadWaitForStillScreen(dialog.rcDialog))
        return Fail(pszFailed, szStep + ": the dialog drawn");
    shots.Take(szStep);
    return true;
}

// nOldChars has to cover the whole old text: with "100" in the field and nOldChars 2, the "1"
// stays and typing "25" makes "125". No Return is sent and no preview awaited; that is left to the
// caller.
bool RoadTypeIntoField(wxPoint ptField, const std::string& szText, int nOldChars)
{
    bool bTyped = RoadInput::Click(ptField) && RoadInput::Key(WXK_END);
    for (int i = 0; i < nOldChars && bTyped; ++i)
        bTyped = RoadInput::Key(WXK_BACK);
    return bTyped && RoadInput::Type(szText);
}

bool RoadPressControl(const DIALOG_ROAD_PLACES& dialog, unsigned int nID, CRoadShots& shots,
                      const std::string& szStep, std::string* pszFailed)
{
    const auto it = dialog.ptControls.find(nID);
    if (it == dialog.ptControls.end())
        return Fail(pszFailed, szStep + ": no such control");
    if (!RoadInput::Click(it->second))
        return Fail(pszFailed, szStep + ": the click");
    // Waits for the picture only, not for a log line, because what a control logs differs. A
    // caller that expects a line marks the log before calling, as RoadEndDialog does.
    if (!RoadWaitForStillScreen(dialog.rcDialog))
        return Fail(pszFailed, szStep + ": the screen drawn");
    shots.Take(szStep);
    return true;
}

bool RoadEndDialog(const CRoadLog& log, const DIALOG_ROAD_PLACES& dialog, const std::string& szLayout,
                   unsigned int nButton, CRoadShots& shots, const std::string& szStep, DIALOG_LOG_STATE* pEnded,
                   std::vector<HISTORY_LOG_STEP>* pSteps, std::string* pszFailed)
{
    // Marked before the button is pressed, so both the end line and the history steps belong to
    // this ending and not to an earlier dialog.
    const size_t nMark = log.Mark();
    if (!RoadPressControl(dialog, nButton, shots, szStep, pszFailed))
        return false;
    if (!WaitDialogEnded(log, szLayout, nMark, pEnded))
        return Fail(pszFailed, szStep + ": the dialog's end line");
    *pSteps = HistorySteps(log, nMark);
    return true;
}

wxPoint ReadPoppedMenuItem(CRoadTwin& twin, CSMenu& menu, uint32_t nCommand)
{
    // The menu must have been popped up by the caller; its item is read once it is on top and no
    // longer animated. If that doesn't happen in time, (-1, -1) is returned and the menu is not
    // cancelled.
    if (!CRoadTwin::PumpUntil([&] {
            return twin.Window()->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
        }))
        return wxPoint(-1, -1);
    const wxPoint pt = twin.MenuItem(menu, nCommand);
    menu.CancelMenu(false);
    // Waits for this menu alone to go, unlike CloseMenus: a dialog that opened the menu may stay
    // as the top popup.
    CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &menu; });
    return pt;
}
