// The album roads' shared start: the folder, the settings and the twin's measurements.
#include "Tests/Trevix/Gui/AlbumRoad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/uiaction.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Dialogs/Extraction/MatWizardDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Src/Trevix/ProgramPageFactory.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/Golden.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace fs = std::filesystem;

namespace AlbumRoad
{
std::vector<uint8_t> MakePhoto(int n)
{
    return MakePhoto(n, PHOTO_W, PHOTO_H);
}

// Pure arithmetic on n and the size, so the same arguments give the same pixels. The result is
// empty when the size is below the thumbnail's or an image cannot be created, and callers must
// check for that before writing it.
std::vector<uint8_t> MakePhoto(int n, int nWidth, int nHeight)
{
    constexpr int THUMB_W = 160, THUMB_H = 120;
    CHalvicImage8 img;
    if (nWidth < THUMB_W || nHeight < THUMB_H || !img.Create(nWidth, nHeight))
        return {};
    // Used as a half width, since the test below takes columns on both sides of the centre: 120 at
    // 1600 wide makes a band of 239 columns, and at 800 wide it is 60.
    const int nBand = 120 * nWidth / PHOTO_W; // the band is as wide a part of every size
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            // The centre moves 61 columns per photo at 1600 wide: photo 0 has it at column 0, so
            // only the right half of its band shows, and photo 23 has it at 1403. The remainder
            // keeps the centre inside the picture for larger n: 27 gives 1647, which becomes 47.
            const bool bBand = std::abs(x - (n * 61 * nWidth / PHOTO_W) % nWidth) < nBand;
            img.m_pBits[size_t(y) * nWidth + x] =
                CPixel8(uint8_t(bBand ? 230 : x * 255 / nWidth), uint8_t(y * 255 / nHeight), uint8_t(n * 10), 255);
        }
    CHalvicImage8 thumb;
    if (!thumb.Create(THUMB_W, THUMB_H))
        return {};
    // The thumbnail takes the nearest source pixel without averaging. At 1600 x 1200, thumbnail
    // pixel (3, 2) is pixel (30, 20) of the photo. Multiplying before dividing keeps this right
    // for sizes that are no whole multiple of 160 x 120.
    for (int y = 0; y < THUMB_H; ++y)
        for (int x = 0; x < THUMB_W; ++x)
            thumb.m_pBits[size_t(y) * THUMB_W + x] =
                img.m_pBits[size_t(y * nHeight / THUMB_H) * nWidth + x * nWidth / THUMB_W];
    ExifThumbJpeg::CAMERA_DATA camera;
    camera.nFNumberTenths = F_NUMBER_TENTHS;
    camera.nExposureNum = 1;
    camera.nExposureDen = EXPOSURE_DEN;
    camera.nIso = ISO;
    // The day runs from 10 to 29, so it has two digits and exists in June for any n from 0 up:
    // photo 7 gets 17, photo 23 gets 13.
    camera.szDateTime = "2024:06:" + std::to_string(10 + n % 20) + " 14:30:00";
    camera.bGps = true;
    camera.dLatitude = 48.137 + n * 0.001;
    camera.dLongitude = -11.575;
    return ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 85), ExifThumbJpeg::Encode(thumb, 80), camera);
}

