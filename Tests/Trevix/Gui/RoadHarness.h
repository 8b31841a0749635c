// What a test that drives the built program as a user does needs besides CProgramRun: the program's own log (the
// switch TREVIX_LOG names the file) read with deadlines, photo points mapped to the screen through the mask view's
// logged ratio and origin, clicks, drags and keys sent through the X server, and a screenshot of the whole screen
// after each step kept in the test's artefact folder; and a twin of the program's window in this process, which
// tells where the program's controls lie on the screen. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/mousestate.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/SyntheticComposite.h"

class CSEditPage;
class CShellFolders;
class CMaskPage;
class CSMenu;
class CSprite;

// The program's log file, read as lines of text without their time stamps.
// Wall-clock milliseconds, on the clock of the program's log stamps.
long long RoadWallMs();

class CRoadLog
{
public:
    static constexpr int WAIT_MS = 60000;

    explicit CRoadLog(std::string szPath) : m_szPath(std::move(szPath)) {}
    // The environment entry that turns the started program's log on into this file.
    std::pair<std::string, std::string> Switch() const;
    const std::string& Path() const { return m_szPath; }

    // The texts of the lines written so far, in order.
    std::vector<std::string> Lines() const;
    // Lines seen so far: waits after Mark() consider only lines written later.
    size_t Mark() const { return Lines().size(); }
    // Waits until a line from the nFrom-th on starts with szStart; its text after szStart goes to pRest. False when
    // nMs passed first.
    bool WaitFor(const std::string& szStart, std::string* pRest = nullptr, size_t nFrom = 0, int nMs = WAIT_MS) const;
    // Waits until a line from the nFrom-th on starts with szStart and then nQuietMs pass with no other such line (a
    // folder watcher may list a folder again for one change). False when nMs passed first.
    bool WaitForQuiet(const std::string& szStart, int nQuietMs, size_t nFrom = 0, int nMs = WAIT_MS) const;
    // The rest of the last line starting with szStart, empty when none.
    std::string Last(const std::string& szStart) const;
    // The time stamp (milliseconds) of the last line starting with szStart; -1 when none.
    long long LastStamp(const std::string& szStart) const;

private:
    std::string m_szPath;
};

// The log line prefixes of the program's message box: the text it shows, and the answer it ended with.
extern const char* const MESSAGE_BOX_LINE;       // "Message box: "
extern const char* const MESSAGE_BOX_ENDED_LINE; // "Message box ended: "

// Where the mask view shows photo point p: origin + p * ratio, in screen pixels.
struct ROAD_MAPPING
{
    double dRatio = 0;
    double dX = 0;
    double dY = 0;

    // Reads the text the view logs after "Mask view: "; false when it is not such a text.
    static bool Parse(const std::string& szText, ROAD_MAPPING* pMapping);
    // The screen pixel that shows photo point (x, y).
    wxPoint ToScreen(double x, double y) const;
};
// The log line prefix of the mask view's mapping.
extern const char* const ROAD_MAPPING_LINE; // "Mask view: "

// Where the controls of the road into a matting page and out of it lie on the screen, and how the screen looks with
// each part of it shown, as the twin tells them.
struct ROAD_MATTING_PLACES
{
    wxPoint ptMasking;        // the editor strip's masking button
    wxPoint ptEntry;          // the masking menu's entry for the page
    wxRect rcMenu;            // the masking menu
    CHalvicImage8 menuShown;  // the screen with the menu open
    wxPoint ptReturn;         // the matting page's return button
    wxRect rcUndo;            // the matting page's undo button
    wxRect rcSide;            // the matting page's side column
    CHalvicImage8 pageShown;  // the screen with the fresh matting page open (undo disabled)
    wxPoint ptSaveObject;     // the after-extraction dialog's save button
    wxPoint ptDuplicate;      // its copy-to-a-new-layer tile
    wxRect rcAfter;           // the dialog
    CHalvicImage8 afterShown; // the screen with the dialog open
};

