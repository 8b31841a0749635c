// The road harness: the program's log, the mask view's screen mapping, input through the X server, screenshots.
#include "Tests/Trevix/Gui/RoadHarness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Src/Dialogs/Extraction/AfterMattingDlg.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Src/Trevix/OrvaneApp.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Src/Trevix/ProgramPageFactory.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Support/WaitScale.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/ShellFixture.h"

// Last: the X headers' macros (None, Bool) would clash with names in the headers above.
#include <dlfcn.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

const char* const ROAD_MAPPING_LINE = "Mask view: ";
const char* const MATTING_PAGE_DRAWN_LINE = "Matting page drawn";
// Where GTK's print dialog shows its controls (the tests' theme and fonts): the first printer row and the file
// button from the dialog's top-left corner, the Print button from its bottom-right corner.
const wxPoint PRINT_TO_FILE_ROW(84, 86);
const wxPoint PRINT_FILE_BUTTON(145, 295);
const wxPoint PRINT_BUTTON_FROM_CORNER(60, 30);

namespace
{
// Lets this process's own window library see the X server's replies while a simulated event travels.
void LetEventsPass()
{
    if (!wxTheApp)
        return;
    if (wxEventLoopBase::GetActive())
    {
        wxTheApp->Yield(true);
        return;
    }
    // Inside a loop of GTK's own (its page setup or print dialog run modally) no loop of the window library is
    // active: one is made active for the yield, so the dialog sees the events sent to it.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    loop.Yield(true);
}
} // namespace

// ==================================================================== log

const char* const MESSAGE_BOX_LINE = "Message box: ";
const char* const MESSAGE_BOX_ENDED_LINE = "Message box ended: ";

long long RoadWallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::pair<std::string, std::string> CRoadLog::Switch() const
{
    return {LOG_FILE_SWITCH, m_szPath};
}

std::vector<std::string> CRoadLog::Lines() const
{
    std::vector<std::string> rg;
    std::ifstream file(m_szPath, std::ios::binary);
    std::string szLine;
    while (std::getline(file, szLine))
    {
        // A line still being written has no line end yet: it is read on a later look.
        if (file.eof())
            break;
        if (!szLine.empty() && szLine.back() == '\r')
            szLine.pop_back();
        const size_t nBlank = szLine.find(' ');
        rg.push_back(nBlank == std::string::npos ? std::string() : szLine.substr(nBlank + 1));
    }
    return rg;
}

long long CRoadLog::LastStamp(const std::string& szStart) const
{
    long long nStamp = -1;
    std::ifstream file(m_szPath, std::ios::binary);
    std::string szLine;
    while (std::getline(file, szLine) && !file.eof())
    {
        const size_t nBlank = szLine.find(' ');
        if (nBlank != std::string::npos && szLine.compare(nBlank + 1, szStart.size(), szStart) == 0)
            nStamp = std::atoll(szLine.substr(0, nBlank).c_str());
    }
    return nStamp;
}

namespace
{
// When a wait that may take nMs gives up (the log's, the screen's): later in a slower build.
std::chrono::steady_clock::time_point WaitDeadline(int nMs)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(nMs) * TEST_WAIT_SCALE);
}

// Between two reads of the log: this process's events pass, then a short sleep.
void BeforeNextLook()
{
    LetEventsPass();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
} // namespace

bool CRoadLog::WaitFor(const std::string& szStart, std::string* pRest, size_t nFrom, int nMs) const
{
    const auto deadline = WaitDeadline(nMs);
    for (;;)
    {
        const std::vector<std::string> rg = Lines();
        for (size_t i = nFrom; i < rg.size(); ++i)
            if (rg[i].compare(0, szStart.size(), szStart) == 0)
            {
                if (pRest)
                    *pRest = rg[i].substr(szStart.size());
                return true;
            }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        BeforeNextLook();
    }
}

bool CRoadLog::WaitForQuiet(const std::string& szStart, int nQuietMs, size_t nFrom, int nMs) const
{
    const auto deadline = WaitDeadline(nMs);
    auto count = [&] {
        const std::vector<std::string> rg = Lines();
        return std::count_if(rg.begin() + std::min(nFrom, rg.size()), rg.end(),
                             [&](const std::string& sz) { return sz.compare(0, szStart.size(), szStart) == 0; });
    };
    auto nSeen = count();
    auto quietSince = std::chrono::steady_clock::now();
    for (;;)
    {
        const auto now = std::chrono::steady_clock::now();
        if (nSeen > 0 && now - quietSince >= std::chrono::milliseconds(nQuietMs))
            return true;
        if (now > deadline)
            return false;
        BeforeNextLook();
        const auto nNow = count();
        if (nNow != nSeen)
        {
            nSeen = nNow;
            quietSince = std::chrono::steady_clock::now();
        }
    }
}

std::string CRoadLog::Last(const std::string& szStart) const
{
    const std::vector<std::string> rg = Lines();
    for (auto it = rg.rbegin(); it != rg.rend(); ++it)
        if (it->compare(0, szStart.size(), szStart) == 0)
            return it->substr(szStart.size());
    return std::string();
}

// ==================================================================== mapping

bool ROAD_MAPPING::Parse(const std::string& szText, ROAD_MAPPING* pMapping)
{
    ROAD_MAPPING m;
    char chEnd = 0;
    if (std::sscanf(szText.c_str(), "ratio %lf, origin %lf,%lf%c", &m.dRatio, &m.dX, &m.dY, &chEnd) != 3 ||
        !(m.dRatio > 0))
        return false;
    if (pMapping)
        *pMapping = m;
    return true;
}

wxPoint ROAD_MAPPING::ToScreen(double x, double y) const
{
    // The view takes a pixel's point to the source pixel it rounds to; aiming at the pixel's middle stays there.
    return wxPoint(static_cast<int>(std::floor(dX + (x + 0.5) * dRatio)),
                   static_cast<int>(std::floor(dY + (y + 0.5) * dRatio)));
}

