// The crop tool: the turnable box, its handles and drag search, the ratio lock, the overlay and the crop.
#include "Src/Trevix/Tools/Crop/CropTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Panels/ToolPage.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/Crop/CropCommit.h"
#include "Src/Trevix/Tools/Crop/CropGeometry.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
// Cursor types of the handles' cursors.
constexpr int CURSOR_DIAGONAL_DOWN = 5;  // top-left to bottom-right
constexpr int CURSOR_DIAGONAL_UP = 6;
constexpr int CURSOR_UP_DOWN = 7;
constexpr int CURSOR_LEFT_RIGHT = 8;
constexpr int CURSOR_TURN = 11;
// A handle's cursor is straight when one offset from the centre is this many times the other.
constexpr int STRAIGHT_CURSOR_FACTOR = 8;
// The ratio dialog's answer that takes the ratio.
constexpr int ANSWER_OK = 5100;
// The panel's message for a click on an item.
constexpr uint32_t MSG_ITEM_CLICKED = MSG_PANEL_CLICKED;
// Overlay looks: the veil outside the box, the thirds' dashes and opacities, the OK picture.
const CPixel8 VEIL(255, 255, 255, 64);
constexpr int STYLE_DASHED = 1;
constexpr int FIRST_THIRD_OPACITY = 128;
constexpr int OTHER_THIRDS_OPACITY = 220;
constexpr int OK_PRESSED_OPACITY = 192;
constexpr int OK_HALF = 12;
// The golden section and the half-length of its marks.
constexpr double GOLDEN_MAJOR = 0.618;
constexpr double GOLDEN_MINOR = 0.382;
// A mark's two strokes run from 3 pixels before its point to 4 pixels after it, along x and along
// y.
constexpr int MARK_BEFORE = 3;
constexpr int MARK_AFTER = 4;
// FreeUpdateRect: arguments above this select the refit.
constexpr double REFIT_SELECTOR = 9999;
// Passed for both arguments of FreeUpdateRect it exceeds REFIT_SELECTOR and selects the refit; an
// ordinary angle in radians is a few units at most and so selects the turn.
constexpr double REFIT = 10000;
// The free quadrilateral keeps each corner a tenth of the other diagonal away from it.
constexpr double DIAGONAL_SHARE = 10;

// One function shared by every instance of the tool, empty until a dialog is registered.
CCropTool::LockRatioDialog g_fnLockRatioDialog;

// The edge middles: top (0-1), right (1-3), bottom (2-3), left (2-0).
const int MIDDLE_ENDS[4][2] = {{0, 1}, {1, 3}, {2, 3}, {2, 0}};
} // namespace

void CCropTool::RegisterLockRatioDialog(LockRatioDialog fnDialog)
{
    // Registering does not touch a panel that already exists. The item's enabled state is read
    // when the panel is built and again at each OnEnterTool.
    g_fnLockRatioDialog = std::move(fnDialog);
}

bool CCropTool::HasLockRatioDialog()
{
    return static_cast<bool>(g_fnLockRatioDialog);
}

CCropTool::CCropTool() = default;

// ==================================================================== creation and the tool's life

bool CCropTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName) &&
           MakePanel(m_Panel, PANEL_RECT, /*bGreyFloor=*/true, [this] { return CreatePanelItems(); });
}

bool CCropTool::CreatePanelItems()
{
    m_Icons.Free();
    // The load order fixes the icon indices: lock.png has to supply cells 0 and 1 so that the
    // first cell of ok.png becomes 2. The size check refuses a set too short for ICON_OK.
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"lock.png").c_str(), LOCK_CELL) ||
        !m_Icons.Add(g_App.m_BasicRes.GetSkinPath(L"ok.png").c_str(), OK_CELL) || m_Icons.Size() <= ICON_OK)
        return false;
    if (!m_Panel.AddItem(ITEM_RATIO, ITEM_RECT, ITEM_KIND, Str("cropProp"), nullptr, m_Icons.At(ICON_FREE)))
        return false;
    m_Panel.EnableItem(ITEM_RATIO, HasLockRatioDialog());
    return true;
}

bool CCropTool::OnEnterTool()
{
    if (m_pEditView)
        m_pEditView->FindBestFit();
    {
        // The whole reset happens under one lock, so the render pass cannot draw a mix of old and
        // new state.
        const auto lock = LockView();
        m_bHasBox = false;
        m_bLockRatio = false;
        m_nPart = PART_NONE;
        m_bDragging = false;
        const wxSize size = GetCanvasSize();
        // At least 1 on both sides, so an empty canvas cannot cause a division by zero below. A
        // 1920 x 1080 canvas gives a ratio of about 1.78, which a Shift drag uses until the dialog
        // supplies other numbers.
        m_nRatioW = uint32_t(std::max(size.x, 1));
        m_nRatioH = uint32_t(std::max(size.y, 1));
        m_dRatio = double(m_nRatioW) / double(m_nRatioH);
        // With a zero angle both rotations leave a point where it is, so the first box comes out
        // upright whatever the centre holds.
        m_dAngle = 0;
        m_ptCenter = wxPoint(size.x / 2, size.y / 2);
        m_nLastPart = PART_NONE;
        m_rcOK = wxRect();
    }
    m_Panel.EnableItem(ITEM_RATIO, HasLockRatioDialog());
    SetRedrawFlag();
    return true;
}

