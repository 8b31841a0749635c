// The album's pop-up preview on the headless window: the pop-up's frames, the best fit, the drawing, the hover
// zones, clicks, swipes, keys and the wheel, panning and zooming, the cross-fade and photos that do not load.
#include <filesystem>
#include <functional>

#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

namespace fs = std::filesystem;

namespace
{
// ---------------------------------------------------------------- the pop-up's numbers

TEST(AlbumPreviewFrames, EasingRectanglesAndOpacityOfTheNineFrames)
{
    const int rgEase[] = {0, 0, 4, 13, 32, 62, 108, 171, 256};
    for (int i = 0; i < CSAlbumPreview::POPUP_FRAMES; ++i)
        EXPECT_EQ(rgEase[i], CSAlbumPreview::PopupEase(i)) << "frame " << i;
    EXPECT_EQ(76, CSAlbumPreview::PopupPhotoOpacity(0));
    EXPECT_EQ(246, CSAlbumPreview::PopupPhotoOpacity(256));

    const struct
    {
        wxRect from;
        wxRect to;
        int e;
        wxRect expected;
    } rgCases[] = {
        {wxRect(100, 200, 50, 40), wxRect(0, 0, 1000, 700), 0, wxRect(100, 200, 50, 40)},
        {wxRect(100, 200, 50, 40), wxRect(0, 0, 1000, 700), 256, wxRect(0, 0, 1000, 700)},
        // Sides (100 x 224 + 0 x 32) >> 8 = 87, (200 x 224) >> 8 = 175, (150 x 224 + 1000 x 32) >> 8 = 256,
        // (240 x 224 + 700 x 32) >> 8 = 297.
        {wxRect(100, 200, 50, 40), wxRect(0, 0, 1000, 700), 32, wxRect(87, 175, 256 - 87, 297 - 175)},
        // (10 x 148 + 30 x 108) >> 8 = 18, (10 x 148 + 50 x 108) >> 8 = 26, (20 x 148 + 130 x 108) >> 8 = 66,
        // (20 x 148 + 110 x 108) >> 8 = 57.
        {wxRect(10, 10, 10, 10), wxRect(30, 50, 100, 60), 108, wxRect(18, 26, 66 - 18, 57 - 26)},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.expected, CSAlbumPreview::PopupRect(c.from, c.to, c.e)) << c.e;
}

TEST(AlbumPreviewFrames, CrossFadeShowsAQuarterMoreOfTheNewPhotoEachFrameAndKeepsAlpha)
{
    CHalvicImage8 from, to, canvas;
    ASSERT_TRUE(from.Create(2, 1));
    ASSERT_TRUE(to.Create(2, 1));
    ASSERT_TRUE(canvas.Create(2, 1));
    from.PutPixel(0, 0, CPixel8(200, 0, 100, 10));
    to.PutPixel(0, 0, CPixel8(0, 200, 103, 250));
    from.PutPixel(1, 0, CPixel8(255, 255, 255, 255));
    to.PutPixel(1, 0, CPixel8(1, 2, 3, 0));
    const CPixel8 rgExpected[4] = {CPixel8(200, 0, 100, 77), CPixel8(150, 50, 100, 77), CPixel8(100, 100, 101, 77),
                                   CPixel8(50, 150, 102, 77)};
    for (int nStep = 0; nStep < CSAlbumPreview::FADE_STEPS; ++nStep)
    {
        canvas.PutPixel(0, 0, CPixel8(9, 9, 9, 77));
        canvas.PutPixel(1, 0, CPixel8(9, 9, 9, 77));
        CSAlbumPreview::BlendStep(from, to, nStep, &canvas);
        EXPECT_EQ(rgExpected[nStep], canvas.GetPixel(0, 0)) << "step " << nStep;
    }
    EXPECT_EQ(CPixel8(64, 65, 66, 77), canvas.GetPixel(1, 0)) << "(255 + 3 x 1) / 4, alpha untouched";
}

// ---------------------------------------------------------------- the preview on the album page

// A folder of three photos of known sizes and colours, a photo that does not load and a sub-folder; animations on,
// so the pop-up runs its frames on the harness's clock.
class AlbumPreviewTest : public CAlbumPageFixture
{
protected:
    AlbumPreviewTest() : m_bAnimation(g_bAnimation.load())
    {
        g_bAnimation = true;
        PutPhoto("home/Photos/a.png", 2000, 1000, CPixel8(200, 30, 30, 255));
        PutPhoto("home/Photos/b.png", 300, 200, CPixel8(30, 200, 30, 255));
        PutPhoto("home/Photos/c.png", 400, 300, CPixel8(30, 30, 200, 255));
        MakeFolder("home/Photos/Sub");
        PutPhoto("home/Single/only.png", 120, 90, CPixel8(90, 90, 90, 255));
        wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    }
    ~AlbumPreviewTest() override { g_bAnimation = m_bAnimation; }

