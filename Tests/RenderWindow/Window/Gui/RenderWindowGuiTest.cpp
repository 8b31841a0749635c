// The render window on a real X display: a test sprite reaches the screen and the pixels read back from the X server
// equal what the window composed (at scale 1 and at the enlarging scales), a click synthesised through the X server
// reaches the sprite under it, closing stops three registered threads last-first while they post and unregister on
// their way out, a Create that cannot load its resources shows the "errinit" text, and maximise and restore size the
// frameless window themselves. GTK's critical warnings are fatal in this binary, so a window-library call from the
// render thread would end the run.
#include "Lib/RenderWindow/Window/RenderWindow.h"

#include <wx/app.h>

#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/TileGrid.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Lib/SpriteServices/RegisteredThread.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/RenderWindow/Resource/ResourceFolder.h"
#include "Tests/Support/TestRenderWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <cstdlib>
#include <vector>

#include <wx/display.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <X11/Xlib.h>

using TestSprites::CLogSprite;
using TestSprites::CSolidSprite;


namespace
{
// The client area of the window as the X server shows it, read from the root window by ImageMagick's import (a
// client of its own, so nothing the window library keeps can stand in for the server's pixels). A round trip on the
// window library's connection first makes sure the server has carried out every drawing request.
bool ReadScreen(wxWindow* pWindow, CHalvicImage8* pImage)
{
    wxTheApp->Yield(true);
    XSync(wxGetX11Display(), False);
    const wxRect rect(pWindow->ClientToScreen(wxPoint(0, 0)), pWindow->GetClientSize());
    CTempDir dir;
    const std::string szPath = dir.File("screen.png");
    const std::string szCommand = "import -window root -crop " + std::to_string(rect.width) + "x" +
                                  std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                  std::to_string(rect.y) + " +repage png24:'" + szPath + "'";
    if (std::system(szCommand.c_str()) != 0)
        return false;
    return pImage->LoadFile(std::wstring(szPath.begin(), szPath.end()).c_str());
}

// Alpha set to 255 everywhere: the screen has none.
void Opaque(CHalvicImage8& img)
{
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        img.m_pBits[i].a = 255;
}

// Pixels of rect in img that are not black.
int CountNotBlack(const CHalvicImage8& img, const wxRect& rect)
{
    int n = 0;
    for (int y = rect.y; y < rect.GetBottom() + 1; y++)
        for (int x = rect.x; x < rect.GetRight() + 1; x++)
        {
            const CPixel8 px = img.GetPixel(x, y);
            n += px.r != 0 || px.g != 0 || px.b != 0;
        }
    return n;
}

// Writes a screenshot into the build tree for a person to look at.
void SaveShot(const CHalvicImage8& img, const std::string& szName)
{
    const std::string szDir = TestEnv::BuildDir() + "/screenshots";
    std::filesystem::create_directories(szDir);
    const std::string szPath = szDir + "/" + szName;
    img.SaveToFile(std::wstring(szPath.begin(), szPath.end()).c_str(), false);
}

// A registered background thread of the kind the loaders are: it loops until asked to stop, posting a message to
// a sprite now and then, and on its way out posts once more and unregisters (taking the thread-list and message
// locks while the window's close waits for it).
class CPostingThread : public CRegisteredThread
{
public:
    CPostingThread(CRenderWindow& window, CMessageSprite* pTarget, std::string szName, std::vector<std::string>* pLog,
                   std::mutex* pLogLock)
        : m_window(window), m_pTarget(pTarget), m_szName(std::move(szName)), m_pLog(pLog), m_pLogLock(pLogLock)
    {
    }
    ~CPostingThread() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Start()
    {
        m_window.RegisterThread(this);
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_cs);
            while (!m_bStop)
            {
                m_window.PostMessage(m_pTarget, 5000, 0, 0, nullptr);
                m_cv.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_bStop; });
            }
            lock.unlock();
            m_window.PostMessage(m_pTarget, 5001, 0, 0, nullptr);
            m_window.UnRegisterThread(this);
        });
        return true;
    }
    void StopAndWait() override
    {
        {
            std::lock_guard<std::mutex> lock(*m_pLogLock);
            m_pLog->push_back(m_szName);
        }
        {
            std::lock_guard<std::mutex> lock(m_cs);
            m_bStop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    CRenderWindow& m_window;
    CMessageSprite* m_pTarget;
    std::string m_szName;
    std::vector<std::string>* m_pLog;
    std::mutex* m_pLogLock;
    std::mutex m_cs;
    std::condition_variable m_cv;
    bool m_bStop = false;
    std::thread m_thread;
};

// What the window library asserted while a test had its own handler installed.
std::vector<std::string> s_rgAsserts;

class RenderWindowGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetNativeNoticeHandler([this](const wxString& szText, const wxString& /*szCaption*/) {
            m_rgNotices.push_back(szText);
        });
    }
    void TearDown() override
    {
        if (m_pWindow)
            CloseWindow();
        SetNativeNoticeHandler(NativeNoticeHandler());
    }

    // Closes the window and waits until it is gone. Tests whose sprites live on the stack call it before they end,
    // so the render thread never draws a sprite that is being destroyed.
    bool CloseWindow()
    {
        m_pWindow->Close(true);
        return CTestRenderWindow::PumpUntil([this] { return !m_pWindow; });
    }

    // A created, shown window of a fixed size at the screen's origin, at display scale dScale (0: the screen's own).
    CRenderWindow* OpenWindow(double dScale = 0, std::function<void(CRenderWindow&)> fnBeforeCreate = {})
    {
        auto* pWindow = new CRenderWindow(nullptr, "Trevix render window test");
        m_pWindow = pWindow;
        if (fnBeforeCreate)
            fnBeforeCreate(*pWindow);
        if (!pWindow->Create())
            return nullptr;
        if (dScale > 0)
            pWindow->SetDisplayScale(dScale);
        pWindow->SetSize(0, 0, CRenderWindow::MIN_WIDTH, CRenderWindow::MIN_HEIGHT);
        pWindow->Show();
        return pWindow;
    }

    // Starts the render thread and waits until a composed frame has been painted and the server shows it.
    ::testing::AssertionResult StartAndShowFrame()
    {
        m_pWindow->OnInitDialog();
        m_pWindow->SetReady();
        const wxSize size = m_pWindow->GetClientSize();
        if (!CTestRenderWindow::PumpUntil([&] {
                const double d = m_pWindow->GetDisplayScale();
                return m_pWindow->GetFrameCount() > 0 &&
                       m_pWindow->GetCanvasSize() == wxSize(static_cast<int>(size.x / d), static_cast<int>(size.y / d));
            }))
            return ::testing::AssertionFailure() << "no frame was composed";
        // One more frame after the size settled, then a paint after it.
        const uint64_t nFrames = m_pWindow->GetFrameCount();
        m_pWindow->ResetUpdate();
        if (!CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetFrameCount() > nFrames; }))
            return ::testing::AssertionFailure() << "no frame after the size settled";
        const uint64_t nPaints = m_pWindow->GetPaintCount();
        m_pWindow->Refresh(false);
        if (!CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetPaintCount() > nPaints; }))
            return ::testing::AssertionFailure() << "no paint";
        wxTheApp->Yield(true);
        return ::testing::AssertionSuccess();
    }

    // Pumps the event loop until no paint came for a while (false when paints never rest).
    bool WaitUntilPaintsRest()
    {
        constexpr int QUIET_MS = 150;
        for (int i = 0; i < CTestRenderWindow::WATCHDOG_MS / QUIET_MS; i++)
        {
            const uint64_t nPaints = m_pWindow->GetPaintCount();
            CTestRenderWindow::PumpUntil([] { return false; }, QUIET_MS);
            if (m_pWindow->GetPaintCount() == nPaints)
                return true;
        }
        return false;
    }

    wxWeakRef<CRenderWindow> m_pWindow;
    std::vector<wxString> m_rgNotices;
};
} // namespace

