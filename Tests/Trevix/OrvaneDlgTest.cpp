// The main window's pure rules, without a window: which user manual a language opens (a language name that is not a
// plain word never reaches the file name), the shipped HTML manual in its place, and the hot spot read from a
// cursor's XPM data.
#include "Src/Trevix/OrvaneDlg.h"

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Tests/Common/TestEnv.h"

namespace
{
TEST(OrvaneDlg, ManualPathFollowsTheLanguage)
{
    struct
    {
        const char* pszLanguage;
        const char* pszManual;
    } const rgCases[] = {
        {"", "/opt/trevix/Trevix 8_Pro_User_Manual .pdf"},
        {"English", "/opt/trevix/Trevix 8_Pro_User_Manual .pdf"},
        {"english", "/opt/trevix/Trevix 8_Pro_User_Manual .pdf"},
        {"Deutsch", "/opt/trevix/Trevix 8 pro.pdf"},
        {"DEUTSCH", "/opt/trevix/Trevix 8 pro.pdf"},
        {"French", "/opt/trevix/Trevix5Pro_French.pdf"},
        {"Chinese Simplified", "/opt/trevix/Trevix5Pro_Chinese Simplified.pdf"},
        // Names that would reach outside the program folder or carry a line end read as English.
        {"../../etc/passwd", "/opt/trevix/Trevix 8_Pro_User_Manual .pdf"},
        {"French\r", "/opt/trevix/Trevix 8_Pro_User_Manual .pdf"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszLanguage);
        EXPECT_EQ(wxString(c.pszManual), COrvaneDlg::ManualPath(wxS("/opt/trevix"), c.pszLanguage));
    }
    EXPECT_EQ(wxString("/opt/trevix/Trevix 8 pro.pdf"), COrvaneDlg::ManualPath(wxS("/opt/trevix/"), wxS("Deutsch")))
        << "a folder given with its trailing slash";
}

// Help opens the language's manual where one lies beside the program, else the shipped HTML pages; with neither
// there is nothing to open (and the Help button is greyed).
TEST(OrvaneDlg, FindManualPrefersTheLanguagesManualThenTheShippedPages)
{
    CTempDir folder;
    EXPECT_TRUE(COrvaneDlg::FindManual(wxString(folder.Path()), wxS("French")).empty());

    ASSERT_EQ(0, mkdir(folder.File("manual").c_str(), 0700));
    std::ofstream(folder.File("manual/index.html")) << "<html></html>";
    const wxString szShipped(folder.File("manual/index.html"));
    EXPECT_EQ(szShipped, COrvaneDlg::FindManual(wxString(folder.Path()), wxS("French")));
    EXPECT_EQ(szShipped, COrvaneDlg::FindManual(wxString(folder.Path() + "/"), wxS("")));

    std::ofstream(folder.File("Trevix5Pro_French.pdf")) << "%PDF";
    EXPECT_EQ(wxString(folder.File("Trevix5Pro_French.pdf")),
              COrvaneDlg::FindManual(wxString(folder.Path()), wxS("French")));
    EXPECT_EQ(szShipped, COrvaneDlg::FindManual(wxString(folder.Path()), wxS("English")))
        << "no English manual beside the program";
}
} // namespace
