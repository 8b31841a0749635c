// The in/out parameter page: the extraction button, the view switches, the marking items' clicks and the
// mask-level curve.
#include "Src/Mask/InOutParamPage.h"

#include <algorithm>
#include <iterator>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Mask/InOutMaskPage.h"

// Turns clicks on panel items and on the extraction button into tool choices, outline switches and
// matting runs, all carried out by the owning page behind m_pMaskPage. That pointer must be set
// before OnCreate, which fills the level curve, makes the button and then registers the stroke
// tools with the owner. A click on the button disables it and starts the run; OnThreadEnd enables
// it again, while UpdateInterface sets it from the presence of both masks. UpdateCurve then passes
// a result's alpha through the curve built at creation.
const wxRect CInOutParamPage::APPLY_RECT(10, 355, 210, 40);

namespace
{
// The component of a pixel that holds the alpha, as the curve helpers number them.
constexpr int ALPHA_COMPONENT = 3;
// The highest 16-bit level, and so also the last index of a curve with one entry for each level.
constexpr int LEVEL_MAX = 65535;

// The stroke tools and how each applies its strokes.
struct STROKE_TOOL
{
    unsigned int nID;
    int nMode;
};
// StrokeModeOf searches this table, and OnItemClicked uses that answer to recognise stroke tools:
// an id without a row here gets STROKE_MODE_NONE and its click is ignored.
const STROKE_TOOL STROKE_TOOLS[] = {
    {CInOutParamPage::TOOL_IN_STROKE, CInOutParamPage::STROKE_MODE_SMART},
    {CInOutParamPage::TOOL_MID_STROKE, CInOutParamPage::STROKE_MODE_PAINT},
    {CInOutParamPage::TOOL_OUT_STROKE, CInOutParamPage::STROKE_MODE_SMART},
    {CInOutParamPage::TOOL_OUT_PAINT, CInOutParamPage::STROKE_MODE_PAINT},
    {CInOutParamPage::TOOL_IN_PAINT, CInOutParamPage::STROKE_MODE_PAINT},
    {CInOutParamPage::TOOL_OUT_SEGMENT, CInOutParamPage::STROKE_MODE_SEGMENT},
    {CInOutParamPage::TOOL_IN_SEGMENT, CInOutParamPage::STROKE_MODE_SEGMENT},
};

// The marking items that choose an inside or an outside tool, which then shows its side's outline.
const unsigned int INSIDE_ITEMS[] = {CInOutParamPage::TOOL_IN_POLYGON, CInOutParamPage::TOOL_IN_INJECT,
                                     CInOutParamPage::TOOL_IN_FREE};
const unsigned int OUTSIDE_ITEMS[] = {CInOutParamPage::TOOL_OUT_POLYGON, CInOutParamPage::TOOL_OUT_INJECT,
                                      CInOutParamPage::TOOL_OUT_FREE};

// The range is half-open, as std::begin and std::end give it: pLast is never compared, and it
// comes back from the search only when nID is absent.
bool Contains(const unsigned int* pFirst, const unsigned int* pLast, unsigned int nID)
{
    return std::find(pFirst, pLast, nID) != pLast;
}
} // namespace

CInOutParamPage::CInOutParamPage(const wchar_t* pszName) : CSTabPage(pszName)
{
}

// The button is a member child: the child list is emptied while it still exists.
CInOutParamPage::~CInOutParamPage()
{
    Free(true);
}

int CInOutParamPage::StrokeModeOf(unsigned int nToolID)
{
    for (const STROKE_TOOL& tool : STROKE_TOOLS)
        if (tool.nID == nToolID)
            return tool.nMode;
    // -1 lies outside the real modes 0 to 2, so callers can use it as the test for "not a stroke
    // tool".
    return STROKE_MODE_NONE;
}

bool CInOutParamPage::KeepsMarksShown(unsigned int nToolID)
{
    return nToolID == TOOL_IN_POLYGON || nToolID == TOOL_OUT_POLYGON || nToolID == TOOL_IN_INJECT ||
           nToolID == TOOL_OUT_INJECT;
}