// ==================================================================== input

namespace
{
// The window library's input simulator asks the application's top window for the display's scale. While this
// process shows no window of its own (the twin closes before the program starts), a hidden one stands in for the
// call, and goes with it, so that it never becomes another test's top window.
class CScaleWindow
{
public:
    CScaleWindow()
    {
        if (wxTheApp && !wxTheApp->GetTopWindow())
        {
            m_pFrame = new wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(-10, -10), wxSize(1, 1),
                                   wxBORDER_NONE | wxFRAME_NO_TASKBAR);
            m_pFrame->Show();
            LetEventsPass();
        }
    }
    ~CScaleWindow() { delete m_pFrame; }
    CScaleWindow(const CScaleWindow&) = delete;
    CScaleWindow& operator=(const CScaleWindow&) = delete;

private:
    wxFrame* m_pFrame = nullptr;
};
} // namespace

namespace RoadInput
{
bool Move(wxPoint ptScreen)
{
    CScaleWindow scale;
    wxUIActionSimulator sim;
    const bool bOk = sim.MouseMove(ptScreen);
    LetEventsPass();
    return bOk;
}

bool Click(wxPoint ptScreen, int nButton)
{
    CScaleWindow scale;
    wxUIActionSimulator sim;
    const bool bOk = sim.MouseMove(ptScreen) && sim.MouseClick(nButton);
    LetEventsPass();
    return bOk;
}

bool Drag(const std::vector<wxPoint>& rgScreen, int nStep)
{
    if (rgScreen.empty() || nStep < 1)
        return false;
    CScaleWindow scale;
    wxUIActionSimulator sim;
    if (!sim.MouseMove(rgScreen[0]) || !sim.MouseDown())
        return false;
    for (size_t k = 1; k < rgScreen.size(); ++k)
    {
        const wxPoint a = rgScreen[k - 1], b = rgScreen[k];
        const int nSteps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / nStep)));
        for (int s = 1; s <= nSteps; ++s)
            if (!sim.MouseMove(a.x + (b.x - a.x) * s / nSteps, a.y + (b.y - a.y) * s / nSteps))
                return false;
        LetEventsPass();
    }
    const bool bOk = sim.MouseUp();
    LetEventsPass();
    return bOk;
}

bool Key(int nKeyCode, int nModifiers)
{
    CScaleWindow scale;
    wxUIActionSimulator sim;
    const bool bOk = sim.Char(nKeyCode, nModifiers);
    LetEventsPass();
    return bOk;
}

namespace
{
using FakeButtonEvent = int (*)(Display*, unsigned int nButton, int bPress, unsigned long nDelay);

// The wheel is buttons 4 (away) and 5 (toward) of the core pointer. The window library's simulator has no wheel,
// so the test extension's button call is taken from its library at run time (its header is not installed here).
FakeButtonEvent FakeButtonCall()
{
    static void* s_pLibrary = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    return s_pLibrary ? reinterpret_cast<FakeButtonEvent>(dlsym(s_pLibrary, "XTestFakeButtonEvent")) : nullptr;
}
} // namespace

bool WheelAtPointer(int nNotches)
{
    static Display* s_pDisplay = XOpenDisplay(nullptr);
    const auto fnFakeButton = FakeButtonCall();
    if (!fnFakeButton || !s_pDisplay)
        return false;
    bool bOk = true;
    const unsigned int nButton = nNotches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(nNotches); ++i)
    {
        bOk = fnFakeButton(s_pDisplay, nButton, True, 0) != 0 && bOk;
        bOk = fnFakeButton(s_pDisplay, nButton, False, 0) != 0 && bOk;
    }
    XFlush(s_pDisplay);
    return bOk;
}

bool Wheel(wxPoint ptScreen, int nNotches, int nModifiers)
{
    if (!FakeButtonCall())
        return false;
    CScaleWindow scale;
    wxUIActionSimulator sim;
    bool bOk = sim.MouseMove(ptScreen);
    LetEventsPass();
    const bool bCtrl = (nModifiers & wxMOD_CONTROL) != 0;
    if (bCtrl)
        bOk = sim.KeyDown(WXK_CONTROL) && bOk;
    LetEventsPass();
    for (int i = 0; i < std::abs(nNotches); ++i)
    {
        bOk = WheelAtPointer(nNotches > 0 ? 1 : -1) && bOk;
        LetEventsPass();
    }
    if (bCtrl)
        bOk = sim.KeyUp(WXK_CONTROL) && bOk;
    LetEventsPass();
    return bOk;
}

bool Type(const std::string& szText)
{
    CScaleWindow scale;
    wxUIActionSimulator sim;
    const bool bOk = sim.Text(szText.c_str());
    LetEventsPass();
    return bOk;
}
} // namespace RoadInput

// ==================================================================== windows

namespace
{
// The process id GTK stores on a window, -1 when none.
long WindowPid(Display* pDisplay, Window w)
{
    const Atom atomPid = XInternAtom(pDisplay, "_NET_WM_PID", False);
    Atom type = None;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    long nPid = -1;
    if (XGetWindowProperty(pDisplay, w, atomPid, 0, 1, False, XA_CARDINAL, &type, &nFormat, &nItems, &nAfter,
                           &pData) == Success &&
        pData)
    {
        if (type == XA_CARDINAL && nFormat == 32 && nItems == 1)
            nPid = long(*reinterpret_cast<unsigned long*>(pData));
        XFree(pData);
    }
    return nPid;
}
} // namespace

