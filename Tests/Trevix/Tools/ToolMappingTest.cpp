// The four operations that move pictures between document and layer space, one table row per case, on a 20 x 10
// canvas: layers at negative offsets, partly off the canvas, 1 x 1 and wholly outside it; an empty document mask;
// a layer of another document; an all-transparent result and paint beyond the layer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/ToolTestBench.h"

namespace
{
constexpr int CANVAS_W = 20;
constexpr int CANVAS_H = 10;

// A layer's place and size.
struct LAYER_CASE
{
    const char* pszName;
    wxRect rc; // offset and image size
};
const LAYER_CASE LAYER_CASES[] = {
    {"at a negative offset", wxRect(-3, -2, 8, 6)},
    {"partly off the right and bottom", wxRect(15, 7, 8, 6)},
    {"inside", wxRect(4, 3, 5, 4)},
    {"1 x 1", wxRect(6, 5, 1, 1)},
    {"wholly outside the canvas", wxRect(30, 30, 4, 4)},
    {"wholly left of and above the canvas", wxRect(-10, -10, 4, 4)},
};

// A pixel whose value tells where it came from: layer pixel (x, y) of layer number n.
CPixel16 Marked(int n, int x, int y)
{
    CPixel16 p(static_cast<uint16_t>(1000 * n + x), static_cast<uint16_t>(100 + y), 7);
    return p;
}

std::shared_ptr<COVLayer> MakeLayer(const wxRect& rc, int n)
{
    auto pLayer = std::make_shared<COVLayer>();
    EXPECT_TRUE(pLayer->m_Bmp.Create(static_cast<uint32_t>(rc.width), static_cast<uint32_t>(rc.height)));
    for (int y = 0; y < rc.height; ++y)
        for (int x = 0; x < rc.width; ++x)
            *pLayer->m_Bmp.GetBuffer(x, y) = Marked(n, x, y);
    pLayer->m_ptOffset = CPointI(rc.x, rc.y);
    return pLayer;
}

bool SamePixel(const CPixel16& a, const CPixel16& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool IsTransparentBlack(const CPixel16& p)
{
    return p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0;
}

class ToolMappingTest : public ToolTestBench
{
protected:
    // The bench with a 20 x 10 background and the recording tool current in its view.
    void SetUp() override
    {
        ASSERT_TRUE(OpenBench(CANVAS_W, CANVAS_H, {{CToolManagement::ID_MOVE, &m_tool}}));
        Palette().SelectTool(&m_tool);
        ASSERT_EQ(&View(), m_tool.m_pEditView);
    }
    // The layer joins the document (above the background) at its place.
    std::shared_ptr<COVLayer> AddLayer(const wxRect& rc, int n)
    {
        std::shared_ptr<COVLayer> pLayer = MakeLayer(rc, n);
        Doc().m_rgpLayers.push_back(pLayer);
        return pLayer;
    }

    CRecordingEditTool m_tool;
};
} // namespace

TEST_F(ToolMappingTest, MapMaskToLayerCutsTheDocumentMaskToTheLayer)
{
    CChannel8 chMask;
    ASSERT_TRUE(chMask.Create(CANVAS_W, CANVAS_H));
    for (int y = 0; y < CANVAS_H; ++y)
        for (int x = 0; x < CANVAS_W; ++x)
            *chMask.GetBuffer(x, y) = static_cast<uint8_t>(1 + x + CANVAS_W * y);
    for (const LAYER_CASE& c : LAYER_CASES)
    {
        SCOPED_TRACE(c.pszName);
        std::shared_ptr<COVLayer> pLayer = MakeLayer(c.rc, 1);
        CChannel8 chOut;
        ASSERT_TRUE(CTool::MapMaskToLayer(pLayer, &chOut, &chMask));
        ASSERT_EQ(static_cast<uint32_t>(c.rc.width), chOut.m_nWidth);
        ASSERT_EQ(static_cast<uint32_t>(c.rc.height), chOut.m_nHeight);
        for (int y = 0; y < c.rc.height; ++y)
            for (int x = 0; x < c.rc.width; ++x)
            {
                const int dx = x + c.rc.x;
                const int dy = y + c.rc.y;
                const bool bInside = dx >= 0 && dy >= 0 && dx < CANVAS_W && dy < CANVAS_H;
                ASSERT_EQ(bInside ? 1 + dx + CANVAS_W * dy : 0, chOut.Get(x, y)) << x << "," << y;
            }
        // An empty document mask: an all-zero mask of the layer's size, and success.
        CChannel8 chEmpty;
        std::memset(chOut.m_pBits, 0xAB, chOut.m_nWidth * chOut.m_nHeight);
        ASSERT_TRUE(CTool::MapMaskToLayer(pLayer, &chOut, &chEmpty));
        for (uint32_t i = 0; i < chOut.m_nWidth * chOut.m_nHeight; ++i)
            ASSERT_EQ(0, chOut.m_pBits[i]);
    }
    // Hand-checked: the layer at (-3, -2) sees document point (0, 0) at its pixel (3, 2).
    CChannel8 chOut;
    ASSERT_TRUE(CTool::MapMaskToLayer(MakeLayer(wxRect(-3, -2, 8, 6), 1), &chOut, &chMask));
    EXPECT_EQ(1, chOut.Get(3, 2));
    EXPECT_EQ(0, chOut.Get(2, 2));
    EXPECT_EQ(1 + 4 + CANVAS_W * 3, chOut.Get(7, 5));
}

TEST_F(ToolMappingTest, CreateMappedLayerImageDropsTheOffCanvasPartsAndRefusesForeignLayers)
{
    int n = 1;
    for (const LAYER_CASE& c : LAYER_CASES)
    {
        SCOPED_TRACE(c.pszName);
        std::shared_ptr<COVLayer> pLayer = AddLayer(c.rc, ++n);
        CHalvicImage16 img;
        ASSERT_TRUE(m_tool.CreateMappedLayerImage(pLayer, &img));
        ASSERT_EQ(static_cast<uint32_t>(CANVAS_W), img.m_nWidth);
        ASSERT_EQ(static_cast<uint32_t>(CANVAS_H), img.m_nHeight);
        for (int y = 0; y < CANVAS_H; ++y)
            for (int x = 0; x < CANVAS_W; ++x)
            {
                const int lx = x - c.rc.x;
                const int ly = y - c.rc.y;
                const CPixel16 p = *img.GetBuffer(x, y);
                if (lx >= 0 && ly >= 0 && lx < c.rc.width && ly < c.rc.height)
                    ASSERT_TRUE(SamePixel(Marked(n, lx, ly), p)) << x << "," << y;
                else
                    ASSERT_TRUE(IsTransparentBlack(p)) << x << "," << y;
            }
    }
    // A layer of no document of the view, and a tool that is current in no view.
    CHalvicImage16 img;
    EXPECT_FALSE(m_tool.CreateMappedLayerImage(MakeLayer(wxRect(0, 0, 4, 4), 1), &img));
    CRecordingEditTool idle;
    EXPECT_FALSE(idle.CreateMappedLayerImage(Doc().GetLayer(0), &img));
}

TEST_F(ToolMappingTest, CopyMappedImageToLayerGrowsToThePaintAndNeverShrinks)
{
    struct
    {
        const char* pszName;
        wxRect rcLayer;
        wxRect rcPaint;   // opaque paint on the canvas image (empty: none)
        wxRect rcExpected; // the layer afterwards
    } const rgCases[] = {
        {"nothing painted keeps the rectangle", wxRect(4, 3, 5, 4), wxRect(), wxRect(4, 3, 5, 4)},
        {"nothing painted, negative offset", wxRect(-3, -2, 8, 6), wxRect(), wxRect(-3, -2, 8, 6)},
        {"paint inside does not shrink", wxRect(4, 3, 5, 4), wxRect(5, 4, 1, 1), wxRect(4, 3, 5, 4)},
        {"paint beyond grows to the union", wxRect(4, 3, 5, 4), wxRect(15, 8, 2, 1), wxRect(4, 3, 13, 6)},
        {"paint left and above grows the other way", wxRect(4, 3, 5, 4), wxRect(0, 0, 1, 1), wxRect(0, 0, 9, 7)},
        {"1 x 1 layer", wxRect(6, 5, 1, 1), wxRect(), wxRect(6, 5, 1, 1)},
        {"wholly outside the canvas", wxRect(30, 30, 4, 4), wxRect(), wxRect(30, 30, 4, 4)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::shared_ptr<COVLayer> pLayer = MakeLayer(c.rcLayer, 1);
        CHalvicImage16 img;
        ASSERT_TRUE(img.Create(CANVAS_W, CANVAS_H));
        std::fill_n(img.m_pBits, img.m_nTotalPixel, CPixel16());
        for (int y = c.rcPaint.y; y < c.rcPaint.y + c.rcPaint.height; ++y)
            for (int x = c.rcPaint.x; x < c.rcPaint.x + c.rcPaint.width; ++x)
                *img.GetBuffer(x, y) = CPixel16(500, 600, 700);
        ASSERT_TRUE(CTool::CopyMappedImageToLayer(pLayer, &img));
        const CRectI rc = pLayer->GetRangeRect();
        EXPECT_EQ(c.rcExpected, wxRect(rc.x, rc.y, rc.width, rc.height));
        // Every pixel comes from the canvas image: the paint where it was, transparent black elsewhere.
        for (int y = 0; y < rc.height; ++y)
            for (int x = 0; x < rc.width; ++x)
            {
                const bool bPaint = c.rcPaint.Contains(x + rc.x, y + rc.y);
                const CPixel16 p = *pLayer->m_Bmp.GetBuffer(x, y);
                ASSERT_TRUE(bPaint ? SamePixel(CPixel16(500, 600, 700), p) : IsTransparentBlack(p)) << x << "," << y;
            }
    }
    // An empty layer or image is refused and changes nothing.
    auto pEmpty = std::make_shared<COVLayer>();
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(CANVAS_W, CANVAS_H));
    EXPECT_FALSE(CTool::CopyMappedImageToLayer(pEmpty, &img));
    CHalvicImage16 none;
    std::shared_ptr<COVLayer> pLayer = MakeLayer(wxRect(1, 1, 2, 2), 1);
    EXPECT_FALSE(CTool::CopyMappedImageToLayer(pLayer, &none));
    EXPECT_TRUE(SamePixel(Marked(1, 1, 1), *pLayer->m_Bmp.GetBuffer(1, 1)));
}

TEST_F(ToolMappingTest, MapRectToLayerClipsToTheLayerImage)
{
    struct
    {
        const char* pszName;
        wxRect rcLayer;
        wxRect rcDoc;
        wxRect rcExpected; // in layer points
    } const rgCases[] = {
        {"inside", wxRect(5, 5, 10, 10), wxRect(7, 8, 3, 2), wxRect(2, 3, 3, 2)},
        {"overlapping the top-left", wxRect(5, 5, 10, 10), wxRect(3, 2, 4, 5), wxRect(0, 0, 2, 2)},
        {"overlapping the bottom-right", wxRect(5, 5, 10, 10), wxRect(12, 13, 10, 10), wxRect(7, 8, 3, 2)},
        {"missing it on the left: width 0", wxRect(5, 5, 10, 10), wxRect(0, 6, 3, 3), wxRect(0, 1, 0, 3)},
        {"missing it below: height 0", wxRect(5, 5, 10, 10), wxRect(6, 20, 3, 3), wxRect(1, 15, 3, 0)},
        {"a negative offset", wxRect(-3, -2, 8, 6), wxRect(0, 0, 2, 2), wxRect(3, 2, 2, 2)},
        {"1 x 1 layer", wxRect(6, 5, 1, 1), wxRect(0, 0, 20, 10), wxRect(0, 0, 1, 1)},
        {"a layer wholly outside the canvas", wxRect(30, 30, 4, 4), wxRect(0, 0, 20, 10), wxRect(0, 0, 0, 0)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const wxRect rc = CTool::MapRectToLayer(MakeLayer(c.rcLayer, 1), c.rcDoc);
        EXPECT_EQ(c.rcExpected.width, rc.width);
        EXPECT_EQ(c.rcExpected.height, rc.height);
        if (rc.width > 0 && rc.height > 0)
        {
            EXPECT_EQ(c.rcExpected, rc);
        }
    }
}
