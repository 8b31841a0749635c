// Copy and paste of the editor page through the real clipboard of an X display: a soft selection copied in one
// editor page pastes in a second one as a layer with the same pixels (within one level), and a picture that another
// X client owns on the clipboard pastes as a layer too. Screenshots are kept in the build tree.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <wx/clipbrd.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Edit/Commands/EditClipboard.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"

namespace
{
// The round trip 8 -> 16 -> 8 bits (sRGB to the working space and back) may move a level by one.
constexpr int ROUND_TRIP_TOLERANCE = 1;

class EditClipboardXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the clipboard needs a display (the tests run under xvfb-run)";
    }
};

// Waits until the page's view has shown the document as it is now (the refresh road ran once more).
void ShowChange(CSEditPage& page)
{
    const uint64_t nSeen = page.GetDocumentChangeCount();
    page.GetDoc().SetContentChangedFlag();
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return page.GetDocumentChangeCount() > nSeen; }));
}

// Waits until the layers panel lists both layers and the window has drawn the recomposed view, so the screenshot
// shows the pasted layer.
void ShowPasted(CTestRenderWindow& window, CSEditPage& page)
{
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return page.GetLayerPage().GetList().GetItemCount() == 2; }))
        << "the layers panel lists the pasted layer";
    EXPECT_TRUE(ShowEditFrame(window, page.GetView()));
}

// The layer's pixels as 8-bit display colours.
std::unique_ptr<CHalvicImage8> Layer8(COVDoc& doc, int nLayer)
{
    auto p = std::make_unique<CHalvicImage8>();
    EXPECT_TRUE(doc.GetLayer(nLayer)->m_Bmp.To8Bit(p.get(), 1));
    return p;
}

// Another X client: a child process that owns the CLIPBOARD selection with a PNG and answers requests for its
// targets and for the PNG, until it loses the selection or is ended. Started before the caller pastes.
class CClipboardOwner
{
public:
    ~CClipboardOwner()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // False when the child could not start or did not take the selection.
    bool Start(const std::vector<uint8_t>& rgPng)
    {
        int rgPipe[2];
        if (pipe(rgPipe) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0)
        {
            close(rgPipe[0]);
            Serve(rgPng, rgPipe[1]);
            _exit(0);
        }
        close(rgPipe[1]);
        char c = 0;
        const bool bReady = m_pid > 0 && read(rgPipe[0], &c, 1) == 1 && c == '1';
        close(rgPipe[0]);
        return bReady;
    }

private:
    static void Serve(const std::vector<uint8_t>& rgPng, int nReady)
    {
        Display* pDisplay = XOpenDisplay(nullptr);
        if (!pDisplay)
            return;
        const Window window = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(pDisplay, "CLIPBOARD", False);
        const Atom targets = XInternAtom(pDisplay, "TARGETS", False);
        const Atom png = XInternAtom(pDisplay, "image/png", False);
        XSetSelectionOwner(pDisplay, clipboard, window, CurrentTime);
        XSync(pDisplay, False);
        const char c = XGetSelectionOwner(pDisplay, clipboard) == window ? '1' : '0';
        if (write(nReady, &c, 1) != 1 || c != '1')
            return;
        close(nReady);
        for (;;)
        {
            XEvent event;
            XNextEvent(pDisplay, &event);
            if (event.type == SelectionClear)
                break;
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& req = event.xselectionrequest;
            XSelectionEvent reply = {};
            reply.type = SelectionNotify;
            reply.display = req.display;
            reply.requestor = req.requestor;
            reply.selection = req.selection;
            reply.target = req.target;
            reply.time = req.time;
            reply.property = None;
            if (req.target == targets)
            {
                const Atom rgOffered[2] = {targets, png};
                XChangeProperty(pDisplay, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(rgOffered), 2);
                reply.property = req.property;
            }
            else if (req.target == png)
            {
                XChangeProperty(pDisplay, req.requestor, req.property, png, 8, PropModeReplace, rgPng.data(),
                                static_cast<int>(rgPng.size()));
                reply.property = req.property;
            }
            XSendEvent(pDisplay, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
            XFlush(pDisplay);
        }
        XCloseDisplay(pDisplay);
    }

    pid_t m_pid = -1;
};

TEST_F(EditClipboardXvfb, SoftSelectionCopiedInOnePagePastesInAnother)
{
    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open();
    ASSERT_TRUE(pWindow);
    CQuietEditHost host;
    std::unique_ptr<CSEditPage> pFirst = OpenEditPage(*pWindow, host, *TestImages::Ramp16(300, 200));
    ASSERT_TRUE(pFirst);
    COVDoc& docFirst = pFirst->GetDoc();
    ASSERT_TRUE(docFirst.m_chSelection.Create(300, 200));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            docFirst.m_chSelection.Set(x, y, x >= 50 && x < 250 && y >= 40 && y < 160 ? uint8_t(x - 50 + 20) : 0);
    CHalvicImage8 copied;
    ASSERT_TRUE(MakeClipboardPicture(docFirst, &copied));
    pFirst->Copy();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([] {
        wxClipboardLocker lock;
        return !!lock && wxTheClipboard->IsSupported(wxDF_BITMAP);
    })) << "the copy did not reach the clipboard";
    pWindow->RemoveMe(pFirst.get());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !pWindow->IsTopSprite(pFirst.get()); }));
    pFirst->Free(true);
    pFirst.reset();

    std::unique_ptr<CSEditPage> pSecond = OpenEditPage(*pWindow, host, *TestImages::Flat16(400, 300, CPixel16(0, 0, 0)));
    ASSERT_TRUE(pSecond);
    pSecond->Paste();
    COVDoc& doc = pSecond->GetDoc();
    ASSERT_EQ(2, doc.GetLayerCount());
    const std::unique_ptr<CHalvicImage8> pPasted = Layer8(doc, 1);
    EXPECT_EQ((400 - 200) >> 1, doc.GetLayer(1)->m_ptOffset.x);
    EXPECT_TRUE(TestImages::ImagesNear(copied, *pPasted, ROUND_TRIP_TOLERANCE));
    ShowChange(*pSecond);
    ShowPasted(*pWindow, *pSecond);
    EXPECT_FALSE(pWindow->WriteScreen("edit-clipboard-paste").empty());
    CloseEditPage(pWindow, pSecond);
}