std::vector<unsigned long> RoadWindows(long nPid)
{
    std::vector<unsigned long> rg;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return rg;
    Window root = 0, parent = 0;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    if (XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &root, &parent, &pChildren, &nChildren))
    {
        for (unsigned int i = 0; i < nChildren; ++i)
        {
            // GTK maps 1x1 helper windows outside the screen (at -99,-99, for drags and selections): a user never
            // sees them, and a wait for one to look still never ends.
            XWindowAttributes attr;
            if (WindowPid(pDisplay, pChildren[i]) == nPid && XGetWindowAttributes(pDisplay, pChildren[i], &attr) &&
                attr.map_state == IsViewable && attr.x + attr.width > 0 && attr.y + attr.height > 0)
                rg.push_back(pChildren[i]);
        }
        if (pChildren)
            XFree(pChildren);
    }
    XCloseDisplay(pDisplay);
    return rg;
}

wxRect RoadWindowRect(unsigned long nWindow)
{
    wxRect rc;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return rc;
    XWindowAttributes attr;
    Window child = 0;
    int x = 0, y = 0;
    if (XGetWindowAttributes(pDisplay, nWindow, &attr) &&
        XTranslateCoordinates(pDisplay, nWindow, DefaultRootWindow(pDisplay), 0, 0, &x, &y, &child))
        rc = wxRect(x, y, attr.width, attr.height);
    XCloseDisplay(pDisplay);
    return rc;
}

// ==================================================================== the screen

namespace
{
// The place of a colour channel's top 8 bits in a pixel of an X image: its mask's lowest bit plus the bits below
// the top 8.
int ChannelShift(unsigned long nMask)
{
    int nShift = 0;
    while (nMask && !(nMask & 1))
    {
        nMask >>= 1;
        ++nShift;
    }
    int nBits = 0;
    for (; nMask & 1; nMask >>= 1)
        ++nBits;
    return nShift + std::max(0, nBits - 8);
}
} // namespace

// The root window's pixels straight from the X server: the waits for a still screen grab it again and again, and
// a grab through a command writing and reading a PNG cost about ten times as much.
bool RoadGrabScreen(CHalvicImage8* pImage)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return false;
    bool bOk = false;
    XWindowAttributes attr;
    const Window root = DefaultRootWindow(pDisplay);
    if (XGetWindowAttributes(pDisplay, root, &attr))
        if (XImage* pX = XGetImage(pDisplay, root, 0, 0, unsigned(attr.width), unsigned(attr.height), AllPlanes,
                                   ZPixmap))
        {
            const int nR = ChannelShift(pX->red_mask), nG = ChannelShift(pX->green_mask),
                      nB = ChannelShift(pX->blue_mask);
            bOk = pImage->Create(uint32_t(attr.width), uint32_t(attr.height));
            for (int y = 0; bOk && y < attr.height; ++y)
            {
                CPixel8* pRow = pImage->m_pBits + size_t(y) * pImage->m_nWidth;
                for (int x = 0; x < attr.width; ++x)
                {
                    const unsigned long n = XGetPixel(pX, x, y);
                    pRow[x] = CPixel8(uint8_t(n >> nR), uint8_t(n >> nG), uint8_t(n >> nB), 255);
                }
            }
            XDestroyImage(pX);
        }
    XCloseDisplay(pDisplay);
    return bOk;
}

bool RoadSameArea(const CHalvicImage8& screen, const CHalvicImage8& reference, const wxRect& rc)
{
    constexpr int TOLERANCE = 6;
    const wxRect rcIn = rc.Intersect(wxRect(0, 0, int(std::min(screen.m_nWidth, reference.m_nWidth)),
                                            int(std::min(screen.m_nHeight, reference.m_nHeight))));
    if (rcIn.IsEmpty())
        return false;
    int nSame = 0;
    for (int y = rcIn.y; y < rcIn.GetBottom() + 1; ++y)
        for (int x = rcIn.x; x < rcIn.GetRight() + 1; ++x)
        {
            const CPixel8 a = screen.GetPixel(x, y), b = reference.GetPixel(x, y);
            nSame += std::abs(int(a.r) - int(b.r)) <= TOLERANCE && std::abs(int(a.g) - int(b.g)) <= TOLERANCE &&
                     std::abs(int(a.b) - int(b.b)) <= TOLERANCE;
        }
    return nSame * 10 >= rcIn.width * rcIn.height * 9;
}

int RoadLargestDifference(const CHalvicImage8& screen, const CHalvicImage8& reference, const wxRect& rc)
{
    const wxRect rcAll(0, 0, int(std::min(screen.m_nWidth, reference.m_nWidth)),
                       int(std::min(screen.m_nHeight, reference.m_nHeight)));
    if (rc.IsEmpty() || !rcAll.Contains(rc))
        return -1;
    int nLargest = 0;
    for (int y = rc.y; y < rc.y + rc.height; ++y)
        for (int x = rc.x; x < rc.x + rc.width; ++x)
        {
            const CPixel8 a = screen.GetPixel(x, y), b = reference.GetPixel(x, y);
            nLargest = std::max({nLargest, std::abs(int(a.r) - int(b.r)), std::abs(int(a.g) - int(b.g)),
                                 std::abs(int(a.b) - int(b.b))});
        }
    return nLargest;
}

