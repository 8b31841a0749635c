// The mask tool interface: what the base answers, the name field, point conversions with truncation toward zero,
// capture through the view, the tool's control, the cursor, and the one contrast line every tool draws, which stays
// visible on white, black and grey photos.
#include "Src/Mask/Tools/MaskTool.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Tests/Mask/View/MaskViewFixture.h"

namespace
{
// A tool with the base's behaviour only.
class CBaseTool : public CMaskTool
{
};

class MaskTool : public MaskViewFixture
{
protected:
    void SetUp() override { SetUpView(); }
};

// Luminance 0..255 of a picture pixel.
int Luma(const CPixel8& px)
{
    return (px.r * 299 + px.g * 587 + px.b * 114) / 1000;
}
} // namespace

TEST(MaskToolBase, TakesNothingAndEntersWillingly)
{
    CBaseTool tool;
    wxMouseEvent evt(wxEVT_LEFT_DOWN);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    EXPECT_FALSE(tool.OnButtonDown(true, wxPoint(1, 2), evt));
    EXPECT_FALSE(tool.OnButtonUp(false, wxPoint(1, 2), evt));
    EXPECT_FALSE(tool.OnDbClick(true, wxPoint(1, 2), evt));
    EXPECT_FALSE(tool.OnMouseMove(evt, true, wxPoint(0, 0), wxPoint(1, 2)));
    EXPECT_FALSE(tool.OnKeyStateChanged(key));
    EXPECT_FALSE(tool.OnChar('a'));
    EXPECT_TRUE(tool.OnEnterTool());
    EXPECT_EQ(0, tool.GetToolType());
    EXPECT_FALSE(tool.IsMouseCapture());
    EXPECT_FALSE(tool.m_bShowOrgOnMove);
    EXPECT_EQ(CMaskTool::CONTROL_NONE, tool.m_nControlKind);
    // Without a view the services do nothing and the conversions give the point back.
    tool.SetRedrawFlag();
    tool.SetMouseCapture();
    tool.ReleaseMouseCapture();
    tool.CheckTool(true);
    EXPECT_EQ(wxPoint(5, 6), tool.ScreenToLogic(wxPoint(5, 6)));
}

TEST(MaskToolBase, CreateKeepsIdIconAndName)
{
    CBaseTool tool;
    CHalvicImage8 icon;
    ASSERT_TRUE(tool.Create(3005, &icon, L"Stroke\nbrush"));
    EXPECT_EQ(3005u, tool.GetID());
    EXPECT_EQ(&icon, tool.GetIcon());
    EXPECT_STREQ(L"Stroke\nbrush", tool.GetName());
    // A name of 255 characters or more is cut to 253 and two dots.
    struct
    {
        size_t nLength;
        size_t nKept;
        bool bDots;
    } const rgCases[] = {{254, 254, false}, {255, 253, true}, {400, 253, true}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nLength);
        const std::wstring szName(c.nLength, L'x');
        ASSERT_TRUE(tool.Create(1, nullptr, szName.c_str()));
        const std::wstring szKept(tool.GetName());
        EXPECT_EQ(c.nKept + (c.bDots ? 2 : 0), szKept.size());
        EXPECT_EQ(c.bDots, szKept.size() >= 2 && szKept.substr(szKept.size() - 2) == L"..");
    }
    ASSERT_TRUE(tool.Create(2, nullptr, nullptr));
    EXPECT_STREQ(L"", tool.GetName());
}

