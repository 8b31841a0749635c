// The free crop tool: the rubber rectangle, the four free corners and their order rules, the overlay and the crop.
#include "Src/Trevix/Tools/Crop/FreeCropTool.h"

#include <algorithm>
#include <cstdlib>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Extraction/PicDemoDlg.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Panels/ToolPage.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/Crop/CropCommit.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
// Message boxes: icons, button sets and answers.
constexpr int ICON_INFORMATION = 0;
constexpr int ICON_WARNING = 2;
constexpr int BUTTONS_OK = 4;
constexpr int BUTTONS_YES_NO = 5;
constexpr int ANSWER_NO = 5104;
constexpr int FULL_BLEND = 256;
const wxRect NO_RECT(-1, -1, -1, -1);
} // namespace

CFreeCropTool::CFreeCropTool() : m_rcDrawn(NO_RECT)
{
}

bool CFreeCropTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName) &&
           MakePanel(m_Panel, PANEL_RECT, /*bGreyFloor=*/true, [this] { return CreatePanelItems(); });
}

bool CFreeCropTool::CreatePanelItems()
{
    m_Icons.Free();
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"ok.png").c_str(), OK_CELL) || m_Icons.Size() < 1)
        return false;
    if (!m_Panel.AddItem(ITEM_DEMO, ITEM_RECT, ITEM_KIND, Str("demonstration"), nullptr, nullptr))
        return false;
    return true;
}

void CFreeCropTool::Discard()
{
    const auto lock = LockView();
    m_bHasBox = false;
    m_rcDrawn = NO_RECT;
}

bool CFreeCropTool::OnEnterTool()
{
    COVDoc* pDoc = GetDoc();
    if (pDoc && pDoc->GetLayerCount() >= 2)
    {
        HalvicMessageBox(Str("freecropnolayer"), ICON_INFORMATION, BUTTONS_OK, false);
        return false;
    }
    // The perspective crop drops the selection and the saved masks.
    if (pDoc && (pDoc->GetCurSelection() || !pDoc->m_rgpMasks.empty()) &&
        HalvicMessageBox(Str("freecropwarning"), ICON_WARNING, BUTTONS_YES_NO, false) == ANSWER_NO)
        return false;
    if (m_pEditView)
        m_pEditView->FindBestFit();
    {
        const auto lock = LockView();
        m_nPart = PART_NONE;
        m_bDragging = false;
        m_rcOK = wxRect();
        Discard();
    }
    SetRedrawFlag();
    return true;
}

void CFreeCropTool::OnLeaveTool()
{
    CropOnLeave();
    Discard();
}

// ==================================================================== the quadrilateral

void CFreeCropTool::UpdateCropRect(wxRect rc, wxPoint /*ptStart*/)
{
    CRectI r(rc.x, rc.y, rc.width, rc.height);
    NormalizeRect(r);
    if (r.width == 0 || r.height == 0)
        return;
    const COVDoc* pDoc = GetDoc();
    if (!pDoc)
        return;
    // Right and bottom are corners here, so the last pixel column and row are the limits.
    CorrectRect(&r, 0, 0, pDoc->m_sizeCavas.width - 1, pDoc->m_sizeCavas.height - 1);
    // A rectangle wholly outside the canvas clips to nothing and leaves no quadrilateral.
    if (r.width <= 0 || r.height <= 0)
        return;
    const auto lock = LockView();
    m_rgCtrlPts[0] = wxPoint(r.Left(), r.Top());
    m_rgCtrlPts[1] = wxPoint(r.Right(), r.Top());
    m_rgCtrlPts[2] = wxPoint(r.Left(), r.Bottom());
    m_rgCtrlPts[3] = wxPoint(r.Right(), r.Bottom());
    m_rcDrawn = wxRect(r.x, r.y, r.width, r.height);
    m_bHasBox = true;
    SetRedrawFlag();
}

void CFreeCropTool::RegularCtrlPt()
{
    const auto lock = LockView();
    wxPoint* P = m_rgCtrlPts;
    constexpr int G = MIN_GAP;
    // Each corner keeps left of (or above) the corners that must lie right of (or below) it; in this order.
    if (P[0].x > P[1].x - G) P[0].x = P[1].x - G;
    if (P[0].x > P[3].x - G) P[0].x = P[3].x - G;
    if (P[0].y > P[2].y - G) P[0].y = P[2].y - G;
    if (P[0].y > P[3].y - G) P[0].y = P[3].y - G;
    if (P[1].x < P[2].x + G) P[1].x = P[2].x + G;
    if (P[1].x < P[0].x + G) P[1].x = P[0].x + G;
    if (P[1].y > P[2].y - G) P[1].y = P[2].y - G;
    if (P[1].y > P[3].y - G) P[1].y = P[3].y - G;
    if (P[2].x > P[1].x - G) P[2].x = P[1].x - G;
    if (P[2].x > P[3].x - G) P[2].x = P[3].x - G;
    if (P[2].y < P[0].y + G) P[2].y = P[0].y + G;
    if (P[2].y < P[1].y + G) P[2].y = P[1].y + G;
    if (P[3].x < P[0].x + G) P[3].x = P[0].x + G;
    if (P[3].x < P[2].x + G) P[3].x = P[2].x + G;
    if (P[3].y < P[0].y + G) P[3].y = P[0].y + G;
    if (P[3].y < P[1].y + G) P[3].y = P[1].y + G;
    // The clamps come last and win: one pixel of margin at the left and top, none at the right and bottom.
    const COVDoc* pDoc = GetDoc();
    if (pDoc)
        for (wxPoint& pt : m_rgCtrlPts)
        {
            pt.x = std::clamp(pt.x, 1, std::max(pDoc->m_sizeCavas.width - 1, 1));
            pt.y = std::clamp(pt.y, 1, std::max(pDoc->m_sizeCavas.height - 1, 1));
        }
    SetRedrawFlag();
}