void CCropTool::OnLeaveTool()
{
    CropOnLeave();
}

// ==================================================================== turning and the box

void CCropTool::RotateBack(wxPoint pt, double& x, double& y, double dAngle) const
{
    // Turns by minus the angle, which undoes RotateForward apart from its rounding. With centre
    // (100, 100) and a quarter turn, (100, 150) comes back to (150, 100).
    const double c = std::cos(-dAngle), s = std::sin(-dAngle);
    const double dx = pt.x - m_ptCenter.x, dy = pt.y - m_ptCenter.y;
    x = dx * c - dy * s + m_ptCenter.x;
    y = dx * s + dy * c + m_ptCenter.y;
}

wxPoint CCropTool::RotateForward(double x, double y, double dAngle) const
{
    // Since y grows downward, a positive angle turns clockwise on the screen: a quarter turn about
    // (100, 100) takes (150, 100) to (100, 150).
    const double c = std::cos(dAngle), s = std::sin(dAngle);
    const double dx = x - m_ptCenter.x, dy = y - m_ptCenter.y;
    // Half up by floor: truncating toward zero would round negative positions (a corner off the canvas being
    // tested) a whole pixel off.
    return wxPoint(int(std::floor(dx * c - dy * s + m_ptCenter.x + 0.5)),
                   int(std::floor(dx * s + dy * c + m_ptCenter.y + 0.5)));
}