TEST_F(MaskTool, ScreenToLogicTruncatesTowardZero)
{
    // At ratio 10 a view pixel is a tenth of a source pixel; the image starts at the display area's corner.
    ShowAt(10.0, wxPoint(0, 0));
    ASSERT_EQ(wxPoint(SHOW_X, SHOW_Y), m_view.m_rectPicture.GetTopLeft());
    m_tool.m_pView = &m_view;
    struct
    {
        int nOffset;   // view pixels left of and above the image
        int nExpected; // source coordinate
    } const rgCases[] = {
        {-9, 0},   // -0.9 + 0.5 = -0.4, truncated toward zero
        {-21, -1}, // -2.1 + 0.5 = -1.6
        {-5, 0},   // -0.5 + 0.5
        {0, 0},
        {4, 0},    // 0.4 + 0.5
        {5, 1},    // 0.5 + 0.5
        {37, 4},   // 3.7 + 0.5
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nOffset);
        EXPECT_EQ(wxPoint(c.nExpected, c.nExpected), m_tool.ScreenToLogic(wxPoint(c.nOffset, c.nOffset)));
    }
    // Source to display area and back lands on the same source pixel, at every ratio.
    for (const double dRatio : {0.25, 0.5, 1.0, 2.0, 3.0, 10.0})
    {
        ShowAt(dRatio, wxPoint(20, 10));
        for (const wxPoint src : {wxPoint(20, 10), wxPoint(57, 33), wxPoint(101, 90)})
        {
            const wxPoint area = m_tool.LogicToScreen(src);
            if (dRatio >= 1)
                EXPECT_EQ(src, m_tool.ScreenToLogic(area)) << dRatio;
            else
                EXPECT_LE(std::abs(m_tool.ScreenToLogic(area).x - src.x), static_cast<int>(0.5 / dRatio + 1));
        }
    }
    // LogicToScreen subtracts the display area's corner: the shown top-left pixel lands at the image's corner.
    ShowAt(2.0, wxPoint(20, 10));
    EXPECT_EQ(wxPoint(m_view.m_rectPicture.x - SHOW_X, m_view.m_rectPicture.y - SHOW_Y),
              m_tool.LogicToScreen(wxPoint(20, 10)));
}

TEST_F(MaskTool, CaptureGoesThroughTheView)
{
    m_tool.SetMouseCapture();
    EXPECT_TRUE(m_tool.IsMouseCapture());
    ASSERT_EQ(1u, m_h.GetMouseCaptures().size());
    EXPECT_EQ(&m_view, m_h.GetMouseCaptures()[0]);
    m_tool.ReleaseMouseCapture();
    EXPECT_FALSE(m_tool.IsMouseCapture());
    EXPECT_TRUE(m_h.GetMouseCaptures().empty());
    EXPECT_EQ("", m_tool.Calls()) << "letting go is no loss";
}

TEST_F(MaskTool, SetRedrawFlagRepaintsTheOverlayWithTheTool)
{
    InstallTool();
    Settle();
    const int nRenders = m_tool.m_nRenders;
    m_h.RenderFrame();
    EXPECT_EQ(nRenders, m_tool.m_nRenders) << "nothing asked for a repaint";
    m_tool.SetRedrawFlag();
    m_h.RenderFrame();
    EXPECT_EQ(nRenders + 1, m_tool.m_nRenders);
}

TEST_F(MaskTool, CursorGoesToTheViewsWindow)
{
    m_tool.SetCursor(TOOL_CURSOR_CROSS);
    EXPECT_EQ(wxCURSOR_CROSS, m_h.GetStandardCursor());
    m_tool.SetCursor(-1);
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor());
}

TEST_F(MaskTool, CheckToolShowsTheToolOnItsControl)
{
    CPanelSprite panel;
    ASSERT_TRUE(panel.Create(nullptr, &m_h, 40, wxRect(600, 0, 100, 40), 20));
    ASSERT_TRUE(panel.AddItem(3005, wxRect(0, 0, 40, 40), 2, nullptr, nullptr, nullptr));
    ASSERT_TRUE(m_tool.Create(3005, nullptr, L"tool"));
    m_tool.m_pToolControl = &panel;
    m_tool.m_nControlKind = CMaskTool::CONTROL_PANEL;
    m_tool.CheckTool(true);
    EXPECT_TRUE(panel.GetItem(3005)->bChecked);
    m_tool.CheckTool(false);
    EXPECT_FALSE(panel.GetItem(3005)->bChecked);

    // A button: Check lights it up; unchecking also drops that look, which the button keeps until it loses the mouse.
    CSButton button;
    ASSERT_TRUE(button.Create(nullptr, &m_h, 41, wxRect(600, 100, 60, 30), 20, L"Tool", nullptr, false));
    m_h.AddTopSprite(&button);
    m_tool.m_pToolControl = &button;
    m_tool.m_nControlKind = CMaskTool::CONTROL_BUTTON;
    m_tool.CheckTool(true);
    EXPECT_TRUE(button.IsChecked());
    EXPECT_TRUE(button.IsHovered());
    m_tool.CheckTool(false);
    EXPECT_FALSE(button.IsChecked());
    EXPECT_FALSE(button.IsHovered());
}

