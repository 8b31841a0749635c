// The history panel in the real window with input through the X server: three crops made with the crop tool, a click
// on the history's first row brings back the original photo (document and view), and Ctrl+Y brings the first crop
// back. The window is photographed into the build tree after the edits, after the jump and after the redo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <wx/uiaction.h>

#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"

namespace
{
class HistoryUndoXvfbTest : public CToolWindowStage
{
protected:
    // The document's layer is the photo as the undo store keeps it (colours in compact words, exactly), the view
    // shows it, and the window is photographed under the name.
    void ExpectShown(const CHalvicImage16& photo, const char* pszShot);
};

constexpr int PHOTO_WIDTH = 800;
constexpr int PHOTO_HEIGHT = 600;

// The boxes the three crops draw, each inside the canvas the crop before left.
const wxRect CROPS[] = {{40, 30, 700, 520}, {60, 50, 560, 400}, {100, 80, 300, 220}};

// A copy of the document's only layer, for comparing a restored step with what it was.
std::unique_ptr<CHalvicImage16> LayerCopy(const COVDoc& doc)
{
    auto pCopy = std::make_unique<CHalvicImage16>();
    const CHalvicImage16* pLayer = doc.GetCurImage();
    if (!pLayer || !pCopy->DuplicateFrom(pLayer))
        return nullptr;
    return pCopy;
}

// The photo as the view shows it at 100 %: in the display's 8-bit colours.
std::unique_ptr<CHalvicImage8> AsDisplayed(const CHalvicImage16& photo)
{
    auto pShown = std::make_unique<CHalvicImage8>();
    if (!photo.To8Bit(pShown.get(), VIEW_DISPLAY_TYPE))
        return nullptr;
    return pShown;
}

// Whether the view shows the photo (given in display colours) from its top-left corner, where the view starts after
// the canvas changed size: a picture no larger than the photo at the view's scale, whose corners have the colours of
// the photo's pixels under them.
bool ShowsPhoto(CSEditView& view, const CHalvicImage8& photo)
{
    // A picture pixel mixes at most two neighbouring photo pixels, which differ little in these photos.
    constexpr int COLOUR_TOLERANCE = 6;
    const CHalvicImage8& picture = view.GetCompositePicture();
    const double dRatio = view.GetRatio();
    const int w = int(picture.m_nWidth);
    const int h = int(picture.m_nHeight);
    if (!picture.m_pBits || w > int(photo.m_nWidth * dRatio + 1) || h > int(photo.m_nHeight * dRatio + 1))
        return false;
    for (const wxPoint& pt : {wxPoint(0, 0), wxPoint(w - 1, 0), wxPoint(0, h - 1), wxPoint(w - 1, h - 1)})
    {
        const CPixel8 got = picture.GetPixel(pt.x, pt.y);
        const CPixel8 want = photo.GetPixel(std::min(int(pt.x / dRatio), int(photo.m_nWidth) - 1),
                                            std::min(int(pt.y / dRatio), int(photo.m_nHeight) - 1));
        if (std::abs(got.r - want.r) > COLOUR_TOLERANCE || std::abs(got.g - want.g) > COLOUR_TOLERANCE ||
            std::abs(got.b - want.b) > COLOUR_TOLERANCE)
            return false;
    }
    return true;
}

// The photo as the undo store keeps it: its colours through the store's compact pixel words.
std::unique_ptr<CHalvicImage16> AsStored(const CHalvicImage16& photo)
{
    auto pStored = std::make_unique<CHalvicImage16>();
    if (!pStored->DuplicateFrom(&photo))
        return nullptr;
    for (uint32_t y = 0; y < photo.m_nHeight; ++y)
        for (uint32_t x = 0; x < photo.m_nWidth; ++x)
        {
            CPixel16* p = pStored->GetBuffer(int(x), int(y));
            int r = 0, g = 0, b = 0;
            CLosslessCodec::DecodeWord(CLosslessCodec::EncodeWord(p->r, p->g, p->b), &r, &g, &b);
            *p = CPixel16(uint16_t(r), uint16_t(g), uint16_t(b), p->a);
        }
    return pStored;
}

// The history list's row as a screen point: the middle of the row's text.
wxPoint RowPoint(CTestRenderWindow& window, CSHistoryList& list, int nRow)
{
    const int y = list.GetItemYPos(nRow) + list.GetItemHeight() / 2;
    return window.ClientToScreen(list.ClientToTop(wxPoint(CSHistoryList::TEXT_OFFSET + 10, y)));
}
} // namespace

