// The shape change tool in the real window with input through the X server and the running algorithm worker: the
// corners of a drawn face's mouth are pushed up into a smile, stroke by stroke. Each stroke's result is the mesh
// transform of the stroke's snapshot by the tool's mesh, bit for bit, the content follows the pointer, and leaving
// records the strokes as one "hisShape" step. The brush over the pushed face and the result are photographed into
// the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/MeshTransform.h"
#include "Src/Trevix/Tools/Transform/ShapeChangeTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"

namespace
{
constexpr int W = 800;
constexpr int H = 600;
// The face: an oval of skin, two eyes, a nose and a straight mouth, drawn with a one-pixel soft edge.
const wxPoint FACE_CENTRE(400, 300);
constexpr double FACE_RX = 170, FACE_RY = 220;
const wxPoint EYES[] = {{335, 240}, {465, 240}};
constexpr double EYE_RX = 24, EYE_RY = 14, PUPIL_R = 8;
// The mouth is longer than the brush (200 on this picture), so its middle rises much less than its corners.
constexpr int MOUTH_LEFT = 272, MOUTH_RIGHT = 528, MOUTH_Y = 395;
constexpr double MOUTH_HALF_THICK = 6;
const CPixel16 BACKDROP(0x5000, 0x6000, 0x7800, 0xFFFF);
const CPixel16 SKIN(0xF000, 0xC800, 0xA800, 0xFFFF);
const CPixel16 EYE_WHITE(0xFA00, 0xFA00, 0xFA00, 0xFFFF);
const CPixel16 PUPIL(0x2000, 0x3000, 0x5000, 0xFFFF);
const CPixel16 NOSE(0xC800, 0x9800, 0x7800, 0xFFFF);
const CPixel16 LIPS(0x9000, 0x1800, 0x2000, 0xFFFF);
// The strokes: from just inside each end of the mouth, up and outwards.
constexpr int CORNER_INSET = 8;
const wxPoint PUSH(8, -44);
// A mouth pixel: red well above green (the skin's red is above its green by a fifth only).
constexpr int LIPS_MIN_RED_OVER_GREEN = 0x4000;

// Coverage 0..1 of a point at signed distance d (negative inside) from a shape's edge.
double Cover(double d)
{
    return std::clamp(0.5 - d, 0.0, 1.0);
}

// Signed distance, roughly in pixels, from the edge of the ellipse of centre c and radii rx, ry.
double EllipseDistance(double x, double y, wxPoint c, double rx, double ry)
{
    const double u = (x - c.x) / rx, v = (y - c.y) / ry;
    return (std::sqrt(u * u + v * v) - 1.0) * std::min(rx, ry);
}

void Paint(CPixel16& px, const CPixel16& colour, double dCover)
{
    auto mix = [&](uint16_t a, uint16_t b) { return uint16_t(std::lround(a + (b - a) * dCover)); };
    px = CPixel16(mix(px.r, colour.r), mix(px.g, colour.g), mix(px.b, colour.b), 0xFFFF);
}

std::unique_ptr<CHalvicImage16> FacePicture()
{
    auto pFace = TestImages::Flat16(W, H, BACKDROP);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const double fx = x + 0.5, fy = y + 0.5;
            CPixel16& px = *pFace->GetBuffer(x, y);
            Paint(px, SKIN, Cover(EllipseDistance(fx, fy, FACE_CENTRE, FACE_RX, FACE_RY)));
            for (const wxPoint& eye : EYES)
            {
                Paint(px, EYE_WHITE, Cover(EllipseDistance(fx, fy, eye, EYE_RX, EYE_RY)));
                Paint(px, PUPIL, Cover(EllipseDistance(fx, fy, eye, PUPIL_R, PUPIL_R)));
            }
            Paint(px, NOSE, Cover(std::max(std::fabs(fx - FACE_CENTRE.x) - 4, std::fabs(fy - 315) - 30)));
            const double dAlong = std::max(MOUTH_LEFT - fx, fx - MOUTH_RIGHT);
            Paint(px, LIPS, Cover(std::max(dAlong, std::fabs(fy - MOUTH_Y) - MOUTH_HALF_THICK)));
        }
    return pFace;
}

bool IsLips(const CPixel16& px)
{
    return int(px.r) - int(px.g) > LIPS_MIN_RED_OVER_GREEN;
}

