// The main tab frame on a headless window: wider title slots and the title area left of the Go-Album button, the
// close button only over editor titles and what its click closes, the return to the album when an editor page
// closes, no switching and no opened drops while a matting page is current, the Go-Album button, photo files dropped
// on the strip, and which changed rectangles touch the frame's own pixels.
#include "Src/Trevix/MainTabFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tests/Support/SpriteHarness.h"
#include "Tests/Trevix/StandInPages.h"

namespace
{
// The main window as the frame sees it: closes take the page out of the frame, as the main window does.
class CRecordingHost : public IMainTabFrameHost
{
public:
    bool OnClosePage(CSTabPage* pPage) override
    {
        m_rgCalls.push_back("close:" + wxString(pPage->GetName()).ToStdString());
        if (!m_bClosePages)
            return false;
        m_pFrame->RemovePage(pPage);
        return true;
    }
    void OnEditPageChanged() override { m_rgCalls.push_back("changed"); }
    bool DevelopFile(const wxString& szPath) override
    {
        m_rgCalls.push_back("develop:" + szPath.ToStdString());
        return true;
    }
    const CHalvicImage8* GetPagePreview(CSTabPage* pPage) override
    {
        return pPage == m_pPreviewPage ? &m_imgPreview : nullptr;
    }

    CSMainTabFrame* m_pFrame = nullptr;
    bool m_bClosePages = true;
    CSTabPage* m_pPreviewPage = nullptr;
    CHalvicImage8 m_imgPreview;
    std::vector<std::string> m_rgCalls;
};

class MainTabFrame : public ::testing::Test
{
protected:
    static constexpr int WIDTH = 1196;
    static constexpr int HEIGHT = 758;

    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        m_host.m_pFrame = &m_frame;
        m_frame.SetHost(&m_host);
        ASSERT_TRUE(m_frame.Create(nullptr, &m_h, 100, wxRect(0, 0, 100, 100), 2));
        m_h.AddTopSprite(&m_frame);
        m_frame.MoveSprite(2, 40, WIDTH, HEIGHT);
    }

    // A page of the kind, named as given, added to the frame.
    CStandInPage& Add(const wchar_t* pszName, uint32_t nKind)
    {
        m_rgPages.push_back(std::make_unique<CStandInPage>(pszName, nKind));
        EXPECT_GE(m_frame.AddPage(m_rgPages.back().get()), 0);
        return *m_rgPages.back();
    }
    // The middle of a page's title on the strip, in the frame's coordinates.
    wxPoint TitlePoint(int nIndex)
    {
        int l = 0;
        int r = 0;
        m_frame.GetPageTitlePos(nIndex, &l, &r);
        return wxPoint(m_frame.GetTitleLeft() + (l + r) / 2 - m_frame.GetTitleScroll(), CSTabFrame::STRIP_HEIGHT / 2);
    }
    // A point of the strip right of every title.
    static wxPoint OffTitles() { return wxPoint(WIDTH - 150, CSTabFrame::STRIP_HEIGHT / 2); }
    std::string Calls()
    {
        std::string sz;
        for (const std::string& s : m_host.m_rgCalls)
            sz += (sz.empty() ? "" : " ") + s;
        m_host.m_rgCalls.clear();
        return sz;
    }

    CSpriteHarness m_h{1200, 800};
    CRecordingHost m_host;
    std::vector<std::unique_ptr<CStandInPage>> m_rgPages;
    CSMainTabFrame m_frame;
};