TEST_F(RenderWindowGui, ShowsTheComposedCanvasOnTheScreen)
{
    // At scale 1 the screen shows the front canvas itself; at 1.5 and 2 the enlarged picture of it.
    for (double dScale : {1.0, 1.5, 2.0})
    {
        SCOPED_TRACE(dScale);
        CRenderWindow* pWindow = OpenWindow(dScale);
        ASSERT_TRUE(pWindow);
        CSolidSprite noise, bar(CPixel8(250, 120, 10, 255));
        noise.m_nSeed = 4;
        ASSERT_TRUE(noise.Create(nullptr, pWindow, 0, wxRect(30, 20, 300, 200), 10));
        ASSERT_TRUE(bar.Create(nullptr, pWindow, 0, wxRect(200, 150, 400, 40), 11));
        pWindow->AddTopSprite(&noise);
        pWindow->AddTopSprite(&bar);
        ASSERT_TRUE(StartAndShowFrame());

        CHalvicImage8 shown, screen;
        ASSERT_TRUE(pWindow->CopyScreen(&shown));
        ASSERT_TRUE(ReadScreen(pWindow, &screen));
        Opaque(shown);
        SaveShot(screen, "RenderWindow-scale" + std::to_string(static_cast<int>(dScale * 10)) + ".png");
        EXPECT_TRUE(TestImages::ImagesNear(shown, screen, /*nTolerance=*/0));
        // The sprite's own pixels are there: the bar's colour at its middle, in window pixels.
        const int x = static_cast<int>(400 * dScale), y = static_cast<int>(170 * dScale);
        EXPECT_EQ(CPixel8(250, 120, 10, 255), screen.GetPixel(x, y));

        ASSERT_TRUE(CloseWindow());
    }
}

