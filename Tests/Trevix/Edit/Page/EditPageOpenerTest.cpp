// Opening a photo file in an editor page of the main tab frame on a headless window: the page added, current, owned
// by the frame, titled with the file name, marked as a plug-in page in the host plug-in start modes 1-3 and holding
// its first undo step; the page of an open file is found by its path (normalised, letter case kept); a file that
// does not load and a page whose creation fails (a missing picture strip) add no page and tell the user why.
#include <cctype>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"
#include "Src/Trevix/MainTabFrame.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"
#include "Tests/Trevix/ShellFixture.h"

namespace fs = std::filesystem;

namespace
{
class EditPageOpener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_frame.Create(nullptr, &m_h, 100, wxRect(0, 0, 100, 100), 2));
        m_h.AddTopSprite(&m_frame);
        m_frame.MoveSprite(2, 40, 1196, 758);
        std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(96, 64);
        CHalvicImage8 image;
        ASSERT_TRUE(pImage->To8Bit(&image, COLOR_SPACE_SRGB));
        m_szPhoto = m_dir.File("Holiday Photo.png");
        ASSERT_TRUE(image.SaveToFile(wxString(m_szPhoto).wc_str(), false));
    }
    void TearDown() override { m_frame.Free(true); }

    bool Open(const std::string& szPath) { return OpenEditPage(m_frame, m_host, szPath, EDIT_OPEN_PHOTO, nullptr) != nullptr; }

    std::string Questions() const
    {
        std::string sz;
        for (const std::string& szCall : m_host.CallsOf("ask:"))
            sz += szCall + ";";
        return sz;
    }

    CSpriteHarness m_h{1280, 900};
    CRecordingEditHost m_host;
    CSMainTabFrame m_frame;
    CTempDir m_dir;
    std::string m_szPhoto;
};

TEST_F(EditPageOpener, PhotoOpensInANewCurrentPageWithItsFirstStep)
{
    ASSERT_TRUE(Open(m_szPhoto));
    ASSERT_EQ(1, m_frame.GetPageCount());
    CSTabPage* pPage = m_frame.GetPage(0);
    ASSERT_TRUE(CSMainTabFrame::IsEditPage(pPage));
    auto* pEdit = static_cast<CSEditPage*>(pPage);
    EXPECT_EQ(std::wstring(L"Holiday Photo.png"), pEdit->GetName());
    EXPECT_EQ(pPage, m_host.m_pShown);
    EXPECT_TRUE(pEdit->m_bAutoDelete) << "the frame's children own it";
    EXPECT_FALSE(pEdit->m_bPluginPage);
    EXPECT_EQ(1, pEdit->GetDoc().GetLayerCount());
    EXPECT_EQ(96u, pEdit->GetView().m_nSrcWidth);
    ASSERT_EQ(1u, pEdit->GetHistory().m_rgHeads.size());
    EXPECT_EQ(std::wstring(Str("hisopen")), pEdit->GetHistory().m_rgHeads[0].szName);
    EXPECT_TRUE(pEdit->IsUnchanged());
    EXPECT_EQ("", Questions());
}

TEST_F(EditPageOpener, PluginStartModesMarkThePage)
{
    for (int nMode : {0, 1, 3, 4, 5, 10})
    {
        SCOPED_TRACE(nMode);
        m_host.m_nStartMode = nMode;
        const std::string szCopy = m_dir.File("mode" + std::to_string(nMode) + ".png");
        fs::copy_file(m_szPhoto, szCopy);
        ASSERT_TRUE(Open(szCopy));
        ASSERT_TRUE(CSMainTabFrame::IsEditPage(m_host.m_pShown)) << "the new page is made current";
        auto* pEdit = static_cast<CSEditPage*>(m_host.m_pShown);
        EXPECT_EQ(nMode >= 1 && nMode <= 3, pEdit->m_bPluginPage) << "modes 4 and 5 are no plug-in modes";
        EXPECT_EQ(nMode == 0, pEdit->GetLayerPage().m_nMemID != 0);
    }
}

TEST_F(EditPageOpener, OpenFileIsFoundByItsNormalisedPath)
{
    ASSERT_TRUE(Open(m_szPhoto));
    const std::string szOther = m_dir.File("other.png");
    fs::copy_file(m_szPhoto, szOther);
    ASSERT_TRUE(Open(szOther));
    ASSERT_EQ(2, m_frame.GetPageCount());
    EXPECT_EQ(m_frame.GetPage(0), FindEditPageOf(m_frame, m_szPhoto));
    EXPECT_EQ(m_frame.GetPage(1), FindEditPageOf(m_frame, m_dir.Path() + "/./x/../other.png"));
    // Letter case makes another file on this system.
    std::string szUpper = m_szPhoto;
    const size_t nName = szUpper.rfind('/') + 1;
    for (size_t i = nName; i < szUpper.size(); ++i)
        szUpper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(szUpper[i])));
    EXPECT_EQ(nullptr, FindEditPageOf(m_frame, szUpper));
    EXPECT_EQ(nullptr, FindEditPageOf(m_frame, wxString()));
}

TEST_F(EditPageOpener, FailuresAddNoPageAndTellWhy)
{
    // A file that is no picture.
    const std::string szBad = m_dir.File("bad.jpg");
    WriteBytes(szBad, {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'});
    EXPECT_FALSE(Open(szBad));
    EXPECT_FALSE(Open(m_dir.File("missing.png")));
    // Each notice names the file and the reason.
    const std::string szCannot = "ask:" + wxString(Str("Cannotopenfile")).ToStdString() + "\n";
    EXPECT_EQ(szCannot + "bad.jpg: " + wxString(Str("openNotAPicture")).ToStdString() + ";" + szCannot +
                  "missing.png: " + wxString(Str("openNoSuchFile")).ToStdString() + ";",
              Questions());
    EXPECT_EQ(0, m_frame.GetPageCount());

    // A page whose creation fails: the skin lacks the edit view's strip.
    m_host.m_rgCalls.clear();
    const fs::path skinFolder(wxString(g_App.m_Skin.m_szSkinFolder).ToStdString());
    CTempDir skinCopy;
    for (const auto& entry : fs::directory_iterator(skinFolder))
        if (entry.path().filename() != "editview.png")
            fs::copy(entry.path(), fs::path(skinCopy.Path()) / entry.path().filename());
    CHalvicSkin skin = g_App.m_Skin;
    skin.m_szSkinFolder = std::wstring(skinCopy.Path().begin(), skinCopy.Path().end()) + L"/";
    g_App.m_BasicRes.SetSkin(&skin);
    const bool bOpened = Open(m_szPhoto);
    g_App.m_BasicRes.SetSkin(nullptr);
    EXPECT_FALSE(bOpened);
    EXPECT_EQ("ask:" + wxString(Str("unexpect")).ToStdString() + ";", Questions());
    EXPECT_EQ(0, m_frame.GetPageCount());
    EXPECT_TRUE(m_frame.m_rgpChilds.size() == 0 || !CSMainTabFrame::IsEditPage(m_frame.m_rgpChilds.back()))
        << "no half-made page left among the frame's children";
    EXPECT_TRUE(m_h.GetHotkeys().GetRecords().empty());
}
} // namespace