    void PutPhoto(const std::string& szRelative, int w, int h, CPixel8 colour)
    {
        const std::string szPath = m_dir.File(szRelative);
        fs::create_directories(fs::path(szPath).parent_path());
        CHalvicImage8 img;
        ASSERT_TRUE(img.Create(w, h));
        std::fill_n(img.m_pBits, img.m_nTotalPixel, colour);
        ASSERT_TRUE(img.SaveToFile(wxString::FromUTF8(szPath).wc_str(), false));
    }

    CSAlbumPreview& Preview() { return Page().GetPreview(); }

    // Frames until the state is reached (at most 30).
    bool FramesUntil(int nState)
    {
        for (int i = 0; i < 30; ++i)
        {
            if (Preview().GetState() == nState)
                return true;
            Settle();
        }
        return Preview().GetState() == nState;
    }

    // A double click on the named photo, then the pop-up's frames until it shows.
    void Open(const std::wstring& szName)
    {
        m_h.DoubleClick(List(), Centre(szName));
        m_h.Pump();
        ASSERT_TRUE(Page().IsPreviewVisible());
        ASSERT_TRUE(FramesUntil(CSAlbumPreview::STATE_SHOWN) && m_h.GetFocus() == &Preview());
        Settle();
    }

    // A press and release in the preview, dx apart.
    void Press(wxPoint pt, int dx = 0)
    {
        m_h.MouseMove(Preview(), pt);
        m_h.LeftDown(Preview(), pt);
        m_h.LeftDrag(Preview(), pt + wxPoint(dx, 0));
        m_h.LeftUp(Preview(), pt + wxPoint(dx, 0));
        m_h.Pump();
    }

    wxPoint Middle() { return wxPoint(Preview().m_rectInParent.width / 2, Preview().m_rectInParent.height / 2); }
    wxPoint NearRight() { return wxPoint(Preview().m_rectInParent.width - 20, Preview().m_rectInParent.height / 2); }
    wxPoint NearLeft() { return wxPoint(20, Preview().m_rectInParent.height / 2); }

