// Interface pictures and blending: the loaded set and its cell counts, nine-slice expansion, alpha blending with
// clip and opacity, text-mask painting and digits.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicSkin.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Resource/ResourceFolder.h"
#include "Tests/RenderWindow/Resource/ResourceTestFiles.h"

using ResourceTestFiles::Widen;

namespace
{
// An image whose pixel (x, y) is (x, y, 7, 255): where a copied pixel came from can be read off it.
void MakeCoordinateImage(CHalvicImage8& img, int w, int h)
{
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(img.Create(w, h));
    // Coordinates are stored in 8 bits and would repeat from 256 on, so a source image may be at
    // most 256 pixels on a side; the largest used below is 100 x 40.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.PutPixel(x, y, CPixel8(uint8_t(x), uint8_t(y), 7, 255));
}

// Creates the image afresh on each call, so a test can reuse one object with another size or
// colour.
void Fill(CHalvicImage8& img, int w, int h, CPixel8 px)
{
    ASSERT_TRUE(img.Create(w, h));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, px);
}

// A resource object whose pictures come from the skin of the given resource folder.
struct LOADED
{
    // Declared before res, which is given its address: members are destroyed in reverse order, so
    // the skin outlives the object that points to it.
    CHalvicSkin skin;
    CBasicImageResource res;
    explicit LOADED(const std::string& szResFolder)
    {
        // The folder is set before the skin is handed over. Loading is left to the test, so that
        // one expecting LoadResource to fail can use the same struct.
        skin.Init(Widen(szResFolder), nullptr);
        res.SetSkin(&skin);
    }
};
} // namespace

TEST(BasicImageResource, ShippedPicturesLoadWithTheCellCountsTheInterfaceAddresses)
{
    LOADED loaded(ResourceFolder::BuiltFolder());
    // Fatal on purpose: the checks below index the picture lists, which must be filled first.
    ASSERT_TRUE(loaded.res.LoadResource());
    const CBasicImageResource& res = loaded.res;
    EXPECT_EQ(res.m_listDigits.Size(), CBasicImageResource::DIGIT_GLYPHS);
    EXPECT_EQ(res.m_listSmallDigits.Size(), CBasicImageResource::DIGIT_GLYPHS);
    // The digit widths are also the steps between glyphs that DigitsAdvanceOnlyForDigitsAndPlus
    // expects: 20 columns for the large set, 5 for the small one.
    EXPECT_EQ(res.m_listDigits[0]->m_nWidth, 20u);
    EXPECT_EQ(res.m_listSmallDigits[0]->m_nWidth, 5u);
    EXPECT_EQ(res.m_imgScrollBar.m_nWidth, 17u); // vertical scroll bars are 17 columns wide

    // Each strip holds exactly the cells that put every named icon at its index.
    struct CELL
    {
        int nIndex;
        uint32_t nWidth;
        const char* pszWhat;
    };
    // Where a strip has several cells, its first and last are probed. The widths differ between
    // most kinds of icon (20, 16, 12, 40), so a strip cut into too many or too few cells tends to
    // put a wrong width at a later index.
    const CELL rgCells[] = {
        {IconIndex::CHECKBOX_FIRST, 20, "check box unchecked"},   {IconIndex::CHECKBOX_FIRST + 3, 20, "check box last"},
        {IconIndex::EXPAND_COLLAPSED, 16, "collapsed marker"},    {IconIndex::EXPAND_EXPANDED, 16, "expanded marker"},
        {IconIndex::RADIO_FIRST, 20, "radio first"},              {IconIndex::RADIO_FIRST + 3, 20, "radio last"},
        {IconIndex::INDICATOR_FIRST, 12, "first handle"},         {IconIndex::INDICATOR_FIRST + 5, 12, "last marker"},
        {IconIndex::MENU_SUBMENU_ARROW, 16, "sub-menu arrow"},    {IconIndex::MENU_CHECK_MARK, 16, "menu check mark"},
        {IconIndex::PANEL_FIRST, 40, "highlighted tile"},         {IconIndex::PANEL_TILE, 40, "tile item"},
    };
    // Checked before the loop because the cells are then read by index without any further test.
    ASSERT_EQ(res.m_listIcons.Size(), 20);
    for (const CELL& cell : rgCells)
    {
        SCOPED_TRACE(cell.pszWhat);
        EXPECT_EQ(res.m_listIcons[cell.nIndex]->m_nWidth, cell.nWidth);
    }
    // The two menu marks are coverage masks: every pixel grey, the mark bright on black.
    for (int nIndex : {IconIndex::MENU_SUBMENU_ARROW, IconIndex::MENU_CHECK_MARK})
    {
        const CHalvicImage8* pMark = res.m_listIcons[nIndex];
        int nLit = 0;
        for (uint32_t n = 0; n < pMark->m_nTotalPixel; ++n)
        {
            const CPixel8 px = pMark->m_pBits[n];
            EXPECT_TRUE(px.r == px.g && px.g == px.b);
            // The comparison adds 1 or 0. Red can stand for brightness because the line above
            // expects all three channels to be equal.
            nLit += px.r > 128;
        }
        // An all-black picture would pass the grey test, so at least 9 bright pixels are required
        // as well.
        EXPECT_GT(nLit, 8) << "index " << nIndex;
    }
}

