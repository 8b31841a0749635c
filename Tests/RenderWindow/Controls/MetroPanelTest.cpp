// Metro panel and toolPutTextOnButton: tile faces built from the tile background with the picture centred, the
// tile's text as its tip, refused pictures, and text placed in a rectangle by its two alignments.
#include "Lib/RenderWindow/Controls/MetroPanel.h"

#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
const CPixel8 RED(255, 0, 0, 255);

class MetroPanelTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_panel.Create(&m_parent, nullptr, 3, wxRect(20, 20, 400, 120), 2));
        Adopt(m_panel);
    }
    static std::unique_ptr<CHalvicImage8> Solid(int w, int h)
    {
        auto pImg = std::make_unique<CHalvicImage8>();
        EXPECT_TRUE(pImg->Create(w, h));
        std::fill_n(pImg->m_pBits, pImg->m_nTotalPixel, RED);
        return pImg;
    }
    CMetroPanel m_panel;
};

// The bounding box of the red pixels.
wxRect RedBox(const CHalvicImage8& img)
{
    return ControlTest::BoundingBox(img, [](const CPixel8& p) { return p == RED; });
}
} // namespace

TEST_F(MetroPanelTest, TheFaceIsTheTileBackgroundWithThePictureCentredTowardTheTopLeft)
{
    const struct
    {
        int nPictureW, nPictureH;
        wxRect expected; // in the face
    } rgCases[] = {
        {98, 78, wxRect(0, 0, 98, 78)},  // the face's own size covers it all
        {5, 5, wxRect(46, 36, 5, 5)},    // (98 - 5) / 2 and (78 - 5) / 2, rounded down
        {40, 1, wxRect(29, 38, 40, 1)},
    };
    uint32_t nID = 1;
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nPictureW);
        const auto pPicture = Solid(c.nPictureW, c.nPictureH);
        ASSERT_TRUE(m_panel.AddMetroItem(nID, wxRect(0, 0, 100, 80), 1, pPicture.get(), L"Tip"));
        const auto pItem = m_panel.GetItem(nID++);
        ASSERT_EQ(98u, pItem->imgIcon.m_nWidth);
        ASSERT_EQ(78u, pItem->imgIcon.m_nHeight);
        EXPECT_EQ(c.expected, RedBox(pItem->imgIcon));
        EXPECT_EQ(L"", std::wstring(pItem->szText));
        EXPECT_EQ(nullptr, pItem->imgText.m_pBits);
        EXPECT_EQ(L"Tip", std::wstring(pItem->szTip));
    }
    // Around a small picture the face is the tile background: its corners keep the picture's own corner pixels.
    const auto pSmall = m_panel.GetItem(2);
    const CHalvicImage8& tile = *g_App.m_BasicRes.m_listIcons[IconIndex::PANEL_TILE];
    EXPECT_EQ(tile.GetPixel(0, 0), pSmall->imgIcon.GetPixel(0, 0));
    EXPECT_EQ(tile.GetPixel(tile.m_nWidth - 1, tile.m_nHeight - 1), pSmall->imgIcon.GetPixel(97, 77));
}

TEST_F(MetroPanelTest, TheFaceIsDrawnOneInsideTheTile)
{
    const auto pPicture = Solid(98, 78);
    ASSERT_TRUE(m_panel.AddMetroItem(1, wxRect(10, 10, 100, 80), 1, pPicture.get(), nullptr));
    m_panel.OnRender(/*now=*/0);
    // Strength 220 of 256 over the plate: red well above the plate's own.
    const wxRect rc =
        ControlTest::BoundingBox(m_panel.m_bmpCavas, [](const CPixel8& p) { return p.r > 150 && p.g < 60; });
    EXPECT_EQ(wxRect(11, 11, 98, 78), rc);
}