// The ASSERT macros return from this function at the first failure, leaving the folder half made
// and the settings unsaved. This is why the result is void and why the caller has to look for a
// fatal failure itself.
void MakeFolder(const CShellFolders& folders, FOLDER* pFolder)
{
    const std::string szPhotos = folders.File("home/Photos");
    pFolder->szPhotos = szPhotos;
    fs::create_directories(szPhotos + "/Sub");
    fs::create_directories(folders.File("home/Elsewhere"));
    std::vector<uint8_t>& rgFirst = pFolder->rgFirst;
    for (int i = 0; i < PHOTOS; ++i)
    {
        const std::vector<uint8_t> rg = MakePhoto(i);
        ASSERT_FALSE(rg.empty());
        // Counting from 100 gives every name three digits (photo100 to photo123), so sorting by
        // name and sorting by number give the same order.
        WriteBytes(szPhotos + "/photo" + std::to_string(100 + i) + ".jpg", rg);
        if (i == 0)
            rgFirst = rg;
    }
    // The first 300 bytes keep the start of a real JPEG but not its picture. rgFirst must already
    // be filled by the loop above and hold at least that many bytes.
    WriteBytes(szPhotos + "/broken.jpg", std::vector<uint8_t>(rgFirst.begin(), rgFirst.begin() + 300));
    std::ofstream(szPhotos + "/notes.txt") << "not a photo";
    WriteBytes(szPhotos + "/.hidden.jpg", rgFirst);
    for (const char* psz : {"a.png", "b.png", "c.png"})
    {
        CHalvicImage8 png;
        ASSERT_TRUE(png.Create(64, 48));
        // Each PNG is one flat colour, and the files differ by one step in the third channel: 200
        // for a.png, 201 for b.png, 202 for c.png.
        std::fill_n(png.m_pBits, png.m_nTotalPixel, CPixel8(40, 120, uint8_t(200 + psz[0] - 'a'), 255));
        ASSERT_TRUE(png.SaveToFile(wxString::FromUTF8(szPhotos + "/Sub/" + psz).wc_str(), false));
    }
    // This overload throws when the link cannot be made, also when it already exists, so the
    // function expects a fresh home folder and cannot run twice on the same one.
    fs::create_directory_symlink(folders.File("home/Elsewhere"), szPhotos + "/Link");
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    // A photo index cut short by a crash: the version byte and the start of a record, then garbage.
    std::vector<uint8_t> rgIndex = {3, 0x20, 0x00, 0x00, 0x00};
    // The garbage is the same on every run. As 131 is odd, the sequence passes through all 256
    // byte values before it repeats; it starts 7, 138, 13.
    for (int i = 0; i < 4096; ++i)
        rgIndex.push_back(uint8_t(i * 131 + 7));
    WriteBytes(wxString(folders.Paths().szUserData + "/PhotoScan.db").utf8_str().data(), rgIndex);
    pFolder->szFolder = wxString::FromUTF8(szPhotos + "/").ToStdWstring();
    wcscpy(g_Data.m_szLastAlbum, pFolder->szFolder.c_str());
    g_Data.m_rgSearchPaths.clear();
    // The program under test is a process of its own and sees nothing of this g_Data in memory;
    // the folder reaches it only through the saved settings.
    ASSERT_TRUE(g_Data.SaveConfig());
}

bool NameAlbumFolder(const CShellFolders& folders, const std::string& szFolder)
{
    if (!g_Data.Init(folders.Paths(), /*bSweepTemp=*/false))
        return false;
    // The slash is added here, so a name that already ends in one would be stored with two.
    wcscpy(g_Data.m_szLastAlbum, wxString::FromUTF8(szFolder + "/").wc_str());
    g_Data.m_rgSearchPaths.clear();
    return g_Data.SaveConfig();
}