TEST(BasicImageResource, LoadFailsOnAnyMissingPicture)
{
    // A picture that LoadResource comes to require needs its name here, or its absence goes
    // untested.
    const char* rgFiles[] = {"frame.png",     "btn.png",      "roundframe.png", "tabtitlebk.png", "digi.png",
                             "smalldigi.png", "scrollbar.png", "checkbox.png",  "expand.png",     "ratio.png",
                             "indicator.png", "menuicon.png",  "mpanel.png"};
    for (const char* pszFile : rgFiles)
    {
        SCOPED_TRACE(pszFile);
        // Each round works on a fresh copy, so exactly one picture is missing at a time.
        CTempDir dir;
        const std::string szRes = ResourceFolder::CopyBasic(dir);
        // remove returns false when there was nothing to delete, so a misspelled name stops the
        // test here instead of leaving a complete folder behind.
        ASSERT_TRUE(std::filesystem::remove(szRes + "basic/" + pszFile));
        LOADED loaded(szRes);
        EXPECT_FALSE(loaded.res.LoadResource());
    }
    // The counter-check: an untouched copy loads, so the failures above come from the removed file
    // and not from the copying.
    CTempDir dir;
    LOADED complete(ResourceFolder::CopyBasic(dir));
    EXPECT_TRUE(complete.res.LoadResource());
}

// Compares strings alone. The resource folder is given with its trailing slash, and the same base
// leads to basic/ for resource paths and to skin/ for skin paths.
TEST(BasicImageResource, PathsJoinTheSkinFolders)
{
    CHalvicSkin skin;
    skin.Init(L"/opt/trevix/", nullptr);
    CBasicImageResource res;
    res.SetSkin(&skin);
    EXPECT_EQ(res.GetResourcePath(L"btn.png"), L"/opt/trevix/basic/btn.png");
    EXPECT_EQ(res.GetSkinPath(L"title.png"), L"/opt/trevix/skin/title.png");
}