bool CInOutParamPage::OnCreate()
{
    // The owner is checked here because CreateStrokeTools uses m_pMaskPage without a test of its
    // own.
    if (!CSTabPage::OnCreate() || !m_pMaskPage)
        return false;
    // The curve starts as the identity: from black to white in one straight segment.
    const CURVE_POINT rgIdentity[] = {{0, 0}, {LEVEL_MAX, LEVEL_MAX}};
    // The table gets its full size first, since the curve helper is handed only a bare pointer to
    // it; UpdateCurve also refuses a table of any other size.
    m_rgLevelCurve.assign(CURVE_ENTRIES, 0);
    CurveFromControlPoints(rgIdentity, int(std::size(rgIdentity)), /*bSmooth=*/false, m_rgLevelCurve.data());

    m_BtnApply.SetTextSize(APPLY_FONT_SIZE);
    if (!m_BtnApply.Create(this, nullptr, APPLY_ID, APPLY_RECT, CHILD_Z_ORDER, Str("maskinoutcreat"), nullptr,
                           /*bIconAbove=*/false))
        return false;
    AppendChild(&m_BtnApply);
    // Without a panel and icons the tools are created with CONTROL_NONE and a null icon.
    if (!CreateStrokeTools(nullptr, nullptr))
        return false;
    UpdateInterface();
    return true;
}

bool CInOutParamPage::CreateStrokeTools(CSprite* pControl, const CHalvicImageList* pIcons)
{
    struct TOOL
    {
        CStrokeTool* pTool;
        unsigned int nID;
        int nCell;
        const char* pszTipKey;
        int nMark;
    };
    // The row order is the order in which the tools join the owner's list. nCell indexes pIcons,
    // and several tools share a cell.
    const TOOL rgTools[] = {
        {&m_InStroke, TOOL_IN_STROKE, 2, "maskStrokeinTool", CStrokeTool::MARK_KEEP},
        {&m_MidStroke, TOOL_MID_STROKE, 7, "maskStrokemidTool", CStrokeTool::MARK_UNSURE},
        {&m_OutStroke, TOOL_OUT_STROKE, 2, "maskStrokeoutTool", CStrokeTool::MARK_DROP},
        {&m_OutPaint, TOOL_OUT_PAINT, 7, "maskOutPaint", CStrokeTool::MARK_DROP},
        {&m_InPaint, TOOL_IN_PAINT, 7, "maskInPaint", CStrokeTool::MARK_KEEP},
        {&m_OutSegment, TOOL_OUT_SEGMENT, 8, "maskOutSegment", CStrokeTool::MARK_DROP},
        {&m_InSegment, TOOL_IN_SEGMENT, 8, "maskInSegment", CStrokeTool::MARK_KEEP},
    };
    for (const TOOL& tool : rgTools)
    {
        tool.pTool->m_pPage = m_pMaskPage;
        tool.pTool->m_nMark = tool.nMark;
        tool.pTool->m_nStrokeMode = StrokeModeOf(tool.nID);
        // Without a panel the page itself lends its window to the tool's option bar.
        tool.pTool->m_pToolControl = pControl ? pControl : this;
        tool.pTool->m_nControlKind = pControl ? CMaskTool::CONTROL_PANEL : CMaskTool::CONTROL_NONE;
        // A missing list or a cell past its end gives no icon rather than a failure: with 8 icons,
        // cells 2 and 7 are found, but cell 8 yields null.
        CHalvicImage8* pIcon =
            pIcons && tool.nCell < pIcons->Size() ? (*pIcons)[static_cast<unsigned>(tool.nCell)] : nullptr;
        if (!tool.pTool->Create(tool.nID, pIcon, Str(tool.pszTipKey)))
            return false;
        // The list receives a pointer to a member of this page, so the tool lives only as long as
        // the page does.
        m_pMaskPage->AddTool(tool.pTool);
    }
    return true;
}

CStrokeTool* CInOutParamPage::GetStrokeTool(unsigned int nToolID)
{
    for (CStrokeTool* pTool : {&m_InStroke, &m_MidStroke, &m_OutStroke, &m_OutPaint, &m_InPaint, &m_OutSegment,
                               &m_InSegment})
        if (pTool->GetID() == nToolID)
            return pTool;
    return nullptr;
}