// The topmost row of column x, above the mouth's line, that shows the lips; -1 when none does.
int TopLipsRow(const CHalvicImage16& img, int x)
{
    for (int y = MOUTH_Y - 100; y <= MOUTH_Y; ++y)
        if (IsLips(img.GetPixel(x, y)))
            return y;
    return -1;
}

std::vector<uint8_t> Bytes(const CHalvicImage16& img)
{
    const auto* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
    return std::vector<uint8_t>(p, p + img.m_nbyteSize);
}

class ShapeChangeToolXvfbTest : public CToolWindowStage
{
protected:
    // The snapshot of the last stroke warped by the tool's mesh on this thread.
    std::vector<uint8_t> DirectWarp(const CShapeChangeTool& tool)
    {
        CHalvicImage16 src, dst;
        EXPECT_TRUE(src.DuplicateFrom(&tool.GetLastImage()));
        CMeshTransform transform;
        EXPECT_TRUE(transform.SetMesh(tool.GetGrid().data(), tool.GetStep(), tool.GetCols(), tool.GetRows()));
        transform.m_pSrcImage = &src;
        transform.m_pDstImage = &dst;
        EXPECT_TRUE(transform.DoAlgorithm());
        return Bytes(dst);
    }
};
} // namespace

TEST_F(ShapeChangeToolXvfbTest, AFacesMouthIsPushedIntoASmileWithTheRealWorker)
{
    ASSERT_TRUE(OpenPhoto(*FacePicture()));
    ASSERT_TRUE(StartWorker());
    CSEditView& view = m_pPage->GetView();
    auto& tool = TakeTool<CShapeChangeTool>(CToolManagement::ID_SHAPE_CHANGE);
    ASSERT_EQ(&tool, view.GetObject());
    EXPECT_EQ(200, tool.GetBrush().m_nBrushSize) << "max(600 / 3, 800 / 10)";
    const CHalvicImage16& picture = m_pPage->GetDoc().GetLayer(0)->m_Bmp;
    ASSERT_EQ(&picture, tool.GetWorkImage());
    CDocumentPointer pointer(*m_pWindow, view, tool);

    const wxPoint rgCorners[] = {{MOUTH_LEFT + CORNER_INSET, MOUTH_Y}, {MOUTH_RIGHT - CORNER_INSET, MOUTH_Y}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i == 0 ? "left corner" : "right corner");
        const wxPoint from = rgCorners[i];
        const wxPoint push(i == 0 ? -PUSH.x : PUSH.x, PUSH.y);
        const int nTopBefore = TopLipsRow(picture, from.x);
        ASSERT_TRUE(pointer.Drag(from, from + push));
        // The moves made while a warp ran were folded into one more run of the latest mesh.
        ASSERT_TRUE(CTestRenderWindow::PumpUntil(
            [&] { return !m_pWorker->IsBusy() && !tool.IsWarpRunning() && !tool.IsPreviewPending(); }));
        EXPECT_TRUE(tool.IsChanged());
        EXPECT_TRUE(DirectWarp(tool) == Bytes(picture)) << "the worker's warp is the mesh transform of the snapshot";
        // The centre of the brush takes a little under half the pointer's way: the lips rise above their line.
        const int nTopAfter = TopLipsRow(picture, from.x);
        ASSERT_GE(nTopAfter, 0);
        EXPECT_LT(nTopAfter, nTopBefore - 10);
        EXPECT_GT(nTopAfter, nTopBefore + push.y * 127 / 256 - 6);
    }
    const wxPoint ptForehead(FACE_CENTRE.x, FACE_CENTRE.y - 170);
    EXPECT_EQ(SKIN.r, picture.GetPixel(ptForehead.x, ptForehead.y).r) << "beyond the brushes the face stays";
    const int nMiddleTop = TopLipsRow(picture, FACE_CENTRE.x);
    for (const wxPoint& corner : rgCorners)
        EXPECT_GT(nMiddleTop, TopLipsRow(picture, corner.x) + 10) << "the corners rose above the middle: a smile";
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("shape-change-brush").empty());

    m_pPage->GetToolPage().SelectTool(nullptr);
    EXPECT_FALSE(m_pWorker->IsBusy());
    const std::vector<HIS_HEAD>& rgHeads = m_pPage->GetHistory().m_rgHeads;
    ASSERT_EQ(2u, rgHeads.size()) << "both strokes are one step";
    EXPECT_STREQ(Str("hisShape"), rgHeads.back().szName);
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("shape-change-result").empty());
}
