// The crop tools' common part: the box's document, the hit test, the question on leaving, the outline and handles.
#include "Src/Trevix/Tools/Crop/CropBoxTool.h"

#include <algorithm>
#include <cstdlib>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Panels/ToolPage.h"
#include "Src/Trevix/Edit/View/EditView.h"

namespace
{
// The question before leaving with a box: its icon, buttons and the answer that crops.
constexpr int ICON_QUESTION = 1;
constexpr int BUTTONS_YES_NO = 5;
constexpr int ANSWER_YES = 5103;
// The handles: pictures of the shared small interface pictures, centred on their points.
constexpr int HANDLE_CORNER_ICON = 10;
constexpr int HANDLE_EDGE_ICON = 11;
constexpr int HANDLE_HALF = 5;
constexpr int FULL_BLEND = 256;
} // namespace

const CPixel8 CCropBoxTool::LINE_COLOUR(230, 230, 230, 255);
const wxRect CCropBoxTool::PANEL_RECT(0, 0, 100, 40);
const wxRect CCropBoxTool::ITEM_RECT(0, 5, 100, 30);

COVDoc* CCropBoxTool::GetDoc() const
{
    return m_pEditView ? m_pEditView->GetDoc() : nullptr;
}

wxSize CCropBoxTool::GetCanvasSize() const
{
    const COVDoc* pDoc = GetDoc();
    return pDoc ? wxSize(pDoc->m_sizeCavas.width, pDoc->m_sizeCavas.height) : wxSize(0, 0);
}

void CCropBoxTool::PutAway()
{
    CSEditPage* pPage = m_pEditView ? m_pEditView->GetEditPage() : nullptr;
    if (pPage)
        pPage->GetToolPage().SelectTool(nullptr);
}

void CCropBoxTool::CropAndPutAway()
{
    // The result is not looked at: after a failed crop the box is dropped and the tool put away
    // too.
    Crop();
    {
        // The inner block releases the lock before PutAway runs the palette's code. The box must
        // be gone by then, or a CropOnLeave reached from there would ask about a box already dealt
        // with.
        const auto lock = LockView();
        m_bHasBox = false;
    }
    PutAway();
}

bool CCropBoxTool::OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& /*evt*/)
{
    // A box still being dragged is not final, so Return is left untaken until the drag ends. The
    // numeric keypad's Enter has another key code and is not taken.
    if (!bKeyDown || nCode != WXK_RETURN || !m_bHasBox || m_bDragging)
        return false;
    CropAndPutAway();
    return true;
}

void CCropBoxTool::CropOnLeave()
{
    // The question and the crop run before the lock is taken, so the render thread is not held up
    // while the dialog waits for an answer.
    if (m_bHasBox && HalvicMessageBox(Str("Cropwarning"), ICON_QUESTION, BUTTONS_YES_NO, false) == ANSWER_YES)
        Crop();
    const auto lock = LockView();
    m_bHasBox = false;
    m_bDragging = false;
    m_nPart = PART_NONE;
}

int CCropBoxTool::HitPoint(wxPoint pt, const wxPoint* rgPoints, int nPoints) const
{
    const double dRatio = m_pEditView ? m_pEditView->GetRatio() : 1.0;
    // At ratio 0.5 the radius is 12 document pixels and at ratio 2 it is 3; at ratio 4 the
    // division gives 1, which HIT_MIN raises to 3.
    const int r = std::max(int(HIT_VIEW_PIXELS / dRatio), HIT_MIN);
    // The hit area is a square with a strict limit, so a radius of 6 takes offsets up to 5. Where
    // areas overlap the lower index wins, which makes the order of rgPoints matter.
    for (int i = 0; i < nPoints; ++i)
        if (std::abs(pt.x - rgPoints[i].x) < r && std::abs(pt.y - rgPoints[i].y) < r)
            return i;
    return PART_NONE;
}

bool CCropBoxTool::EndDrag()
{
    if (!m_bDragging)
        return false;
    const auto lock = LockView();
    m_nPart = PART_NONE;
    m_bDragging = false;
    return true;
}

bool CCropBoxTool::ClearCanvas(CHalvicImage8* pCanvas)
{
    if (!pCanvas || !pCanvas->m_pBits)
        return false;
    // Widening the width first keeps the product from overflowing 32 bits on a large canvas.
    std::fill_n(pCanvas->m_pBits, size_t(pCanvas->m_nWidth) * pCanvas->m_nHeight, CPixel8());
    return true;
}

void CCropBoxTool::DrawOutline(CHalvicImage8* pCanvas, const wxPoint* rgCorners)
{
    CImagePen pen;
    pen.MoveTo(rgCorners[0]);
    // Corners are numbered row by row, so the walk is 0, 1, 3, 2 and back to 0. Plain counting
    // order would draw the diagonals.
    for (int i : {1, 3, 2, 0})
        pen.LineTo(pCanvas, rgCorners[i], LINE_COLOUR, LINE_WIDTH, STYLE_SOLID, OPAQUE);
}

void CCropBoxTool::DrawHandle(CHalvicImage8* pCanvas, wxPoint pt, bool bCorner)
{
    // A missing picture draws nothing. Otherwise a handle at (100, 60) has its top-left at (95,
    // 55).
    if (const CHalvicImage8* pHandle = g_App.m_BasicRes.m_listIcons.At(bCorner ? HANDLE_CORNER_ICON : HANDLE_EDGE_ICON))
        CBasicImageResource::BlendImage(pCanvas, pHandle, pt.x - HANDLE_HALF, pt.y - HANDLE_HALF, true, wxRect(),
                                        FULL_BLEND);
}
