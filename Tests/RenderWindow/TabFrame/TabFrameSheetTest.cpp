// Writes pictures of the page containers with the real text for a person to review, into <build>/RenderWindow/:
// a tab frame with three pages (one titled with an icon), the same frame halfway through a cross-fade, a vertical
// tab frame, and vertical frames with one page closed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Lib/RenderWindow/TabFrame/VerticalFrames.h"
#include "Lib/RenderWindow/TabFrame/VerticalTabFrame.h"
#include "Tests/RenderWindow/TabFrame/TabFrameTestEnv.h"

using TabFrameTestEnv::CStepFrame;
using TabFrameTestEnv::CTabHarness;

namespace
{
// A page that looks like content: a soft vertical gradient of its colour with a line of text in the middle.
class CContentPage : public CSTabPage
{
public:
    CContentPage(const wchar_t* pszName, CPixel8 px, const wchar_t* pszText)
        : CSTabPage(pszName), m_px(px), m_szText(pszText)
    {
    }
    // Paints only when a redraw is due and the canvas has pixels, and returns false otherwise. The
    // time is ignored because the picture does not change with it.
    bool RenderBaseLayer(unsigned int /*now*/) override
    {
        if (!m_bRedraw || !m_bmpCavas.m_pBits)
            return false;
        const int h = static_cast<int>(m_bmpCavas.m_nHeight);
        for (int y = 0; y < h; y++)
        {
            // k rises from 60 in the top row to just under 200 at the bottom, and the colour is
            // scaled by k / 200. With h = 300, row 150 gives k = 130, so a red of 90 becomes 90 *
            // 130 / 200 = 58.
            const int k = 60 + 140 * y / std::max(1, h);
            const CPixel8 px(m_px.r * k / 200, m_px.g * k / 200, m_px.b * k / 200, 255);
            std::fill_n(m_bmpCavas.GetBuffer(0, y), m_bmpCavas.m_nWidth, px);
        }
        CHalvicImage8 text;
        // Without a text bitmap the page keeps its plain gradient and still counts as painted. The
        // sizes are cast to int because text wider than the page gives a negative offset, for
        // example (100 - 140) / 2 = -20, where unsigned arithmetic would wrap.
        if (g_App.m_BasicRes.StringToBitmap(m_szText.c_str(), &text, nullptr, 0, 0, nullptr, true))
            CBasicImageResource::BlendText(&m_bmpCavas, &text, (int(m_bmpCavas.m_nWidth) - int(text.m_nWidth)) / 2,
                                           (h - int(text.m_nHeight)) / 2, g_App.m_Skin.m_rgSkinColor[0], wxRect());
        return true;
    }

private:
    CPixel8 m_px;
    std::wstring m_szText;
};

const CPixel8 BACKGROUND(64, 64, 64, 255);

// A failed ASSERT_TRUE leaves only this helper, so the calling test goes on to its next picture.
void Write(CSprite& sprite, const std::string& szName)
{
    auto pImg = CSpriteHarness::RenderNow(sprite, BACKGROUND);
    ASSERT_TRUE(pImg);
    EXPECT_FALSE(CSpriteHarness::WritePng(*pImg, szName).empty());
}

TEST(TabFrameSheet, PicturesOfTheContainers)
{
    CTabHarness h(800, 600, SpriteText::Real);
    ASSERT_TRUE(h.IsReady());

    CStepFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, &h, 1, wxRect(0, 0, 520, 300), 5));
    h.AddTopSprite(&frame);
    CContentPage album(L"Album", CPixel8(90, 140, 200, 255), L"Album page");
    CContentPage photo(L"icon:[kbd.png]Harbour.jpg", CPixel8(200, 150, 90, 255), L"Editor page");
    CContentPage extract(L"Extraction", CPixel8(110, 190, 120, 255), L"Extraction page");
    for (CSTabPage* p : {static_cast<CSTabPage*>(&album), static_cast<CSTabPage*>(&photo),
                         static_cast<CSTabPage*>(&extract)})
        ASSERT_GE(frame.AddPage(p), 0);
    ASSERT_TRUE(frame.SetCurPage(&photo, false));
    h.m_driver.Run(3);
    Write(frame, "tabframe-three-pages");

    // Halfway from the editor page to the extraction page, as the render thread would draw it.
    CHalvicImage8 from;
    CHalvicImage8 to;
    const wxRect rc = frame.GetPageArea();
    ASSERT_TRUE(from.Create(rc.width, rc.height) && to.Create(rc.width, rc.height));
    auto pPhoto = CSpriteHarness::RenderNow(photo);
    // The hidden page is placed at the page area before it is rendered, so that its picture gets
    // the same size as the current page's and as rc.
    extract.MoveSprite(rc);
    auto pExtract = CSpriteHarness::RenderNow(extract);
    ASSERT_TRUE(pPhoto && pExtract);
    frame.OnRender(0);
    // Step 128 weighs the incoming page 128 of 255 and the fading one 127. A red going from 200 to
    // 110 gives (110 * 128 + 200 * 127) / 255 = 154. With false for backward, the fading page is
    // passed first.
    frame.SetStep(128, false);
    frame.DrawAnimation(pPhoto.get(), pExtract.get(), rc);
    CHalvicImage8 mid;
    // The canvas is copied and written directly, because Write() would render the frame anew
    // instead of keeping the fade just drawn on it.
    ASSERT_TRUE(mid.DuplicateFrom(&frame.m_bmpCavas));
    EXPECT_FALSE(CSpriteHarness::WritePng(mid, "tabframe-cross-fade").empty());
    // The later containers are never added as top sprites; Write() renders them on their own.
    h.RemoveMe(&frame);

    CSVerticalTabFrame vertical;
    ASSERT_TRUE(vertical.Create(nullptr, &h, 2, wxRect(0, 0, 260, 360), 5));
    vertical.MoveSprite(0, 0, 260, 360);
    CContentPage folders(L"Folders", CPixel8(150, 150, 170, 255), L"Folder tree");
    CContentPage search(L"Search", CPixel8(170, 150, 120, 255), L"Search page");
    ASSERT_GE(vertical.AddPage(&folders), 0);
    ASSERT_GE(vertical.AddPage(&search), 0);
    Write(vertical, "vertical-tab-frame");

    CSVerticalFrames frames;
    ASSERT_TRUE(frames.Create(nullptr, &h, 3, wxRect(0, 0, 240, 420), 5));
    CContentPage tools(L"Tools", CPixel8(120, 160, 200, 255), L"Tool panel");
    CContentPage layers(L"icon:[kbd.png]Layers", CPixel8(200, 170, 110, 255), L"Layer panel");
    CContentPage history(L"History", CPixel8(150, 200, 150, 255), L"History panel");
    // The last arguments add up to 120 + 150 + 150 = 420, the frame's whole height, which leaves
    // nothing for titles. The page with the lowest priority, history with 2, is therefore the one
    // expected to be closed.
    ASSERT_EQ(0, frames.AddPage(&tools, 5, 120));
    ASSERT_EQ(1, frames.AddPage(&layers, 4, 150));
    ASSERT_EQ(2, frames.AddPage(&history, 2, 150));
    EXPECT_FALSE(frames.GetPages()[2].bOpen) << "the lowest priority does not fit";
    Write(frames, "vertical-frames");
}
} // namespace
