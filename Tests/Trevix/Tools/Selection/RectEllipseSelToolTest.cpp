// The rectangle and ellipse selection tools on the real editor page and view: a drag in either direction, drags of
// no width or height, the square and circle under Shift without a selection and the plain add with one, the ellipse's
// outline and ninths, its fill against a brute-force reference of the whole canvas (boxes across the edge included),
// and a second press during a drag.
#include <cmath>
#include <random>
#include <set>
#include <string>

#include "Tests/Trevix/Tools/Selection/SelectToolFixture.h"

namespace
{
class RectEllipseSelToolTest : public SelectToolFixture
{
protected:
    // Both tools, by name.
    struct TOOL
    {
        const char* pszName;
        CRectSelTool* pTool;
    };
    std::vector<TOOL> Tools() { return {{"rectangle", &m_rect}, {"ellipse", &m_round}}; }
};

// The ellipse fill as the formula reads, evaluated for every pixel of a canvas of w x h in double precision.
std::vector<uint8_t> ReferenceEllipse(const CRectI& rc, int w, int h)
{
    std::vector<uint8_t> rg(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int nCount = 0;
            for (int k = -1; k <= 1; ++k)
                for (int l = -1; l <= 1; ++l)
                {
                    const double v = (y - rc.y) * 2 / double(rc.height) - 1 + k / double(rc.height);
                    const double u = (x - rc.x) * 2 / double(rc.width) - 1 + l / double(rc.width);
                    if (std::sqrt(u * u + v * v) <= 1)
                        ++nCount;
                }
            rg[size_t(y) * size_t(w) + size_t(x)] = uint8_t(nCount * 255 / 9);
        }
    return rg;
}
} // namespace

TEST_F(RectEllipseSelToolTest, ADragUpAndLeftSelectsWhatTheDragDownAndRightSelects)
{
    for (const TOOL& t : Tools())
    {
        SCOPED_TRACE(t.pszName);
        const wxPoint a(40, 50), b(110, 95);
        Take(*t.pTool);
        Drag(a, {wxPoint(70, 70), b});
        const std::vector<uint8_t> rgForward = Selection();
        ASSERT_FALSE(rgForward.empty());
        Drag(b, {wxPoint(70, 70), a});
        EXPECT_EQ(rgForward, Selection());
        // And the other diagonal's corners.
        Drag(wxPoint(a.x, b.y), {wxPoint(b.x, a.y)});
        EXPECT_EQ(rgForward, Selection());
        Palette().SelectTool(nullptr);
    }
}

TEST_F(RectEllipseSelToolTest, ADragOfNoWidthOrHeightSelectsNothing)
{
    for (const TOOL& t : Tools())
        for (wxPoint end : {wxPoint(60, 100), wxPoint(120, 50), wxPoint(60, 50)})
        {
            SCOPED_TRACE(std::string(t.pszName) + " to " + std::to_string(end.x) + "," + std::to_string(end.y));
            // A selection to add to: it stays as it was.
            SelectSoft();
            const std::vector<uint8_t> rgBefore = Selection();
            Take(*t.pTool);
            t.pTool->SetSelectType(CSelectTool::MODE_ADD);
            Drag(wxPoint(60, 50), {end});
            EXPECT_EQ(rgBefore, Selection());
            EXPECT_FALSE(t.pTool->IsSelecting());
            EXPECT_FALSE(ViewHasCapture());
            // In mode new nothing is selected any more.
            Take(*t.pTool);
            Drag(wxPoint(60, 50), {end});
            EXPECT_TRUE(Selection().empty());
            Palette().SelectTool(nullptr);
        }
}

TEST_F(RectEllipseSelToolTest, ShiftMakesASquareWithoutASelectionAndAddsWithOne)
{
    const wxPoint a(100, 60);
    struct
    {
        wxPoint d;       // the drag
        CRectI rcSquare; // the square it becomes without a selection
    } const rgCases[] = {
        {{40, 10}, CRectI(100, 60, 10, 10)},  // the longer x side shrinks
        {{-40, 10}, CRectI(90, 60, 10, 10)},  // keeping its direction
        {{10, -40}, CRectI(100, 50, 10, 10)}, // or the y side
        {{-10, -40}, CRectI(90, 50, 10, 10)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.d.x) + "," + std::to_string(c.d.y));
        Doc().m_chSelection.Free();
        Take(m_rect);
        Press(a, true, wxMOD_SHIFT);
        DragTo(a + c.d, true, wxMOD_SHIFT);
        const CRectI& r = c.rcSquare;
        EXPECT_EQ((std::vector<wxPoint>{{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()},
                                        {r.x, r.y}}),
                  m_rect.GetPoints());
        Release(a + c.d, true, wxMOD_SHIFT);
        CChannel8 square;
        Rasterise({{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()}}, &square);
        EXPECT_EQ(Samples(square), Selection());
        // The ellipse tool makes the circle in the same box.
        Doc().m_chSelection.Free();
        Take(m_round);
        Press(a, true, wxMOD_SHIFT);
        DragTo(a + c.d, true, wxMOD_SHIFT);
        EXPECT_EQ(r.x, m_round.GetEllipseRect().x);
        EXPECT_EQ(r.y, m_round.GetEllipseRect().y);
        EXPECT_EQ(10, m_round.GetEllipseRect().width);
        EXPECT_EQ(10, m_round.GetEllipseRect().height);
        Release(a + c.d, true, wxMOD_SHIFT);
        Palette().SelectTool(nullptr);
    }
    // With a selection, Shift held before the drag means add, and the 40 x 10 rectangle is added as it is.
    SelectSoft();
    CChannel8 expected;
    ASSERT_TRUE(expected.DuplicateFrom(&Doc().m_chSelection));
    CChannel8 added;
    Rasterise({{100, 60}, {140, 60}, {140, 70}, {100, 70}}, &added);
    expected += &added;
    Take(m_rect);
    KeyDown(WXK_SHIFT, true, false);
    Drag(a, {a + wxPoint(40, 10)}, true, wxMOD_SHIFT);
    KeyUp(WXK_SHIFT, false, false);
    EXPECT_EQ(Samples(expected), Selection());
}

