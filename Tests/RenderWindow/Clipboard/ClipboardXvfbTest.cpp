// The system clipboard in this process on a real X display (the tests run under xvfb-run): text, a file list and
// a bitmap go on the clipboard and come back; a file list wins over a bitmap; a paste after a cut moves the files
// and empties the clipboard, and asks before it replaces anything. One test does it all in order, so no two test
// processes of a parallel run fight over the one clipboard.
#include "Lib/RenderWindow/Clipboard/Clipboard.h"

#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include <glib.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/init.h>

// Only the AddressSanitizer build has the leak checker to switch off (the ThreadSanitizer build has no such runtime).
#if defined(__SANITIZE_ADDRESS__)
#define TREVIX_WITH_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TREVIX_WITH_LSAN 1
#endif
#endif

#if defined(TREVIX_WITH_LSAN) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define TREVIX_LSAN_DISABLE() __lsan_disable()
#else
#define TREVIX_LSAN_DISABLE()
#endif

namespace
{
// Starts the window library once for the process, with GTK's critical warnings made fatal as in the other GUI
// tests. False without a display.
bool StartWindowLibrary()
{
    static const bool s_bStarted = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        // Another GUI test of this binary may have started it already.
        if (wxTheApp)
            return true;
        // GTK's start-up allocations are never freed: the leak check of the sanitizer build ignores what this
        // thread allocates from here on.
        TREVIX_LSAN_DISABLE();
        g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
        static char szName[] = "RenderWindowTests";
        static char* rgArgv[] = {szName, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        return wxEntryStart(argc, rgArgv);
    }();
    return s_bStarted;
}

void WriteText(const std::string& szPath, const std::string& szText)
{
    std::ofstream f(szPath, std::ios::binary);
    f << szText;
}

std::string ReadText(const std::string& szPath)
{
    std::ifstream f(szPath, std::ios::binary);
    return f ? std::string(std::istreambuf_iterator<char>(f), {}) : "<missing>";
}

// A 5 x 3 picture: opaque colours, one half-transparent and one clear pixel.
void MakePicture(CHalvicImage8& img)
{
    ASSERT_TRUE(img.Create(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.PutPixel(x, y, CPixel8(static_cast<uint8_t>(40 * x), static_cast<uint8_t>(80 * y), 7, 255));
    img.PutPixel(1, 1, CPixel8(200, 100, 50, 128));
    img.PutPixel(4, 2, CPixel8(0, 0, 0, 0));
}
} // namespace

TEST(ClipboardXvfb, TextFilesAndBitmapsRoundTripInProcess)
{
    if (!StartWindowLibrary())
        GTEST_SKIP() << "the clipboard needs a display (the tests run under xvfb-run)";

    {
        SCOPED_TRACE("text");
        const wxString szText = wxString::FromUTF8("Trevix \xc3\xa9t\xc3\xa9 \xe2\x86\x92 \xe5\x86\x99\xe7\x9c\x9f");
        ASSERT_TRUE(CClipboard::SetContent(szText));
        EXPECT_TRUE(CClipboard::HaveContent(wxDF_UNICODETEXT));
        EXPECT_EQ(szText, CClipboard::GetTextContent());
        EXPECT_TRUE(CClipboard::GetFileNames().empty());
    }

    CTempDir dir;
    const std::string szSrc = dir.File("src"), szDst = dir.File("dst");
    ASSERT_EQ(0, mkdir(szSrc.c_str(), 0755));
    ASSERT_EQ(0, mkdir(szDst.c_str(), 0755));
    {
        SCOPED_TRACE("file list");
        EXPECT_FALSE(CClipboard::CutOrCopyFiles(wxArrayString()));
        wxArrayString rgNames;
        rgNames.Add(wxString::FromUTF8((szSrc + "/a photo.png").c_str()));
        rgNames.Add(wxString::FromUTF8((szSrc + "/b\xc3\xa9.txt").c_str()));
        wxTheClipboard->Open();
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
        ASSERT_TRUE(CClipboard::CutOrCopyFiles(rgNames));
        EXPECT_TRUE(CClipboard::HaveContent(wxDF_FILENAME));
        EXPECT_EQ(rgNames, CClipboard::GetFileNames());
    }

    CHalvicImage8 picture;
    MakePicture(picture);
    {
        SCOPED_TRACE("bitmap");
        ASSERT_TRUE(CClipboard::CopyBitmap(&picture));
        EXPECT_TRUE(CClipboard::HaveContent(wxDF_BITMAP));
        EXPECT_FALSE(CClipboard::HaveContent(wxDF_FILENAME)) << "a bitmap empties the clipboard first";
        CHalvicImage8 back;
        ASSERT_TRUE(CClipboard::GetBitmap(&back));
        ASSERT_EQ(5u, back.m_nWidth);
        ASSERT_EQ(3u, back.m_nHeight);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
            {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                const CPixel8 p = picture.GetPixel(x, y), q = back.GetPixel(x, y);
                EXPECT_EQ(p.a, q.a);
                if (p.a == 0)
                    continue;
                // Opaque pixels come back exactly; the half-transparent one may lose a level to premultiplied
                // storage on the way.
                const int nTolerance = p.a == 255 ? 0 : 2;
                EXPECT_NEAR(p.r, q.r, nTolerance);
                EXPECT_NEAR(p.g, q.g, nTolerance);
                EXPECT_NEAR(p.b, q.b, nTolerance);
            }
    }

    {
        SCOPED_TRACE("a file list wins over a bitmap");
        const std::string szPng = szSrc + "/listed.png";
        CHalvicImage8 listed;
        ASSERT_TRUE(listed.Create(2, 2));
        for (uint32_t i = 0; i < 4; ++i)
            listed.m_pBits[i] = CPixel8(9, 9, 9, 255);
        ASSERT_TRUE(listed.SaveToFile(wxString::FromUTF8(szPng.c_str()).wc_str(), true));
        // Another program may offer both at once: one composite object with a bitmap and a file list.
        wxImage image;
        ASSERT_TRUE(picture.ConvertToImage(image, true));
        auto* pBoth = new wxDataObjectComposite;
        pBoth->Add(new wxBitmapDataObject(wxBitmap(image)), /*preferred=*/true);
        auto* pFiles = new wxFileDataObject;
        pFiles->AddFile(wxString::FromUTF8(szPng.c_str()));
        pBoth->Add(pFiles);
        ASSERT_TRUE(wxTheClipboard->Open());
        ASSERT_TRUE(wxTheClipboard->SetData(pBoth));
        wxTheClipboard->Close();
        ASSERT_TRUE(CClipboard::HaveContent(wxDF_BITMAP));
        ASSERT_TRUE(CClipboard::HaveContent(wxDF_FILENAME));
        CHalvicImage8 back;
        ASSERT_TRUE(CClipboard::GetBitmap(&back));
        EXPECT_EQ(2u, back.m_nWidth);
        // A listed file that is no picture gives false, not the bitmap.
        wxArrayString rgNames;
        rgNames.Add(wxString::FromUTF8((szSrc + "/missing.png").c_str()));
        ASSERT_TRUE(CClipboard::CutOrCopyFiles(rgNames));
        EXPECT_FALSE(CClipboard::GetBitmap(&back));
    }

    {
        SCOPED_TRACE("paste after a cut");
        WriteText(szSrc + "/one.txt", "one");
        WriteText(szSrc + "/two.txt", "new two");
        WriteText(szDst + "/two.txt", "old two");
        wxArrayString rgNames;
        rgNames.Add(wxString::FromUTF8((szSrc + "/one.txt").c_str()));
        rgNames.Add(wxString::FromUTF8((szSrc + "/two.txt").c_str()));
        ASSERT_TRUE(CClipboard::SetContent("clear the list first"));
        ASSERT_TRUE(CClipboard::CutOrCopyFiles(rgNames));
        int nAsked = 0;
        PASTE_REPORT report;
        EXPECT_TRUE(CClipboard::PasteFile(wxString::FromUTF8(szDst.c_str()), /*bCut=*/true,
                                          [&](const PASTE_CONFLICT&) {
                                              ++nAsked;
                                              return PasteAnswer::Skip;
                                          },
                                          &report));
        EXPECT_EQ(1, nAsked);
        EXPECT_EQ(1, report.nDone);
        EXPECT_EQ(1, report.nSkipped);
        EXPECT_EQ("one", ReadText(szDst + "/one.txt"));
        EXPECT_EQ("<missing>", ReadText(szSrc + "/one.txt"));
        EXPECT_EQ("old two", ReadText(szDst + "/two.txt"));
        EXPECT_EQ("new two", ReadText(szSrc + "/two.txt"));
        EXPECT_TRUE(CClipboard::GetFileNames().empty()) << "a cut that moved files empties the clipboard";
        EXPECT_TRUE(CClipboard::PasteFile(wxString::FromUTF8(szDst.c_str()), true)) << "an empty list pastes nothing";
    }
}