    const bool m_bAnimation;
};

TEST_F(AlbumPreviewTest, DoubleClickPopsThePhotoUpFromItsThumbnailAndEndsFittedWithMouseAndKeys)
{
    ASSERT_TRUE(StartPage());
    m_h.DoubleClick(List(), Centre(L"a"));
    m_h.Pump();
    ASSERT_TRUE(Page().IsPreviewVisible());
    EXPECT_EQ(CSAlbumPreview::STATE_POPUP, Preview().GetState());
    EXPECT_EQ(3, Preview().GetItemCount()) << "photos only, in list order";
    EXPECT_EQ(0, Preview().GetCurIndex());
    EXPECT_EQ(wxRect(0, 0, PAGE_WIDTH, PAGE_HEIGHT), Preview().m_rectInParent);
    // The first frame: the backdrop, and the photo at opacity 76 inside the thumbnail's cell.
    const wxPoint ptThumb = List().m_rectInParent.GetTopLeft() + Centre(L"a");
    Settle();
    const CHalvicImage8& first = Preview().m_bmpCavas;
    ASSERT_TRUE(first.m_pBits);
    EXPECT_EQ(CPixel8(0, 0, 0, 160), first.GetPixel(2, 2));
    const CPixel8 thumb = first.GetPixel(ptThumb.x, ptThumb.y);
    EXPECT_NEAR(200 * 76 / 256, thumb.r, 3) << "the photo at 76 of 256 over black";
    EXPECT_NEAR(30 * 76 / 256, thumb.g, 3);

    ASSERT_TRUE(FramesUntil(CSAlbumPreview::STATE_SHOWN));
    EXPECT_LE(Preview().GetRatio(), 1.0);
    EXPECT_EQ(wxRect(0, 0, 2000, 1000), Preview().m_rectSrcShow) << "the whole photo";
    const std::vector<CMessageSprite*> rgCaptures = m_h.GetMouseCaptures();
    EXPECT_NE(std::find(rgCaptures.begin(), rgCaptures.end(), &Preview()), rgCaptures.end());
    EXPECT_EQ(&Preview(), m_h.GetFocus());
    Settle();
    const std::unique_ptr<CHalvicImage8> pShown = m_h.RenderFrame();
    ASSERT_TRUE(pShown);
    EXPECT_FALSE(CSpriteHarness::WritePng(*pShown, "AlbumPreview-shown").empty());
}

TEST_F(AlbumPreviewTest, BestFitKeepsSmallPhotosAndFitsLargeOnesCentred)
{
    ASSERT_TRUE(StartPage());
    CSAlbumPreview& preview = Preview();
    const wxRect area(0, 0, 1000, 700);
    EXPECT_EQ(wxRect(1, 1, 998, 698), preview.CaculateBestFitRect(area)) << "no photo: the area less 1 a side";
    PutPhoto("home/Photos/tall.png", 500, 2000, CPixel8(1, 2, 3, 255));
    const struct
    {
        const char* pszName;
        wxRect expected;
    } rgCases[] = {
        // 300 x 200 keeps its size: (998 - 300) / 2 + 1, (698 - 200) / 2 + 1.
        {"b.png", wxRect(350, 250, 300, 200)},
        // Wide: 998 wide, 2000 x 1000 -> 499 high; the spare 199 shared as 99 above and below.
        {"a.png", wxRect(1, 100, 998, 500)},
        // Tall: 698 high, 500 x 2000 -> 174 wide; the spare 824 shared as 412 a side.
        {"tall.png", wxRect(413, 1, 174, 698)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::wstring szPath = FolderPath("home/Photos") + wxString(c.pszName).ToStdWstring();
        preview.ResetItems();
        preview.AddItem(szPath);
        preview.SetCurItem(szPath);
        ASSERT_TRUE(preview.GetPhoto());
        EXPECT_EQ(c.expected, preview.CaculateBestFitRect(area));
    }
}

TEST_F(AlbumPreviewTest, ShownPhotoSitsCentredOnTheBackdropInsideItsFrame)
{
    ASSERT_TRUE(StartPage());
    Open(L"b"); // 300 x 200 at ratio 1
    const CHalvicImage8* pCanvas = &Preview().m_bmpCavas;
    ASSERT_TRUE(pCanvas->m_pBits);
    const wxRect rc = Preview().GetDisplayRect();
    EXPECT_EQ(wxRect((PAGE_WIDTH - 300) / 2, (PAGE_HEIGHT - 200) / 2, 300, 200), rc);
    EXPECT_EQ(CPixel8(0, 0, 0, 192), pCanvas->GetPixel(3, 3));
    EXPECT_EQ(CPixel8(30, 200, 30, 255), pCanvas->GetPixel(rc.x, rc.y));
    EXPECT_EQ(CPixel8(30, 200, 30, 255), pCanvas->GetPixel(rc.x + rc.width - 1, rc.y + rc.height - 1));
    // The frame: (230, 230, 230) at opacity 128 over the backdrop, just outside the photo.
    const CPixel8 frame = pCanvas->GetPixel(rc.x - 1, rc.y + 50);
    EXPECT_EQ(frame.r, frame.g);
    EXPECT_NEAR(230 * 128 / 255, frame.r, 12);
    EXPECT_GT(frame.a, 192);
    EXPECT_EQ(CPixel8(0, 0, 0, 192), pCanvas->GetPixel(rc.x - 2, rc.y + 50));
    EXPECT_FALSE(CSpriteHarness::WritePng(*pCanvas, "AlbumPreview-small-photo").empty());

    // Half size: the shown part is shrunk to 150 x 100.
    Preview().SetRatio(0.5);
    Preview().CaculateRect(wxPoint(0, 0));
    Settle();
    EXPECT_EQ(wxSize(150, 100), Preview().GetDisplayRect().GetSize());
}

TEST_F(AlbumPreviewTest, ZonesDependOnTheEdgesAndOnWhetherThePhotoShowsWhole)
{
    ASSERT_TRUE(StartPage());
    Open(L"b");
    const int w = Preview().m_rectInParent.width;
    const int nEdge = std::max(w / 5, (w - Preview().GetDisplayRect().width) / 2); // 350 here
    EXPECT_EQ(CSAlbumPreview::ZONE_PREVIOUS, Preview().ZoneAt(wxPoint(nEdge - 1, 300)));
    EXPECT_EQ(CSAlbumPreview::ZONE_WHOLE, Preview().ZoneAt(wxPoint(nEdge, 300)));
    EXPECT_EQ(CSAlbumPreview::ZONE_WHOLE, Preview().ZoneAt(wxPoint(w - nEdge, 300)));
    EXPECT_EQ(CSAlbumPreview::ZONE_NEXT, Preview().ZoneAt(wxPoint(w - nEdge + 1, 300)));
    EXPECT_EQ(CSAlbumPreview::ZONE_OUTSIDE, Preview().ZoneAt(wxPoint(-5, 300)));
    // The cursors: the arrow pictures at the edges (the headless window builds none: no stock arrow), the standard
    // arrow over a photo shown whole.
    m_h.MouseMove(Preview(), NearRight());
    EXPECT_EQ(CSAlbumPreview::ZONE_NEXT, Preview().GetHoverZone());
    EXPECT_NE(wxCURSOR_ARROW, m_h.GetStandardCursor());
    m_h.MouseMove(Preview(), Middle());
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor());
    EXPECT_FALSE(m_h.GetCustomCursor());
}

TEST_F(AlbumPreviewTest, OnePhotoHasNoEdgesAndNothingChangesIt)
{
    wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Single").c_str());
    ASSERT_TRUE(StartPage());
    Open(L"only");
    EXPECT_EQ(CSAlbumPreview::ZONE_WHOLE, Preview().ZoneAt(wxPoint(2, 300)));
    EXPECT_EQ(CSAlbumPreview::ZONE_WHOLE, Preview().ZoneAt(wxPoint(PAGE_WIDTH - 2, 300)));
    m_h.Key(WXK_RIGHT);
    Preview().OnHorizontalWheel(Middle(), 120);
    Press(Middle(), -120);
    Settle();
    EXPECT_EQ(0, Preview().GetCurIndex());
    EXPECT_EQ(CSAlbumPreview::STATE_SHOWN, Preview().GetState());
    // A click near the edge acts as one in the middle: the photo shows whole, so the preview closes.
    Press(wxPoint(4, 300));
    EXPECT_FALSE(Page().IsPreviewVisible());
}

TEST_F(AlbumPreviewTest, ClicksSwipesKeysAndTheWheelStepThroughThePhotosRoundTheEnds)
{
    ASSERT_TRUE(StartPage());
    Open(L"b");
    const struct
    {
        const char* pszWhat;
        std::function<void()> fnDo;
        int nIndex;
    } rgSteps[] = {
        {"click near the right edge", [&] { Press(NearRight()); }, 2},
        {"Right from the last wraps to the first", [&] { m_h.Key(WXK_RIGHT); }, 0},
        {"Left from the first wraps to the last", [&] { m_h.Key(WXK_LEFT); }, 2},
        {"click near the left edge", [&] { Press(NearLeft()); }, 1},
        {"a 120-pixel swipe to the left: next", [&] { Press(Middle(), -120); }, 2},
        {"a 120-pixel swipe to the right: previous", [&] { Press(Middle(), 120); }, 1},
        {"50 pixels: nothing", [&] { Press(Middle(), -50); }, 1},
        {"6 pixels at the edge: nothing", [&] { Press(NearRight(), -6); }, 1},
        {"the wheel turned right", [&] { Preview().OnHorizontalWheel(Middle(), 120); }, 2},
        {"the wheel turned left", [&] { Preview().OnHorizontalWheel(Middle(), -120); }, 1},
    };
    for (const auto& step : rgSteps)
    {
        SCOPED_TRACE(step.pszWhat);
        step.fnDo();
        EXPECT_TRUE(FramesUntil(CSAlbumPreview::STATE_SHOWN));
        EXPECT_EQ(step.nIndex, Preview().GetCurIndex());
        EXPECT_TRUE(Page().IsPreviewVisible());
    }
    // A click outside the preview's area closes it at once.
    m_h.LeftDown(Preview(), wxPoint(-3, 10));
    m_h.Pump();
    EXPECT_FALSE(Page().IsPreviewVisible());
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
    EXPECT_EQ(&List(), m_h.GetFocus()) << "the keys go back to the list";
}

TEST_F(AlbumPreviewTest, CrossFadeRunsFourFramesThenOneFullRedraw)
{
    ASSERT_TRUE(StartPage());
    Open(L"b");
    const wxPoint pt = Middle();
    m_h.Key(WXK_RIGHT);
    EXPECT_EQ(CSAlbumPreview::STATE_FADE, Preview().GetState());
    std::vector<CPixel8> rgMiddle;
    for (int i = 0; i < CSAlbumPreview::FADE_STEPS; ++i)
    {
        Settle();
        rgMiddle.push_back(Preview().m_bmpCavas.GetPixel(pt.x, pt.y));
    }
    EXPECT_EQ(CSAlbumPreview::STATE_FADE_DONE, Preview().GetState());
    // Green (30, 200, 30) to blue (30, 30, 200): 0, 25, 50 and 75 % of the new photo.
    EXPECT_EQ(200, rgMiddle[0].g);
    EXPECT_EQ((200 * 3 + 30) / 4, rgMiddle[1].g);
    EXPECT_EQ((200 * 2 + 30 * 2) / 4, rgMiddle[2].g);
    EXPECT_EQ((200 + 30 * 3) / 4, rgMiddle[3].g);
    Settle();
    EXPECT_EQ(CSAlbumPreview::STATE_SHOWN, Preview().GetState());
    EXPECT_EQ(CPixel8(30, 30, 200, 255), Preview().m_bmpCavas.GetPixel(pt.x, pt.y));
}

TEST_F(AlbumPreviewTest, LargePhotoClosesOnAClickWholeAndPansAfterAZoomIn)
{
    ASSERT_TRUE(StartPage());
    Open(L"a"); // 2000 x 1000, fitted
    EXPECT_LT(Preview().GetRatio(), 1.0);
    const double dFitted = Preview().GetRatio();
    // Zooming out of the whole photo does nothing.
    m_h.Wheel(Preview(), Middle(), -120);
    EXPECT_EQ(dFitted, Preview().GetRatio());
    // Zoomed in until the photo no longer fits, a press in the middle pans instead of closing.
    for (int i = 0; i < 5 && !Preview().CanDrag(); ++i)
        m_h.Wheel(Preview(), Middle(), 120);
    Settle();
    ASSERT_TRUE(Preview().CanDrag());
    m_h.MouseMove(Preview(), Middle());
    EXPECT_EQ(CSAlbumPreview::ZONE_PAN, Preview().GetHoverZone());
    const wxPoint ptAnchor = Preview().ClientToSrc(Middle(), true);
    m_h.LeftDown(Preview(), Middle());
    EXPECT_TRUE(Preview().IsPanning());
    const double dZoomed = Preview().GetRatio();
    m_h.Wheel(Preview(), Middle(), 120);
    EXPECT_EQ(dZoomed, Preview().GetRatio()) << "no zoom while panning";
    m_h.LeftDrag(Preview(), Middle() + wxPoint(-40, 0));
    Settle();
    const wxPoint ptNow = Preview().ClientToSrc(Middle() + wxPoint(-40, 0), true);
    EXPECT_NEAR(ptAnchor.x, ptNow.x, 2) << "the anchor stays under the pointer";
    EXPECT_NEAR(ptAnchor.y, ptNow.y, 2);
    m_h.LeftUp(Preview(), Middle() + wxPoint(-40, 0));
    m_h.Pump();
    EXPECT_FALSE(Preview().IsPanning());
    EXPECT_TRUE(Page().IsPreviewVisible());

    // Back to the whole photo, a click closes.
    while (Preview().CanDrag())
        ASSERT_TRUE(Preview().Zoom(false, wxPoint(0, 0)));
    Press(Middle());
    EXPECT_FALSE(Page().IsPreviewVisible());
}

TEST_F(AlbumPreviewTest, EscapeAndRightClickClose)
{
    ASSERT_TRUE(StartPage());
    Open(L"b");
    m_h.Key(WXK_ESCAPE);
    m_h.Pump();
    EXPECT_FALSE(Page().IsPreviewVisible());
    Open(L"c");
    m_h.RightDown(Preview(), Middle());
    m_h.Pump();
    EXPECT_FALSE(Page().IsPreviewVisible());
}

TEST_F(AlbumPreviewTest, PhotosThatDoNotLoadLeaveTheBackdropOrTheShownPhoto)
{
    Put("home/Photos/d.jpg", "not a photo at all");
    ASSERT_TRUE(StartPage());
    // Shown first: another photo, so the preview holds it.
    Open(L"c");
    m_h.Key(WXK_ESCAPE);
    m_h.Pump();
    // The broken photo opens on the backdrop alone: no photo of the earlier opening.
    Open(L"d");
    EXPECT_EQ(nullptr, Preview().GetPhoto());
    EXPECT_EQ(CPixel8(0, 0, 0, 192), Preview().m_bmpCavas.GetPixel(Middle().x, Middle().y));
    Press(Middle());
    EXPECT_FALSE(Page().IsPreviewVisible()) << "a click closes it";

    // A change to the broken photo keeps the shown one and its index.
    Open(L"c");
    const int nIndex = Preview().GetCurIndex();
    m_h.Key(WXK_RIGHT);
    Settle();
    EXPECT_EQ(nIndex, Preview().GetCurIndex());
    ASSERT_TRUE(Preview().GetPhoto());
    EXPECT_EQ(400u, Preview().GetPhoto()->m_nWidth);
    EXPECT_EQ(CSAlbumPreview::STATE_SHOWN, Preview().GetState());
}

TEST_F(AlbumPreviewTest, ViewToolAndEnterOpenTheSelectedPhotoAndTheTipHidesMeanwhile)
{
    ASSERT_TRUE(StartPage());
    SelectOnly({L"c"});
    Page().UpdateInterface();
    EXPECT_TRUE(Page().GetToolPanel().GetItem(AlbumTool::VIEW)->bEnabled);
    Page().PostMessage(96, AlbumTool::VIEW, 0, &Page().GetToolPanel());
    m_h.Pump();
    ASSERT_TRUE(Page().IsPreviewVisible());
    EXPECT_EQ(2, Preview().GetCurIndex());
    // A hover report while the preview shows hides the tip.
    List().PostMessage(MSG_LIST_HOVER_TOP, 1, reinterpret_cast<long long>(Item(L"a")), &List());
    m_h.Pump();
    wxRect rcTip;
    EXPECT_FALSE(m_h.GetVisibleTipRect(&rcTip));
    ASSERT_TRUE(FramesUntil(CSAlbumPreview::STATE_SHOWN));
    m_h.Key(WXK_ESCAPE);
    m_h.Pump();

    m_h.m_driver.Advance(1000);
    m_h.Click(List(), Centre(L"b"));
    m_h.Pump();
    m_h.Key(WXK_RETURN);
    m_h.Pump();
    ASSERT_TRUE(Page().IsPreviewVisible());
    EXPECT_EQ(1, Preview().GetCurIndex());
}
} // namespace