TEST_F(RenderWindowGui, ADirtyTileRepaintsOnlyTheWindowAreaThatShowsIt)
{
    // One tile of the canvas changes: the paint redraws the window pixels that show it (at scale 2 also the column
    // and row after it, whose patterns read its last column and row), not the whole window, and the screen then
    // equals the composed picture again.
    const wxRect tile(2 * CTileGrid::TILE_SIZE, 3 * CTileGrid::TILE_SIZE, CTileGrid::TILE_SIZE, CTileGrid::TILE_SIZE);
    const CPixel8 pxChanged(20, 200, 90, 255);
    for (int nScale : {1, 2})
    {
        SCOPED_TRACE(nScale);
        CRenderWindow* pWindow = OpenWindow(nScale);
        ASSERT_TRUE(pWindow);
        CSolidSprite noise, block(CPixel8(250, 120, 10, 255));
        noise.m_nSeed = 4;
        ASSERT_TRUE(noise.Create(nullptr, pWindow, 0, wxRect(30, 20, 300, 200), 10));
        ASSERT_TRUE(block.Create(nullptr, pWindow, 0, tile, 11));
        pWindow->AddTopSprite(&noise);
        pWindow->AddTopSprite(&block);
        ASSERT_TRUE(StartAndShowFrame());
        // Activation re-composes the whole canvas (an inactive window is dimmed), and GTK redraws the whole window
        // as the focus settles: wait until paints rest.
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->IsActivatedWindow(); }));
        ASSERT_TRUE(WaitUntilPaintsRest());
        const wxRect whole(wxPoint(0, 0), pWindow->GetClientSize());

        const wxRect shown(tile.x * nScale, tile.y * nScale, tile.width * nScale, tile.height * nScale);
        const uint64_t nPaints = pWindow->GetPaintCount();
        {
            CRenderLock lock(pWindow);
            block.m_px = pxChanged;
            block.m_bRedraw = true;
        }
        pWindow->UpdateRect(tile);
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] {
            return pWindow->GetPaintCount() > nPaints && pWindow->GetLastPaintArea().Intersects(shown);
        })) << "the changed tile was not painted";

        const wxRect painted = pWindow->GetLastPaintArea();
        EXPECT_TRUE(painted.Contains(shown)) << painted.x << "," << painted.y << " " << painted.width << "x"
                                             << painted.height;
        EXPECT_LE(painted.width, shown.width + nScale);
        EXPECT_LE(painted.height, shown.height + nScale);
        CHalvicImage8 composed, screen;
        ASSERT_TRUE(pWindow->CopyScreen(&composed));
        ASSERT_TRUE(ReadScreen(pWindow, &screen));
        Opaque(composed);
        SaveShot(screen, "RenderWindow-tile-scale" + std::to_string(nScale) + ".png");
        EXPECT_TRUE(TestImages::ImagesNear(composed, screen, /*nTolerance=*/0));
        EXPECT_EQ(pxChanged, screen.GetPixel(shown.x + shown.width / 2, shown.y + shown.height / 2));

        ASSERT_TRUE(CloseWindow());
    }
}

