// The JPEG save dialog's information panel on the rendered frame: nothing before the first run; after it the source's
// bar and the JPEG's bar in their colours, a JPEG larger than its source file taking the full bar while the source's
// keeps 1 pixel; the texts rendered once per run; and, for a shrunk picture, the size line with a sketch whose box
// has the new proportions.
#include "Src/Dialogs/Save/JpgSaveDlg.h"

#include <cstdio>

#include "Tests/Dialogs/Save/JpgSaveTestKit.h"

namespace
{
const CPixel8 SOURCE_BAR(80, 80, 80, 255);
const CPixel8 JPEG_BAR(128, 192, 128, 255);
const CPixel8 SKETCH_FRAME(60, 60, 60, 255);
const CPixel8 SKETCH_BOX(128, 128, 128, 255);
constexpr int BAR_MIDDLE = 10; // rows into a bar
constexpr int SECOND_BAR = 24;
constexpr int SIZE_LINE = 68; // the size line and the sketch, below the panel's top

bool SameColour(CPixel8 a, CPixel8 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The frame's pixel at a point of the dialog.
CPixel8 At(const CHalvicImage8& frame, const CJpgSaveDlg& dlg, int x, int y)
{
    const wxPoint pt = CSpriteHarness::CanvasPoint(dlg, wxPoint(x, y));
    return frame.GetPixel(pt.x, pt.y);
}

// How many pixels of the row, from x on, have the colour.
int RunOf(const CHalvicImage8& frame, const CJpgSaveDlg& dlg, int x, int y, CPixel8 colour)
{
    int n = 0;
    while (x + n < dlg.m_rectInParent.width && SameColour(At(frame, dlg, x + n, y), colour))
        ++n;
    return n;
}
} // namespace

TEST(JpgSaveInfo, NothingIsDrawnBeforeTheFirstRunThenBothBars)
{
    CJpgSaveEnv e;
    e.MakeDoc(96, 64);
    CJpgSaveDlg dlg;
    dlg.SetPage(&e.doc, nullptr);
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_JPG", wxRect()));
    CModalScript script;
    script.Do("before the first run", [&](CSpriteHarness& h, CPopupSprite&) {
        const wxRect rc = dlg.GetInfoRect();
        auto pFrame = h.RenderFrame();
        EXPECT_EQ(0, RunOf(*pFrame, dlg, rc.x, rc.y + BAR_MIDDLE, SOURCE_BAR)) << "no panel yet";
        e.Settle();
        pFrame = h.RenderFrame();
        CSpriteHarness::WritePng(*pFrame, "JpgSaveInfo-bars");
        // A never-saved document: the source is the raw picture, far larger than its JPEG.
        const int nSource = RunOf(*pFrame, dlg, rc.x, rc.y + BAR_MIDDLE, SOURCE_BAR);
        const int nJpeg = RunOf(*pFrame, dlg, rc.x, rc.y + SECOND_BAR + BAR_MIDDLE, JPEG_BAR);
        EXPECT_EQ(dlg.GetBarRoom(), nSource) << "the larger size takes the full bar";
        EXPECT_GE(nJpeg, 1);
        const double dExpected = static_cast<double>(nSource) * dlg.GetResultSize() / dlg.GetOrgSize();
        EXPECT_NEAR(dExpected, nJpeg, 1.0) << "the JPEG's bar in proportion to the source's";
        EXPECT_EQ(0, RunOf(*pFrame, dlg, rc.x, rc.y + SIZE_LINE + 16, SKETCH_FRAME)) << "no sketch at full size";
        dlg.OnCancel();
    });
    e.env.m_h.RunModal(dlg, std::move(script));
}

TEST(JpgSaveInfo, AJpegLargerThanItsSourceFileTakesTheFullBarAndTheSourceKeepsOnePixel)
{
    CJpgSaveEnv e;
    // A "source file" of 3 bytes: any JPEG is larger.
    const std::string szSource = e.File("tiny.jpg");
    FILE* pFile = std::fopen(szSource.c_str(), "wb");
    ASSERT_TRUE(pFile);
    std::fputs("abc", pFile);
    std::fclose(pFile);
    e.MakeDoc(96, 64, szSource);
    CJpgSaveDlg dlg;
    e.RunDialog(dlg, [&](CJpgSaveDlg& d) {
        EXPECT_TRUE(d.HasOrgFile());
        EXPECT_EQ(3u, d.GetOrgSize());
        auto pFrame = e.env.m_h.RenderFrame();
        const wxRect rc = d.GetInfoRect();
        EXPECT_EQ(1, RunOf(*pFrame, d, rc.x, rc.y + BAR_MIDDLE, SOURCE_BAR));
        const int nJpeg = RunOf(*pFrame, d, rc.x, rc.y + SECOND_BAR + BAR_MIDDLE, JPEG_BAR);
        EXPECT_EQ(d.GetBarRoom(), nJpeg) << "the full bar room: the panel less the first text";
        EXPECT_GT(nJpeg, 1);
    }, /*bMeta=*/false);
}

TEST(JpgSaveInfo, AShrunkPictureShowsItsSketchWithTheNewProportions)
{
    CJpgSaveEnv e;
    e.MakeDoc(96, 64);
    CJpgSaveDlg dlg;
    e.RunDialog(dlg, [&](CJpgSaveDlg& d) {
        d.m_nImageSize = 48;
        d.UpdateData(false);
        d.OnMenuCommand(201); // width 48: 48 x 32
        e.Settle();
        ASSERT_EQ(48u, d.GetAfter().m_nWidth);
        auto pFrame = e.env.m_h.RenderFrame();
        CSpriteHarness::WritePng(*pFrame, "JpgSaveInfo-sketch");
        const wxRect rc = d.GetInfoRect();
        // The frame: 96 x 64 gives 48 x 32; the box 24 x 16 centred in it.
        const int yMiddle = rc.y + SIZE_LINE + 4;
        int x = rc.x;
        while (x < rc.x + rc.width && !SameColour(At(*pFrame, d, x, yMiddle), SKETCH_FRAME))
            ++x;
        ASSERT_LT(x, rc.x + rc.width) << "a sketch right of the size line";
        EXPECT_EQ(48, RunOf(*pFrame, d, x, yMiddle, SKETCH_FRAME));
        const int yBox = rc.y + SIZE_LINE + 16;
        EXPECT_EQ(12, RunOf(*pFrame, d, x, yBox, SKETCH_FRAME));
        EXPECT_EQ(24, RunOf(*pFrame, d, x + 12, yBox, SKETCH_BOX));
        EXPECT_TRUE(SameColour(SKETCH_FRAME, At(*pFrame, d, x + 12, rc.y + SIZE_LINE + 7)));
        EXPECT_TRUE(SameColour(SKETCH_BOX, At(*pFrame, d, x + 12, rc.y + SIZE_LINE + 8)));
        EXPECT_TRUE(SameColour(SKETCH_BOX, At(*pFrame, d, x + 12, rc.y + SIZE_LINE + 23)));
        EXPECT_TRUE(SameColour(SKETCH_FRAME, At(*pFrame, d, x + 12, rc.y + SIZE_LINE + 24)));
    }, /*bMeta=*/false);
}