// Where a strip button of the editor page, the menu it pops and the menu's entry for a command lie on the screen, and
// how the screen looks with the menu open.
struct ROAD_MENU_PLACES
{
    wxPoint ptButton;
    wxPoint ptEntry;
    wxRect rcMenu;
    CHalvicImage8 shown;
};

// Input through the X server to whichever window is under the pointer or has the focus.
namespace RoadInput
{
bool Move(wxPoint ptScreen);
// A click of the button (wxMOUSE_BTN_LEFT or wxMOUSE_BTN_RIGHT) at the point.
bool Click(wxPoint ptScreen, int nButton = wxMOUSE_BTN_LEFT);
// Presses the left button at the first point, moves through the others in steps of at most nStep pixels and
// releases it at the last.
bool Drag(const std::vector<wxPoint>& rgScreen, int nStep = 8);
// A key (wx key code) pressed and released, with modifiers (wxMOD_*).
bool Key(int nKeyCode, int nModifiers = 0);
// Types the text key by key.
bool Type(const std::string& szText);
// Turns the wheel at the point by notches (positive away from the user) with modifiers held (wxMOD_CONTROL only), as
// a mouse does through the X server's test extension; false when the extension cannot be had.
bool Wheel(wxPoint ptScreen, int nNotches, int nModifiers = 0);
// Wheel notches where the pointer is, sent at once with no move and no wait (a benchmark times from here).
bool WheelAtPointer(int nNotches);
// Drops the files onto the window under the point as a file manager does (RoadFileDrop.cpp); false when no window
// there takes drops, it refused them or did not finish within nMs.
bool DropFiles(wxPoint ptScreen, const std::vector<std::string>& rgPaths, int nMs = 60000);
} // namespace RoadInput

// The shown top-level windows of a process on the display (those on the screen), in stacking order from the bottom,
// and where one lies on the screen (empty when it is gone).
std::vector<unsigned long> RoadWindows(long nPid);
wxRect RoadWindowRect(unsigned long nWindow);

// What the screen shows now; false when it cannot be read.
bool RoadGrabScreen(CHalvicImage8* pImage);
// Whether the screen shows in the rectangle what the reference shows there: nine in ten of its pixels within a few
// levels (a pointer's highlight or a caret may differ).
bool RoadSameArea(const CHalvicImage8& screen, const CHalvicImage8& reference, const wxRect& rc);
// The largest difference of a colour component between the two pictures inside the rectangle; -1 when it lies
// outside either.
int RoadLargestDifference(const CHalvicImage8& screen, const CHalvicImage8& reference, const wxRect& rc);
// Waits until the screen shows the reference in the rectangle; false after nMs.
bool RoadWaitForScreen(const CHalvicImage8& reference, const wxRect& rc, int nMs = 60000);
// Waits until the screen no longer shows what `before` shows in the rectangle: the sign that an action was taken
// when a slow build draws its answer later than a still screen would wait; false after nMs.
bool RoadWaitForChangedScreen(const CHalvicImage8& before, const wxRect& rc, int nMs = 60000);
// Waits until two looks at the screen agree in the rectangle (what shows there is drawn); false after nMs.
bool RoadWaitForStillScreen(const wxRect& rc, int nMs = 60000);

class CRoadShots;
class CProgramRun;
// The program's environment for a road: the test run's environment and the log into this file.
std::vector<std::pair<std::string, std::string>> RoadEnv(const CShellFolders& folders, const CRoadLog& log);
// Answers the started program's message box as a user does: once its log shows the box with a text starting with
// szText (any text when empty) from the nFrom-th line on and the window is still, the key is pressed (Return: the
// box's default button) and the box's end is waited for. False when no such box came or it did not end within nMs.
bool RoadAnswerMessageBox(const CProgramRun& run, const std::string& szText, size_t nFrom, int nKey = WXK_RETURN,
                          int nMs = 60000);