void CCropTool::SetCorners(const wxPoint* rgCorners)
{
    for (int i = 0; i < CORNERS; ++i)
        m_rgCtrlPts[i] = rgCorners[i];
    for (int i = 0; i < CORNERS; ++i)
    {
        const wxPoint a = rgCorners[MIDDLE_ENDS[i][0]], b = rgCorners[MIDDLE_ENDS[i][1]];
        // Integer division may put a middle half a pixel off. That does not build up, because edge
        // drags are computed from the corners and the middles are derived afresh each time.
        m_rgCtrlPts[CORNERS + i] = wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
}

// Both points are turned back into the box's own axes, sorted, fitted to the ratio and turned
// forward again. The members are written only after the canvas check, which is what lets a refusal
// leave the box intact. A turn ignores the two points, and dBase plays no part.
bool CCropTool::UpdateCropRect(wxPoint ptA, wxPoint ptB, bool bTurnOnly, double /*dBase*/, double dAngle, bool bEdge)
{
    // Drags arrive here with the view lock already held by DragPart, so the lock must allow the
    // same thread to take it again.
    const auto lock = LockView();
    double x1, y1, x2, y2, dTheta;
    if (!bTurnOnly)
    {
        // The current angle is used, not the dAngle argument, so callers that resize or move can
        // pass 0 without straightening the box.
        dTheta = m_dAngle;
        RotateBack(ptA, x1, y1, dTheta);
        RotateBack(ptB, x2, y2, dTheta);
        // The flags remember on which side ptB lay before sorting. Later corrections shift that
        // side only, and ptA's side stays fixed. Equal coordinates count as swapped.
        const bool bSwapX = x1 >= x2, bSwapY = y1 >= y2;
        if (bSwapX)
            std::swap(x1, x2);
        if (bSwapY)
            std::swap(y1, y2);
        const double w = x2 - x1, h = y2 - y1;
        if (m_bLockRatio || m_bShiftLock)
        {
            // wh is the width that suits the current height, hw the height that suits the current
            // width; dw and dh are the corrections each choice would cost.
            const double wh = h * m_dRatio, hw = w / m_dRatio;
            const double dw = std::fabs(w - wh), dh = std::fabs(h - hw);
            // A corner drag takes the smaller correction. With ratio 2, width 100 and height 80,
            // wh is 160 and hw is 50, so dw is 60 and dh is 30: the width stays and the height
            // becomes 50. bEdge reverses the comparison.
            if ((dh > dw && !bEdge) || (dw > dh && bEdge))
            {
                if (bSwapX)
                    x1 = x2 - wh;
                else
                    x2 = x1 + wh;
            }
            else if (bSwapY)
                y1 = y2 - hw;
            else
                y2 = y1 + hw;
        }
        else
        {
            // A box must not be flat. A click without movement at (50, 40) on an unturned box
            // gives x from 49 to 50 here and y from 39 to 40 below.
            if (x1 == x2)
            {
                if (bSwapX)
                    x1 = x2 - 1;
                else
                    x2 = x1 + 1;
            }
            if (y1 == y2)
            {
                if (bSwapY)
                    y1 = y2 - 1;
                else
                    y2 = y1 + 1;
            }
        }
    }
    else
    {
        // Turning starts from the stored unturned rectangle and an absolute angle, not from the
        // rounded corners, so a long turn does not slowly deform the box. The centre stays put as
        // well.
        x1 = m_dLeft, y1 = m_dTop, x2 = m_dRight, y2 = m_dBottom;
        // m_dAngle is not written in this function; the caller stores the new angle once the turn
        // has been accepted.
        dTheta = dAngle;
    }

    // Built in a local array so that the control points stay untouched until the canvas check has
    // passed.
    wxPoint rgCorners[CORNERS] = {RotateForward(x1, y1, dTheta), RotateForward(x2, y1, dTheta),
                                  RotateForward(x1, y2, dTheta), RotateForward(x2, y2, dTheta)};
    if (m_bKeepInCanvas)
    {
        const wxSize size = GetCanvasSize();
        for (wxPoint& pt : rgCorners)
        {
            // Testing the corners is enough: the canvas is a convex rectangle, so a box with all
            // four corners on it lies on it entirely.
            const bool bOutside = pt.x < 0 || pt.y < 0 || pt.x > size.x - 1 || pt.y > size.y - 1;
            if (!bOutside)
                continue;
            // A new box is clamped; any other update that leaves the canvas is refused, and the box, the unturned
            // rectangle included, stays as it was.
            if (m_nPart != PART_NEW)
                return false;
            // The last valid column is width - 1, so on a canvas 800 wide an x of 850 becomes 799.
            // The inner max keeps the upper bound from falling below 0 on an empty canvas, as
            // std::clamp needs ordered bounds.
            pt.x = std::clamp(pt.x, 0, std::max(size.x - 1, 0));
            pt.y = std::clamp(pt.y, 0, std::max(size.y - 1, 0));
        }
    }
    SetCorners(rgCorners);
    if (!bTurnOnly)
    {
        m_dLeft = x1, m_dTop = y1, m_dRight = x2, m_dBottom = y2;
        const wxPoint ptOld = m_ptCenter;
        m_ptCenter = wxPoint((rgCorners[0].x + rgCorners[1].x + rgCorners[2].x + rgCorners[3].x) / 4,
                             (rgCorners[0].y + rgCorners[1].y + rgCorners[2].y + rgCorners[3].y) / 4);
        // The unturned rectangle follows the new centre: expressed about it, the same turn gives the same corners,
        // so a turn after a resize starts from the box the user sees instead of jumping.
        const double cx = m_ptCenter.x - ptOld.x, cy = m_ptCenter.y - ptOld.y;
        // The shift is d minus d turned back, where d is the centre's movement. For d = (10, 0)
        // and a quarter turn, d turned back is (0, -10), so the rectangle shifts by (10, 10). At
        // angle 0 the shift is zero.
        const double c = std::cos(-dTheta), s = std::sin(-dTheta);
        const double sx = cx - (cx * c - cy * s), sy = cy - (cx * s + cy * c);
        m_dLeft += sx, m_dRight += sx, m_dTop += sy, m_dBottom += sy;
    }
    SetRedrawFlag();
    return true;
}

// The refit takes over corners the caller has already written to m_rgCtrlPts and checks their
// shape. On refusal those moved corners stay in place, so a trial has to be wrapped in SaveBox and
// LoadBox. The turn checks nothing and always succeeds.
bool CCropTool::FreeUpdateRect(double dBase, double dAngle)
{
    const auto lock = LockView();
    if (dBase > REFIT_SELECTOR && dAngle > REFIT_SELECTOR)
    {
        wxRealPoint F[CORNERS];
        for (int i = 0; i < CORNERS; ++i)
            RotateBack(m_rgCtrlPts[i], F[i].x, F[i].y, m_dAngle);
        // e is a tenth of diagonal 1-2 and limits corners 0 and 3; l is a tenth of diagonal 0-3
        // and limits corners 1 and 2. With a diagonal of 200, a distance of 15 is refused and one
        // of exactly 20 passes. The distances are signed, so a negative one fails too.
        const double e = std::hypot(F[1].x - F[2].x, F[1].y - F[2].y) / DIAGONAL_SHARE;
        const double l = std::hypot(F[0].x - F[3].x, F[0].y - F[3].y) / DIAGONAL_SHARE;
        if (DistanceForLine(F[0].x, F[0].y, F[2].x, F[2].y, F[1].x, F[1].y) < e ||
            DistanceForLine(F[1].x, F[1].y, F[0].x, F[0].y, F[3].x, F[3].y) < l ||
            DistanceForLine(F[2].x, F[2].y, F[3].x, F[3].y, F[0].x, F[0].y) < l ||
            DistanceForLine(F[3].x, F[3].y, F[1].x, F[1].y, F[2].x, F[2].y) < e)
            return false;
        // Only the corners move: the edge middles stay where they were when the free mode was chosen, undrawn and
        // inert.
        wxPoint* C = m_rgCtrlPts;
        for (int i = 0; i < CORNERS; ++i)
        {
            // These unturned corners are expressed about the centre as it was before the update
            // below. A turn needs them about the current centre, which is why OnButtonDown refits
            // once more before one begins.
            m_rgFreePts[i] = F[i];
            C[i] = RotateForward(F[i].x, F[i].y, m_dAngle);
        }
        m_ptCenter = wxPoint((C[0].x + C[1].x + C[2].x + C[3].x) / 4, (C[0].y + C[1].y + C[2].y + C[3].y) / 4);
        SetRedrawFlag();
        return true;
    }
    // Turns the stored corners by the absolute angle, so the rounding of one mouse step is not
    // carried into the next.
    for (int i = 0; i < CORNERS; ++i)
        m_rgCtrlPts[i] = RotateForward(m_rgFreePts[i].x, m_rgFreePts[i].y, dAngle);
    SetRedrawFlag();
    return true;
}

// Works from the current part and the values recorded at the button press. It changes the box
// directly, even where it returns false in the free mode, so DragPart restores the box after each
// trial.
bool CCropTool::AdjustPoint(wxPoint pt, wxMouseEvent& evt)
{
    const auto lock = LockView();
    const wxPoint* C = m_rgCtrlPts;
    if (m_bFreeCorners)
    {
        if (m_nPart == PART_TURN)
        {
            // The turn is the pointer's change of direction since the press, added to the angle at
            // the press. Pressing level with the centre on its right and moving to 45 degrees
            // below adds about 0.785. The angle function jumps by a full turn straight above the
            // centre, which gives the same corners.
            const double dTheta =
                m_dDownAngle + GetAngleByPoint(pt, m_ptCenter) - GetAngleByPoint(m_ptDown, m_ptCenter);
            if (!FreeUpdateRect(m_dDownAngle, dTheta))
                return false;
            // Stored only after the update, because the angle and the corners have to change
            // together.
            m_dAngle = dTheta;
            return true;
        }
        if (m_nPart == PART_MOVE)
        {
            // The offset is counted from the corners saved at the press, so repeated steps do not
            // add up.
            for (int i = 0; i < CORNERS; ++i)
                m_rgCtrlPts[i] = m_rgDownPts[i] + (pt - m_ptDown);
            return FreeUpdateRect(REFIT, REFIT);
        }
        if (m_nPart >= 0 && m_nPart < CORNERS)
        {
            // The corner is placed first and judged afterwards, as the refit reads its input from
            // m_rgCtrlPts.
            m_rgCtrlPts[m_nPart] = pt;
            return FreeUpdateRect(REFIT, REFIT);
        }
        // Edge middles do not drag in the free mode.
        return false;
    }
    // Read from every event, so pressing or releasing Shift in mid-drag takes effect at the next
    // step.
    m_bShiftLock = evt.ShiftDown();
    switch (m_nPart)
    {
    // A corner drag holds the diagonally opposite corner: 0 against 3, 1 against 2.
    case 0: return UpdateCropRect(C[3], pt, false, 0, 0, false);
    case 1: return UpdateCropRect(C[2], pt, false, 0, 0, false);
    case 2: return UpdateCropRect(C[1], pt, false, 0, 0, false);
    case 3: return UpdateCropRect(C[0], pt, false, 0, 0, false);
    // Projecting the pointer on a neighbouring side discards movement along the dragged edge. For
    // an upright box from (100, 50) to (300, 150), a pointer at (180, 30) becomes (100, 30), so
    // the top rises to 30 and the width is kept.
    case PART_TOP_EDGE: return UpdateCropRect(C[3], ShadowPointOnLine(pt, C[2], C[0]), false, 0, 0, true);
    case PART_RIGHT_EDGE: return UpdateCropRect(C[0], ShadowPointOnLine(pt, C[2], C[3]), false, 0, 0, false);
    case PART_BOTTOM_EDGE: return UpdateCropRect(C[0], ShadowPointOnLine(pt, C[1], C[3]), false, 0, 0, true);
    case PART_LEFT_EDGE: return UpdateCropRect(C[3], ShadowPointOnLine(pt, C[1], C[0]), false, 0, 0, false);
    case PART_MOVE:
    {
        // Two opposite corners determine the box at the current angle, so moving both by the
        // offset since the press moves it whole.
        const wxPoint d = pt - m_ptDown;
        return UpdateCropRect(m_ptDownTL + d, m_ptDownBR + d, false, 0, 0, false);
    }
    case PART_TURN:
    {
        const double dTheta = m_dDownAngle + GetAngleByPoint(pt, m_ptCenter) - GetAngleByPoint(m_ptDown, m_ptCenter);
        if (!UpdateCropRect(wxPoint(), wxPoint(), true, m_dDownAngle, dTheta, false))
            return false;
        // Reached only when the turn was accepted; a refused one must leave the angle matching the
        // corners.
        m_dAngle = dTheta;
        return true;
    }
    default: return false;
    }
}

void CCropTool::ChenageMouseOver(wxPoint pt)
{
    // The render pass places the OK picture (m_rcOK) and reads the part.
    auto lock = LockView();
    // The order of the tests decides overlaps: handles win over the OK picture, the picture over
    // the inside, and the outside comes last. The part found here is the one the next button press
    // acts on.
    m_nPart = PART_NONE;
    if (m_bHasBox)
    {
        m_nPart = HitPoint(pt, m_rgCtrlPts, CONTROL_POINTS);
        if (m_nPart == PART_NONE)
        {
            const COVDoc* pDoc = GetDoc();
            if (OnOKPicture(pt))
                m_nPart = PART_OK;
            else if (PtInCrop(pt))
                m_nPart = PART_MOVE;
            else if ((pDoc && pDoc->GetLayerCount() == 1) || m_bTurnWithLayers)
                m_nPart = PART_TURN;
        }
    }
    else
        m_nPart = PART_NEW;

    int nCursor = CURSOR_ARROW;
    if (m_nPart >= 0 && m_nPart < CONTROL_POINTS)
    {
        // The cursor follows the pointer's offset from the centre, so it also suits a turned box.
        // An offset of (90, 10) gives left-right because 90 exceeds 8 * 10; (50, -20) gives the
        // upward diagonal.
        const int dx = pt.x - m_ptCenter.x, dy = pt.y - m_ptCenter.y;
        if (std::abs(dx) > STRAIGHT_CURSOR_FACTOR * std::abs(dy))
            nCursor = CURSOR_LEFT_RIGHT;
        else if (std::abs(dy) > STRAIGHT_CURSOR_FACTOR * std::abs(dx))
            nCursor = CURSOR_UP_DOWN;
        else
            nCursor = (long long)dx * dy > 0 ? CURSOR_DIAGONAL_DOWN : CURSOR_DIAGONAL_UP;
    }
    else if (m_nPart == PART_MOVE)
        nCursor = CURSOR_MOVE;
    else if (m_nPart == PART_OK)
        nCursor = CURSOR_HAND;
    else if (m_nPart == PART_TURN)
        nCursor = CURSOR_TURN;
    else if (m_nPart == PART_NEW)
        nCursor = CURSOR_CROP;
    // The box state is no longer needed from here on, so the lock is not held during the cursor
    // call.
    lock.unlock();
    SetCursor(nCursor, wxPoint());
}

bool CCropTool::PtInCrop(wxPoint pt) const
{
    // Reads only the first four control points, the corners.
    return PtInQuad(pt, m_rgCtrlPts);
}

wxPoint CCropTool::GetCtrlPointOnScreen(int i) const
{
    return LogicToScreen(m_rgCtrlPts[i]);
}

wxPoint CCropTool::RegularPoint(wxPoint pt) const
{
    if (!m_bKeepInCanvas)
        return pt;
    const wxSize size = GetCanvasSize();
    return wxPoint(std::clamp(pt.x, 0, std::max(size.x - 1, 0)), std::clamp(pt.y, 0, std::max(size.y - 1, 0)));
}

// Has to hold every member that AdjustPoint can write. A new one must be added here and in
// LoadBox, or the drag search would leak state from one trial into the next.
CCropTool::BOX_STATE CCropTool::SaveBox() const
{
    BOX_STATE s;
    std::copy(m_rgCtrlPts, m_rgCtrlPts + CONTROL_POINTS, s.rgCtrlPts);
    std::copy(m_rgFreePts, m_rgFreePts + CORNERS, s.rgFreePts);
    s.ptCenter = m_ptCenter;
    s.dAngle = m_dAngle, s.dLeft = m_dLeft, s.dTop = m_dTop, s.dRight = m_dRight, s.dBottom = m_dBottom;
    s.bShiftLock = m_bShiftLock;
    return s;
}

void CCropTool::LoadBox(const BOX_STATE& s)
{
    const auto lock = LockView();
    std::copy(s.rgCtrlPts, s.rgCtrlPts + CONTROL_POINTS, m_rgCtrlPts);
    std::copy(s.rgFreePts, s.rgFreePts + CORNERS, m_rgFreePts);
    m_ptCenter = s.ptCenter;
    m_dAngle = s.dAngle, m_dLeft = s.dLeft, m_dTop = s.dTop, m_dRight = s.dRight, m_dBottom = s.dBottom;
    m_bShiftLock = s.bShiftLock;
}

void CCropTool::DragPart(wxMouseEvent& evt, wxPoint ptLast, wxPoint pt)
{
    // Continuing the same part starts from the last accepted position, not from the pointer's
    // previous place, which may have been one the box refused.
    const wxPoint ptStart = RegularPoint(m_nLastPart == m_nPart ? m_ptLast : ScreenToLogic(ptLast));
    // Both ends are clamped, so with m_bKeepInCanvas the search rectangle stays on the canvas
    // however far the pointer leaves it.
    const wxPoint ptTarget = RegularPoint(ScreenToLogic(pt));
    {
        // The trials change the box and put it back: the render pass sees only the box before and after the step.
        const auto lock = LockView();
        // Every candidate is tried from the box as it is now, so the answer depends on the candidate alone and the
        // search may try them in any order.
        const BOX_STATE before = SaveBox();
        auto fnAccept = [&](wxPoint ptCandidate) {
            const bool bOk = AdjustPoint(ptCandidate, evt);
            // Restored after acceptance as well as refusal, since this is only a trial.
            LoadBox(before);
            return bOk;
        };
        // Stays the fallback, because the search leaves it unchanged when it accepts no candidate.
        wxPoint ptBest = ptStart;
        if (SearchNearestValid(ptStart, ptTarget, fnAccept, &ptBest))
        {
            m_nLastPart = m_nPart;
            m_ptLast = ptBest;
        }
        // Every trial was undone, so the chosen position is applied once more, this time to stay.
        AdjustPoint(ptBest, evt);
    }
    UpdatePreview();
}

// ==================================================================== input

bool CCropTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!bLeft)
        return true;
    // The reference point of the whole drag, kept in document coordinates: moves, turns and new
    // boxes are all measured from it.
    m_ptDown = ScreenToLogic(pt);
    m_dDownAngle = m_dAngle;
    // Without a box any left press starts a new one, whatever part the last hover found.
    if (!m_bHasBox)
    {
        SetMouseCapture();
        const auto lock = LockView();
        m_bDragging = true;
        m_nPart = PART_NEW;
        return true;
    }
    // The crop runs on the press itself; no capture is taken and no drag begins.
    if (m_nPart == PART_OK)
    {
        CropAndPutAway();
        return true;
    }
    // The press positions must be recorded before the first move changes the control points.
    m_ptDownTL = m_rgCtrlPts[0];
    m_ptDownBR = m_rgCtrlPts[3];
    std::copy(m_rgCtrlPts, m_rgCtrlPts + CORNERS, m_rgDownPts);
    // Expresses the free corners about the current centre. Without this the first step of the turn
    // could make the corners jump.
    if (m_bFreeCorners && m_nPart == PART_TURN)
        FreeUpdateRect(REFIT, REFIT);
    SetMouseCapture();
    const auto lock = LockView();
    m_bDragging = true;
    return true;
}

