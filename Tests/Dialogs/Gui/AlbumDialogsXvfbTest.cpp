// The album's catalogue and tag dialogs on a real X display in the real font: every caption of the catalogue's
// condition rows shows whole in its name column (the shipped captions and a longer translation), and the tag
// dialog's remove button shows its cross on the dark button. Screenshots for a person to look at
// (<build>/RenderWindow/catalogue-dialog*.png, tag-dialog.png).
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/Localize.h"
#include "Src/Dialogs/Album/AddCatalogDlg.h"
#include "Src/Dialogs/Album/AddTagDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
// The window holds the whole catalogue dialog.
const wxSize DIALOG_WINDOW(CTestRenderWindow::MIN_WIDTH, 760);
// Wall-clock time a dialog is given to fade in fully before it is shot.
constexpr int FADE_MS = 600;
// A pixel of the remove button's cross is at least this much brighter (sum of red, green and blue) than the
// button's own darkest pixel.
constexpr int CROSS_CONTRAST = 150;

class AlbumDialogsXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        m_pWindow = CTestRenderWindow::Open(DIALOG_WINDOW);
        ASSERT_TRUE(m_pWindow);
    }
    void TearDown() override
    {
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }

    // Lets the popup fade in fully, and the frames showing it be painted; the screen as the window shows it into
    // *pScreen when asked.
    void ShowFully(CHalvicImage8* pScreen = nullptr)
    {
        CTestRenderWindow::PumpUntil([] { return false; }, FADE_MS);
        if (pScreen)
        {
            EXPECT_TRUE(m_pWindow->CopyScreen(pScreen));
        }
    }

    // Opens the catalogue dialog with every group open, checks that each row's name ends within the name column
    // and shoots the screen; then cancels.
    void ExpectCaptionsWhole(const std::string& szShot)
    {
        CAddCatalogDlg dlg;
        ASSERT_TRUE(dlg.Create(CAddCatalogDlg::LAYOUT_NAME, wxRect()));
        m_pWindow->ExpectModal([&](CPopupSprite&) {
            CSPropertyList& list = dlg.GetPropertyList();
            for (unsigned int nGroup :
                 {CAddCatalogDlg::GROUP_BASIC, CAddCatalogDlg::GROUP_TIME, CAddCatalogDlg::GROUP_EXIF})
                dlg.GetGroup(nGroup)->m_bExpanded = true;
            list.UpdateTable();
            ASSERT_GT(list.GetItemCount(), 0);
            for (int i = 0; i < list.GetItemCount(); ++i)
            {
                const TREE_ITEM_FLAT row = list.GetItem(i);
                const int nEnd = row.nLevel * CSTree::LEVEL_INDENT + CSPropertyList::NAME_INSET +
                                 static_cast<int>(row.pNode->m_bmpName.m_nWidth);
                EXPECT_LE(nEnd, list.GetLeftLen()) << "cut: " << wxString(row.pNode->m_strName.m_pStr);
            }
            EXPECT_GE(list.m_rectInParent.width - list.GetLeftLen(), CAddCatalogDlg::MIN_VALUE_ROOM)
                << "the values keep their room";
            ShowFully();
            EXPECT_FALSE(m_pWindow->WriteScreen(szShot).empty());
            dlg.OnCancel();
        });
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), dlg.DoModal());
    }

    CShellFolders m_folders;
    CScopedEnv m_config{"XDG_CONFIG_HOME", m_folders.File("config")};
    CTempDir m_dir;
    wxWeakRef<CTestRenderWindow> m_pWindow;
};

TEST_F(AlbumDialogsXvfb, TheCatalogueShowsEveryCaptionWhole)
{
    ExpectCaptionsWhole("catalogue-dialog");
}

TEST_F(AlbumDialogsXvfb, ALongerTranslationOfTheCaptionsShowsWholeToo)
{
    // A language whose date captions run longer than the built-in ones, overlaid as a language file is, and the
    // built-in texts put back afterwards.
    const std::wstring szFrom = Str("FromTime"), szTo = Str("ToTime");
    const auto overlay = [&](const std::string& szName, const std::wstring& szFromText, const std::wstring& szToText) {
        const std::string szFile = m_dir.File(szName);
        const wxString szText = wxString::Format(wxS("[StringTab]\n\"FromTime\"=\"%s\"\n\"ToTime\"=\"%s\"\n"),
                                                 wxString(szFromText), wxString(szToText));
        const wxScopedCharBuffer utf8 = szText.utf8_str();
        WriteBytes(szFile, std::vector<uint8_t>(utf8.data(), utf8.data() + utf8.length()));
        CLocalize localize;
        return localize.ReplaceWithFile(wxString::FromUTF8(szFile).wc_str());
    };
    ASSERT_TRUE(overlay("long.txt", L"Datum ab (Jahr-Monat-Tag)", L"Datum bis (Jahr-Monat-Tag)"));
    ExpectCaptionsWhole("catalogue-dialog-long-captions");
    EXPECT_TRUE(overlay("built-in.txt", szFrom, szTo));
}

TEST_F(AlbumDialogsXvfb, TheTagDialogsRemoveButtonShowsItsCross)
{
    const std::wstring szPhoto = wxString::FromUTF8(m_dir.File("dune.jpg")).ToStdWstring();
    CImageCodec codec;
    ASSERT_TRUE(codec.SaveJpegFile(szPhoto.c_str(), TestImages::Noise8(32, 16, 5).get(), 90, 72));
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(szPhoto.c_str()));
    meta.m_Info.m_strKeywords = L"sand dune";
    ASSERT_TRUE(CMetaData::SaveExifToFile(szPhoto.c_str(), &meta.m_Info));

    CAddTagDlg dlg;
    dlg.m_szPath = szPhoto;
    ASSERT_TRUE(dlg.Create(CAddTagDlg::LAYOUT_NAME, wxRect()));
    m_pWindow->ExpectModal([&](CPopupSprite&) {
        // A photo tag chosen: the remove button is live.
        dlg.GetPhotoList()->SelectItem(0, true, false);
        CHalvicImage8 screen;
        ShowFully(&screen);
        auto* pRemove = dynamic_cast<CSButton*>(dlg.GetDlgItem(CAddTagDlg::IDC_REMOVE));
        ASSERT_TRUE(pRemove);
        EXPECT_TRUE(pRemove->IsEnable());
        EXPECT_FALSE(m_pWindow->WriteScreen("tag-dialog").empty());
        // The cross: pixels inside the button far brighter than its dark face.
        const wxRect rc(pRemove->ClientToTop(wxPoint(0, 0)), pRemove->m_rectInParent.GetSize());
        ASSERT_TRUE(wxRect(0, 0, int(screen.m_nWidth), int(screen.m_nHeight)).Contains(rc));
        int nDarkest = 3 * 255, nBrightest = 0;
        for (int y = rc.y + 2; y < rc.GetBottom() - 1; ++y)
            for (int x = rc.x + 2; x < rc.GetRight() - 1; ++x)
            {
                const CPixel8 p = screen.GetPixel(x, y);
                const int nSum = p.r + p.g + p.b;
                nDarkest = std::min(nDarkest, nSum);
                nBrightest = std::max(nBrightest, nSum);
            }
        EXPECT_GE(nBrightest - nDarkest, CROSS_CONTRAST) << "the remove button shows no picture";
        dlg.OnCancel();
    });
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), dlg.DoModal());
}
} // namespace
