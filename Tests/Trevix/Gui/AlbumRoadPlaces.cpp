// The album's places measured on a twin of the program's window.
#include "Tests/Trevix/Gui/AlbumRoadPlaces.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Src/Trevix/ProgramPageFactory.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

// Reads screen points off a main window made in this process, so that real pointer input can be
// aimed with them later. MeasureAlbum waits for the album to fill, stores the points in
// ALBUM_PLACES, runs fnMore and only then closes the window. The points are plain screen
// coordinates, so At and DoubleClick can use them after that window is gone.
bool MeasureAlbum(ALBUM_PLACES* pPlaces, const std::function<void(COrvaneDlg&, CSAlbumPage&)>& fnMore)
{
    // The cast comes before the shift because 4 << 30 (4294967296) does not fit a 32-bit int. The
    // provider stays set after the return.
    COrvaneDlg::SetFreeSpaceProvider([](const wxString&) { return int64_t(4) << 30; });
    // The weak reference turns null when the window is destroyed, which the album lookup and the
    // last wait both test.
    wxWeakRef<COrvaneDlg> pWindow =
        new COrvaneDlg(0, wxString(), wxString(), nullptr, std::make_unique<CProgramPageFactory>());
    if (!pWindow->Create())
        return false;
    pWindow->OnInitDialog();
    pWindow->Show(true);
    // Looked up anew on each call: null while page 0 is not yet the album or once the window is
    // gone. The static_cast relies on the IsAlbumPage check.
    auto album = [&]() -> CSAlbumPage* {
        CSTabPage* pPage = pWindow ? pWindow->GetMainTabFrame().GetPage(0) : nullptr;
        return CSMainTabFrame::IsAlbumPage(pPage) ? static_cast<CSAlbumPage*>(pPage) : nullptr;
    };
    const bool bListed = CTestRenderWindow::PumpUntil(
        [&] { return album() && album()->GetPhotoList().GetItemCount() > 0 && pWindow->IsActivatedWindow(); }, 30000);
    if (bListed)
    {
        CSAlbumPhotoList& list = album()->GetPhotoList();
        CTestRenderWindow::PumpUntil([] { return false; }, 500); // the cells reach their places
        for (int i = 0; i < list.GetItemCount(); ++i)
        {
            const CPhotoItem* pItem = list.GetPhotoItem(i);
            const wxRect rc = pItem->GetItemRect();
            // The item's centre goes from list to window to screen coordinates. Of two items with
            // the same display name, the later one's point remains.
            pPlaces->items[pItem->m_szName] =
                pWindow->ClientToScreen(list.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
        }
        CPanelSprite& panel = album()->GetToolPanel();
        const wxRect rcTool = panel.GetItem(AlbumTool::LIST_SIZE)->rect;
        pPlaces->ptSizeTool = pWindow->ClientToScreen(
            panel.ClientToTop(wxPoint(rcTool.x + rcTool.width / 2, rcTool.y + rcTool.height / 2)));
        // A point 60 left of the list's right edge and 20 above its bottom: a list of 800 x 600
        // gives (740, 580).
        pPlaces->ptEmptyList = pWindow->ClientToScreen(
            list.ClientToTop(wxPoint(list.m_rectInParent.width - 60, list.m_rectInParent.height - 20)));
        const auto centre = [&](const CSprite& sprite) {
            return pWindow->ClientToScreen(
                sprite.ClientToTop(wxPoint(sprite.m_rectInParent.width / 2, sprite.m_rectInParent.height / 2)));
        };
        pPlaces->ptBack = centre(album()->GetFolderPage()->GetButton(CSFolderPage::BACK_ID));
        // The title strip's Go-Album button shows only once the titles scrolled past the album's; with one more page
        // the album's own title takes the user back. Title places count from the strip's title area.
        CSMainTabFrame& frame = pWindow->GetMainTabFrame();
        int nLeft = 0;
        int nRight = 0;
        frame.GetPageTitlePos(0, &nLeft, &nRight);
        pPlaces->ptAlbumTitle = pWindow->ClientToScreen(frame.ClientToTop(
            wxPoint(CSMainTabFrame::MAIN_TITLE_LEFT + (nLeft + nRight) / 2, CSMainTabFrame::GO_ALBUM_Y + CSMainTabFrame::GO_ALBUM_HEIGHT / 2)));
        if (fnMore)
            fnMore(*pWindow, *album());
    }
    pWindow->Close(true);
    // Close does not destroy the window at once; the pumped events do, and the weak reference then
    // clears.
    CTestRenderWindow::PumpUntil([&] { return !pWindow; });
    return bListed;
}

// EXPECT_NE lets the test run on after a missing name, so the end iterator is checked again and
// (0, 0) returned.
wxPoint At(const ALBUM_PLACES& places, const std::wstring& szName)
{
    const auto it = places.items.find(szName);
    EXPECT_NE(it, places.items.end()) << wxString(szName);
    return it == places.items.end() ? wxPoint() : it->second;
}

// The simulator's double click has no position of its own, so the pointer must be moved there
// first.
bool DoubleClick(wxPoint pt)
{
    if (!RoadInput::Move(pt))
        return false;
    wxUIActionSimulator sim;
    const bool bOk = sim.MouseDblClick();
    wxYield();
    return bOk;
}