TEST_F(RenderWindowGui, WhereNoPictureReachesTheWindowShowsBlack)
{
    // A new window is painted before any frame is composed, and a canvas lags behind a window that just grew until
    // the next frame: the window pixels no picture covers show black, never what the screen held before.
    CRenderWindow* pWindow = OpenWindow(1.0);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetPaintCount() > 0; })) << "no first paint";
    const wxRect whole(wxPoint(0, 0), pWindow->GetClientSize());
    CHalvicImage8 screen;
    ASSERT_TRUE(ReadScreen(pWindow, &screen));
    SaveShot(screen, "RenderWindow-first-paint.png");
    EXPECT_EQ(0, CountNotBlack(screen, whole));

    // A bright frame over the whole window, then a canvas smaller than the window.
    CSolidSprite bright(CPixel8(240, 230, 220, 255));
    ASSERT_TRUE(bright.Create(nullptr, pWindow, 0, whole, 10));
    pWindow->AddTopSprite(&bright);
    ASSERT_TRUE(StartAndShowFrame());
    const wxSize sizeSmall(300, 200);
    const uint64_t nFrames = pWindow->GetFrameCount();
    pWindow->CRenderCore::SetClientSize(sizeSmall.x, sizeSmall.y);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetFrameCount() > nFrames; }));
    CHalvicImage8 composed;
    ASSERT_TRUE(pWindow->CopyScreen(&composed));
    ASSERT_EQ(sizeSmall, wxSize(composed.m_nWidth, composed.m_nHeight));
    const uint64_t nPaints = pWindow->GetPaintCount();
    pWindow->Refresh(false);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetPaintCount() > nPaints; })) << "no paint";
    ASSERT_TRUE(ReadScreen(pWindow, &screen));
    SaveShot(screen, "RenderWindow-canvas-smaller-than-window.png");

    Opaque(composed);
    int nDiffer = 0;
    for (int y = 0; y < sizeSmall.y; y++)
        for (int x = 0; x < sizeSmall.x; x++)
            nDiffer += !(composed.GetPixel(x, y) == screen.GetPixel(x, y));
    EXPECT_EQ(0, nDiffer) << "the picture's own part shows it";
    EXPECT_EQ(0, CountNotBlack(screen, wxRect(sizeSmall.x, 0, whole.width - sizeSmall.x, whole.height)));
    EXPECT_EQ(0, CountNotBlack(screen, wxRect(0, sizeSmall.y, sizeSmall.x, whole.height - sizeSmall.y)));
    EXPECT_TRUE(CloseWindow());
}