TEST_F(RectEllipseSelToolTest, AnEllipseOverFourByFourHasTenOutlinePointsAndNinths)
{
    Take(m_round);
    Press(wxPoint(20, 20));
    DragTo(wxPoint(24, 24));
    const std::vector<wxPoint> rgOutline = m_round.GetPoints();
    EXPECT_EQ(10u, rgOutline.size()) << "w + h + 2";
    EXPECT_EQ(rgOutline.front(), m_round.GetCurrent()) << "the painted outline closes";
    EXPECT_EQ(wxPoint(24, 22), rgOutline.front()) << "angle 0: the right end of the middle row";
    Release(wxPoint(24, 24));
    EXPECT_TRUE(m_round.GetPoints().empty()) << "the outline only showed the shape";
    const std::vector<uint8_t> rg = Selection();
    ASSERT_FALSE(rg.empty());
    auto at = [&](int x, int y) { return int(rg[size_t(y * W + x)]); };
    EXPECT_EQ(255, at(22, 22)) << "the centre";
    EXPECT_EQ(255, at(22, 21));
    EXPECT_EQ(255, at(21, 22));
    EXPECT_EQ(226, at(21, 21)) << "eight of nine samples";
    const std::set<int> setNinths = {0, 28, 56, 85, 113, 141, 170, 198, 226, 255};
    std::set<int> setBorder;
    for (int y = 18; y < 27; ++y)
        for (int x = 18; x < 27; ++x)
        {
            EXPECT_TRUE(setNinths.count(at(x, y))) << x << "," << y << ": " << at(x, y);
            if (at(x, y) != 0 && at(x, y) != 255)
                setBorder.insert(at(x, y));
        }
    EXPECT_FALSE(setBorder.empty()) << "the border holds parts of pixels";
    EXPECT_EQ(0, at(17, 22)) << "nothing left of the box";
}

TEST_F(RectEllipseSelToolTest, TheEllipseFillEqualsTheWholeCanvasReference)
{
    // Boxes of every shape, many across the canvas's edges; the fill walks only the box grown by a pixel.
    constexpr int CW = 97, CH = 61;
    std::mt19937 rng(/*seed=*/20261215);
    std::uniform_int_distribution<int> pos(-40, 100), side(1, 70);
    CChannel8 plane;
    ASSERT_TRUE(plane.Create(CW, CH));
    int nCrossing = 0;
    for (int i = 0; i < 300; ++i)
    {
        const CRectI rc(pos(rng), pos(rng), side(rng), side(rng));
        SCOPED_TRACE(std::to_string(rc.x) + "," + std::to_string(rc.y) + " " + std::to_string(rc.width) + "x" +
                     std::to_string(rc.height));
        if (rc.x < 0 || rc.y < 0 || rc.Right() > CW || rc.Bottom() > CH)
            ++nCrossing;
        std::memset(plane.m_pBits, 0, plane.m_nbyteSize);
        CRoundSelTool::FillEllipse(rc, &plane);
        ASSERT_EQ(ReferenceEllipse(rc, CW, CH), Samples(plane));
    }
    EXPECT_GT(nCrossing, 100);
    // Through the tool, a drag past the picture's bottom-right corner.
    Take(m_round);
    Drag(wxPoint(150, 100), {wxPoint(230, 170)});
    EXPECT_EQ(ReferenceEllipse(CRectI(150, 100, 80, 70), W, H), Selection());
}

TEST_F(RectEllipseSelToolTest, ASecondPressDuringADragIsIgnored)
{
    for (const TOOL& t : Tools())
    {
        SCOPED_TRACE(t.pszName);
        Doc().m_chSelection.Free();
        Take(*t.pTool);
        Press(wxPoint(40, 40));
        DragTo(wxPoint(60, 60));
        m_h.RightDown(View(), Client(wxPoint(100, 100)));
        EXPECT_EQ(wxPoint(40, 40), t.pTool->GetStart());
        DragTo(wxPoint(90, 80));
        // The release of either button ends the drag.
        m_h.RightUp(View(), Client(wxPoint(90, 80)));
        EXPECT_FALSE(t.pTool->IsSelecting());
        const std::vector<uint8_t> rgFirst = Selection();
        ASSERT_FALSE(rgFirst.empty());
        m_h.LeftUp(View(), Client(wxPoint(90, 80)));
        EXPECT_EQ(rgFirst, Selection()) << "the left release ends nothing more";
        // The same drag without the second press.
        Doc().m_chSelection.Free();
        Drag(wxPoint(40, 40), {wxPoint(90, 80)});
        EXPECT_EQ(rgFirst, Selection());
        Palette().SelectTool(nullptr);
    }
    // The free-hand tool alike.
    Doc().m_chSelection.Free();
    Take(m_free);
    Press(wxPoint(40, 40));
    DragTo(wxPoint(80, 45));
    m_h.RightDown(View(), Client(wxPoint(100, 100)));
    EXPECT_EQ((std::vector<wxPoint>{{40, 40}, {80, 45}}), m_free.GetPoints());
    DragTo(wxPoint(60, 90));
    m_h.RightUp(View(), Client(wxPoint(60, 90)));
    EXPECT_FALSE(m_free.IsSelecting());
    EXPECT_NE(nullptr, Doc().GetCurSelection());
    m_h.LeftUp(View(), Client(wxPoint(60, 90)));
}