// Closes the started program as a user does: the window manager's close request to its window, its question whether
// to quit answered Yes, and the wait for its end. The exit code; -1 when it did not end within nMs (it is then
// killed) or was killed by a signal.
int RoadQuit(CProgramRun& run, int nMs = 60000);
// The text the program shows for a string key, as its shipped string table words it (UTF-8); empty when missing.
std::string ShippedText(const wchar_t* pszKey);
// Writes a 16-bit photo as the 8-bit sRGB PNG a user would give the program; false when it cannot.
bool RoadWritePhoto(const CHalvicImage16& photo, const std::string& szPath);

// The measuring tool "matte" of the build run with the arguments (its output picture last); false when it is not
// built or failed.
bool RoadRunMatte(const std::string& szArguments);
// The largest difference between the alpha of the picture and the grey level of the reference (a picture the
// measuring tool wrote), with where it lies; -1 when the sizes differ.
int RoadWorstAlphaDifference(const CHalvicImage8& picture, const CHalvicImage8& reference, wxPoint* pAt = nullptr);
// The picture's alpha against the true alpha on the band within nBand pixels of every partly covered pixel;
// pPartialOutside gets the number of pixels off the band whose alpha is neither 0 nor 255.
SyntheticComposite::METRICS RoadBandMetrics(const CHalvicImage8& picture, const CChannel16& truth, int nBand,
                                            uint32_t* pPartialOutside);

// Answers the file chooser the program opens (a top-level window of the process beyond the nWindowsBefore it showed):
// once it is drawn, the name field's text is replaced by the path (an empty path keeps the folder and name the
// chooser proposes) and Return confirms it; a screenshot of the typed path goes to pShots when given. False when no
// chooser appeared in time.
bool RoadAnswerFileChooser(long nPid, size_t nWindowsBefore, const std::string& szPath, CRoadShots* pShots = nullptr,
                           int nMs = 60000);
// GTK's papers in its page setup's list for any printer, in order.
constexpr int ROAD_PAPER_US_LETTER = 0;
constexpr int ROAD_PAPER_A4 = 2;
// Answers the page setup dialog the process opens, as RoadAnswerFileChooser does: the paper at nPaper of the list
// chosen with the keys and Apply, or, with nPaper -1, Escape. A screenshot of the choice goes to pShots. False when
// no page setup appeared or it did not close in time.
bool RoadAnswerPageSetup(long nPid, size_t nWindowsBefore, int nPaper, CRoadShots* pShots = nullptr, int nMs = 60000);
// Answers GTK's print dialog: "Print to File", its file button's chooser answered with the path (PDF is the format
// it proposes), then Print; an empty path cancels it with Escape. False when no dialog appeared or it stayed.
bool RoadAnswerPrintDialog(long nPid, size_t nWindowsBefore, const std::string& szPath, CRoadShots* pShots = nullptr,
                           int nMs = 60000);

// What pdfinfo reads of a PDF file: its page count and the first page's size in points; 0 pages when it cannot.
struct ROAD_PDF_INFO
{
    int nPages = 0;
    double dWidthPt = 0;
    double dHeightPt = 0;
};
ROAD_PDF_INFO RoadPdfInfo(const std::string& szPdf);
// Page nPage (from 1) of a PDF file drawn by pdftoppm at nDpi; false when it cannot be drawn or read.
bool RoadRenderPdfPage(const std::string& szPdf, int nPage, int nDpi, CHalvicImage8* pImage);
// The smallest rectangle holding every pixel of the picture the test accepts; empty when none does.
wxRect RoadBoundsOf(const CHalvicImage8& image, const std::function<bool(const CPixel8&)>& fnAccept);
// The peak signal-to-noise ratio (dB) of the screen's or page's rectangle against the whole photo scaled to its size
// (red, green and blue); 0 when the rectangle lies outside the picture or is empty.
double RoadPsnrAgainst(const CHalvicImage8& shown, const wxRect& rc, const CHalvicImage8& photo);