namespace
{
// Lets this process's events pass for nMs between two looks at the screen.
void PauseBetweenGrabs(int nMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    do
    {
        LetEventsPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
}

// The screen is still when two grabs this far apart show the same pixels: a program still drawing (a dialog fading
// in, a view repainted in parts) can show the same pixels to two looks closer together.
constexpr int STILL_MS = 250;
// The pause between two looks for a picture awaited.
constexpr int LOOK_AGAIN_MS = 20;
} // namespace

bool RoadWaitForScreen(const CHalvicImage8& reference, const wxRect& rc, int nMs)
{
    const auto deadline = WaitDeadline(nMs);
    for (;;)
    {
        CHalvicImage8 screen;
        if (RoadGrabScreen(&screen) && RoadSameArea(screen, reference, rc))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PauseBetweenGrabs(LOOK_AGAIN_MS);
    }
}

bool RoadWaitForChangedScreen(const CHalvicImage8& before, const wxRect& rc, int nMs)
{
    const auto deadline = WaitDeadline(nMs);
    for (;;)
    {
        CHalvicImage8 screen;
        if (RoadGrabScreen(&screen) && !RoadSameArea(screen, before, rc))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PauseBetweenGrabs(LOOK_AGAIN_MS);
    }
}

bool RoadWaitForStillScreen(const wxRect& rc, int nMs)
{
    const auto deadline = WaitDeadline(nMs);
    auto pBefore = std::make_unique<CHalvicImage8>(), pNow = std::make_unique<CHalvicImage8>();
    for (;;)
    {
        if (RoadGrabScreen(pNow.get()) && pBefore->m_pBits && RoadSameArea(*pNow, *pBefore, rc))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::swap(pBefore, pNow);
        PauseBetweenGrabs(STILL_MS);
    }
}

// ==================================================================== the program and its files

std::vector<std::pair<std::string, std::string>> RoadEnv(const CShellFolders& folders, const CRoadLog& log)
{
    auto rgEnv = ProgramEnv(folders);
    rgEnv.push_back(log.Switch());
    return rgEnv;
}

bool RoadAnswerMessageBox(const CProgramRun& run, const std::string& szText, size_t nFrom, int nKey, int nMs)
{
    const CRoadLog log(run.LogPath());
    if (!log.WaitFor(MESSAGE_BOX_LINE + szText, nullptr, nFrom, nMs))
        return false;
    const std::vector<unsigned long> rgWindows = RoadWindows(run.Pid());
    if (!rgWindows.empty())
        RoadWaitForStillScreen(RoadWindowRect(rgWindows.back()), nMs);
    return RoadInput::Key(nKey) && log.WaitFor(MESSAGE_BOX_ENDED_LINE, nullptr, nFrom, nMs);
}

int RoadQuit(CProgramRun& run, int nMs)
{
    const size_t nMark = CRoadLog(run.LogPath()).Mark();
    const unsigned long nWindow = run.FindWindow(nMs);
    if (nWindow == 0 || !run.RequestClose(nWindow) ||
        !RoadAnswerMessageBox(run, ShippedText(L"closeProgram"), nMark, WXK_RETURN, nMs))
        return run.Wait(0);
    return run.Wait(nMs);
}

bool RoadWritePhoto(const CHalvicImage16& photo, const std::string& szPath)
{
    CHalvicImage8 photo8;
    return photo.To8BitWithDither(&photo8, COLOR_SPACE_SRGB) &&
           photo8.SaveToFile(wxString::FromUTF8(szPath).wc_str(), /*bWithAlpha=*/false);
}

bool RoadRunMatte(const std::string& szArguments)
{
#ifdef TREVIX_MATTE_PATH
    const std::string szCommand = std::string("'") + TREVIX_MATTE_PATH + "' " + szArguments + " > /dev/null";
    return std::system(szCommand.c_str()) == 0;
#else
    (void)szArguments;
    return false;
#endif
}

int RoadWorstAlphaDifference(const CHalvicImage8& picture, const CHalvicImage8& reference, wxPoint* pAt)
{
    if (picture.m_nWidth != reference.m_nWidth || picture.m_nHeight != reference.m_nHeight)
        return -1;
    int nWorst = 0;
    for (uint32_t i = 0; i < picture.m_nTotalPixel; ++i)
    {
        const int d = std::abs(int(picture.m_pBits[i].a) - int(reference.m_pBits[i].g));
        if (d > nWorst)
        {
            nWorst = d;
            if (pAt)
                *pAt = wxPoint(int(i % picture.m_nWidth), int(i / picture.m_nWidth));
        }
    }
    return nWorst;
}

SyntheticComposite::METRICS RoadBandMetrics(const CHalvicImage8& picture, const CChannel16& truth, int nBand,
                                            uint32_t* pPartialOutside)
{
    CChannel16 alpha;
    const auto pBand = SyntheticComposite::MakeTrimap(truth, nBand);
    if (!pBand || !alpha.Create(picture.m_nWidth, picture.m_nHeight) ||
        picture.m_nTotalPixel != uint64_t(pBand->m_nWidth) * pBand->m_nHeight)
        return SyntheticComposite::METRICS();
    uint32_t nPartial = 0;
    for (uint32_t i = 0; i < alpha.m_nTotalPixel; ++i)
    {
        const uint8_t a = picture.m_pBits[i].a;
        alpha.m_pBits[i] = uint16_t(a * 257);
        nPartial += pBand->m_pBits[i] != SyntheticComposite::TRIMAP_UNKNOWN && a != 0 && a != 255;
    }
    if (pPartialOutside)
        *pPartialOutside = nPartial;
    return SyntheticComposite::Measure(alpha, truth, *pBand);
}

namespace
{
// The deadline of one answer to a window of the window library's own (a chooser, a page setup, a print dialog).
class CAnswerClock
{
public:
    explicit CAnswerClock(int nMs) : m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs)) {}
    bool Late() const { return std::chrono::steady_clock::now() > m_deadline; }
    int LeftMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
        return std::max(int(left.count()), 0);
    }

private:
    std::chrono::steady_clock::time_point m_deadline;
};

// Waits for a top-level window of the process beyond the nWindowsBefore it showed, drawn and still, then puts the
// pointer over it so that keys reach it on a display without a window manager too. Its id and place; 0 when none
// came in time.
unsigned long WaitForNewWindow(long nPid, size_t nWindowsBefore, const CAnswerClock& clock, wxRect* pRect)
{
    std::vector<unsigned long> rgWindows;
    while ((rgWindows = RoadWindows(nPid)).size() <= nWindowsBefore)
    {
        if (clock.Late())
            return 0;
        LetEventsPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const wxRect rc = RoadWindowRect(rgWindows.back());
    if (!RoadWaitForStillScreen(rc, clock.LeftMs()) || !RoadInput::Move(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)))
        return 0;
    *pRect = rc;
    return rgWindows.back();
}

