// The album pages' test fixture.
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

#include <filesystem>
#include <fstream>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/SearchPathStore.h"
#include "Tests/Trevix/StandInPages.h"

namespace fs = std::filesystem;

// Builds the surroundings an album page test runs in and drives the page on the headless window.
// The constructor readies the settings, the dialog window and the temp roots; a test then writes
// its files and calls StartPage, which has to come before the helpers that look at the list, since
// they go through m_pPage. Those helpers find items by display name in the list as it stands, so a
// refill can change their answer. DevelopFile stands for the main window's side: it notes the
// layer count instead of the document pointer and reports success, so a test reads later what the
// page asked for.
bool CRecordingAlbumHost::DevelopFile(const wxString& szPath, int nOpenMode, const COVDoc* pDoc, int nStartAction)
{
    rgOpened.push_back({szPath.ToStdWstring(), nOpenMode, pDoc ? pDoc->GetLayerCount() : 0, nStartAction});
    return true;
}

CAlbumPageFixture::CAlbumPageFixture()
{
    EXPECT_TRUE(g_Data.Init(m_shell.Paths(), /*bSweepTemp=*/false));
    CDialogSprite::SetDialogWindow(&m_h); // the name dialogs and message boxes open on the harness
    g_Data.m_rgFavFolders.clear();
    g_Data.m_szLastAlbum[0] = 0;
    m_szHome = m_dir.File("home");
    m_szVolumes = m_dir.File("volumes");
    fs::create_directories(m_szHome);
    fs::create_directories(m_szVolumes);
    // A search path is set, so showing the search page does not start the first-visit question; the tests of that
    // question clear it.
    _SEARCH_PATH_ home;
    wcsncpy(home.szPath, FolderPath("home").c_str(), CONFIG_PATH_LEN - 1);
    ReplaceSearchPaths({home});
}

CAlbumPageFixture::~CAlbumPageFixture()
{
    // The page is freed first, while the harness window it was created on still exists, and the
    // pump then delivers what is still queued. Without StartPage there is no page to free.
    if (m_pPage)
    {
        m_pPage->Free(true);
        m_pPage.reset();
    }
    m_h.Pump();
    CDialogSprite::SetDialogWindow(nullptr);
}

std::string CAlbumPageFixture::Put(const std::string& szRelative, const std::string& szContent)
{
    const std::string szPath = m_dir.File(szRelative);
    fs::create_directories(fs::path(szPath).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the content is written
    // out before the path is returned.
    std::ofstream(szPath, std::ios::binary) << szContent;
    return szPath;
}

void CAlbumPageFixture::MakeFolder(const std::string& szRelative)
{
    fs::create_directories(m_dir.File(szRelative));
}

std::wstring CAlbumPageFixture::FolderPath(const std::string& szRelative) const
{
    std::string sz = m_dir.File(szRelative);
    if (sz.back() != '/')
        sz += '/';
    return wxString::FromUTF8(sz).ToStdWstring();
}

bool CAlbumPageFixture::StartPage(int nWidth, int nHeight)
{
    m_pPage = std::make_unique<CSAlbumPage>(L"Album");
    // Host, roots and index are set before Create and Init, so the page starts on the test's own
    // from the first step.
    m_pPage->SetHost(&m_host);
    m_pPage->GetFolderPage()->SetRootPaths({FolderPath("home"), FolderPath("volumes")});
    m_pPage->GetSearchPage()->SetIndex(&m_index);
    // Below the window's title strip, as the main window places its tab frame.
    if (!m_pPage->Create(nullptr, &m_h, 1, wxRect(PAGE_X, PAGE_Y, nWidth, nHeight), 2))
        return false;
    m_h.AddTopSprite(m_pPage.get());
    m_pPage->MoveSprite(PAGE_X, PAGE_Y, nWidth, nHeight);
    const bool bInit = m_pPage->GetFolderPage()->Init();
    Settle();
    return bInit;
}

void CAlbumPageFixture::Settle()
{
    m_h.Pump();
    m_h.RenderFrame();
    // Drawing the frame can post messages of its own; the second pump delivers them before the
    // test looks.
    m_h.Pump();
}

CPhotoItem* CAlbumPageFixture::Item(const std::wstring& szName) const
{
    const int n = IndexOf(szName);
    return n < 0 ? nullptr : m_pPage->GetPhotoList().GetPhotoItem(n);
}

int CAlbumPageFixture::IndexOf(const std::wstring& szName) const
{
    CSAlbumPhotoList& list = m_pPage->GetPhotoList();
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (szName == list.GetPhotoItem(i)->m_szName)
            return i;
    return -1;
}

wxPoint CAlbumPageFixture::Centre(const std::wstring& szName) const
{
    const CPhotoItem* pItem = Item(szName);
    EXPECT_TRUE(pItem) << "no item " << wxString(szName);
    if (!pItem)
        return wxPoint(-1, -1);
    const wxRect rc = pItem->GetItemRect();
    const wxPoint ptScroll = m_pPage->GetPhotoList().GetScrollOffset();
    // Item rectangles ignore scrolling, so the offset comes off: an item at y 500 and 100 high, in
    // a list scrolled down by 300, has its centre at 500 + 50 - 300 = 250.
    return wxPoint(rc.x + rc.width / 2 - ptScroll.x, rc.y + rc.height / 2 - ptScroll.y);
}

std::vector<std::wstring> CAlbumPageFixture::Names() const
{
    std::vector<std::wstring> rgNames;
    CSAlbumPhotoList& list = m_pPage->GetPhotoList();
    for (int i = 0; i < list.GetItemCount(); ++i)
        rgNames.push_back(list.GetPhotoItem(i)->m_szName);
    return rgNames;
}

void CAlbumPageFixture::EnterSearchMode()
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(m_pPage->GetLeftFrame().SetCurPage(m_pPage->GetSearchPage(), true));
    Settle();
    ASSERT_EQ(1, m_pPage->GetFolderMode());
}

void CAlbumPageFixture::SelectOnly(const std::vector<std::wstring>& rgNames)
{
    CSAlbumPhotoList& list = m_pPage->GetPhotoList();
    for (int i = 0; i < list.GetItemCount(); ++i)
        list.GetPhotoItem(i)->Select(false);
    for (const std::wstring& szName : rgNames)
        if (CPhotoItem* pItem = Item(szName))
            pItem->Select(true);
}
