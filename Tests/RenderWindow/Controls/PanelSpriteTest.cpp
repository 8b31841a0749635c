// Panel sprite: the messages of press, move, release, capture loss and double click as one table; hover and hidden
// items; the glow frame by frame and its tip; the hand cursor; item operations by id; the plate colours by weight;
// the placement of icon and text by alignment; disabled looks; and texts too long for their field or their item.
#include "Lib/RenderWindow/Controls/PanelSprite.h"

#include <functional>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
constexpr uint32_t ID_A = 11;
constexpr uint32_t ID_B = 12;
constexpr uint32_t ID_OFF = 13; // disabled
constexpr uint32_t ID_LABEL = 14;
constexpr int CHAR_W = 7;

// A 300 x 60 panel at (20, 100): A, B and a disabled item side by side in the top 40 rows, a label below A; the
// rest of the panel holds no item.
class PanelSpriteTest : public ControlTest::CControlFixture
{
public:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_panel.Create(&m_parent, nullptr, 3, wxRect(20, 100, 300, 60), 2));
        Adopt(m_panel);
        ASSERT_TRUE(m_panel.AddItem(ID_A, wxRect(0, 0, 100, 40), 1, L"Open", L"Open the file", nullptr));
        ASSERT_TRUE(m_panel.AddItem(ID_B, wxRect(100, 0, 100, 40), 2, L"Save", nullptr, nullptr));
        ASSERT_TRUE(m_panel.AddItem(ID_OFF, wxRect(200, 0, 80, 40), 1, L"Off", L"Unavailable", nullptr));
        ASSERT_TRUE(m_panel.AddItem(ID_LABEL, wxRect(0, 42, 100, 16), _PANEL_ITEM_::KIND_LABEL, L"Note", nullptr,
                                    nullptr));
        m_panel.EnableItem(ID_OFF, false);
    }

    // The parent's messages from the panel, with the lParam of a press shown as "@" when it is the address of the
    // pressed item's record.
    std::string Panel() const
    {
        std::ostringstream os;
        for (const SPRITE_MES& m : m_h.Messages().To(&m_parent))
        {
            if (os.tellp() > 0)
                os << ' ';
            os << m.nMessage << '(' << m.wParam << ',';
            const auto pItem = m_panel.GetItem(static_cast<uint32_t>(m.wParam));
            if (m.nMessage == MSG_PANEL_PRESSED && m.lParam != 0 && pItem &&
                m.lParam == reinterpret_cast<intptr_t>(pItem.get()))
                os << '@';
            else
                os << m.lParam;
            os << ')';
        }
        return os.str();
    }
    // A grabbed pixel of the panel's canvas after a full repaint.
    CPixel8 Pixel(int x, int y)
    {
        m_panel.SetRedrawFlag();
        m_panel.OnRender(/*now=*/0);
        return m_panel.m_bmpCavas.GetPixel(x, y);
    }

    CPanelSprite m_panel;
};

CPixel8 Plate(int nWeight)
{
    const CPixel8 hl = g_App.m_Skin.m_clrHighlight;
    const int m = g_App.m_Skin.m_rgSkinColor[5].GetGray2();
    auto mix = [&](int c) { return static_cast<uint8_t>((m * (256 - nWeight) + nWeight * c) / 256); };
    return CPixel8(mix(hl.r), mix(hl.g), mix(hl.b), 255);
}

using ControlTest::BoundingBox;

bool IsRed(const CPixel8& px)
{
    return px.r > 40 && px.g < 20 && px.b < 20;
}

bool IsText(const CPixel8& px)
{
    return px.r == 235 && px.g == 235 && px.b == 235;
}
} // namespace

// ==================================================================== messages