// Waits until the window is gone: a caller that counts windows next (a second chooser) or grabs the screen must not
// see it still standing. False when it stays past the deadline. A dialog of this very process is answered from
// inside its own loop, and closes only once the answer returns to that loop: it is not waited for.
bool WaitUntilGone(long nPid, unsigned long nWindow, const CAnswerClock& clock)
{
    if (nPid == long(getpid()))
        return true;
    for (;;)
    {
        const std::vector<unsigned long> rgNow = RoadWindows(nPid);
        if (std::find(rgNow.begin(), rgNow.end(), nWindow) == rgNow.end())
            return true;
        if (clock.Late())
            return false;
        LetEventsPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Lets the window library draw what an action changed in the rectangle.
bool Settle(const wxRect& rc, const CAnswerClock& clock)
{
    LetEventsPass();
    return RoadWaitForStillScreen(rc, clock.LeftMs());
}
} // namespace

bool RoadAnswerFileChooser(long nPid, size_t nWindowsBefore, const std::string& szPath, CRoadShots* pShots, int nMs)
{
    const CAnswerClock clock(nMs);
    wxRect rc;
    const unsigned long nChooser = WaitForNewWindow(nPid, nWindowsBefore, clock, &rc);
    if (!nChooser)
        return false;
    if (!szPath.empty() && (!RoadInput::Key('A', wxMOD_CONTROL) || !RoadInput::Type(szPath)))
        return false;
    if (pShots)
        pShots->Take("path-typed");
    return RoadInput::Key(WXK_RETURN) && WaitUntilGone(nPid, nChooser, clock);
}

bool RoadAnswerPageSetup(long nPid, size_t nWindowsBefore, int nPaper, CRoadShots* pShots, int nMs)
{
    const CAnswerClock clock(nMs);
    wxRect rc;
    const unsigned long nSetup = WaitForNewWindow(nPid, nWindowsBefore, clock, &rc);
    if (!nSetup)
        return false;
    if (nPaper < 0)
    {
        if (pShots)
            pShots->Take("page-setup");
        return RoadInput::Key(WXK_ESCAPE) && WaitUntilGone(nPid, nSetup, clock);
    }
    // The paper list takes the focus through its label's mnemonic (Alt+P); its arrow keys move the choice without
    // opening the list.
    if (!RoadInput::Key('P', wxMOD_ALT) || !RoadInput::Key(WXK_HOME))
        return false;
    for (int i = 0; i < nPaper; i++)
        if (!RoadInput::Key(WXK_DOWN))
            return false;
    if (!Settle(rc, clock))
        return false;
    if (pShots)
        pShots->Take("page-setup");
    // Apply (Alt+A).
    return RoadInput::Key('A', wxMOD_ALT) && WaitUntilGone(nPid, nSetup, clock);
}

bool RoadAnswerPrintDialog(long nPid, size_t nWindowsBefore, const std::string& szPath, CRoadShots* pShots, int nMs)
{
    const CAnswerClock clock(nMs);
    wxRect rc;
    const unsigned long nDialog = WaitForNewWindow(nPid, nWindowsBefore, clock, &rc);
    if (!nDialog)
        return false;
    if (szPath.empty())
    {
        if (pShots)
            pShots->Take("print-dialog");
        return RoadInput::Key(WXK_ESCAPE) && WaitUntilGone(nPid, nDialog, clock);
    }
    // The printer list's first row, "Print to File"; once chosen, the list shrinks and the file button shows below
    // it, PDF chosen. A slow build (the sanitizers') draws the choice seconds after the click, so the answer waits
    // for the button's place to change before it waits for a still dialog.
    const wxRect rcFileButton(rc.x + PRINT_FILE_BUTTON.x - 40, rc.y + PRINT_FILE_BUTTON.y - 8, 80, 16);
    const wxPoint ptRow(rc.x + PRINT_TO_FILE_ROW.x, rc.y + PRINT_TO_FILE_ROW.y);
    CHalvicImage8 listOnly;
    if (!RoadGrabScreen(&listOnly) || !RoadInput::Click(ptRow) ||
        !RoadWaitForChangedScreen(listOnly, rcFileButton, clock.LeftMs()) || !Settle(rc, clock))
        return false;
    const size_t nWindows = RoadWindows(nPid).size();
    if (!RoadInput::Click(wxPoint(rc.x + PRINT_FILE_BUTTON.x, rc.y + PRINT_FILE_BUTTON.y)) ||
        !RoadAnswerFileChooser(nPid, nWindows, szPath, pShots, clock.LeftMs()) || !Settle(rc, clock))
        return false;
    if (pShots)
        pShots->Take("print-dialog");
    // Print, the last button of the bottom row.
    return RoadInput::Move(wxPoint(rc.x + rc.width - PRINT_BUTTON_FROM_CORNER.x,
                                   rc.y + rc.height - PRINT_BUTTON_FROM_CORNER.y)) &&
           RoadInput::Click(wxPoint(rc.x + rc.width - PRINT_BUTTON_FROM_CORNER.x,
                                    rc.y + rc.height - PRINT_BUTTON_FROM_CORNER.y)) &&
           WaitUntilGone(nPid, nDialog, clock);
}

ROAD_PDF_INFO RoadPdfInfo(const std::string& szPdf)
{
    ROAD_PDF_INFO info;
    FILE* pPipe = popen(("pdfinfo '" + szPdf + "' 2>/dev/null").c_str(), "r");
    if (!pPipe)
        return info;
    char rgLine[512];
    while (fgets(rgLine, sizeof(rgLine), pPipe))
    {
        std::sscanf(rgLine, "Pages: %d", &info.nPages);
        std::sscanf(rgLine, "Page size: %lf x %lf", &info.dWidthPt, &info.dHeightPt);
    }
    pclose(pPipe);
    return info;
}

bool RoadRenderPdfPage(const std::string& szPdf, int nPage, int nDpi, CHalvicImage8* pImage)
{
    const std::string szPng = szPdf + ".page" + std::to_string(nPage);
    const std::string szCommand = "pdftoppm -r " + std::to_string(nDpi) + " -f " + std::to_string(nPage) + " -l " +
                                  std::to_string(nPage) + " -png -singlefile '" + szPdf + "' '" + szPng + "'";
    return std::system(szCommand.c_str()) == 0 && pImage->LoadFile(wxString(szPng + ".png").wc_str());
}

wxRect RoadBoundsOf(const CHalvicImage8& image, const std::function<bool(const CPixel8&)>& fnAccept)
{
    int nLeft = int(image.m_nWidth), nTop = int(image.m_nHeight), nRight = -1, nBottom = -1;
    for (int y = 0; y < int(image.m_nHeight); y++)
        for (int x = 0; x < int(image.m_nWidth); x++)
            if (fnAccept(image.GetPixel(x, y)))
            {
                nLeft = std::min(nLeft, x);
                nTop = std::min(nTop, y);
                nRight = std::max(nRight, x);
                nBottom = std::max(nBottom, y);
            }
    return nRight < 0 ? wxRect() : wxRect(wxPoint(nLeft, nTop), wxPoint(nRight, nBottom));
}

double RoadPsnrAgainst(const CHalvicImage8& shown, const wxRect& rc, const CHalvicImage8& photo)
{
    if (rc.IsEmpty() || rc.x < 0 || rc.y < 0 || rc.GetRight() >= int(shown.m_nWidth) ||
        rc.GetBottom() >= int(shown.m_nHeight) || !photo.m_nWidth || !photo.m_nHeight)
        return 0;
    // Each shown pixel against the photo at the middle of its footprint.
    const double sx = double(photo.m_nWidth) / rc.width, sy = double(photo.m_nHeight) / rc.height;
    double dSum = 0;
    for (int y = 0; y < rc.height; y++)
        for (int x = 0; x < rc.width; x++)
        {
            const CPixel8 a = shown.GetPixel(rc.x + x, rc.y + y);
            const CPixel8 b = photo.GetPixelLiner(std::min((x + 0.5) * sx - 0.5, photo.m_nWidth - 1.0),
                                                  std::min((y + 0.5) * sy - 0.5, photo.m_nHeight - 1.0));
            for (const int d : {int(a.r) - int(b.r), int(a.g) - int(b.g), int(a.b) - int(b.b)})
                dSum += double(d) * d;
        }
    const double dMse = dSum / (3.0 * rc.width * rc.height);
    return dMse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / dMse);
}