// Where the extraction entry of one photo's pop-up menu and the chooser's in/out tile lie: the menu measured on the
// photo, the chooser built as the entry builds it.
bool MeasureExtraction(COrvaneDlg* pWindow, CSAlbumPage* pAlbum, PLACES* pPlaces)
{
    const auto screenOf = [&](const CSprite& sprite, const wxRect& rc) {
        return pWindow->ClientToScreen(sprite.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    };
    std::map<uint32_t, wxPoint> entries;
    // The count is checked before the entry is read, because operator[] on a missing command would
    // insert the point (0, 0) and pass it off as a measured place.
    if (!MeasureMenu(pWindow, pAlbum, EXTRACTED_PHOTO, &entries) || !entries.count(AlbumCmd::EXTRACT))
        return false;
    pPlaces->ptExtractEntry = entries[AlbumCmd::EXTRACT];

    // The chooser is built as the entry builds it, centred on the window, without its modal run.
    CMatWizardDlg chooser;
    const CMeasuredDialog measured(chooser);
    if (!chooser.Create(L"IDD_DLG_MATWIZARD", wxRect()) || !chooser.OnInitDialog())
        return false;
    // The tile's ID in the panel is one above its method number.
    const std::shared_ptr<_PANEL_ITEM_> pTile =
        chooser.GetTilePanel().GetItem(static_cast<uint32_t>(CMatWizardDlg::METHOD_INOUT + 1));
    if (!pTile)
        return false;
    pPlaces->ptInOutTile = screenOf(chooser.GetTilePanel(), pTile->rect);
    return true;
}

CAlbumTwin::CAlbumTwin()
{
    // A fixed answer of 4294967296 for any path keeps the twin independent of the machine's disk.
    // The cast comes first because 4 << 30 does not fit a 32-bit int.
    COrvaneDlg::SetFreeSpaceProvider([](const wxString&) { return int64_t(4) << 30; });
    m_pWindow = new COrvaneDlg(0, wxString(), wxString(), nullptr, std::make_unique<CProgramPageFactory>());
    m_bCreated = m_pWindow->Create();
    if (!m_bCreated)
        return;
    m_pWindow->OnInitDialog();
    m_pWindow->Show(true);
}

CAlbumTwin::~CAlbumTwin()
{
    if (!m_bCreated || !m_pWindow)
        return;
    m_pWindow->Close(true);
    // A closed top-level window is destroyed later, from the event loop. The weak reference turns
    // null at that moment, so pumping until then keeps the window from outliving the twin.
    CTestRenderWindow::PumpUntil([&] { return !m_pWindow; });
}

bool CAlbumTwin::IsOpen() const
{
    // The weak reference makes this false again once the window has been destroyed, not only when
    // Create failed.
    return m_bCreated && m_pWindow;
}

CSAlbumPage* CAlbumTwin::Album() const
{
    CSTabPage* pPage = m_pWindow ? m_pWindow->GetMainTabFrame().GetPage(0) : nullptr;
    // The page's kind is checked before the static_cast, which would not notice a page of another
    // type; a null page also ends in null.
    return CSMainTabFrame::IsAlbumPage(pPage) ? static_cast<CSAlbumPage*>(pPage) : nullptr;
}

bool MeasureMenu(COrvaneDlg* pWindow, CSAlbumPage* pAlbum, const std::wstring& szItem,
                 std::map<uint32_t, wxPoint>* pEntries)
{
    CSAlbumPhotoList& list = pAlbum->GetPhotoList();
    int nIndex = -1;
    // The search runs to the end, so of several items with the same name the last one is taken.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (szItem == list.GetPhotoItem(i)->m_szName)
            nIndex = i;
    if (nIndex < 0)
        return false;
    const wxRect rcItem = list.GetPhotoItem(nIndex)->GetItemRect();
    // Item rectangles count from the start of the scrolled content, while the click handler is
    // given a point in the visible list. An item centred at y 550 in a list scrolled by 200 is
    // clicked at 350.
    const wxPoint ptItem(rcItem.x + rcItem.width / 2 - list.GetScrollOffset().x,
                         rcItem.y + rcItem.height / 2 - list.GetScrollOffset().y);
    // The click is queued, not made here, so that the handler runs inside the pump below. The code
    // can then go on to find the menu even if the handler does not return before the menu closes.
    // The list is captured by reference and must live until then.
    wxTheApp->CallAfter([&list, ptItem] {
        wxMouseEvent evt(wxEVT_RIGHT_DOWN);
        list.OnRButtonDown(ptItem, evt);
    });
    CSMenu* pMenu = nullptr;
    // The menu counts as open only when its animation has ended, so the places are read from a
    // menu at rest. A pop-up of another type casts to null and the wait goes on.
    if (!CTestRenderWindow::PumpUntil([&] {
            pMenu = dynamic_cast<CSMenu*>(pWindow->GetTopPopup());
            return pMenu && pMenu->GetAnimationState() == CSMenu::ANIM_NONE;
        }))
        return false;
    for (size_t i = 0; i < pMenu->GetItemCount(); ++i)
    {
        const SPRITE_MENU_ITEM& entry = pMenu->GetItem(i);
        if (entry.nCommandID != 0)
            (*pEntries)[entry.nCommandID] = pWindow->ClientToScreen(
                pMenu->ClientToTop(wxPoint(pMenu->GetMenuWidth() / 2, entry.nTop + entry.nItemHeight / 2)));
    }
    pMenu->CancelMenu(false);
    // Waiting until the pop-up is gone keeps a later measurement from finding this menu in place
    // of its own.
    return CTestRenderWindow::PumpUntil([&] { return pWindow->GetTopPopup() == nullptr; });
}

bool Measure(PLACES* pPlaces, const std::function<void(COrvaneDlg&, CSAlbumPage&)>& fnMore)
{
    CAlbumTwin twin;
    if (!twin.IsOpen())
        return false;
    COrvaneDlg* pWindow = &twin.Window();
    auto album = [&] { return twin.Album(); };
    // All three conditions must hold together within the time limit. Album() is asked anew on each
    // turn because it is null until the page exists. On a timeout nothing is measured.
    bool bListed = CTestRenderWindow::PumpUntil(
        [&] { return album() && album()->GetPhotoList().GetItemCount() > 0 && pWindow->IsActivatedWindow(); }, 30000);
    if (bListed)
    {
        CSAlbumPhotoList& list = album()->GetPhotoList();
        // The condition is never true, so this simply runs the event loop for the whole time.
        CTestRenderWindow::PumpUntil([] { return false; }, 500); // the cells reach their places
        for (int i = 0; i < list.GetItemCount(); ++i)
        {
            const CPhotoItem* pItem = list.GetPhotoItem(i);
            const wxRect rc = pItem->GetItemRect();
            // Two items of the same name share one entry here, the later one winning, while cells
            // keeps a point for each.
            pPlaces->items[pItem->m_szName] =
                pWindow->ClientToScreen(list.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
            pPlaces->cells.push_back(pPlaces->items[pItem->m_szName]);
        }
        CPanelSprite& panel = album()->GetToolPanel();
        const wxRect rcTool = panel.GetItem(AlbumTool::LIST_SIZE)->rect;
        pPlaces->ptSizeTool = pWindow->ClientToScreen(
            panel.ClientToTop(wxPoint(rcTool.x + rcTool.width / 2, rcTool.y + rcTool.height / 2)));
        // The point lies 60 left of the list's right edge and 20 above its bottom: (940, 680) in a
        // list of 1000 x 700. It is empty only as long as the items do not reach that corner.
        pPlaces->ptEmptyList = pWindow->ClientToScreen(
            list.ClientToTop(wxPoint(list.m_rectInParent.width - 60, list.m_rectInParent.height - 20)));
        const auto centre = [&](const CSprite& sprite) {
            return pWindow->ClientToScreen(
                sprite.ClientToTop(wxPoint(sprite.m_rectInParent.width / 2, sprite.m_rectInParent.height / 2)));
        };
        pPlaces->ptBack = centre(album()->GetFolderPage()->GetButton(CSFolderPage::BACK_ID));
        const CSAlbumPage& page = *album();
        pPlaces->rcPage = wxRect(pWindow->ClientToScreen(page.ClientToTop(wxPoint(0, 0))),
                                 wxSize(page.m_rectInParent.width, page.m_rectInParent.height));
        // The pop-up menu of one photo opens where the pointer rests; the chooser's in/out tile lies in the middle.
        if (pPlaces->items.count(EXTRACTED_PHOTO) && !MeasureExtraction(pWindow, album(), pPlaces))
            bListed = false;
        // The title strip's Go-Album button shows only once the titles scrolled past the album's; with one more page
        // the album's own title takes the user back. Title places count from the strip's title area.
        CSMainTabFrame& frame = pWindow->GetMainTabFrame();
        int nLeft = 0;
        int nRight = 0;
        frame.GetPageTitlePos(0, &nLeft, &nRight);
        pPlaces->ptAlbumTitle = pWindow->ClientToScreen(frame.ClientToTop(
            wxPoint(CSMainTabFrame::MAIN_TITLE_LEFT + (nLeft + nRight) / 2, CSMainTabFrame::GO_ALBUM_Y + CSMainTabFrame::GO_ALBUM_HEIGHT / 2)));
        // This also runs when the extraction's places could not be measured, though Measure then
        // still returns false. The references hold only during the call, as the twin closes on
        // return.
        if (fnMore)
            fnMore(*pWindow, *album());
    }
    return bListed;
}

wxPoint At(const PLACES& places, const std::wstring& szName)
{
    const auto it = places.items.find(szName);
    EXPECT_NE(it, places.items.end()) << wxString(szName);
    // A missing name does not stop the test: the expectation is recorded and the caller goes on
    // with the point (0, 0).
    return it == places.items.end() ? wxPoint() : it->second;
}

bool DoubleClick(wxPoint pt)
{
    if (!RoadInput::Move(pt))
        return false;
    wxUIActionSimulator sim;
    const bool bOk = sim.MouseDblClick();
    wxYield();
    return bOk;
}

bool ControlClick(wxPoint pt)
{
    if (!RoadInput::Move(pt))
        return false;
    wxUIActionSimulator sim;
    const bool bOk = sim.KeyDown(WXK_CONTROL) && sim.MouseClick() && sim.KeyUp(WXK_CONTROL);
    wxYield();
    return bOk;
}

// rgNames must hold at least one name, since the first is read unchecked. Each call stands before
// "&& bOk", so the remaining clicks are still made after one has failed.
bool SelectItems(const PLACES& places, const std::vector<std::wstring>& rgNames)
{
    bool bOk = RoadInput::Click(places.ptEmptyList);
    wxMilliSleep(600);
    bOk = RoadInput::Click(At(places, rgNames[0])) && bOk;
    for (size_t i = 1; i < rgNames.size(); i++)
    {
        wxMilliSleep(600);
        bOk = ControlClick(At(places, rgNames[i])) && bOk;
    }
    return bOk;
}

wxPoint ScreenOf(COrvaneDlg& window, const CSprite& sprite, const wxRect& rc)
{
    return window.ClientToScreen(sprite.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
}

// Unlike MeasureMenu, this does not open the menu: the caller must have set that going, for
// example by a queued click, before the pump starts to look for it.
bool MeasureMenuEntry(COrvaneDlg& window, uint32_t nCommand, wxPoint* pAt)
{
    CSMenu* pMenu = nullptr;
    if (!CTestRenderWindow::PumpUntil([&] {
            pMenu = dynamic_cast<CSMenu*>(window.GetTopPopup());
            return pMenu && pMenu->GetAnimationState() == CSMenu::ANIM_NONE;
        }))
        return false;
    const int nEntry = pMenu->FindItem(nullptr, nCommand);
    if (nEntry >= 0)
    {
        const SPRITE_MENU_ITEM& entry = pMenu->GetItem(static_cast<size_t>(nEntry));
        *pAt = ScreenOf(window, *pMenu, wxRect(0, entry.nTop, pMenu->GetMenuWidth(), entry.nItemHeight));
    }
    // The menu is cancelled whether or not the entry was found; without the entry, *pAt keeps its
    // old value.
    pMenu->CancelMenu(false);
    return nEntry >= 0 && CTestRenderWindow::PumpUntil([&] { return window.GetTopPopup() == nullptr; });
}

bool SearchTabPoint(COrvaneDlg& window, CSAlbumPage& album, wxPoint* pPt)
{
    CTabFolderFrame& frame = album.GetLeftFrame();
    int nLeft = 0, nRight = 0;
    frame.GetPageTitlePos(1, &nLeft, &nRight);
    // Title edges count from the title area, so its left side is added and the scroll taken off: a
    // left of 10, edges 80 and 160 and a scroll of 20 give x = 110.
    const wxPoint ptTitle(frame.GetTitleLeft() + (nLeft + nRight) / 2 - frame.GetTitleScroll(),
                          (frame.GetStripTop() + frame.GetStripBottom()) / 2);
    // The frame's own hit test confirms the computed point, so a title scrolled out of reach or a
    // changed layout fails here and not later as a click that does nothing.
    if (frame.GetTabUnderCursor(ptTitle) != 1)
    {
        ADD_FAILURE() << "no search tab at " << ptTitle.x << "," << ptTitle.y << ": " << frame.GetTabUnderCursor(ptTitle);
        return false;
    }
    *pPt = window.ClientToScreen(frame.ClientToTop(ptTitle));
    return true;
}
} // namespace AlbumRoad