bool CCropTool::OnMouseMove(wxMouseEvent& evt, bool /*bLeftDown*/, wxPoint ptLast, wxPoint pt)
{
    // The part is looked up only between drags, so a grabbed handle stays grabbed when the pointer
    // runs ahead of it.
    if (!m_bDragging)
        ChenageMouseOver(ScreenToLogic(pt));
    else if (m_nPart == PART_NEW)
    {
        const auto lock = LockView();
        m_bShiftLock = evt.ShiftDown();
        // Rebuilt from the press point at every move, so dragging back across that point simply
        // flips the box to its other side.
        UpdateCropRect(m_ptDown, ScreenToLogic(pt), false, 0, 0, false);
    }
    else
        DragPart(evt, ptLast, pt);
    return true;
}

bool CCropTool::OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    // A release with no drag under way, such as the one after a click on the OK picture, has
    // nothing to finish.
    if (!bLeft || !m_bDragging)
        return true;
    {
        const auto lock = LockView();
        // This must run while the part is still PART_NEW, since only then are corners off the
        // canvas clamped and not refused. The box counts as existing from here on.
        if (m_nPart == PART_NEW && UpdateCropRect(m_ptDown, ScreenToLogic(pt), false, 0, 0, false))
            m_bHasBox = true;
        m_nPart = PART_NONE;
        m_bDragging = false;
    }
    ReleaseMouseCapture();
    SetRedrawFlag();
    UpdatePreview();
    return true;
}