// ==================================================================== road steps

bool RoadOpenMattingPage(const CRoadLog& log, const ROAD_MATTING_PLACES& places, int nKind, ROAD_MAPPING* pMapping,
                         CRoadShots& shots, std::string* pszFailed, double* pOpenMs)
{
    auto fail = [&](const char* pszStep) {
        *pszFailed = pszStep;
        return false;
    };
    if (!RoadInput::Click(places.ptMasking) || !RoadWaitForScreen(places.menuShown, places.rcMenu))
        return fail("the masking menu did not open");
    shots.Take("masking-menu");
    const size_t nMark = log.Mark();
    const long long nClicked = RoadWallMs();
    if (!RoadInput::Click(places.ptEntry))
        return fail("the menu entry could not be clicked");
    if (!log.WaitFor("Matting page opened: kind " + std::to_string(nKind), nullptr, nMark) ||
        !log.WaitFor(ROAD_MAPPING_LINE, nullptr, nMark) || !log.WaitFor(MATTING_PAGE_DRAWN_LINE, nullptr, nMark))
        return fail("no matting page of the kind opened and drawn with a view mapping");
    if (!ROAD_MAPPING::Parse(log.Last(ROAD_MAPPING_LINE), pMapping))
        return fail("the view mapping could not be read");
    if (!RoadWaitForScreen(places.pageShown, places.rcSide))
        return fail("the matting page's side page was not drawn");
    // The program's own stamp of its first frame with the photo: the screen is read back by a process started
    // for each look, which takes a good part of a second and longer while the program segments the photo.
    if (pOpenMs)
        *pOpenMs = double(log.LastStamp(MATTING_PAGE_DRAWN_LINE) - nClicked);
    shots.Take("matting-page");
    return true;
}

bool RoadSaveObject(long nPid, const CRoadLog& log, const ROAD_MATTING_PLACES& places, const std::string& szPath,
                    CRoadShots& shots, std::string* pszFailed, double* pSaveMs)
{
    auto fail = [&](const char* pszStep) {
        *pszFailed = pszStep;
        return false;
    };
    size_t nMark = log.Mark();
    if (!RoadInput::Click(places.ptReturn) || !log.WaitFor("Matting page returns its result", nullptr, nMark))
        return fail("the return button did not hand the result back");
    if (!RoadWaitForScreen(places.afterShown, places.rcAfter))
        return fail("the after-extraction dialog did not show");
    shots.Take("after-extraction");
    nMark = log.Mark();
    const size_t nWindows = RoadWindows(nPid).size();
    if (!RoadInput::Click(places.ptSaveObject) || !RoadAnswerFileChooser(nPid, nWindows, szPath, &shots))
        return fail("the file chooser was not answered");
    const long long nAnswered = RoadWallMs();
    if (!log.WaitFor("File written: " + szPath, nullptr, nMark))
        return fail("the program did not log the file written");
    if (pSaveMs)
        *pSaveMs = double(log.LastStamp("File written: " + szPath) - nAnswered);
    shots.Take("object-saved");
    return true;
}

// ==================================================================== screenshots

CRoadShots::CRoadShots(const std::string& szFolder) : m_szFolder(TestEnv::BuildDir() + "/Road/" + szFolder)
{
    std::error_code ec;
    std::filesystem::remove_all(m_szFolder, ec);
    std::filesystem::create_directories(m_szFolder, ec);
}