TEST_F(MainTabFrame, TitleSlotsAreWiderAndStartRightOfTheGoAlbumButton)
{
    CStandInPage& album = Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    CStandInPage& photo = Add(L"photo.jpg", SPRITE_KIND_EDIT_PAGE);
    const int w0 = static_cast<int>(album.GetTitlePicture().m_nWidth);
    const int w1 = static_cast<int>(photo.GetTitlePicture().m_nWidth);
    ASSERT_GT(w0, 0);
    EXPECT_EQ(CSMainTabFrame::MAIN_TITLE_LEFT, m_frame.GetTitleLeft());
    EXPECT_EQ(WIDTH - CSTabFrame::TITLE_RIGHT_MARGIN, m_frame.GetTitleRight());
    struct
    {
        int nIndex;
        int nLeft, nRight; // expected; 777 stands for "left unwritten"
    } const rgCases[] = {
        {-1, -1, -1},
        {0, 0, w0 + 65},
        {1, w0 + 65, w0 + 65 + w1 + 65},
        {2, 777, 777}, // past the last page
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nIndex);
        int l = 777;
        int r = 777;
        m_frame.GetPageTitlePos(c.nIndex, &l, &r);
        EXPECT_EQ(c.nLeft, l);
        EXPECT_EQ(c.nRight, r);
    }
    EXPECT_EQ(wxRect(CSMainTabFrame::GO_ALBUM_X, CSMainTabFrame::GO_ALBUM_Y, 100, 20),
              m_frame.GetGoAlbumButton().m_rectInParent);
}

TEST_F(MainTabFrame, CloseButtonShowsOnlyOverEditorTitles)
{
    Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    Add(L"photo.jpg", SPRITE_KIND_EDIT_PAGE);
    Add(L"Extract", SPRITE_KIND_MASK_PAGE);
    struct
    {
        int nTab;
        bool bClose;
    } const rgCases[] = {{1, true}, {0, false}, {2, false}, {1, true}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nTab);
        m_h.MouseMove(m_frame, TitlePoint(c.nTab));
        EXPECT_EQ(c.nTab, m_frame.GetHoverTab());
        EXPECT_EQ(c.bClose, m_frame.GetCloseButton().m_bVisible.load());
        if (c.bClose)
        {
            int l = 0;
            int r = 0;
            m_frame.GetPageTitlePos(c.nTab, &l, &r);
            EXPECT_EQ(wxRect(CSMainTabFrame::MAIN_TITLE_LEFT + r - 20, 8, 16, 16),
                      m_frame.GetCloseButton().m_rectInParent);
        }
    }
    // Leaving the titles hides it again.
    m_h.MouseMove(m_frame, OffTitles());
    EXPECT_FALSE(m_frame.GetCloseButton().m_bVisible.load());
}

TEST_F(MainTabFrame, HoveringAHiddenEditorPageShowsItsPreview)
{
    Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    CStandInPage& photo = Add(L"photo.jpg", SPRITE_KIND_EDIT_PAGE);
    m_host.m_pPreviewPage = &photo;
    ASSERT_TRUE(m_host.m_imgPreview.Create(120, 80));
    m_h.MouseMove(m_frame, TitlePoint(1));
    wxRect rectTip;
    ASSERT_TRUE(m_h.GetVisibleTipRect(&rectTip)) << "the hidden page's preview tip is shown";
    int l = 0;
    m_frame.GetPageTitlePos(1, &l, nullptr);
    EXPECT_EQ(wxRect(2 + CSMainTabFrame::MAIN_TITLE_LEFT + l, 40 + CSMainTabFrame::PREVIEW_Y, 120, 80), rectTip);
    // The current page shows no preview of itself.
    m_h.MouseMove(m_frame, OffTitles());
    EXPECT_FALSE(m_h.GetVisibleTipRect(nullptr));
    ASSERT_TRUE(m_frame.SetCurPage(&photo, false));
    m_h.MouseMove(m_frame, TitlePoint(1));
    EXPECT_TRUE(m_frame.GetCloseButton().m_bVisible.load());
    EXPECT_FALSE(m_h.GetVisibleTipRect(nullptr));
}