TEST_F(PanelSpriteTest, PressMoveReleaseCaptureLossAndDoubleClickSequences)
{
    // Every press is closed by one 97 with lParam 0 and the pressed item's id, also when the press is given up.
    const struct
    {
        const char* pszName;
        std::function<void(PanelSpriteTest&)> fnDo;
        const char* pszPosted;
    } rgCases[] = {
        {"click", [](PanelSpriteTest& t) { t.m_h.Click(t.m_panel, wxPoint(10, 5)); },
         "97(11,@) 96(11,327690) 97(11,0)"},
        {"release on another item",
         [](PanelSpriteTest& t) {
             t.m_h.MouseMove(t.m_panel, wxPoint(10, 5));
             t.m_h.LeftDown(t.m_panel, wxPoint(10, 5));
             t.DragMove(t.m_panel, wxPoint(150, 5));
             t.m_h.LeftUp(t.m_panel, wxPoint(150, 5));
         },
         "97(11,@) 97(11,0)"},
        {"moved off the items inside the panel",
         [](PanelSpriteTest& t) {
             t.m_h.LeftDown(t.m_panel, wxPoint(10, 5));
             t.DragMove(t.m_panel, wxPoint(290, 50));
             t.m_h.LeftUp(t.m_panel, wxPoint(290, 50));
         },
         "97(11,@) 97(11,0)"},
        {"moved out of the panel",
         [](PanelSpriteTest& t) {
             t.m_h.LeftDown(t.m_panel, wxPoint(150, 5));
             t.DragMove(t.m_panel, wxPoint(150, -30));
         },
         "97(12,@) 97(12,0)"},
        {"capture taken away",
         [](PanelSpriteTest& t) {
             t.m_h.LeftDown(t.m_panel, wxPoint(150, 5));
             t.m_h.ReleaseMouseCaptureSprite(&t.m_panel);
             t.m_h.LeftUp(t.m_panel, wxPoint(150, 5));
         },
         "97(12,@) 97(12,0)"},
        {"click on a disabled item", [](PanelSpriteTest& t) { t.m_h.Click(t.m_panel, wxPoint(210, 5)); },
         "97(13,@) 97(13,0)"},
        {"click on a label", [](PanelSpriteTest& t) { t.m_h.Click(t.m_panel, wxPoint(10, 50)); },
         "97(14,@) 96(14,524298) 97(14,0)"},
        {"click on no item", [](PanelSpriteTest& t) { t.m_h.Click(t.m_panel, wxPoint(290, 50)); }, ""},
        {"double click", [](PanelSpriteTest& t) { t.m_h.DoubleClick(t.m_panel, wxPoint(20, 30)); },
         "97(11,@) 96(11,1966100) 97(11,0) 103(11,0)"},
        {"double click on no item after a press on B",
         [](PanelSpriteTest& t) {
             t.m_h.Click(t.m_panel, wxPoint(110, 1));
             t.m_h.ClearMessages();
             t.m_h.DoubleClick(t.m_panel, wxPoint(290, 50));
         },
         "103(12,0)"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        m_h.ClearMessages();
        c.fnDo(*this);
        EXPECT_EQ(c.pszPosted, Panel());
        EXPECT_EQ(CPanelSprite::NONE, m_panel.GetPressed());
        m_h.MouseMove(m_panel, wxPoint(0, -50)); // leave, so the next case starts afresh
    }
}

TEST_F(PanelSpriteTest, ADoubleClickBeforeAnyPressPostsNothing)
{
    wxMouseEvent evt(wxEVT_LEFT_DCLICK);
    m_panel.OnLButtonDbClk(wxPoint(10, 5), evt);
    EXPECT_EQ("", Panel());
}

TEST_F(PanelSpriteTest, HiddenItemsAreNeitherHoveredNorPressedAndTheLastShownItemWins)
{
    ASSERT_TRUE(m_panel.AddItem(ID_A + 100, wxRect(50, 0, 100, 40), 1, nullptr, nullptr, nullptr)); // over A and B
    m_h.MouseMove(m_panel, wxPoint(60, 5));
    EXPECT_EQ(4, m_panel.GetHovered());
    m_panel.ShowItem(ID_A + 100, false);
    m_h.MouseMove(m_panel, wxPoint(61, 5));
    EXPECT_EQ(0, m_panel.GetHovered());
    m_panel.ShowItem(ID_B, false);
    m_h.Click(m_panel, wxPoint(150, 5));
    EXPECT_EQ("", Panel());
    m_h.MouseMove(m_panel, wxPoint(150, 5));
    EXPECT_EQ(CPanelSprite::OVER_NO_ITEM, m_panel.GetHovered());
    // Over an item the panel holds the capture, so it hears the pointer leave.
    m_h.MouseMove(m_panel, wxPoint(10, 5));
    m_h.MouseMove(m_panel, wxPoint(10, 80));
    EXPECT_EQ(CPanelSprite::NONE, m_panel.GetHovered());
}

TEST_F(PanelSpriteTest, WithoutAMessageSpriteParentNothingIsPosted)
{
    CPanelSprite orphan;
    ASSERT_TRUE(orphan.Create(nullptr, &m_h, 4, wxRect(400, 300, 100, 40), 60));
    ASSERT_TRUE(orphan.AddItem(1, wxRect(0, 0, 100, 40), 1, L"x", nullptr, nullptr));
    m_h.AddTopSprite(&orphan);
    m_h.Click(orphan, wxPoint(5, 5));
    m_h.DoubleClick(orphan, wxPoint(5, 5));
    EXPECT_EQ(0u, m_h.Messages().Count());
    m_h.MouseMove(orphan, wxPoint(-5, -5));
}

// ==================================================================== glow, tip, cursor

TEST_F(PanelSpriteTest, GlowRisesByAStepAFrameShowsTheTipOnceAndFades)
{
    m_h.MouseMove(m_panel, wxPoint(10, 5));
    std::vector<int> rgLight;
    for (int i = 0; i < 6; i++)
    {
        m_h.m_driver.Step();
        rgLight.push_back(m_panel.GetItem(ID_A)->nLight);
        EXPECT_EQ(i < 3 ? 0u : 1u, m_h.m_rgTips.size()) << "frame " << i + 1;
    }
    EXPECT_EQ((std::vector<int>{32, 64, 96, 128, 128, 128}), rgLight);
    EXPECT_EQ(L"Open the file", m_h.m_rgTips[0]);
    EXPECT_EQ(wxPoint(20 + 99, 100 + 39), m_h.m_ptLastTip); // the item's bottom-right corner on the canvas
    // Moving to B hides the tip; A fades while B glows.
    m_h.MouseMove(m_panel, wxPoint(150, 5));
    wxRect rcTip;
    EXPECT_FALSE(m_h.GetVisibleTipRect(&rcTip));
    rgLight.clear();
    for (int i = 0; i < 5; i++)
    {
        m_h.m_driver.Step();
        rgLight.push_back(m_panel.GetItem(ID_A)->nLight);
    }
    EXPECT_EQ((std::vector<int>{96, 64, 32, 0, 0}), rgLight);
    EXPECT_EQ(128, m_panel.GetItem(ID_B)->nLight);
    EXPECT_EQ(1u, m_h.m_rgTips.size()); // B has no tip
    m_h.MouseMove(m_panel, wxPoint(0, -50));
}

TEST_F(PanelSpriteTest, NoTipForThePressedItemAndNoRepaintOnceTheGlowRests)
{
    m_h.MouseMove(m_panel, wxPoint(10, 5));
    m_h.LeftDown(m_panel, wxPoint(10, 5));
    m_h.m_driver.Run(6);
    EXPECT_TRUE(m_h.m_rgTips.empty());
    EXPECT_FALSE(m_panel.m_bRedraw);
    EXPECT_FALSE(m_panel.RenderBaseLayer(m_h.m_driver.Now()));
    m_h.LeftUp(m_panel, wxPoint(10, 5));
}

TEST_F(PanelSpriteTest, HandCursorOnlyOverEnabledButtons)
{
    const struct
    {
        wxPoint pt;
        wxStockCursor nCursor;
    } rgCases[] = {
        {wxPoint(10, 5), wxCURSOR_HAND},   {wxPoint(150, 5), wxCURSOR_HAND},
        {wxPoint(210, 5), wxCURSOR_ARROW}, // disabled
        {wxPoint(10, 50), wxCURSOR_ARROW}, // a label
        {wxPoint(290, 50), wxCURSOR_ARROW},
    };
    for (const auto& c : rgCases)
    {
        m_h.MouseMove(m_panel, c.pt);
        m_h.SetStandardCursor(wxCURSOR_NONE);
        EXPECT_TRUE(m_panel.OnSetCursor(c.pt));
        EXPECT_EQ(c.nCursor, m_h.GetStandardCursor()) << c.pt.x << "," << c.pt.y;
    }
    m_h.MouseMove(m_panel, wxPoint(0, -50));
}

// ==================================================================== item operations

TEST_F(PanelSpriteTest, IdOperationsActOnTheFirstItemWithTheIdAndIgnoreUnknownIds)
{
    ASSERT_TRUE(m_panel.AddItem(ID_A, wxRect(0, 0, 10, 10), 1, nullptr, nullptr, nullptr));
    const auto pFirst = m_panel.GetItemAt(0), pTwin = m_panel.GetItemAt(4);
    EXPECT_EQ(pFirst, m_panel.GetItem(ID_A));
    m_panel.CheckItem(ID_A, true);
    m_panel.EnableItem(ID_A, false);
    m_panel.ShowItem(ID_A, false);
    EXPECT_TRUE(pFirst->bChecked);
    EXPECT_FALSE(pFirst->bEnabled);
    EXPECT_FALSE(pFirst->bShown);
    EXPECT_FALSE(pTwin->bChecked);
    EXPECT_TRUE(pTwin->bEnabled);
    EXPECT_TRUE(pTwin->bShown);
    for (uint32_t nUnknown : {0u, 999u})
    {
        m_panel.CheckItem(nUnknown, true);
        m_panel.EnableItem(nUnknown, false);
        m_panel.ShowItem(nUnknown, false);
        m_panel.SetItemIcon(nUnknown, nullptr);
    }
    EXPECT_EQ(nullptr, m_panel.GetItem(999));
    m_panel.ResetCheck();
    EXPECT_FALSE(pFirst->bChecked);
    // An item kept by a caller outlives the panel's list.
    m_parent.RemoveChild(&m_panel);
    m_rgAdopted.clear();
    m_panel.Free(true);
    EXPECT_EQ(0, m_panel.GetItemCount());
    EXPECT_EQ(ID_A, pTwin->nID);
}

TEST_F(PanelSpriteTest, EnableItemRepaintsOnlyOnAChange)
{
    m_panel.OnRender(/*now=*/0);
    m_panel.EnableItem(ID_A, true);
    EXPECT_FALSE(m_panel.m_bRedraw);
    m_panel.EnableItem(ID_A, false);
    EXPECT_TRUE(m_panel.m_bRedraw);
}

TEST_F(PanelSpriteTest, SetItemIconReplacesOrDropsTheIconAndKeepsTheText)
{
    CHalvicImage8 icon;
    ASSERT_TRUE(icon.Create(8, 6));
    m_panel.SetItemIcon(ID_A, &icon);
    const auto pItem = m_panel.GetItem(ID_A);
    EXPECT_EQ(8u, pItem->imgIcon.m_nWidth);
    EXPECT_NE(icon.m_pBits, pItem->imgIcon.m_pBits);
    EXPECT_EQ(4u * CHAR_W, pItem->imgText.m_nWidth);
    m_panel.SetItemIcon(ID_A, nullptr);
    EXPECT_EQ(nullptr, pItem->imgIcon.m_pBits);
    EXPECT_EQ(4u * CHAR_W, pItem->imgText.m_nWidth);
}

TEST_F(PanelSpriteTest, TextsAreCutInTheFieldAndWrappedInThePicture)
{
    // 31 characters: the field keeps 29 and two dots; the picture, 100 - 10 = 90 pixels wide at most, holds them
    // all on wrapped lines.
    const int LINE_H = ControlTest::LineHeight();
    const wchar_t* pszLong = L"abcd efgh ijkl mnop qrst uvwxyz";
    ASSERT_TRUE(m_panel.AddItem(20, wxRect(0, 0, 100, 60), 1, pszLong, nullptr, nullptr));
    const auto pItem = m_panel.GetItem(20);
    EXPECT_EQ(std::wstring(pszLong).substr(0, 29) + L"..", std::wstring(pItem->szText));
    EXPECT_LE(static_cast<int>(pItem->imgText.m_nWidth), 90);
    EXPECT_EQ(3 * LINE_H, static_cast<int>(pItem->imgText.m_nHeight));
    // A 30-character text still fits its field.
    ASSERT_TRUE(m_panel.AddItem(21, wxRect(0, 0, 400, 20), 1, std::wstring(30, L'x').c_str(), nullptr, nullptr));
    EXPECT_EQ(std::wstring(30, L'x'), std::wstring(m_panel.GetItem(21)->szText));
    EXPECT_EQ(LINE_H, static_cast<int>(m_panel.GetItem(21)->imgText.m_nHeight));
}

// ==================================================================== drawing

TEST_F(PanelSpriteTest, PlateWeightFollowsCheckedDisabledPressedAndGlow)
{
    // Item B's plate beside its text, at (105, 35), in each state.
    EXPECT_EQ(Plate(0), Pixel(105, 35));
    m_h.MouseMove(m_panel, wxPoint(150, 5));
    m_h.m_driver.Run(4);
    EXPECT_EQ(Plate(128), Pixel(105, 35));
    m_h.LeftDown(m_panel, wxPoint(150, 5));
    EXPECT_EQ(Plate(256), Pixel(105, 35));
    EXPECT_EQ(g_App.m_Skin.m_clrHighlight, Pixel(105, 35));
    m_panel.CheckItem(ID_B, true);
    EXPECT_EQ(Plate(192), Pixel(105, 35)); // checked wins over pressed
    m_panel.EnableItem(ID_B, false);
    EXPECT_EQ(Plate(192), Pixel(105, 35)); // and over disabled
    m_panel.CheckItem(ID_B, false);
    EXPECT_EQ(Plate(0), Pixel(105, 35));
    m_h.LeftUp(m_panel, wxPoint(150, 5));
    m_h.MouseMove(m_panel, wxPoint(0, -50));
}

TEST_F(PanelSpriteTest, PlatesLeaveTheirLastColumnAndRowToThePanelWhoseLastRowIsTheFourthGrey)
{
    const CPixel8 fill = CPixel8(0, 0, 0, 255); // the sixth grey's level, 0 by default
    const int nBottom = g_App.m_Skin.m_rgSkinColor[3].GetGray2();
    EXPECT_EQ(Plate(0), Pixel(98, 38));
    // With the default minimum light of 0 the idle plate is the panel's own black: light it to see the edges.
    m_panel.SetMinBackgroundLight(100);
    EXPECT_EQ(CPixel8(100, 100, 100, 255), Pixel(98, 38));
    EXPECT_EQ(fill, Pixel(99, 20));
    EXPECT_EQ(fill, Pixel(50, 39));
    EXPECT_EQ(CPixel8(100, 100, 100, 255), Pixel(100, 0)); // B's first column
    EXPECT_EQ(fill, Pixel(290, 50));
    EXPECT_EQ(CPixel8(nBottom, nBottom, nBottom, 255), Pixel(290, 59));
    EXPECT_EQ(fill, Pixel(5, 50)); // the label has no plate
    // Without the background the panel is transparent around the items.
    m_panel.SetBackground(false);
    EXPECT_EQ(CPixel8(0, 0, 0, 0), Pixel(290, 50));
    EXPECT_EQ(CPixel8(0, 0, 0, 0), Pixel(290, 59));
    EXPECT_EQ(CPixel8(100, 100, 100, 255), Pixel(98, 38));
}

TEST_F(PanelSpriteTest, IconAndTextLayoutByAlignment)
{
    CHalvicImage8 red;
    ASSERT_TRUE(red.Create(16, 16));
    std::fill_n(red.m_pBits, red.m_nTotalPixel, CPixel8(255, 0, 0, 255));
    const struct
    {
        const char* pszName;
        int nAlign;
        wxRect rect;
        wxRect icon;  // empty: not drawn
        wxPoint text; // where the text picture goes
    } rgCases[] = {
        // "Ab" is a 14 x 15 picture; icon 16 x 16, 10 pixels between them.
        {"auto, side by side", 0, wxRect(0, 0, 100, 40), wxRect(30, 12, 16, 16), wxPoint(56, 12)},
        {"auto, above when too narrow", 0, wxRect(0, 0, 40, 60), wxRect(12, 9, 16, 16), wxPoint(13, 35)},
        {"auto, icon dropped", 0, wxRect(0, 0, 40, 39), wxRect(), wxPoint(13, 12)},
        {"side by side", 1, wxRect(0, 0, 100, 60), wxRect(30, 22, 16, 16), wxPoint(56, 22)},
        {"side by side, too narrow", 1, wxRect(0, 0, 40, 60), wxRect(), wxPoint(13, 22)},
        {"above", 2, wxRect(0, 0, 100, 60), wxRect(42, 9, 16, 16), wxPoint(43, 35)},
        {"above, too low", 2, wxRect(0, 0, 100, 39), wxRect(), wxPoint(43, 12)},
    };
    // The covered part of the text picture.
    CHalvicImage8 ab;
    ASSERT_TRUE(g_App.m_BasicRes.StringToBitmap(L"Ab", &ab, nullptr, 0, 0, nullptr, true));
    ASSERT_EQ(14u, ab.m_nWidth);
    ASSERT_EQ(15u, ab.m_nHeight);
    const wxRect glyphs = BoundingBox(ab, [](const CPixel8& p) { return p.r == 255; });
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CPanelSprite panel;
        ASSERT_TRUE(panel.Create(&m_parent, nullptr, 9, wxRect(0, 0, 120, 70), 2));
        ASSERT_TRUE(panel.AddItem(1, c.rect, 1, L"Ab", nullptr, &red));
        panel.SetAlign(c.nAlign);
        panel.OnRender(/*now=*/0);
        EXPECT_EQ(c.icon, BoundingBox(panel.m_bmpCavas, IsRed));
        EXPECT_EQ(wxRect(c.text.x + glyphs.x, c.text.y + glyphs.y, glyphs.width, glyphs.height),
                  BoundingBox(panel.m_bmpCavas, IsText));
    }
}