std::string CRoadShots::Take(const std::string& szStep)
{
    char szNumber[16];
    std::snprintf(szNumber, sizeof(szNumber), "%02d", ++m_nShot);
    const std::string szPath = m_szFolder + "/" + szNumber + "-" + szStep + ".png";
    const std::string szCommand = "import -window root png24:'" + szPath + "' > /dev/null 2>&1";
    return std::system(szCommand.c_str()) == 0 ? szPath : std::string();
}

// ==================================================================== twin

CRoadTwin::CRoadTwin()
{
    // The settings at their defaults, on folders of this process, as a first start of the program has them.
    static CShellFolders* s_pFolders = new CShellFolders;
    static const bool s_bData = g_Data.Init(s_pFolders->Paths(), /*bSweepTemp=*/false);
    (void)s_bData;
    COrvaneDlg::SetFreeSpaceProvider([](const wxString&) { return int64_t(4) << 30; });
    // The twin is only measured: a message is taken note of, a question is answered no (nothing is saved).
    COrvaneDlg::SetQuestionHandler([](const wxString&, int, int nButtons) {
        return nButtons == IEditPageHost::BUTTONS_OK ? int(IEditPageHost::ANSWER_OK) : int(IEditPageHost::ANSWER_NO);
    });
}

CRoadTwin::~CRoadTwin()
{
    Close();
    COrvaneDlg::SetQuestionHandler(COrvaneDlg::QuestionHandler());
    COrvaneDlg::SetFreeSpaceProvider(COrvaneDlg::FreeSpaceProvider());
}

bool CRoadTwin::PumpUntil(const std::function<bool()>& cond, int nMs)
{
    return CTestRenderWindow::PumpUntil(cond, nMs);
}

bool CRoadTwin::Open(const std::string& szPhoto)
{
    const wxString szPath = wxString::FromUTF8(szPhoto);
    auto* pWindow =
        new COrvaneDlg(int(START_MODE_FILE), szPath, szPath, nullptr, std::make_unique<CProgramPageFactory>());
    m_pWindow = pWindow;
    if (!pWindow->Create())
        return false;
    pWindow->OnInitDialog();
    pWindow->Show(true);
    return PumpUntil([&] { return m_pWindow && EditPage() && m_pWindow->IsActivatedWindow(); });
}

void CRoadTwin::Close()
{
    if (!m_pWindow)
        return;
    m_pWindow->Close(true);
    PumpUntil([this] { return !m_pWindow; });
}

CSEditPage* CRoadTwin::EditPage() const
{
    CSTabPage* pPage = m_pWindow ? m_pWindow->GetMainTabFrame().GetCurPage() : nullptr;
    return CSMainTabFrame::IsEditPage(pPage) ? static_cast<CSEditPage*>(pPage) : nullptr;
}

CMaskPage* CRoadTwin::MaskPage() const
{
    CSTabPage* pPage = m_pWindow ? m_pWindow->GetMainTabFrame().GetCurPage() : nullptr;
    return CSMainTabFrame::IsMaskPage(pPage) ? static_cast<CMaskPage*>(pPage) : nullptr;
}

bool CRoadTwin::ReadSaveAsPng(wxPoint* pSave, wxPoint* pPngTile)
{
    CSEditPage* pEdit = EditPage();
    if (!pEdit)
        return false;
    CPanelSprite& commands = pEdit->GetView().GetCommandPanel();
    *pSave = ScreenOf(commands, commands.GetItem(CSEditView::ITEM_SAVE)->rect);
    bool bTile = false;
    const bool bSave = ReadModal<CSaveDlg>([&] { pEdit->OnSaveCommand(); },
                                           [&](CSaveDlg& dialog) {
                                               CMetroPanel& tiles = dialog.GetTilePanel();
                                               if (auto pTile = tiles.GetItem(CSaveDlg::TILE_PNG))
                                               {
                                                   *pPngTile = ScreenOf(tiles, pTile->rect);
                                                   bTile = true;
                                               }
                                               dialog.OnCancel();
                                           });
    return bSave && bTile;
}

bool CRoadTwin::Photograph(CHalvicImage8* pImage)
{
    // Two redraws of everything shown, so that what was asked before is on the screen.
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        const uint64_t nFrames = m_pWindow->GetFrameCount();
        RedrawAll();
        if (!PumpUntil([&] { return m_pWindow->GetFrameCount() > nFrames; }))
            return false;
    }
    m_pWindow->Update();
    return RoadGrabScreen(pImage);
}

void CRoadTwin::RedrawAll()
{
    for (CSprite* pSprite : m_pWindow->GetTopSprites())
        pSprite->SetRedrawFlag();
    for (CPopupSprite* pPopup : m_pWindow->GetPopups())
        pPopup->SetRedrawFlag();
}

wxPoint CRoadTwin::ScreenOf(const CSprite& sprite, const wxRect& rcClient) const
{
    return m_pWindow->ClientToScreen(
        sprite.ClientToTop(wxPoint(rcClient.x + rcClient.width / 2, rcClient.y + rcClient.height / 2)));
}

wxRect CRoadTwin::ScreenRect(const CSprite& sprite, const wxRect& rcClient) const
{
    const wxRect rc = rcClient.IsEmpty() ? wxRect(wxPoint(0, 0), sprite.m_rectInParent.GetSize()) : rcClient;
    return wxRect(m_pWindow->ClientToScreen(sprite.ClientToTop(rc.GetTopLeft())), rc.GetSize());
}

wxPoint CRoadTwin::StripButton(uint32_t nItem) const
{
    // (-1, -1) when the strip has no such item, as MenuItem answers for a missing entry.
    CPanelSprite& panel = EditPage()->GetAdjustPage().GetPanel();
    const auto pItem = panel.GetItem(nItem);
    return pItem ? ScreenOf(panel, pItem->rect) : wxPoint(-1, -1);
}