TEST_F(MetroPanelTest, TheTextIsTheTipAndATileWithoutTextShowsNone)
{
    const auto pPicture = Solid(10, 10);
    ASSERT_TRUE(m_panel.AddMetroItem(1, wxRect(0, 0, 100, 80), 1, pPicture.get(), nullptr));
    ASSERT_TRUE(m_panel.AddMetroItem(2, wxRect(100, 0, 100, 80), 1, pPicture.get(), L"Remove background"));
    m_h.MouseMove(m_panel, wxPoint(50, 40));
    m_h.m_driver.Run(6);
    EXPECT_TRUE(m_h.m_rgTips.empty());
    m_h.MouseMove(m_panel, wxPoint(150, 40));
    m_h.m_driver.Run(6);
    ASSERT_EQ(1u, m_h.m_rgTips.size());
    EXPECT_EQ(L"Remove background", m_h.m_rgTips[0]);
    m_h.Click(m_panel, wxPoint(150, 40));
    EXPECT_EQ("97", Sent(MSG_PANEL_PRESSED).substr(0, 2));
    EXPECT_EQ("96(2,2621490)", Sent(MSG_PANEL_CLICKED)); // (50, 40) in the tile
    m_h.MouseMove(m_panel, wxPoint(0, -50));
}

TEST_F(MetroPanelTest, BadPicturesAndTilesTooSmallForAFaceAreRefused)
{
    EXPECT_FALSE(m_panel.AddMetroItem(1, wxRect(0, 0, 100, 80), 1, nullptr, L"x"));
    CHalvicImage8 empty;
    EXPECT_FALSE(m_panel.AddMetroItem(1, wxRect(0, 0, 100, 80), 1, &empty, L"x"));
    EXPECT_EQ(0, m_panel.GetItemCount());
    // A tile of 2 x 2 has no room for a face: the tile stays, faceless.
    const auto pPicture = Solid(1, 1);
    EXPECT_FALSE(m_panel.AddMetroItem(3, wxRect(0, 0, 2, 2), 1, pPicture.get(), nullptr));
    ASSERT_EQ(1, m_panel.GetItemCount());
    EXPECT_EQ(nullptr, m_panel.GetItem(3)->imgIcon.m_pBits);
}

// ==================================================================== toolPutTextOnButton

TEST(PutTextOnButton, AlignmentsPlaceTheTextInTheRectangle)
{
    ASSERT_TRUE(TestResources::Init(SpriteText::Fixed));
    // "AB" is a 14 x 15 picture (its glyphs 13 high, 2 below its top) in a rectangle (10, 10, 50, 30): right and
    // bottom alignment end the picture one pixel inside the rectangle's last column and row.
    const wxRect rect(10, 10, 50, 30);
    const int rgX[3] = {10, 28, 45};
    const int rgY[3] = {10, 17, 24};
    CHalvicImage8 ab;
    ASSERT_TRUE(g_App.m_BasicRes.StringToBitmap(L"AB", &ab, nullptr, 0, 0, nullptr, true));
    ASSERT_EQ(14u, ab.m_nWidth);
    ASSERT_EQ(15u, ab.m_nHeight);
    const int nGlyphTop = 2;
    for (int h = 0; h < 3; h++)
        for (int v = 0; v < 3; v++)
        {
            SCOPED_TRACE(testing::Message() << "alignment " << h << ", " << v);
            CHalvicImage8 img;
            ASSERT_TRUE(img.Create(80, 60));
            std::fill_n(img.m_pBits, img.m_nTotalPixel, CPixel8(0, 0, 0, 0));
            ASSERT_TRUE(toolPutTextOnButton(&img, L"AB", 0, rect, RED, h, v));
            EXPECT_EQ(wxRect(rgX[h], rgY[v] + nGlyphTop, 14, 13), RedBox(img));
        }
}

TEST(PutTextOnButton, TextIsClippedToTheRectangleAndBadArgumentsFail)
{
    ASSERT_TRUE(TestResources::Init(SpriteText::Fixed));
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(80, 60));
    std::fill_n(img.m_pBits, img.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    // A rectangle lower than the text: only its rows are written (the glyphs start 2 rows into the picture).
    ASSERT_TRUE(toolPutTextOnButton(&img, L"AB", 0, wxRect(5, 5, 40, 6), RED, TEXT_ALIGN_START, TEXT_ALIGN_START));
    EXPECT_EQ(wxRect(5, 7, 14, 4), RedBox(img));
    EXPECT_FALSE(toolPutTextOnButton(nullptr, L"AB", 0, wxRect(0, 0, 10, 10), RED, 0, 0));
    EXPECT_FALSE(toolPutTextOnButton(&img, nullptr, 0, wxRect(0, 0, 10, 10), RED, 0, 0));
    CHalvicImage8 empty;
    EXPECT_FALSE(toolPutTextOnButton(&empty, L"AB", 0, wxRect(0, 0, 10, 10), RED, 0, 0));
}