void CFreeCropTool::AdjustPoint(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (m_nPart == PART_NEW)
    {
        CRectI r(m_ptDown.x, m_ptDown.y, pt.x - m_ptDown.x, pt.y - m_ptDown.y);
        NormalizeRect(r);
        const wxRect rc(r.x, r.y, r.width, r.height);
        if (rc != m_rcDrawn)
            UpdateCropRect(rc, m_ptDown);
    }
    else if (m_nPart >= 0 && m_nPart < CORNERS)
    {
        // The corner moves and keeps the order rules in one change the render pass sees whole.
        const auto lock = LockView();
        m_rgCtrlPts[m_nPart] = pt;
        RegularCtrlPt();
    }
}

void CFreeCropTool::ChenageMouseOver(wxPoint pt)
{
    // The render pass places the OK picture (m_rcOK).
    auto lock = LockView();
    m_nPart = PART_NONE;
    if (m_bHasBox)
    {
        m_nPart = HitPoint(pt, m_rgCtrlPts, CORNERS);
        if (m_nPart == PART_NONE && OnOKPicture(pt))
            m_nPart = PART_OK;
    }
    else
        m_nPart = PART_NEW;
    int nCursor = CURSOR_ARROW;
    if (m_nPart >= 0 && m_nPart < CORNERS)
        nCursor = CURSOR_MOVE;
    else if (m_nPart == PART_OK)
        nCursor = CURSOR_HAND;
    else if (m_nPart == PART_NEW)
        nCursor = CURSOR_CROP;
    lock.unlock();
    SetCursor(nCursor, wxPoint());
}

wxPoint CFreeCropTool::GetCtrlPointOnScreen(int i) const
{
    return LogicToScreen(m_rgCtrlPts[i]);
}

// ==================================================================== input

bool CFreeCropTool::OnMouseMove(wxMouseEvent& evt, bool /*bLeftDown*/, wxPoint /*ptLast*/, wxPoint pt)
{
    const wxPoint p = ScreenToLogic(pt);
    if (m_bDragging)
        AdjustPoint(p, evt);
    else
        ChenageMouseOver(p);
    return true;
}

bool CFreeCropTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!bLeft)
        return true;
    if (m_nPart == PART_OK)
    {
        CropAndPutAway();
        Discard();
        return true;
    }
    if (m_bDragging || m_nPart == PART_NONE)
        return true;
    SetMouseCapture();
    m_bDragging = true;
    if (m_nPart == PART_NEW)
        m_ptDown = ScreenToLogic(pt);
    return true;
}

bool CFreeCropTool::OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!bLeft)
        return true;
    if (m_bDragging)
    {
        if (m_nPart == PART_NEW)
        {
            const wxPoint p = ScreenToLogic(pt);
            UpdateCropRect(wxRect(m_ptDown.x, m_ptDown.y, p.x - m_ptDown.x, p.y - m_ptDown.y), m_ptDown);
        }
        EndDrag();
        ReleaseMouseCapture();
    }
    else if (m_nPart == PART_NONE)
    {
        // A click on neither a corner nor the OK picture: the next hover offers a new rectangle.
        Discard();
        SetRedrawFlag();
    }
    return true;
}

void CFreeCropTool::OnLossCapture()
{
    EndDrag();
}

bool CFreeCropTool::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (m_bHasBox)
    {
        CropAndPutAway();
        Discard();
    }
    return true;
}

void CFreeCropTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_Panel && pMes->wParam == ITEM_DEMO)
        ShowPicDemo(g_App.m_BasicRes.GetSkinPath(L"freecropdemo.jpg").c_str(), Str("demonstration"), false,
                    nullptr);
    CTool::ProcessMessage(pMes);
}

// ==================================================================== the crop

bool CFreeCropTool::Crop()
{
    return CCropCommit::Get().Run(m_pEditView, CCropCommit::Kind::Corners, m_rgCtrlPts, "hisfreecrop");
}

// ==================================================================== the overlay

void CFreeCropTool::OnRender(CHalvicImage8* pCanvas, unsigned int /*now*/)
{
    if (!ClearCanvas(pCanvas))
        return;
    m_rcOK = wxRect();
    if (!m_bHasBox)
        return;
    wxPoint S[CORNERS];
    for (int i = 0; i < CORNERS; ++i)
        S[i] = GetCtrlPointOnScreen(i);
    DrawOutline(pCanvas, S);
    for (const wxPoint& s : S)
        DrawHandle(pCanvas, s, /*bCorner=*/true);
    // The OK picture's top-left corner, not its centre, lies on the quadrilateral's centre.
    const wxPoint* P = m_rgCtrlPts;
    const wxPoint c = LogicToScreen(wxPoint((P[0].x + P[1].x + P[2].x + P[3].x) / 4,
                                            (P[0].y + P[1].y + P[2].y + P[3].y) / 4));
    if (const CHalvicImage8* pOK = m_Icons.At(0))
    {
        CBasicImageResource::BlendImage(pCanvas, pOK, c.x, c.y, true, wxRect(), FULL_BLEND);
        m_rcOK = wxRect(c.x, c.y, int(pOK->m_nWidth), int(pOK->m_nHeight));
    }
}
