// The fixture of the control tests that run on the sprite harness: a harness window whose tip requests are counted,
// a message-sprite parent covering it, controls adopted as the parent's children (and taken out of its list before
// they go), and the input the harness does not offer yet: a mouse move with the left button held, for drags.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/Support/SpriteHarness.h"

namespace ControlTest
{
constexpr int WINDOW_W = 640;
constexpr int WINDOW_H = 480;

// The height of one line of text as the text primitives stack it (the fixed-width cell and the line's spacing).
inline int LineHeight()
{
    CHalvicImage8 img;
    EXPECT_TRUE(g_App.m_BasicRes.MultiLineStringToBitmap(&img, L"a", 0, nullptr, 0));
    return static_cast<int>(img.m_nHeight);
}

// The bounding box of the pixels that pass the test; the empty rectangle when none does.
inline wxRect BoundingBox(const CHalvicImage8& img, const std::function<bool(const CPixel8&)>& fnIn)
{
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < static_cast<int>(img.m_nHeight); y++)
        for (int x = 0; x < static_cast<int>(img.m_nWidth); x++)
            if (fnIn(img.GetPixel(x, y)))
            {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? wxRect() : wxRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// The harness window, counting tips shown and hidden.
class CTipCountingHarness : public CSpriteHarness
{
public:
    CTipCountingHarness() : CSpriteHarness(WINDOW_W, WINDOW_H) {}
    bool ShowTipAt(int x, int y, const wchar_t* pszText, bool bPointer, bool bOpaque, bool bLeftOfPoint) override
    {
        m_rgTips.push_back(pszText ? pszText : L"");
        m_ptLastTip = wxPoint(x, y);
        return CSpriteHarness::ShowTipAt(x, y, pszText, bPointer, bOpaque, bLeftOfPoint);
    }
    std::vector<std::wstring> m_rgTips;
    wxPoint m_ptLastTip;
};

// A skin folder of the test's own, in the temp folder, holding the icon strip TOOL_STRIP: four 28-pixel cells (a plus,
// a minus, a square and a bar) drawn in light grey on transparent. While the object lives the resource object looks
// for skin pictures there first; the basic folder stays the build's.
class CTestSkinFolder
{
public:
    static constexpr const wchar_t* TOOL_STRIP = L"testtools.png";
    static constexpr int CELLS = 4;
    static constexpr int CELL = 28;

    CTestSkinFolder()
    {
        m_path = std::filesystem::temp_directory_path() /
                 ("trevix-skin-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_path);
        CHalvicImage8 strip;
        EXPECT_TRUE(strip.Create(CELLS * CELL, CELL));
        std::fill_n(strip.m_pBits, strip.m_nTotalPixel, CPixel8(0, 0, 0, 0));
        const CPixel8 ink(225, 228, 232, 255);
        auto fill = [&](int x, int y, int w, int h) { CBasicImageResource::FillSolidRect(&strip, wxRect(x, y, w, h), ink, 255); };
        fill(6, 12, 16, 4);
        fill(12, 6, 4, 16);                  // plus
        fill(CELL + 6, 12, 16, 4);           // minus
        fill(2 * CELL + 6, 6, 16, 2);        // square outline
        fill(2 * CELL + 6, 20, 16, 2);
        fill(2 * CELL + 6, 6, 2, 16);
        fill(2 * CELL + 20, 6, 2, 16);
        fill(3 * CELL + 6, 8, 16, 12);       // bar
        EXPECT_TRUE(strip.SaveToFile((m_path / TOOL_STRIP).wstring().c_str(), true));
        m_skin = g_App.m_Skin;
        m_skin.m_szSkinFolder = (m_path / "").wstring();
        g_App.m_BasicRes.SetSkin(&m_skin);
    }
    ~CTestSkinFolder()
    {
        g_App.m_BasicRes.SetSkin(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    std::filesystem::path m_path;
    CHalvicSkin m_skin;
};

class CControlFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_parent.Create(nullptr, &m_h, 1, wxRect(0, 0, WINDOW_W, WINDOW_H), 50));
        m_h.AddTopSprite(&m_parent);
    }
    // Controls are members declared after the parent: they go first, so they leave its list here.
    void TearDown() override
    {
        for (CSprite* p : m_rgAdopted)
            m_parent.RemoveChild(p);
    }
public:
    void Adopt(CSprite& control)
    {
        m_parent.AppendChild(&control);
        m_rgAdopted.push_back(&control);
    }
    // The messages the parent was sent, in posting order.
    std::string Sent(uint32_t nMessage) const
    {
        return CMessageTap::Describe(m_h.Messages().To(&m_parent, nMessage));
    }
    std::string SentAll() const { return CMessageTap::Describe(m_h.Messages().To(&m_parent)); }

    // A mouse move with the left button held, at a client point of the sprite, through the window's routing.
    void DragMove(CSprite& sprite, wxPoint pt)
    {
        const wxPoint ptWindow = m_h.iCT(CSpriteHarness::CanvasPoint(sprite, pt));
        wxMouseEvent evt(wxEVT_MOTION);
        evt.m_x = ptWindow.x;
        evt.m_y = ptWindow.y;
        evt.m_leftDown = true;
        m_h.SetMousePosition(ptWindow);
        m_h.OnMouseEvent(evt);
    }

    CTipCountingHarness m_h;
    TestSprites::CLogSprite m_parent{"parent", nullptr};
    std::vector<CSprite*> m_rgAdopted;
};
} // namespace ControlTest