TEST(BasicImageResource, ExpandKeepsCornersAndRepeatsTheCentredBand)
{
    CHalvicImage8 src, dst;
    // With corners given as 0 the band is derived from the size: (100 - 30) / 2 = 35 columns,
    // starting at (100 - 35) / 2 = 32, which leaves 100 - 67 = 33 for the right part.
    MakeCoordinateImage(src, 100, 40);
    ASSERT_TRUE(dst.Create(300, 40));
    CBasicImageResource res;
    ASSERT_TRUE(res.ExpandImage(&dst, &src, 0, 0));
    // Band 35 wide, left corner 32, right part 33: columns 0..31 and 267..299 copy 0..31 and 67..99.
    for (int x = 0; x < 300; ++x)
    {
        // The middle is 267 - 32 = 235 columns, six whole bands and 25 columns more. Column 67
        // starts again at source column 32, while column 266 shows 32 + 234 % 35 = 56, so the last
        // repeat is cut off where the right part begins.
        int nExpected;
        if (x < 32)
            nExpected = x;
        else if (x >= 267)
            nExpected = x - 200;
        else
            nExpected = 32 + (x - 32) % 35;
        ASSERT_EQ(dst.GetPixel(x, 20).r, nExpected) << "column " << x;
    }
    // Vertically the 40-row picture keeps its size: every row maps to itself.
    for (int y = 0; y < 40; ++y)
        ASSERT_EQ(dst.GetPixel(150, y).g, y);
}

TEST(BasicImageResource, ExpandRaisesANarrowBandToTenAndRefusesTooSmallSources)
{
    CHalvicImage8 src, dst;
    MakeCoordinateImage(src, 40, 40);
    ASSERT_TRUE(dst.Create(80, 12));
    CBasicImageResource res;
    ASSERT_TRUE(res.ExpandImage(&dst, &src, 0, 0));
    // (40 - 30) / 2 = 5 is raised to 10: corner 15, band 15..24 repeated, right part 15.
    EXPECT_EQ(dst.GetPixel(14, 0).r, 14);
    // Columns 15 to 64 hold five whole copies of the band: 25 is back at source column 15, 64 ends
    // the fifth copy at 24, and the right part follows at 65 with source column 25.
    EXPECT_EQ(dst.GetPixel(15, 0).r, 15);
    EXPECT_EQ(dst.GetPixel(25, 0).r, 15);
    EXPECT_EQ(dst.GetPixel(64, 0).r, 24);
    EXPECT_EQ(dst.GetPixel(65, 0).r, 25);
    EXPECT_EQ(dst.GetPixel(79, 0).r, 39);
    // A destination smaller than the corners: the top and left rules win.
    EXPECT_EQ(dst.GetPixel(0, 11).g, 11);

    struct REFUSED
    {
        int nWidth, nHeight, nCornerX, nCornerY;
        const char* pszWhy;
    };
    // The first two rows fall just short of the minimum band of 10. In the third, corner 35 plus a
    // band of at least 10 needs 45 of the 40 columns.
    const REFUSED rgRefused[] = {
        {8, 40, 0, 0, "narrower than the minimum band"},
        {40, 9, 0, 0, "lower than the minimum band"},
        {40, 40, 35, 0, "corner and band wider than the picture"},
        {40, 40, 0, -1, "negative corner"},
    };
    for (const REFUSED& c : rgRefused)
    {
        SCOPED_TRACE(c.pszWhy);
        CHalvicImage8 small, out;
        MakeCoordinateImage(small, c.nWidth, c.nHeight);
        // The destination starts with a recognisable pixel, so a refusal that came after some
        // writing could show up in its last corner.
        Fill(out, 50, 50, CPixel8(1, 2, 3, 4));
        EXPECT_FALSE(res.ExpandImage(&out, &small, c.nCornerX, c.nCornerY));
        EXPECT_EQ(out.GetPixel(49, 49), CPixel8(1, 2, 3, 4)); // nothing written
    }
    // Never created, so it has no pixels; this and the null destination must be refused with
    // false.
    CHalvicImage8 empty;
    EXPECT_FALSE(res.ExpandImage(&dst, &empty, 0, 0));
    EXPECT_FALSE(res.ExpandImage(nullptr, &src, 0, 0));
}