void CCropTool::OnLossCapture()
{
    if (!EndDrag())
        return;
    SetRedrawFlag();
    UpdatePreview();
}

bool CCropTool::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (!m_bHasBox)
        return false;
    CropAndPutAway();
    return true;
}

void CCropTool::UpdatePreview()
{
}

// ==================================================================== the ratio dialog

void CCropTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_ITEM_CLICKED && pMes->pFrom == &m_Panel && pMes->wParam == ITEM_RATIO)
        OnRatioItem();
}

void CCropTool::OnRatioItem()
{
    if (!g_fnLockRatioDialog)
        return;
    const wxSize size = GetCanvasSize();
    LOCK_RATIO ratio;
    ratio.bLock = m_bLockRatio;
    // An unlocked ratio is offered as the canvas size; a locked one shows the numbers chosen
    // before.
    ratio.nWidth = m_bLockRatio ? m_nRatioW : uint32_t(std::max(size.x, 0));
    ratio.nHeight = m_bLockRatio ? m_nRatioH : uint32_t(std::max(size.y, 0));
    // The dialog refuses a zero side; an answer that still carries one changes nothing.
    if (g_fnLockRatioDialog(&ratio) != ANSWER_OK || ratio.nWidth == 0 || ratio.nHeight == 0)
        return;
    m_bLockRatio = ratio.bLock;
    m_nRatioW = ratio.nWidth;
    m_nRatioH = ratio.nHeight;
    // The numbers are kept even when the answer is unlocked, and a Shift drag then follows them:
    // 16 and 9 give about 1.78.
    m_dRatio = double(m_nRatioW) / double(m_nRatioH);
    if (!m_bLockRatio)
    {
        SetRedrawFlag();
        m_Panel.SetItemIcon(ITEM_RATIO, m_Icons.At(ICON_FREE));
        return;
    }
    m_Panel.SetItemIcon(ITEM_RATIO, m_Icons.At(ICON_LOCKED));
    // Fits the existing box at once, holding corner 0. If the result would leave the canvas while
    // m_bKeepInCanvas is set, the box keeps its shape until a later drag.
    if (m_bHasBox)
        UpdateCropRect(m_rgCtrlPts[0], m_rgCtrlPts[3], false, 0, 0, false);
}