// The steps both matting roads take in the started program; each returns false with the step that failed in
// *pszFailed, and photographs the screen after it.
// The masking button, the menu's entry: the matting page of the kind open and drawn, its view's mapping read.
// pOpenMs, when given, gets the milliseconds from the entry's click to the program's first frame with the photo.
bool RoadOpenMattingPage(const CRoadLog& log, const ROAD_MATTING_PLACES& places, int nKind, ROAD_MAPPING* pMapping,
                         CRoadShots& shots, std::string* pszFailed, double* pOpenMs = nullptr);
// The return button, the after-extraction dialog's save button, the chooser answered with the path: the program
// logged the file written.
// pSaveMs, when given, gets the milliseconds from the chooser's answer to the logged file written.
bool RoadSaveObject(long nPid, const CRoadLog& log, const ROAD_MATTING_PLACES& places, const std::string& szPath,
                    CRoadShots& shots, std::string* pszFailed, double* pSaveMs = nullptr);

// Screenshots of a road, written as <build>/Road/<folder>/<n>-<step>.png.
class CRoadShots
{
public:
    explicit CRoadShots(const std::string& szFolder);
    // Photographs the whole screen after a step; the path written, empty when it failed.
    std::string Take(const std::string& szStep);
    const std::string& Folder() const { return m_szFolder; }

private:
    std::string m_szFolder;
    int m_nShot = 0;
};

// A dialog initialised in this process only to read where its controls lie, without its modal run: the run's end
// would empty its child list, which names member controls, so this guard (declared after the dialog) empties it while
// they still exist, before the dialog's base reaches them.
class CMeasuredDialog
{
public:
    explicit CMeasuredDialog(CDialogSprite& dialog) : m_dialog(dialog) {}
    ~CMeasuredDialog() { m_dialog.Free(true); }
    CMeasuredDialog(const CMeasuredDialog&) = delete;
    CMeasuredDialog& operator=(const CMeasuredDialog&) = delete;

private:
    CDialogSprite& m_dialog;
};

// The program's main window made in this process as the started program makes it (the program's own page factory,
// the same photo opened at start, maximised on the same display, the settings at their defaults), so that a
// control's place on its screen is the started program's as well: the window library lays out both alike and no
// window manager moves them. The twin is opened, measured and closed before the program starts, since a window of
// its own on top would take the program's input.
class CRoadTwin
{
public:
    CRoadTwin();
    ~CRoadTwin();
    CRoadTwin(const CRoadTwin&) = delete;
    CRoadTwin& operator=(const CRoadTwin&) = delete;

    // Opens the window with the photo as "-o" does; false when it did not open with one editor page current.
    bool Open(const std::string& szPhoto);
    void Close();
    COrvaneDlg* Window() const { return m_pWindow.get(); }
    CSEditPage* EditPage() const;
    // The current page when it is a matting page.
    CMaskPage* MaskPage() const;