TEST_F(EditClipboardXvfb, PictureOfAnotherClientPastesAsALayer)
{
    const std::string szPng = TestEnv::BuildDir() + "/edit-clipboard-source.png";
    const std::unique_ptr<CHalvicImage8> pSource = TestImages::Ramp8(64, 48);
    ASSERT_TRUE(pSource->SaveToFile(std::wstring(szPng.begin(), szPng.end()).c_str(), /*bWithAlpha=*/true));
    std::vector<uint8_t> rgPng;
    {
        FILE* p = std::fopen(szPng.c_str(), "rb");
        ASSERT_TRUE(p);
        for (int c; (c = std::fgetc(p)) != EOF;)
            rgPng.push_back(static_cast<uint8_t>(c));
        std::fclose(p);
    }
    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open();
    ASSERT_TRUE(pWindow);
    CQuietEditHost host;
    std::unique_ptr<CSEditPage> pPage = OpenEditPage(*pWindow, host, *TestImages::Flat16(200, 100, CPixel16(0, 0, 0)));
    ASSERT_TRUE(pPage);
    // The program gives up what it may own on the clipboard before the other client takes it.
    {
        wxClipboardLocker lock;
        if (!!lock)
            wxTheClipboard->Clear();
    }
    CClipboardOwner owner;
    ASSERT_TRUE(owner.Start(rgPng));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([] {
        wxClipboardLocker lock;
        return !!lock && wxTheClipboard->IsSupported(wxDF_BITMAP);
    })) << "the other client's picture is not offered";
    pPage->Paste();
    COVDoc& doc = pPage->GetDoc();
    ASSERT_EQ(2, doc.GetLayerCount());
    EXPECT_TRUE(TestImages::ImagesNear(*pSource, *Layer8(doc, 1), ROUND_TRIP_TOLERANCE));
    ShowChange(*pPage);
    ShowPasted(*pWindow, *pPage);
    EXPECT_FALSE(pWindow->WriteScreen("edit-clipboard-other-client").empty());
    CloseEditPage(pWindow, pPage);
}
} // namespace