bool CInOutParamPage::HasMarks() const
{
    if (!m_pMaskPage)
        return false;
    const CMaskDoc& doc = m_pMaskPage->GetDoc();
    const CChannel8* pInside = doc.GetChannel(MASK_CHANNEL_INSIDE);
    const CChannel8* pOuter = doc.GetChannel(MASK_CHANNEL_OUTER);
    // A channel object can exist without a plane, so both the pointer and m_pBits are tested for
    // each mask.
    return pInside && pInside->m_pBits && pOuter && pOuter->m_pBits;
}

void CInOutParamPage::UpdateInterface()
{
    if (m_BtnApply.m_nMemID)
        m_BtnApply.EnableButton(HasMarks());
}

void CInOutParamPage::OnThreadEnd()
{
    if (!m_BtnApply.m_nMemID)
        return;
    m_BtnApply.EnableButton(true);
    // The button was created with the "maskinoutcreat" text; from the first finished run on it
    // carries this one.
    m_BtnApply.SetText(Str("maskinoutapply"));
}

void CInOutParamPage::UpdateCurve(CHalvicImage16* pResult)
{
    // The curve is empty until OnCreate has filled it; a result arriving before that keeps its
    // alpha unchanged.
    if (!pResult || m_rgLevelCurve.size() != size_t(CURVE_ENTRIES))
        return;
    CCurveFactory().ApplyCurve(m_rgLevelCurve.data(), pResult, ALPHA_COMPONENT);
}

// ==================================================================== messages

bool CInOutParamPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && m_pMaskPage)
    {
        // Message, sender and id must all match, so another button's click falls through to the
        // base class.
        if (pMes->nMessage == MSG_BUTTON_CLICKED && pMes->pFrom == &m_BtnApply && pMes->wParam == APPLY_ID)
        {
            // The button comes back with OnThreadEnd when the run ends.
            m_BtnApply.EnableButton(false);
            // This call comes after the disabling: if the run ended inside it, OnThreadEnd would
            // enable the button, and disabling it afterwards would leave it stuck.
            m_pMaskPage->OnMatting(/*bRestart=*/true);
        }
        else if (pMes->nMessage == MSG_PANEL_CLICKED)
        {
            OnItemClicked(static_cast<uint32_t>(pMes->wParam));
        }
    }
    return CSTabPage::ProcessMessage(pMes);
}

void CInOutParamPage::OnItemClicked(uint32_t nItem)
{
    // The switches follow whatever the choice of the tool gave: a refused tool still shows its outlines.
    if (Contains(std::begin(INSIDE_ITEMS), std::end(INSIDE_ITEMS), nItem))
    {
        SelectTool(nItem);
        // With the outline already on, no switch has changed, so the document is not marked and
        // the view need not compose again.
        if (m_bShowInside)
            return;
        m_bShowInside = true;
    }
    else if (Contains(std::begin(OUTSIDE_ITEMS), std::end(OUTSIDE_ITEMS), nItem))
    {
        SelectTool(nItem);
        if (m_bShowOutside)
            return;
        m_bShowOutside = true;
    }
    else if (nItem == ITEM_SHOW_INSIDE)
    {
        // The switch items toggle, whereas the tool items only ever turn an outline on: two clicks
        // on 1015 restore the earlier state, two on 1012 leave the inside outline shown.
        m_bShowInside = !m_bShowInside;
    }
    else if (nItem == ITEM_SHOW_OUTSIDE)
    {
        m_bShowOutside = !m_bShowOutside;
    }
    else if (StrokeModeOf(nItem) != STROKE_MODE_NONE)
    {
        SelectTool(nItem);
        // Stroke tools turn on both outlines whichever side they mark. For example, 1016 with the
        // outside hidden shows both, and the document is marked even if both were already on.
        m_bShowInside = m_bShowOutside = true;
    }
    else
    {
        // Any other panel item leaves the tool, the switches and the document untouched.
        return;
    }
    MarkDocumentChanged();
    UpdateInterface();
}

void CInOutParamPage::SelectTool(unsigned int nToolID)
{
    // An id the owner has no tool for is passed over silently, and the current tool stays.
    if (CMaskTool* pTool = m_pMaskPage->FindTool(nToolID))
        m_pMaskPage->SelectTool(pTool);
}

void CInOutParamPage::MarkDocumentChanged()
{
    // m_pMaskPage needs no test here, because clicks reach OnItemClicked only through
    // ProcessMessage, which has checked it.
    m_pMaskPage->GetDoc().SetContentChangedFlag();
}