void HistoryUndoXvfbTest::ExpectShown(const CHalvicImage16& photo, const char* pszShot)
{
    CSEditView& view = m_pPage->GetView();
    EXPECT_TRUE(TestImages::ImagesNear(*AsStored(photo), *m_pPage->GetDoc().GetCurImage(), /*nTolerance=*/0));
    const std::unique_ptr<CHalvicImage8> pShown = AsDisplayed(photo);
    ASSERT_TRUE(pShown);
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return ShowsPhoto(view, *pShown); })) << "the view shows another picture";
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen(pszShot).empty());
}

TEST_F(HistoryUndoXvfbTest, AClickOnTheFirstRowShowsTheOriginalAndCtrlYBringsTheNextStepBack)
{
    const std::unique_ptr<CHalvicImage16> pOriginal = TestImages::Ramp16(PHOTO_WIDTH, PHOTO_HEIGHT);
    ASSERT_TRUE(OpenPhoto(*pOriginal));
    CSEditView& view = m_pPage->GetView();
    COVDoc& doc = m_pPage->GetDoc();
    COVHistory& history = m_pPage->GetHistory();
    CSHistoryList& list = m_pPage->GetHistoryPage().GetList();

    // Three crops, each drawn with the crop tool and made by a double click inside its box.
    auto& crop = TakeTool<CCropTool>(CToolManagement::ID_CROP);
    CDocumentPointer mouse(*m_pWindow, view, crop);
    std::unique_ptr<CHalvicImage16> pFirstCrop;
    for (const wxRect& rc : CROPS)
    {
        // A crop puts the tool away.
        if (view.GetObject() != &crop)
            m_pPage->GetToolPage().SelectTool(&crop);
        ASSERT_EQ(&crop, view.GetObject());
        ASSERT_TRUE(mouse.Drag(rc.GetTopLeft(), rc.GetTopLeft() + rc.GetSize()));
        ASSERT_TRUE(mouse.MoveTo(wxPoint(rc.x + rc.width / 3, rc.y + rc.height / 3)));
        ASSERT_TRUE(mouse.DoubleClick());
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetObject() == nullptr; }))
            << "the crop ended the tool";
        EXPECT_NEAR(rc.width, doc.m_sizeCavas.width, 2);
        EXPECT_NEAR(rc.height, doc.m_sizeCavas.height, 2);
        if (!pFirstCrop)
            pFirstCrop = LayerCopy(doc);
    }
    ASSERT_TRUE(pFirstCrop);
    ASSERT_EQ(4, list.GetItemCount()) << "the opening and three crops";
    ASSERT_EQ(3, history.m_nCurStep);
    EXPECT_EQ(3, list.GetCurSelIndex());
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("history-three-crops").empty());

    // A click on the first row: the document is the original again, and so is the picture the view shows.
    wxUIActionSimulator sim;
    ASSERT_TRUE(MovePointerUntil(sim, RowPoint(*m_pWindow, list, 0), [&] { return list.GetHoverItem() == 0; }))
        << "the pointer over the first row did not reach the history list";
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return history.m_nCurStep == 0; }))
        << "the click on the first row did not reach the history";
    EXPECT_EQ(0, list.GetCurSelIndex());
    ASSERT_EQ(PHOTO_WIDTH, doc.m_sizeCavas.width);
    ASSERT_EQ(PHOTO_HEIGHT, doc.m_sizeCavas.height);
    ExpectShown(*pOriginal, "history-first-row");

    // Ctrl+Y redoes the first crop.
    ASSERT_TRUE(sim.Char('Y', wxMOD_CONTROL));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return history.m_nCurStep == 1; })) << "Ctrl+Y did not redo";
    EXPECT_EQ(1, list.GetCurSelIndex());
    ExpectShown(*pFirstCrop, "history-redo");
}