    // The screen point of the middle of a rectangle in the sprite's client coordinates, and the rectangle itself on
    // the screen; the sprite's whole client area without one.
    wxPoint ScreenOf(const CSprite& sprite, const wxRect& rcClient) const;
    wxRect ScreenRect(const CSprite& sprite, const wxRect& rcClient = wxRect()) const;
    // The screen point of a command strip button of the editor page; (-1, -1) when the strip has none.
    wxPoint StripButton(uint32_t nItem) const;
    // Pops the menu of a strip button as its click does and waits until it is open; null when none opened.
    CSMenu* PopStripMenu(uint32_t nItem);
    // The screen point of the middle of a menu's item for the command; (-1, -1) when the menu has none.
    wxPoint MenuItem(const CSMenu& menu, uint32_t nCommand) const;
    // Pops the strip button's menu, reads where it and its entry for the command lie and photographs it, and closes
    // it again; false when the menu or the entry is missing.
    bool ReadStripMenu(uint32_t nItem, uint32_t nCommand, ROAD_MENU_PLACES* pPlaces);
    // The masking button, the menu it pops and the menu's entry for the command; the menu is closed again. False
    // when the menu or the entry is missing.
    bool ReadMaskingMenu(uint32_t nCommand, ROAD_MATTING_PLACES* pPlaces);
    // Opens the matting page of the command from the editor page as the menu entry does and reads its return and undo
    // buttons and its side column with a photograph; the page, null when it did not open.
    CMaskPage* OpenMaskPage(uint32_t nCommand, ROAD_MATTING_PLACES* pPlaces);
    // Hands a result back from the open matting page (its right half made clear) and reads the after-extraction
    // dialog, which then copies the object onto a new layer. False when the dialog was not read or the editor page
    // did not come back.
    bool ReadAfterExtraction(ROAD_MATTING_PLACES* pPlaces);
    // The editor page's save item and the PNG tile of the save dialog it opens (the dialog is closed again); false
    // when either is missing.
    bool ReadSaveAsPng(wxPoint* pSave, wxPoint* pPngTile);
    // What the screen shows once the twin composed a few frames more; false when it cannot be read.
    bool Photograph(CHalvicImage8* pImage);
    // Waits until the condition holds, the window's events running; false after nMs.
    static bool PumpUntil(const std::function<bool()>& cond, int nMs = 60000);

    // Calls fnOpen, which leads to a modal dialog of the type; once it shows and a few frames composed, fnRead gets
    // it (inside its loop) to measure and photograph it and to end it. False when no such dialog was read in time.
    template <class TDialog>
    bool ReadModal(const std::function<void()>& fnOpen, const std::function<void(TDialog&)>& fnRead);

private:
    // Asks every shown sprite to be drawn again.
    void RedrawAll();
    // The shown top-level sprite or popup of the type, or null.
    template <class TDialog>
    TDialog* FindShown() const;
    wxWeakRef<COrvaneDlg> m_pWindow;
};

template <class TDialog>
TDialog* CRoadTwin::FindShown() const
{
    for (CSprite* pSprite : m_pWindow->GetTopSprites())
        if (auto* p = dynamic_cast<TDialog*>(pSprite); p && p->IsVisible(false))
            return p;
    return nullptr;
}

template <class TDialog>
bool CRoadTwin::ReadModal(const std::function<void()>& fnOpen, const std::function<void(TDialog&)>& fnRead)
{
    constexpr uint64_t SETTLE_FRAMES = 3;
    // The look runs from the dialog's own loop; its state outlives a wait that gave up.
    struct LOOK
    {
        bool bRead = false;
        bool bStop = false;
        uint64_t nShownAt = 0;
        std::function<void(TDialog&)> fnRead;
    };
    auto pLook = std::make_shared<LOOK>();
    pLook->fnRead = fnRead;
    auto fnLook = std::make_shared<std::function<void()>>();
    *fnLook = [this, pLook, pWeak = std::weak_ptr<std::function<void()>>(fnLook)] {
        if (pLook->bStop || !m_pWindow)
            return;
        if (TDialog* pDialog = FindShown<TDialog>())
        {
            if (pLook->nShownAt == 0)
                pLook->nShownAt = m_pWindow->GetFrameCount() + 1;
            else if (m_pWindow->GetFrameCount() > pLook->nShownAt + SETTLE_FRAMES)
            {
                pLook->fnRead(*pDialog);
                pLook->bRead = true;
                return;
            }
            RedrawAll();
        }
        if (auto pNext = pWeak.lock())
            wxTheApp->CallAfter([pNext] { (*pNext)(); });
    };
    wxTheApp->CallAfter([fnLook] { (*fnLook)(); });
    fnOpen();
    const bool bDone = PumpUntil([&] { return pLook->bRead; });
    pLook->bStop = true;
    return bDone;
}