TEST_F(MainTabFrame, ClosingTheCurrentEditorPageReturnsToTheAlbum)
{
    // Album, A and B with B current: the close button over B closes B and makes the album current, not A.
    CStandInPage& album = Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    CStandInPage& a = Add(L"A", SPRITE_KIND_EDIT_PAGE);
    CStandInPage& b = Add(L"B", SPRITE_KIND_EDIT_PAGE);
    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    m_h.MouseMove(m_frame, TitlePoint(2));
    ASSERT_TRUE(m_frame.GetCloseButton().m_bVisible.load());
    m_h.Click(m_frame.GetCloseButton());
    m_h.Pump();
    EXPECT_EQ("close:B changed", Calls());
    EXPECT_EQ(&album, m_frame.GetCurPage());
    EXPECT_EQ(2, m_frame.GetPageCount());
    EXPECT_FALSE(m_frame.GetCloseButton().m_bVisible.load());
    EXPECT_EQ(-1, m_frame.GetHoverTab());

    // Album and A, A current: closing A is the base's rule, back to the album too.
    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    m_frame.RemovePage(&a);
    EXPECT_EQ(&album, m_frame.GetCurPage());
}

TEST_F(MainTabFrame, ClosingAMattingPageReturnsToItsEditorPage)
{
    Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    Add(L"A", SPRITE_KIND_EDIT_PAGE);
    CStandInPage& b = Add(L"B", SPRITE_KIND_EDIT_PAGE);
    CStandInPage& mask = Add(L"Extract", SPRITE_KIND_MASK_PAGE);
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    ASSERT_TRUE(m_frame.SetCurPage(&mask, true));
    m_frame.RemovePage(&mask);
    EXPECT_EQ(&b, m_frame.GetCurPage());
}

TEST_F(MainTabFrame, AMattingPageStopsSwitchingAndDrops)
{
    CStandInPage& album = Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    CStandInPage& photo = Add(L"photo.jpg", SPRITE_KIND_EDIT_PAGE);
    CStandInPage& mask = Add(L"Extract", SPRITE_KIND_MASK_PAGE);
    ASSERT_TRUE(m_frame.SetCurPage(&mask, false));
    EXPECT_FALSE(m_frame.IsSwitchEnabled());
    // A click on a title switches nothing, and a file dropped on the strip is not opened.
    m_h.Click(m_frame, TitlePoint(0));
    EXPECT_EQ(&mask, m_frame.GetCurPage());
    EXPECT_FALSE(m_frame.SetCurPage(&album, false));
    wxArrayString files;
    files.Add("/photos/a.png");
    EXPECT_FALSE(m_frame.OnDragOver(wxPoint(600, 16))) << "a drag is told no drop comes";
    EXPECT_FALSE(m_frame.OnDropFile(wxPoint(600, 16), files));
    EXPECT_EQ("", Calls());
    // The shell's own switch (forced) to an editor page lets the user switch again.
    ASSERT_TRUE(m_frame.SetCurPage(&photo, true));
    EXPECT_TRUE(m_frame.IsSwitchEnabled());
    m_h.Click(m_frame, TitlePoint(0));
    EXPECT_EQ(&album, m_frame.GetCurPage());
}

TEST_F(MainTabFrame, DroppedPhotoFilesOpenInOrderOthersAreSkipped)
{
    Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    wxArrayString files;
    for (const char* psz : {"/photos/notes.txt", "/photos/b.png", "/photos/c.JPG", "/photos/noext"})
        files.Add(psz);
    // Dropped on the strip, where no child lies, as the window routes a drop (after its next frame has sorted the
    // new sprites in).
    m_h.SortChildByZOrder();
    const wxPoint ptStrip = m_h.CanvasPoint(m_frame, wxPoint(700, 16));
    // The drag over it is told a drop is welcome first: without that the window's drop never comes.
    EXPECT_TRUE(m_h.OnDragOver(ptStrip.x, ptStrip.y));
    EXPECT_TRUE(m_h.OnDropFiles(ptStrip, files));
    EXPECT_EQ("develop:/photos/b.png develop:/photos/c.JPG", Calls());
}