TEST_F(RenderWindowGui, ClickThroughTheXServerReachesTheSprite)
{
    CRenderWindow* pWindow = OpenWindow(1.0);
    ASSERT_TRUE(pWindow);
    std::vector<std::string> rgLog;
    CLogSprite target("target", &rgLog);
    ASSERT_TRUE(target.Create(nullptr, pWindow, 7, wxRect(100, 100, 200, 150), 20));
    pWindow->AddTopSprite(&target);
    ASSERT_TRUE(StartAndShowFrame());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->IsActivatedWindow(); })) << "the window never became active";

    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(pWindow->ClientToScreen(wxPoint(150, 160))));
    ASSERT_TRUE(sim.MouseClick());
    auto has = [&](const std::string& sz) { return std::find(rgLog.begin(), rgLog.end(), sz) != rgLog.end(); };
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return has("target:lup@50,60"); })) << ::testing::PrintToString(rgLog);
    EXPECT_TRUE(has("target:ldown@50,60"));
    EXPECT_TRUE(CloseWindow());
}

TEST_F(RenderWindowGui, CursorsChosenBySpritesReachTheNativeWindow)
{
    // A view's picture cursor shows on the screen until a stock cursor replaces it.
    CRenderWindow* pWindow = OpenWindow(1.0);
    ASSERT_TRUE(pWindow);
    CRenderCore& core = *pWindow; // as the sprites reach it
    const wxCursor picking(wxCURSOR_CROSS);
    core.SetCustomCursor(picking);
    EXPECT_TRUE(pWindow->GetCursor().IsSameAs(picking));
    ASSERT_NE(core.GetCustomCursor(), nullptr);
    core.SetStandardCursor(wxCURSOR_HAND);
    EXPECT_FALSE(pWindow->GetCursor().IsSameAs(picking));
    EXPECT_EQ(core.GetCustomCursor(), nullptr);
}

TEST_F(RenderWindowGui, CursorsComeFromXpmData)
{
    CRenderWindow* pWindow = OpenWindow(1.0);
    ASSERT_TRUE(pWindow);
    EXPECT_TRUE(g_App.m_Resource.m_hHandCursor.IsOk()) << "the window builds the views' hand cursor as it starts";
    static const char* const rgCross[] = {"4 4 2 1 1 2", ". c #000000", "# c #FFFFFF", ".#.#", "#.#.", ".#.#", "#.#."};
    static const char* const rgBroken[] = {"not an xpm"};
    EXPECT_TRUE(pWindow->LoadCursor(const_cast<const char**>(rgCross)).IsOk());
    EXPECT_FALSE(pWindow->LoadCursor(const_cast<const char**>(rgBroken)).IsOk());
}

TEST_F(RenderWindowGui, CloseStopsRegisteredThreadsLastFirstWithoutDeadlock)
{
    std::vector<std::string> rgStopped;
    std::mutex csLog;
    std::vector<std::unique_ptr<CPostingThread>> rgThreads;
    std::vector<std::string> rgLog;
    CLogSprite target("target", &rgLog);
    // The threads start through the window's starters, as the thumbnail loaders do.
    CRenderWindow* pWindow = OpenWindow(1.0, [&](CRenderWindow& window) {
        for (const char* szName : {"first", "second", "third"})
            window.AddThreadStarter([&, szName](CRenderWindow& w) {
                rgThreads.push_back(std::make_unique<CPostingThread>(w, &target, szName, &rgStopped, &csLog));
                return rgThreads.back()->Start();
            });
    });
    ASSERT_TRUE(pWindow);
    ASSERT_EQ(3u, rgThreads.size());
    ASSERT_TRUE(target.Create(nullptr, pWindow, 7, wxRect(0, 0, 10, 10), 20));
    pWindow->AddTopSprite(&target);
    ASSERT_TRUE(StartAndShowFrame());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !target.m_rgMessages.empty(); })) << "posted messages arrive";

    pWindow->Close(true);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; })) << "the window was destroyed";
    EXPECT_EQ((std::vector<std::string>{"third", "second", "first"}), rgStopped);
    EXPECT_EQ(nullptr, g_pMainWindow);
}