TEST(MaskToolLine, StaysVisibleOnWhiteBlackAndGreyPhotos)
{
    constexpr int W = 64;
    constexpr int H = 48;
    struct
    {
        const char* pszName;
        std::vector<wxPoint> rgPoints;
        wxPoint probe;  // a point on the line
        wxPoint across; // the probe's step across the line
    } const rgLines[] = {
        {"horizontal", {wxPoint(5, 20), wxPoint(58, 20)}, wxPoint(30, 20), wxPoint(0, 1)},
        {"vertical", {wxPoint(30, 4), wxPoint(30, 44)}, wxPoint(30, 24), wxPoint(1, 0)},
        {"diagonal", {wxPoint(4, 4), wxPoint(44, 44)}, wxPoint(24, 24), wxPoint(1, -1)},
        {"rising diagonal", {wxPoint(4, 44), wxPoint(44, 4)}, wxPoint(24, 24), wxPoint(1, 1)},
        {"steep", {wxPoint(20, 2), wxPoint(32, 46)}, wxPoint(26, 24), wxPoint(1, 0)},
        {"rubber band", {wxPoint(10, 10), wxPoint(50, 14), wxPoint(46, 40)}, wxPoint(48, 27), wxPoint(1, 0)},
    };
    for (const uint8_t nPhoto : {uint8_t(255), uint8_t(0), uint8_t(128)})
        for (const auto& line : rgLines)
        {
            SCOPED_TRACE(std::string(line.pszName) + " on grey " + std::to_string(nPhoto));
            CHalvicImage8 overlay;
            ASSERT_TRUE(overlay.Create(W, H));
            std::fill_n(overlay.m_pBits, overlay.m_nTotalPixel, CPixel8(0, 0, 0, 0));
            CMaskTool::DrawContrastLine(&overlay, line.rgPoints.data(), line.rgPoints.size(), /*bClosed=*/false);
            // The overlay over the photo, as the window blends it.
            CHalvicImage8 photo;
            ASSERT_TRUE(photo.Create(W, H));
            std::fill_n(photo.m_pBits, photo.m_nTotalPixel, CPixel8(nPhoto, nPhoto, nPhoto, 255));
            ASSERT_TRUE(CBasicImageResource::BlendImage(&photo, &overlay, 0, 0, true, wxRect(), 256));
            int nDarkest = 255;
            int nLightest = 0;
            for (int k = -3; k <= 3; ++k)
            {
                const wxPoint p = line.probe + wxPoint(line.across.x * k, line.across.y * k);
                const int n = Luma(photo.GetPixel(p.x, p.y));
                nDarkest = std::min(nDarkest, n);
                nLightest = std::max(nLightest, n);
            }
            EXPECT_LE(nDarkest, 16) << "a dark pixel across the line";
            EXPECT_GE(nLightest, 239) << "a light pixel across the line";
        }
}

TEST(MaskToolLine, NothingToDrawIsNoFault)
{
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(8, 8));
    std::fill_n(canvas.m_pBits, canvas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    const wxPoint one(3, 3);
    CMaskTool::DrawContrastLine(&canvas, &one, 1, true);
    CMaskTool::DrawContrastLine(&canvas, nullptr, 4, false);
    CMaskTool::DrawContrastLine(nullptr, &one, 1, false);
    // A line far outside the canvas draws nothing and does not fault.
    const wxPoint far[] = {wxPoint(-5000, -5000), wxPoint(-4000, 9000)};
    CMaskTool::DrawContrastLine(&canvas, far, 2, true);
    for (uint32_t i = 0; i < canvas.m_nTotalPixel; ++i)
        EXPECT_EQ(0, canvas.m_pBits[i].a);
}

TEST_F(MaskTool, AToolThatTakesNothingLetsTheViewPan)
{
    CBaseTool tool;
    tool.m_pView = &m_view;
    tool.m_pDoc = &m_doc;
    ShowAt(2.0);
    m_view.SelectTool(&tool);
    m_h.LeftDown(m_view, wxPoint(200, 200));
    EXPECT_TRUE(m_view.IsPanning());
    m_h.LeftUp(m_view, wxPoint(200, 200));
    m_view.SelectTool(nullptr);
}