TEST_F(PanelSpriteTest, DisabledItemsDimTheirIconAndGreyTheirText)
{
    CHalvicImage8 red;
    ASSERT_TRUE(red.Create(16, 16));
    std::fill_n(red.m_pBits, red.m_nTotalPixel, CPixel8(255, 0, 0, 255));
    m_panel.SetItemIcon(ID_OFF, &red);
    m_panel.SetItemIcon(ID_A, &red);
    m_panel.SetAlign(CPanelSprite::ALIGN_SIDE_BY_SIDE);
    // Icons over the black plate: strength 220 of 256 enabled (no glow), 64 disabled.
    const CPixel8 enabled = Pixel(30 + 8, 12 + 8); // A: "Open" 28 wide, icon at (100 - 54) / 2 = 23
    const wxRect rcA = BoundingBox(m_panel.m_bmpCavas, [](const CPixel8& p) { return p.r > 100 && p.g < 20; });
    EXPECT_EQ(wxRect(23, 12, 16, 16), rcA);
    EXPECT_NEAR(255 * 220 / 256, enabled.r, 1);
    const CPixel8 disabled = Pixel(200 + (80 - 16 - 21 - 10) / 2 + 8, 20);
    EXPECT_NEAR(255 * 64 / 256, disabled.r, 1);
    // The disabled text is the fourth grey.
    const int nGrey = g_App.m_Skin.m_rgSkinColor[3].GetGray2();
    EXPECT_EQ(CPixel8(nGrey, nGrey, nGrey, 255), Pixel(200 + (80 - 16 - 21 - 10) / 2 + 16 + 10 + 1, 14));
}

TEST_F(PanelSpriteTest, PicturesLargerThanTheItemAreNotDrawn)
{
    CHalvicImage8 big;
    ASSERT_TRUE(big.Create(50, 50));
    std::fill_n(big.m_pBits, big.m_nTotalPixel, CPixel8(255, 0, 0, 255));
    ASSERT_TRUE(m_panel.AddItem(30, wxRect(0, 0, 40, 40), 1, nullptr, nullptr, &big));
    m_panel.ShowItem(ID_A, false);
    m_panel.ShowItem(ID_LABEL, false);
    m_panel.OnRender(/*now=*/0);
    EXPECT_EQ(wxRect(), BoundingBox(m_panel.m_bmpCavas, IsRed));
}