TEST_F(RenderWindowGui, CloseDuringADragGivesTheMouseBack)
{
    // A sprite holds the mouse (a drag in progress) when the window is closed: the capture goes with the window
    // instead of the toolkit complaining about a destroyed window that still has it.
    CRenderWindow* pWindow = OpenWindow(1.0);
    ASSERT_TRUE(pWindow);
    std::vector<std::string> rgLog;
    CLogSprite target("target", &rgLog);
    ASSERT_TRUE(target.Create(nullptr, pWindow, 7, wxRect(100, 100, 200, 150), 20));
    pWindow->AddTopSprite(&target);
    ASSERT_TRUE(StartAndShowFrame());
    pWindow->SetMouseCaptureSprite(&target);
    ASSERT_EQ(pWindow, wxWindow::GetCapture());

    wxAssertHandler_t oldHandler = wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString& szCond, const wxString& szMsg) {
            s_rgAsserts.push_back((szCond + ": " + szMsg).ToStdString());
        });
    s_rgAsserts.clear();
    pWindow->Close(true);
    const bool bClosed = CTestRenderWindow::PumpUntil([this] { return !m_pWindow; });
    wxSetAssertHandler(oldHandler);
    ASSERT_TRUE(bClosed) << "the window was destroyed";
    EXPECT_EQ(nullptr, wxWindow::GetCapture());
    EXPECT_TRUE(s_rgAsserts.empty()) << ::testing::PrintToString(s_rgAsserts);
}

TEST_F(RenderWindowGui, FailingCreateShowsTheErrinitText)
{
    struct
    {
        const char* szName;
        bool bBasic;           // the basic folder's string table is there (without its pictures)
        const wchar_t* szText; // what the notice says first
        const wchar_t* szFile; // the kind of file its second line names
    } const rgCases[] = {
        {"no string table", false, L"Error init string", L"resource.txt"},
        {"no pictures", true, L"Can not init application.", L".png"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CTempDir dir;
        std::string szFolder = dir.Path() + "/";
        if (c.bBasic)
        {
            szFolder = ResourceFolder::CopyBasic(dir);
            for (const auto& entry : std::filesystem::directory_iterator(szFolder + "basic"))
                if (entry.path().extension() == ".png")
                    std::filesystem::remove(entry.path());
        }
        // A table loaded by an earlier test of this process must not answer for a table that fails to load.
        g_App.m_StringTab.Clear();
        m_rgNotices.clear();
        EXPECT_FALSE(OpenWindow(1.0, [&](CRenderWindow& window) {
            window.SetResourceFolder(std::wstring(szFolder.begin(), szFolder.end()));
        }));
        ASSERT_EQ(1u, m_rgNotices.size());
        // The notice's first line is the old text, its second names the missing file.
        EXPECT_TRUE(m_rgNotices[0].StartsWith(wxString(c.szText) + wxS("\nMissing or unreadable file: ")))
            << m_rgNotices[0];
        EXPECT_TRUE(m_rgNotices[0].Contains(c.szFile)) << m_rgNotices[0];
        m_pWindow->Destroy();
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
    }
}

TEST_F(RenderWindowGui, MaximiseFillsTheDisplayAndRestoreCentresTheSmallestSize)
{
    CRenderWindow* pWindow = OpenWindow(1.0);
    ASSERT_TRUE(pWindow);
    const wxRect area = wxDisplay(0u).GetClientArea();
    pWindow->Maximize(true);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetSize() == area.GetSize(); })) << "maximised";
    EXPECT_TRUE(pWindow->IsMaximized());
    pWindow->Maximize(false);
    const wxSize restored(CRenderWindow::MIN_WIDTH, CRenderWindow::MIN_HEIGHT);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetSize() == restored; })) << "restored";
    EXPECT_FALSE(pWindow->IsMaximized());
    EXPECT_EQ(wxPoint(area.x + (area.width - restored.x) / 2, area.y + (area.height - restored.y) / 2),
              pWindow->GetPosition());
    // The canvas follows the client size, and the frame sprite the canvas.
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetCanvasSize() == pWindow->GetClientSize(); }));
    EXPECT_EQ(wxRect(wxPoint(0, 0), pWindow->GetCanvasSize()), pWindow->GetFrame().m_rectInParent);
}