TEST(BasicImageResource, BlendTouchesOnlyTheLayerAreaInsideBaseAndClip)
{
    struct CLIP_CASE
    {
        const char* pszName;
        int x, y;
        wxRect rcClip;
        wxRect rcTouched; // base pixels that change
    };
    // The touched area is the overlap of layer, base and clip, and an empty wxRect means no clip.
    // The 60 x 50 layer at (-10, -10) ends at column 49 and row 39, giving 50 x 40. In the last
    // row the clip starts at 55 and the layer ends at 59, so 5 columns remain.
    const CLIP_CASE rgCases[] = {
        {"layer hanging over the top-left", -10, -10, wxRect(), wxRect(0, 0, 50, 40)},
        {"no clip, inside", 30, 20, wxRect(), wxRect(30, 20, 60, 50)},
        {"clip 20,20 10x10", 0, 0, wxRect(20, 20, 10, 10), wxRect(20, 20, 10, 10)},
        {"layer over the bottom-right", 70, 80, wxRect(), wxRect(70, 80, 30, 20)},
        {"clip beyond the layer", 0, 0, wxRect(55, 0, 20, 20), wxRect(55, 0, 5, 20)},
    };
    for (const CLIP_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage8 base, layer;
        Fill(base, 100, 100, CPixel8(0, 0, 0, 255));
        Fill(layer, 60, 50, CPixel8(200, 100, 50, 255));
        ASSERT_TRUE(CBasicImageResource::BlendImage(&base, &layer, c.x, c.y, false, c.rcClip, 256));
        // The base has red 0 and the layer red 200, so a non-zero red marks a touched pixel. Every
        // base pixel is compared, which also catches writes outside the expected area.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(base.GetPixel(x, y).r != 0, c.rcTouched.Contains(x, y)) << x << "," << y;
    }
    CHalvicImage8 base, layer;
    Fill(base, 100, 100, CPixel8(0, 0, 0, 255));
    Fill(layer, 10, 10, CPixel8(200, 100, 50, 255));
    // Column 100 is one past the base, and a 10-row layer at -11 ends at row -2: with no overlap
    // the call returns false.
    EXPECT_FALSE(CBasicImageResource::BlendImage(&base, &layer, 100, 0, false, wxRect(), 256));
    EXPECT_FALSE(CBasicImageResource::BlendImage(&base, &layer, 0, -11, false, wxRect(), 256));
}

TEST(BasicImageResource, OpacityTwoFiftySixIsTheLayersOwnAlpha)
{
    struct OPACITY_CASE
    {
        int nOpacity;
        uint8_t nLayerAlpha;
        bool bBlendAlpha;
        CPixel8 expected; // base starts (0, 0, 0, 0); layer colour (200, 100, 50)
    };
    // Effective alpha a = layer alpha * opacity >> 8; channel = (a * src + 127) / 255 + (dst * (255 - a) + 127) / 255.
    const OPACITY_CASE rgCases[] = {
        {256, 255, true, CPixel8(200, 100, 50, 255)}, // a = 255: the layer pixel itself
        {255, 255, true, CPixel8(199, 100, 50, 254)}, // a = 254: not quite opaque
        {256, 128, true, CPixel8(100, 50, 25, 128)},
        {256, 255, false, CPixel8(200, 100, 50, 0)},  // base alpha kept
        {0, 255, true, CPixel8(0, 0, 0, 0)},          // nothing
        {1000, 255, true, CPixel8(200, 100, 50, 255)}, // above 256 counts as 256
    };
    // For opacity 255 the effective alpha is 255 * 255 >> 8 = 254, and red becomes (254 * 200 +
    // 127) / 255 = 199. Opacity 256 gives 255 * 256 >> 8 = 255, which is why full strength is 256.
    for (const OPACITY_CASE& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "opacity " << c.nOpacity << " alpha " << int(c.nLayerAlpha));
        CHalvicImage8 base, layer;
        Fill(base, 4, 4, CPixel8(0, 0, 0, 0));
        Fill(layer, 4, 4, CPixel8(200, 100, 50, c.nLayerAlpha));
        ASSERT_TRUE(CBasicImageResource::BlendImage(&base, &layer, 0, 0, c.bBlendAlpha, wxRect(), c.nOpacity));
        // Base and layer are uniform, so one pixel stands for the whole result.
        EXPECT_EQ(base.GetPixel(2, 2), c.expected);
    }
}