CSMenu* CRoadTwin::PopStripMenu(uint32_t nItem)
{
    CSAdjustPage& strip = EditPage()->GetAdjustPage();
    strip.PostMessage(MSG_PANEL_CLICKED, nItem, 0, &strip.GetPanel());
    CSMenu* pMenu = nullptr;
    const bool bOpen = PumpUntil([&] {
        pMenu = dynamic_cast<CSMenu*>(m_pWindow->GetTopPopup());
        return pMenu && pMenu->GetAnimationState() == CSMenu::ANIM_NONE;
    });
    return bOpen ? pMenu : nullptr;
}

bool CRoadTwin::ReadStripMenu(uint32_t nItem, uint32_t nCommand, ROAD_MENU_PLACES* pPlaces)
{
    pPlaces->ptButton = StripButton(nItem);
    if (pPlaces->ptButton.x < 0)
        return false;
    CSMenu* pPopped = PopStripMenu(nItem);
    if (!pPopped)
        return false;
    pPlaces->ptEntry = MenuItem(*pPopped, nCommand);
    pPlaces->rcMenu = ScreenRect(*pPopped, wxRect(0, 0, pPopped->GetMenuWidth(), pPopped->GetMenuHeight()));
    const bool bRead = pPlaces->ptEntry.x >= 0 && Photograph(&pPlaces->shown);
    pPopped->CancelMenu(false);
    return bRead && PumpUntil([&] { return m_pWindow->GetTopPopup() == nullptr; });
}

bool CRoadTwin::ReadMaskingMenu(uint32_t nCommand, ROAD_MATTING_PLACES* pPlaces)
{
    ROAD_MENU_PLACES menu;
    if (!ReadStripMenu(MENU_CAT_LAYER, nCommand, &menu))
        return false;
    pPlaces->ptMasking = menu.ptButton;
    pPlaces->ptEntry = menu.ptEntry;
    pPlaces->rcMenu = menu.rcMenu;
    return pPlaces->menuShown.DuplicateFrom(&menu.shown);
}

CMaskPage* CRoadTwin::OpenMaskPage(uint32_t nCommand, ROAD_MATTING_PLACES* pPlaces)
{
    CSEditPage* pEdit = EditPage();
    if (!pEdit)
        return nullptr;
    pEdit->PostMessage(MSG_MENU_COMMAND, nCommand, 0, pEdit);
    if (!PumpUntil([&] { return MaskPage() != nullptr; }))
        return nullptr;
    CMaskPage* pPage = MaskPage();
    CSButton& btnReturn = pPage->GetReturnButton();
    pPlaces->ptReturn = ScreenOf(btnReturn, wxRect(wxPoint(0, 0), btnReturn.m_rectInParent.GetSize()));
    CPanelSprite& tools = pPage->GetToolPage().GetPanel();
    const auto pUndo = tools.GetItem(CMaskToolPage::ITEM_UNDO);
    if (!pUndo)
        return nullptr;
    pPlaces->rcUndo = ScreenRect(tools, pUndo->rect);
    pPlaces->rcSide = ScreenRect(pPage->GetFrames());
    return Photograph(&pPlaces->pageShown) ? pPage : nullptr;
}

bool CRoadTwin::ReadAfterExtraction(ROAD_MATTING_PLACES* pPlaces)
{
    CMaskPage* pPage = MaskPage();
    if (!pPage)
        return false;
    CHalvicImage16& work = pPage->GetDoc().m_imgWork;
    for (uint32_t y = 0; y < work.m_nHeight; ++y)
        for (uint32_t x = work.m_nWidth / 2; x < work.m_nWidth; ++x)
            work.GetBuffer(int(x), int(y))->a = 0;
    bool bTiles = false;
    const bool bRead = ReadModal<CAfterMattingDlg>(
        [&] { pPage->PostMessage(MSG_BUTTON_CLICKED, CMaskPage::RETURN_ID, 0, &pPage->GetReturnButton()); },
        [&](CAfterMattingDlg& dialog) {
            CDialogControl* pSave = dialog.GetDlgItem(CAfterMattingDlg::IDC_SAVE);
            CMetroPanel& tiles = dialog.GetTilePanel();
            const auto pTile = tiles.GetItem(CAfterMattingDlg::TILE_DUPLICATE);
            bTiles = pSave && pTile;
            if (bTiles)
            {
                pPlaces->ptSaveObject = ScreenOf(*pSave, wxRect(wxPoint(0, 0), pSave->m_rectInParent.GetSize()));
                pPlaces->ptDuplicate = ScreenOf(tiles, pTile->rect);
                pPlaces->rcAfter = ScreenRect(dialog);
                bTiles = Photograph(&pPlaces->afterShown);
            }
            dialog.PostMessage(MSG_PANEL_CLICKED, CAfterMattingDlg::TILE_DUPLICATE, 0, &tiles);
        });
    return bRead && bTiles && PumpUntil([&] { return EditPage() != nullptr; });
}

wxPoint CRoadTwin::MenuItem(const CSMenu& menu, uint32_t nCommand) const
{
    const int i = menu.FindItem(nullptr, nCommand);
    if (i < 0)
        return wxPoint(-1, -1);
    const SPRITE_MENU_ITEM& item = menu.GetItem(static_cast<size_t>(i));
    return ScreenOf(menu, wxRect(0, item.nTop, menu.GetMenuWidth(), item.nItemHeight));
}

std::string ShippedText(const wchar_t* pszKey)
{
    CStringTab table;
    if (!table.LoadResFile(wxString(TestEnv::SourceDir() + "/Resources/Data/basic/resource.txt").ToStdWstring()))
        return std::string();
    table.Sort();
    return table.HaveString(pszKey) ? std::string(wxString(table.Str(pszKey)).utf8_str().data()) : std::string();
}