// A page that does not take drops itself (an editor page, the album) lets them open as on the strip; a project file
// opens as well as a photo (before, both were dropped without a word).
TEST_F(MainTabFrame, FilesDroppedOnAPageOpenAsOnTheStripProjectsIncluded)
{
    Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    Add(L"photo.jpg", SPRITE_KIND_EDIT_PAGE);
    wxArrayString files;
    for (const char* psz : {"/photos/work.ovoc", "/photos/b.png", "/photos/notes.txt", "/photos/OLD.OVOC"})
        files.Add(psz);
    m_h.SortChildByZOrder();
    const wxPoint ptPage = m_h.CanvasPoint(m_frame, wxPoint(600, 400));
    ASSERT_NE(nullptr, m_frame.GetSpriteUnderCursor(wxPoint(600, 400))) << "the point lies on the page";
    EXPECT_TRUE(m_h.OnDragOver(ptPage.x, ptPage.y));
    EXPECT_TRUE(m_h.OnDropFiles(ptPage, files));
    EXPECT_EQ("develop:/photos/work.ovoc develop:/photos/b.png develop:/photos/OLD.OVOC", Calls());
}

TEST_F(MainTabFrame, GoAlbumShowsOnceTheAlbumTitleScrolledAway)
{
    CStandInPage& album = Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    // Enough titles to overflow the strip.
    for (int i = 0; i < 14; i++)
        Add((L"photo-number-" + std::to_wstring(i) + L".jpg").c_str(), SPRITE_KIND_EDIT_PAGE);
    ASSERT_TRUE(m_frame.SetCurPage(m_rgPages.back().get(), false));
    EXPECT_FALSE(m_frame.GetGoAlbumButton().m_bVisible.load());
    m_frame.MoveTabTitle(false);
    m_h.RenderFrame(); // the strip's glide ends and the buttons follow
    ASSERT_GT(m_frame.GetTitleScroll(), 0);
    EXPECT_TRUE(m_frame.GetGoAlbumButton().m_bVisible.load());

    m_h.Click(m_frame.GetGoAlbumButton());
    m_h.Pump();
    EXPECT_EQ(&album, m_frame.GetCurPage());
    EXPECT_EQ(0, m_frame.GetTitleScroll());

    // With the album current it does nothing.
    m_frame.GetGoAlbumButton().Click();
    m_h.Pump();
    EXPECT_EQ(&album, m_frame.GetCurPage());
}

TEST_F(MainTabFrame, WithoutAlbumTheGoAlbumButtonNeverShows)
{
    m_frame.RemoveAlbumPageButton();
    for (int i = 0; i < 15; i++)
        Add((L"photo-number-" + std::to_wstring(i) + L".jpg").c_str(), SPRITE_KIND_EDIT_PAGE);
    m_frame.MoveTabTitle(false);
    m_frame.MoveTabTitle(false);
    m_h.RenderFrame();
    ASSERT_GT(m_frame.GetTitleScroll(), 0);
    EXPECT_FALSE(m_frame.GetGoAlbumButton().m_bVisible.load());
}

TEST_F(MainTabFrame, OnlyRectanglesReachingTheBorderTouchTheFramesPixels)
{
    m_h.RenderFrame(); // the frame gets its canvas
    // With no page the frame's picture fills the interior too.
    EXPECT_TRUE(m_frame.InValidRectangle(wxRect(100, 100, 50, 50)));
    Add(L"Album", SPRITE_KIND_ALBUM_PAGE);
    m_h.RenderFrame();
    const int nTop = m_frame.GetStripBottom() + 10;
    struct
    {
        const char* pszName;
        wxRect rect;
        bool bTouches;
    } const rgCases[] = {
        {"inside", wxRect(10, nTop, WIDTH - 20, HEIGHT - 10 - nTop), false},
        {"reaches the left border", wxRect(9, nTop, 50, 50), true},
        {"reaches the strip", wxRect(100, nTop - 1, 50, 50), true},
        {"reaches the right border", wxRect(WIDTH - 60, nTop, 51, 50), true},
        {"reaches the bottom border", wxRect(100, HEIGHT - 60, 50, 51), true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.bTouches, m_frame.InValidRectangle(c.rect));
    }
}
} // namespace