TEST(BasicImageResource, TextMaskPaintsItsColour)
{
    CHalvicImage8 mask;
    ASSERT_TRUE(mask.Create(3, 1));
    mask.PutPixel(0, 0, CPixel8(0, 0, 0, 0));
    mask.PutPixel(1, 0, CPixel8(128, 128, 128, 128));
    mask.PutPixel(2, 0, CPixel8(255, 255, 255, 255));
    const CPixel8 colour(255, 64, 0, 255);

    CHalvicImage8 clear;
    Fill(clear, 3, 1, CPixel8(0, 0, 0, 0));
    CBasicImageResource::BlendText(&clear, &mask, 0, 0, colour, wxRect());
    EXPECT_EQ(clear.GetPixel(0, 0), CPixel8(0, 0, 0, 0));
    // On a fully transparent base the colour is stored at full strength and the coverage goes into
    // alpha. BlendImage differs here: at alpha 128 it also scales the colour, turning (200, 100,
    // 50) into (100, 50, 25).
    EXPECT_EQ(clear.GetPixel(1, 0), CPixel8(255, 64, 0, 128)); // the colour, alpha = coverage
    EXPECT_EQ(clear.GetPixel(2, 0), CPixel8(255, 64, 0, 255));

    CHalvicImage8 grey;
    Fill(grey, 3, 1, CPixel8(100, 100, 100, 200));
    // The half-covered pixel comes to (178, 82, 50, 228); green, for example, is (128 * 64 + 127)
    // / 255 = 32 plus 50 from the base.
    CBasicImageResource::BlendText(&grey, &mask, 0, 0, colour, wxRect());
    // (128 * c + 127) / 255 + (100 * 127 + 127) / 255 per channel; alpha toward 255 the same way.
    EXPECT_EQ(grey.GetPixel(1, 0), CPixel8(128 + 50, 32 + 50, 0 + 50, 128 + 100));
    EXPECT_EQ(grey.GetPixel(2, 0), CPixel8(255, 64, 0, 255));
}

TEST(BasicImageResource, DigitsAdvanceOnlyForDigitsAndPlus)
{
    LOADED loaded(ResourceFolder::BuiltFolder());
    ASSERT_TRUE(loaded.res.LoadResource());
    const CPixel8 colour(250, 250, 250, 255);
    CHalvicImage8 drawn, expected;
    Fill(drawn, 120, 30, CPixel8());
    Fill(expected, 120, 30, CPixel8());
    // The last argument picks the large or the small glyph set. The minus draws nothing and takes
    // no room, so 3 follows 2 directly.
    loaded.res.PutDigi(&drawn, L"12-3+", 5, 1, colour, true);
    // Glyphs 0 to 9 are the digits and 10 is the plus; the four land at x = 5, 25, 45 and 65.
    const int rgGlyph[] = {1, 2, 3, 10};
    for (int n = 0; n < 4; ++n)
        CBasicImageResource::BlendText(&expected, loaded.res.m_listDigits[rgGlyph[n]], 5 + 20 * n, 1, colour, wxRect());
    // Both images began with the same size and fill, so comparing all bytes also finds stray
    // pixels between or beside the glyphs.
    ASSERT_EQ(0, std::memcmp(drawn.m_pBits, expected.m_pBits, drawn.m_nbyteSize));

    Fill(drawn, 30, 10, CPixel8());
    Fill(expected, 30, 10, CPixel8());
    // An unknown leading character must not shift the text: 4 is expected at x = 0 and 7 one small
    // glyph further, at 5.
    loaded.res.PutDigi(&drawn, L"x47", 0, 0, colour, false);
    CBasicImageResource::BlendText(&expected, loaded.res.m_listSmallDigits[4], 0, 0, colour, wxRect());
    CBasicImageResource::BlendText(&expected, loaded.res.m_listSmallDigits[7], 5, 0, colour, wxRect());
    EXPECT_EQ(0, std::memcmp(drawn.m_pBits, expected.m_pBits, drawn.m_nbyteSize));
}