// ==================================================================== the crop

bool CCropTool::Crop()
{
    // The comparison is exact. The angle is 0 on entry and a turn drag replaces it with a computed
    // sum, so a box turned back by hand to almost 0 still goes through the corner crop.
    const CCropCommit::Kind kind = m_dAngle == 0 ? CCropCommit::Kind::Rectangle : CCropCommit::Kind::Corners;
    return CCropCommit::Get().Run(m_pEditView, kind, m_rgCtrlPts, "hisCrop");
}

// ==================================================================== the overlay

void CCropTool::DrawGoldPoint(wxPoint pt, CHalvicImage8* pCanvas)
{
    CImagePen pen;
    pen.MoveTo(wxPoint(pt.x - MARK_BEFORE, pt.y));
    pen.LineTo(pCanvas, wxPoint(pt.x + MARK_AFTER, pt.y), LINE_COLOUR, LINE_WIDTH, STYLE_SOLID, OPAQUE);
    pen.MoveTo(wxPoint(pt.x, pt.y - MARK_BEFORE));
    pen.LineTo(pCanvas, wxPoint(pt.x, pt.y + MARK_AFTER), LINE_COLOUR, LINE_WIDTH, STYLE_SOLID, OPAQUE);
}

void CCropTool::DrawGoldPoint(CHalvicImage8* pCanvas)
{
    const double x0 = m_rgCtrlPts[0].x, y0 = m_rgCtrlPts[0].y;
    const double x3 = m_rgCtrlPts[3].x, y3 = m_rgCtrlPts[3].y;
    // Each weight pair adds up to 1, so the results lie between the corners: x from 100 to 300
    // gives 176.4 and 223.6. Pairing both x values with both y values yields the four marks.
    const double a = GOLDEN_MAJOR * x0 + GOLDEN_MINOR * x3, b = GOLDEN_MAJOR * x3 + GOLDEN_MINOR * x0;
    const double f = GOLDEN_MAJOR * y0 + GOLDEN_MINOR * y3, g = GOLDEN_MAJOR * y3 + GOLDEN_MINOR * y0;
    const wxRealPoint rgMarks[] = {{a, f}, {a, g}, {b, f}, {b, g}};
    for (const wxRealPoint& m : rgMarks)
        DrawGoldPoint(LogicToScreen(RotateForward(m.x, m.y, m_dAngle)), pCanvas);
}

void CCropTool::OnRender(CHalvicImage8* pCanvas, unsigned int /*now*/)
{
    if (!ClearCanvas(pCanvas))
        return;
    // During the first drag there is no box yet, but the veil and the outline are already shown.
    if (!m_bHasBox && !m_bDragging)
        return;
    const wxPoint* C = m_rgCtrlPts;
    wxPoint S[CORNERS];
    for (int i = 0; i < CORNERS; ++i)
        S[i] = GetCtrlPointOnScreen(i);
    const int w = int(pCanvas->m_nWidth), h = int(pCanvas->m_nHeight);
    if (m_bShowVeil)
    {
        // The view's map is separable: a column's document x and a row's document y are found once.
        std::vector<int> rgDocX(size_t(w), 0);
        for (int x = 0; x < w; ++x)
            rgDocX[size_t(x)] = ScreenToLogic(wxPoint(x, 0)).x;
        // Per row the box's edge crossings are found once; walking the columns (whose document x never falls)
        // counts those at or left of each point, which is the crossing test of PtInCrop.
        long long rgCross[CORNERS];
        for (int y = 0; y < h; ++y)
        {
            // Asked once per row, so the columns need only comparisons and not a polygon test for
            // each pixel.
            const int nCrossings = QuadRowCrossings(ScreenToLogic(wxPoint(0, y)).y, C, rgCross);
            CPixel8* pRow = pCanvas->GetBuffer(0, y);
            int nLeft = 0;
            for (int x = 0; x < w; ++x)
            {
                // The count carries on from column to column. With crossings at 120 and 480,
                // document x below 120 counts 0, from 120 to 479 counts 1, and from 480 counts 2.
                while (nLeft < nCrossings && rgCross[nLeft] <= rgDocX[size_t(x)])
                    ++nLeft;
                // An even count means outside the box.
                if ((nLeft & 1) == 0)
                    pRow[x] = VEIL;
            }
        }
    }
    DrawOutline(pCanvas, S);
    // Guides, handles and the OK picture wait until the first drag has produced a box.
    if (!m_bHasBox)
        return;
    CImagePen pen;

    if (m_bShowGuides)
    {
        auto third = [&](wxPoint a, wxPoint b, int nOpacity) {
            pen.MoveTo(LogicToScreen(a));
            pen.LineTo(pCanvas, LogicToScreen(b), LINE_COLOUR, LINE_WIDTH, STYLE_DASHED, nOpacity);
        };
        // Interpolating between corners makes the lines turn with the box. With corner 0 at y 0
        // and corner 2 at y 300, this one starts at 100 and the next at 200. Dividing after the
        // sum loses less to integer rounding.
        third((2 * C[0] + C[2]) / 3, (2 * C[1] + C[3]) / 3, FIRST_THIRD_OPACITY);
        third((C[0] + 2 * C[2]) / 3, (C[1] + 2 * C[3]) / 3, OTHER_THIRDS_OPACITY);
        third((C[0] + 2 * C[1]) / 3, (C[2] + 2 * C[3]) / 3, OTHER_THIRDS_OPACITY);
        third((2 * C[0] + C[1]) / 3, (2 * C[2] + C[3]) / 3, OTHER_THIRDS_OPACITY);
    }
    // Measured in view pixels, so zooming alone can make a box large or small. Both neighbouring
    // sides must exceed the limit.
    const bool bLarge = Distance(S[0], S[1]) > LARGE_SIDE && Distance(S[1], S[3]) > LARGE_SIDE;
    if (bLarge && m_bShowGuides)
        DrawGoldPoint(pCanvas);

    for (int i = 0; i < CONTROL_POINTS; ++i)
    {
        // Corners come first in the array, so in the free mode the loop can stop at the first edge
        // middle.
        const bool bCorner = i < CORNERS;
        if (!bCorner && m_bFreeCorners)
            break;
        DrawHandle(pCanvas, GetCtrlPointOnScreen(i), bCorner);
    }

    const wxPoint ptCentre = LogicToScreen(m_ptCenter);
    int x = ptCentre.x - OK_HALF;
    // Beside a small box the picture goes toward the roomier half of the view. In a view 1000
    // wide, a centre at 700 puts its left edge at 618 and one at 300 puts it at 370.
    if (!bLarge)
        x = ptCentre.x > w / 2 ? ptCentre.x - OK_LEFT_OFFSET : ptCentre.x + OK_RIGHT_OFFSET;
    const int y = ptCentre.y - OK_HALF;
    if (const CHalvicImage8* pOK = m_Icons.At(ICON_OK))
        CBasicImageResource::BlendImage(pCanvas, pOK, x, y, true, wxRect(),
                                        m_nPart == 0 ? OK_PRESSED_OPACITY : OPAQUE);
    // Kept for the hover test, so the place that can be clicked is where the picture was last
    // drawn.
    m_rcOK = wxRect(x, y, OK_CELL, OK_CELL);
}
