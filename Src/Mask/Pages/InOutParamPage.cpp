// The in/out parameter page: its panel and tools, the curve and the extraction button, keeping the items in step,
// the marking items' clicks and the mask-level curve applied to a result.
#include "Src/Mask/Pages/InOutParamPage.h"

#include <algorithm>
#include <iterator>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Mask/Pages/MaskLevelCurve.h"

// Starts 5 pixels below the curve, which ends at y 350 (190 + 160), and ends at y 395, inside the
// 400 of PARAM_PAGE_HEIGHT. A taller control above means moving this too.
const wxRect CInOutParamPage::APPLY_RECT(10, 355, 210, 40);

namespace
{
// Ends at y 170, exactly where the level label starts.
const wxRect PANEL_RECT(5, 5, 230, 165);
const wxRect LEVEL_LABEL_RECT(5, 170, 230, 15);
const wxRect CURVE_RECT(35, 190, 161, 160);
constexpr int ICON_CELL_WIDTH = 24;
constexpr int WARN_CELL_WIDTH = 16;
// A cell of the same strip as the tool icons, which no row of PANEL_ITEMS uses.
constexpr int APPLY_ICON_CELL = 4;
// The panel's plates start from the grey of this pixel of the round frame picture.
constexpr int PLATE_SAMPLE_X = 10;
constexpr int PLATE_SAMPLE_Y = 10;
// The separator: a grey line one pixel wide across a see-through strip.
constexpr int SEPARATOR_W = 221;
constexpr int SEPARATOR_H = 3;
const CPixel8 SEPARATOR_GREY(80, 80, 80, 255);
// The corner square that tells a tool's side: outside blue, inside green, the middle stroke red.
constexpr int CORNER_SIDE = 5;
const CPixel8 OUTSIDE_BLUE(0, 0, 255, 255);
const CPixel8 INSIDE_GREEN(0, 192, 0, 255);
const CPixel8 MIDDLE_RED(192, 0, 0, 255);
const CPixel8 NO_CORNER(0, 0, 0, 0);

// Item kinds of the panel: a button face, and a plain picture or text.
constexpr uint8_t KIND_BUTTON = 2;
constexpr uint8_t KIND_LABEL = _PANEL_ITEM_::KIND_LABEL;
// Where an item's icon comes from.
enum ICON_SOURCE
{
    ICON_NONE,
    ICON_TOOL,      // a cell of the tool strip
    ICON_SEPARATOR, // the separator picture
    ICON_WARNING,   // cell 0 of the warning strip
};

// One row of the panel's layout. CreatePanel turns each row into an item, and nID is what a click
// on that item later carries to OnItemClicked.
struct PANEL_ITEM
{
    uint32_t nID;
    uint8_t nKind;
    wxRect rect;
    // Both keys go through Str when the item is added; a null key gives an item without that text
    // or tip.
    const char* pszTextKey;
    const char* pszTipKey;
    ICON_SOURCE source;
    // Read only for ICON_TOOL; the other sources ignore it.
    int nCell;
    CPixel8 corner; // alpha 0: no corner square
};
// The rectangles count from the panel's own corner. The button columns of the first two rows are
// 35 wide at a step of 37 (0, 37, 74 up to 185), so the last ends at 220. Outside tools sit on the
// left and inside tools mirror them on the right, both sides sharing the same icon cells and
// differing in the corner colour.
const PANEL_ITEM PANEL_ITEMS[] = {
    {CInOutParamPage::ITEM_OUTSIDE_HEADER, KIND_LABEL, wxRect(0, 0, 110, 16), "maskOutside", nullptr, ICON_NONE, 0, NO_CORNER},
    {CInOutParamPage::ITEM_INSIDE_HEADER, KIND_LABEL, wxRect(111, 0, 111, 16), "maskInside", nullptr, ICON_NONE, 0, NO_CORNER},
    {CInOutParamPage::TOOL_OUT_POLYGON, KIND_BUTTON, wxRect(0, 16, 35, 35), nullptr, "maskOutPolygon", ICON_TOOL, 0, OUTSIDE_BLUE},
    {CInOutParamPage::TOOL_OUT_FREE, KIND_BUTTON, wxRect(37, 16, 35, 35), nullptr, "maskOutFree", ICON_TOOL, 9, OUTSIDE_BLUE},
    {CInOutParamPage::ITEM_SHOW_OUTSIDE, KIND_BUTTON, wxRect(74, 16, 35, 35), nullptr, "maskinoutshowout", ICON_TOOL, 5, NO_CORNER},
    {CInOutParamPage::ITEM_SHOW_INSIDE, KIND_BUTTON, wxRect(111, 16, 35, 35), nullptr, "maskinoutshowin", ICON_TOOL, 5, NO_CORNER},
    {CInOutParamPage::TOOL_IN_FREE, KIND_BUTTON, wxRect(148, 16, 35, 35), nullptr, "maskInFree", ICON_TOOL, 9, INSIDE_GREEN},
    {CInOutParamPage::TOOL_IN_POLYGON, KIND_BUTTON, wxRect(185, 16, 35, 35), nullptr, "maskInPolygon", ICON_TOOL, 0, INSIDE_GREEN},
    {CInOutParamPage::TOOL_OUT_INJECT, KIND_BUTTON, wxRect(0, 51, 35, 35), nullptr, "maskOutInject", ICON_TOOL, 1, OUTSIDE_BLUE},
    {CInOutParamPage::TOOL_OUT_SEGMENT, KIND_BUTTON, wxRect(37, 51, 35, 35), nullptr, "maskOutSegment", ICON_TOOL, 8, OUTSIDE_BLUE},
    {CInOutParamPage::TOOL_OUT_PAINT, KIND_BUTTON, wxRect(74, 51, 35, 35), nullptr, "maskOutPaint", ICON_TOOL, 7, OUTSIDE_BLUE},
    {CInOutParamPage::TOOL_IN_PAINT, KIND_BUTTON, wxRect(111, 51, 35, 35), nullptr, "maskInPaint", ICON_TOOL, 7, INSIDE_GREEN},
    {CInOutParamPage::TOOL_IN_SEGMENT, KIND_BUTTON, wxRect(148, 51, 35, 35), nullptr, "maskInSegment", ICON_TOOL, 8, INSIDE_GREEN},
    {CInOutParamPage::TOOL_IN_INJECT, KIND_BUTTON, wxRect(185, 51, 35, 35), nullptr, "maskInInject", ICON_TOOL, 1, INSIDE_GREEN},
    {CInOutParamPage::ITEM_SEPARATOR, KIND_LABEL, wxRect(0, 86, 222, 5), nullptr, nullptr, ICON_SEPARATOR, 0, NO_CORNER},
    {CInOutParamPage::TOOL_OUT_STROKE, KIND_BUTTON, wxRect(0, 91, 89, 55), "SmartDrop", "maskStrokeoutTool", ICON_TOOL, 2, OUTSIDE_BLUE},
    {CInOutParamPage::TOOL_MID_STROKE, KIND_BUTTON, wxRect(93, 91, 36, 55), nullptr, "maskStrokemidTool", ICON_TOOL, 7, MIDDLE_RED},
    {CInOutParamPage::TOOL_IN_STROKE, KIND_BUTTON, wxRect(133, 91, 89, 55), "SmartKeep", "maskStrokeinTool", ICON_TOOL, 2, INSIDE_GREEN},
    {CInOutParamPage::ITEM_STROKE_WARNING, KIND_LABEL, wxRect(111, 146, 20, 20), nullptr, "strokewarning", ICON_WARNING, 0, NO_CORNER},
};

// The items enabled exactly while marks exist; the outside smart stroke, the outside seed tool and the outline and
// free-selection items stay as created.
const uint32_t ITEMS_NEEDING_MARKS[] = {
    CInOutParamPage::TOOL_IN_INJECT, CInOutParamPage::TOOL_IN_STROKE,  CInOutParamPage::TOOL_MID_STROKE,
    CInOutParamPage::TOOL_IN_SEGMENT, CInOutParamPage::TOOL_IN_PAINT, CInOutParamPage::TOOL_OUT_SEGMENT,
    CInOutParamPage::TOOL_OUT_PAINT,
};

// The stroke tools and how each applies its strokes.
struct STROKE_TOOL
{
    unsigned int nID;
    int nMode;
};
// The one place that makes an id a stroke tool: CreateStrokeTools takes the mode from here, and
// OnItemClicked ignores the click of a stroke tool that has no row.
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
// The two lists must not share an id, because OnItemClicked tests the inside list first and would
// never reach the outside one.
const unsigned int OUTSIDE_ITEMS[] = {CInOutParamPage::TOOL_OUT_POLYGON, CInOutParamPage::TOOL_OUT_INJECT,
                                      CInOutParamPage::TOOL_OUT_FREE};

// pLast is one past the end, as std::end gives it.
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

// TOOL_OUT_SEGMENT gives STROKE_MODE_SEGMENT, for example, while TOOL_IN_POLYGON has no row and
// gives STROKE_MODE_NONE. OnItemClicked uses that last value to tell stroke items from the rest.
int CInOutParamPage::StrokeModeOf(unsigned int nToolID)
{
    for (const STROKE_TOOL& tool : STROKE_TOOLS)
        if (tool.nID == nToolID)
            return tool.nMode;
    return STROKE_MODE_NONE;
}

// Narrower than INSIDE_ITEMS and OUTSIDE_ITEMS together: the two free-selection tools are in those
// lists but give false here.
bool CInOutParamPage::KeepsMarksShown(unsigned int nToolID)
{
    return nToolID == TOOL_IN_POLYGON || nToolID == TOOL_OUT_POLYGON || nToolID == TOOL_IN_INJECT ||
           nToolID == TOOL_OUT_INJECT;
}

// m_pMaskPage must be set before creation, since the tools are registered with it. The first step
// that fails ends the creation with false, and what was built by then stays until the page is
// freed.
bool CInOutParamPage::OnCreate()
{
    if (!CSTabPage::OnCreate() || !m_pMaskPage)
        return false;
    m_ToolIcons.Free();
    // The strip has to be loaded before CreatePanel, which cuts the item and tool icons from it;
    // the extraction button takes its cell further down.
    if (!m_ToolIcons.Create(g_App.m_BasicRes.GetSkinPath(L"inouttool.png").c_str(), ICON_CELL_WIDTH) ||
        !CreatePanel())
        return false;

    if (!m_LevelLabel.Create(this, nullptr, LEVEL_LABEL_ID, LEVEL_LABEL_RECT, CHILD_Z_ORDER, Str("maskMasklevel"),
                             /*nStyle=*/0, /*nFontSize=*/0))
        return false;
    AppendChild(&m_LevelLabel);

    // The curve starts as the identity: the two end points on the corners.
    if (!m_CurveBox.Create(this, nullptr, CURVE_ID, CURVE_RECT, CHILD_Z_ORDER))
        return false;
    MaskLevelCurve::SetIdentity(m_CurveBox);
    AppendChild(&m_CurveBox);

    m_BtnApply.SetTextSize(APPLY_FONT_SIZE);
    if (!m_BtnApply.Create(this, nullptr, APPLY_ID, APPLY_RECT, CHILD_Z_ORDER, Str("maskinoutcreat"), nullptr,
                           /*bIconAbove=*/false))
        return false;
    // A strip without this cell only leaves the button without a picture; the creation goes on.
    if (const CHalvicImage8* pIcon = m_ToolIcons.At(APPLY_ICON_CELL))
        m_BtnApply.SetIcon(pIcon);
    AppendChild(&m_BtnApply);
    // Comes last because UpdateInterface passes over a panel or button that has not been created.
    // While the document lacks its mask planes this greys the button and the items that need
    // marks.
    UpdateInterface();
    return true;
}

// Paints on a copy, because the inside and outside tools share one strip cell and a square painted
// into the strip would show on both. The result points at m_IconWork, whose pixels the next call
// replaces, so it must be used before then. Null when there is no icon or the copy fails.
CHalvicImage8* CInOutParamPage::AddColorRect(const CHalvicImage8* pIcon, CPixel8 colour)
{
    if (!pIcon || !m_IconWork.DuplicateFrom(pIcon))
        return nullptr;
    // The square is opaque whatever alpha the caller passed; that alpha only serves CreatePanel as
    // the sign that a square is wanted.
    colour.a = 255;
    const int w = static_cast<int>(m_IconWork.m_nWidth);
    const int h = static_cast<int>(m_IconWork.m_nHeight);
    // On an icon 24 pixels wide the square covers x 19 to 23. The max keeps the start at 0 for an
    // icon smaller than the square.
    for (int y = std::max(0, h - CORNER_SIDE); y < h; ++y)
        for (int x = std::max(0, w - CORNER_SIDE); x < w; ++x)
            m_IconWork.PutPixel(x, y, colour);
    return &m_IconWork;
}

bool CInOutParamPage::CreatePanel()
{
    if (!m_Panel.Create(this, nullptr, PANEL_ID, PANEL_RECT, CHILD_Z_ORDER))
        return false;
    m_Panel.SetBackground(false);
    m_Panel.SetAlign(CPanelSprite::ALIGN_ICON_ABOVE);
    const CHalvicImage8& frame = g_App.m_BasicRes.m_imgRoundFrame;
    // The picture must be at least 11 by 11 for pixel (10, 10) to exist; otherwise the panel keeps
    // its own setting.
    if (frame.m_pBits && PLATE_SAMPLE_X < int(frame.m_nWidth) && PLATE_SAMPLE_Y < int(frame.m_nHeight))
        m_Panel.SetMinBackgroundLight(frame.GetPixel(PLATE_SAMPLE_X, PLATE_SAMPLE_Y).GetGray2());

    CHalvicImage8 separator;
    if (!separator.Create(SEPARATOR_W, SEPARATOR_H))
        return false;
    // All three rows start see-through, then only row 1 is painted grey.
    std::fill_n(separator.m_pBits, separator.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    CBasicImageResource::FillSolidRect(&separator, wxRect(0, 1, SEPARATOR_W, 1), SEPARATOR_GREY, 255);

    for (const PANEL_ITEM& item : PANEL_ITEMS)
    {
        const CHalvicImage8* pIcon = nullptr;
        switch (item.source)
        {
        case ICON_TOOL:
            pIcon = m_ToolIcons.At(item.nCell);
            // A missing cell skips the square and the item is added without an icon, whereas a
            // warning strip that cannot be loaded fails the whole panel.
            if (pIcon && item.corner.a != 0)
                pIcon = AddColorRect(pIcon, item.corner);
            break;
        case ICON_SEPARATOR:
            pIcon = &separator;
            break;
        case ICON_WARNING:
            m_WarnIcons.Free();
            if (!m_WarnIcons.Create(g_App.m_BasicRes.GetSkinPath(L"smallwarning.png").c_str(), WARN_CELL_WIDTH))
                return false;
            pIcon = m_WarnIcons.At(0);
            break;
        case ICON_NONE:
            break;
        }
        if (!m_Panel.AddItem(item.nID, item.rect, item.nKind, item.pszTextKey ? Str(item.pszTextKey) : nullptr,
                             item.pszTipKey ? Str(item.pszTipKey) : nullptr, pIcon))
            return false;
    }
    // The warning stays hidden until the stroke growing judges the photo unsuited.
    m_Panel.ShowItem(ITEM_STROKE_WARNING, m_bStrokeWarning);
    AppendChild(&m_Panel);
    // The tools come after the panel because they are tied to it as their control, through the
    // item ids just added.
    return CreateTools();
}

// Creates the six outline, free-selection and seed tools, then leaves the seven stroke tools to
// CreateStrokeTools.
bool CInOutParamPage::CreateTools()
{
    struct TOOL
    {
        CMaskTool* pTool;
        unsigned int nID;
        int nCell;
        const char* pszTipKey;
    };
    // Each pair of tools is the same kind of tool on a different plane; the channel number decides
    // which mask it marks.
    m_InPolygon.m_nChannel = m_InFreeSel.m_nChannel = m_InInject.m_nChannel = MASK_CHANNEL_INSIDE;
    m_OutPolygon.m_nChannel = m_OutFreeSel.m_nChannel = m_OutInject.m_nChannel = MASK_CHANNEL_OUTER;
    // The cell numbers repeat those in PANEL_ITEMS, so a changed icon has to be changed in both
    // tables. These icons come straight from the strip, without the corner square.
    const TOOL rgTools[] = {
        {&m_InPolygon, TOOL_IN_POLYGON, 0, "maskInPolygon"}, {&m_OutPolygon, TOOL_OUT_POLYGON, 0, "maskOutPolygon"},
        {&m_InFreeSel, TOOL_IN_FREE, 9, "maskInFree"},       {&m_OutFreeSel, TOOL_OUT_FREE, 9, "maskOutFree"},
        {&m_InInject, TOOL_IN_INJECT, 1, "maskInInject"},    {&m_OutInject, TOOL_OUT_INJECT, 1, "maskOutInject"},
    };
    for (const TOOL& tool : rgTools)
    {
        // Checking or enabling the tool checks or enables the panel item with its id.
        tool.pTool->m_pToolControl = &m_Panel;
        tool.pTool->m_nControlKind = CMaskTool::CONTROL_PANEL;
        if (!tool.pTool->Create(tool.nID, m_ToolIcons.At(tool.nCell), Str(tool.pszTipKey)))
            return false;
        // The tools are members of this page, so the pointers handed over are good only as long as
        // this page lives.
        m_pMaskPage->AddTool(tool.pTool);
    }
    return CreateStrokeTools(&m_Panel, &m_ToolIcons);
}

// Both arguments may be null: without a control the tools are tied to this page with CONTROL_NONE,
// and without icons they are created with a null icon.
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
    // Tools with the same mark differ in their mode: TOOL_IN_STROKE, TOOL_IN_PAINT and
    // TOOL_IN_SEGMENT all draw MARK_KEEP, but their strokes are applied as smart, paint and
    // segment.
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
        // The size is checked before indexing: in a strip of eight cells, cell 7 gives an icon and
        // cell 8 gives null.
        CHalvicImage8* pIcon =
            pIcons && tool.nCell < pIcons->Size() ? (*pIcons)[static_cast<unsigned>(tool.nCell)] : nullptr;
        if (!tool.pTool->Create(tool.nID, pIcon, Str(tool.pszTipKey)))
            return false;
        m_pMaskPage->AddTool(tool.pTool);
    }
    return true;
}

// The list must name the same tools as the table in CreateStrokeTools. Null for an id that is no
// stroke tool.
CStrokeTool* CInOutParamPage::GetStrokeTool(unsigned int nToolID)
{
    for (CStrokeTool* pTool : {&m_InStroke, &m_MidStroke, &m_OutStroke, &m_OutPaint, &m_InPaint, &m_OutSegment,
                               &m_InSegment})
        if (pTool->GetID() == nToolID)
            return pTool;
    return nullptr;
}

// Asks only whether both mask planes have pixel memory, not whether a pixel is set, so two blank
// planes count as marks. The stroke plane plays no part.
bool CInOutParamPage::HasMarks() const
{
    if (!m_pMaskPage)
        return false;
    const CMaskDoc& doc = m_pMaskPage->GetDoc();
    const CChannel8* pInside = doc.GetChannel(MASK_CHANNEL_INSIDE);
    const CChannel8* pOuter = doc.GetChannel(MASK_CHANNEL_OUTER);
    return pInside && pInside->m_pBits && pOuter && pOuter->m_pBits;
}

// Brings the controls in line with the document and the two show flags. It reads the planes afresh
// at every call, so it has to be called after anything that creates or drops them.
void CInOutParamPage::UpdateInterface()
{
    const bool bMarks = HasMarks();
    if (m_Panel.m_nMemID)
    {
        // A disabled item posts no click, so its tool cannot be chosen from the panel.
        for (uint32_t nItem : ITEMS_NEEDING_MARKS)
            m_Panel.EnableItem(nItem, bMarks);
        m_Panel.CheckItem(ITEM_SHOW_INSIDE, m_bShowInside);
        m_Panel.CheckItem(ITEM_SHOW_OUTSIDE, m_bShowOutside);
    }
    if (m_BtnApply.m_nMemID)
        m_BtnApply.EnableButton(bMarks);
}

// The flag is kept even when there is no panel yet; CreatePanel then applies it.
void CInOutParamPage::ShowStrokeWarning(bool bShow)
{
    m_bStrokeWarning = bShow;
    if (m_Panel.m_nMemID)
        m_Panel.ShowItem(ITEM_STROKE_WARNING, bShow);
}

wxSize CInOutParamPage::ThumbnailSize(int nWidth, int nHeight)
{
    return MaskLevelCurve::ThumbnailSize(nWidth, nHeight);
}

// The button is enabled without asking HasMarks. Its caption changes from the "maskinoutcreat"
// text to the "maskinoutapply" one, and no method here changes it back.
void CInOutParamPage::OnThreadEnd()
{
    if (!m_BtnApply.m_nMemID)
        return;
    m_BtnApply.EnableButton(true);
    m_BtnApply.SetText(Str("maskinoutapply"));
}

void CInOutParamPage::UpdateCurve(CHalvicImage16* pResult)
{
    MaskLevelCurve::ApplyToResult(m_CurveBox, m_AlphaThumb, pResult);
}

// ==================================================================== messages

bool CInOutParamPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && m_pMaskPage)
    {
        // Sender and id must both match, so clicks of other buttons pass on to the base untouched.
        if (pMes->nMessage == MSG_BUTTON_CLICKED && pMes->pFrom == &m_BtnApply && pMes->wParam == APPLY_ID)
        {
            // The button comes back with OnThreadEnd when the run ends.
            m_BtnApply.EnableButton(false);
            // The button must be disabled before this call: a run that cannot be started ends at
            // once inside it and enables the button again, and disabling it afterwards would leave
            // it grey with no run to bring it back.
            m_pMaskPage->OnMatting(/*bRestart=*/true);
        }
        else if (pMes->nMessage == MSG_PANEL_CLICKED)
        {
            OnItemClicked(static_cast<uint32_t>(pMes->wParam));
        }
    }
    // The base gets the message in every case, also after it was handled above.
    return CSTabPage::ProcessMessage(pMes);
}

void CInOutParamPage::OnItemClicked(uint32_t nItem)
{
    // The switches follow whatever the choice of the tool gave: a refused tool still shows its outlines.
    if (Contains(std::begin(INSIDE_ITEMS), std::end(INSIDE_ITEMS), nItem))
    {
        SelectTool(nItem);
        // With the outline already shown nothing on the page changes, so the document is not
        // marked changed. Only the first such click goes on to the two calls at the end.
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
        m_bShowInside = !m_bShowInside;
    }
    else if (nItem == ITEM_SHOW_OUTSIDE)
    {
        m_bShowOutside = !m_bShowOutside;
    }
    else if (StrokeModeOf(nItem) != STROKE_MODE_NONE)
    {
        SelectTool(nItem);
        // Strokes feed both masks, so both outlines are turned on. Unlike the marking items there
        // is no early return: the document is marked changed at every click.
        m_bShowInside = m_bShowOutside = true;
    }
    else
    {
        // Headers, the separator and unknown ids end here and leave the switches alone.
        return;
    }
    MarkDocumentChanged();
    // Needed after the switches change, since the check marks of the two show items are set only
    // there.
    UpdateInterface();
}

// An id the page does not know does nothing, and a refusal by the page is not reported back. Needs
// m_pMaskPage, which ProcessMessage has checked before any click gets here.
void CInOutParamPage::SelectTool(unsigned int nToolID)
{
    if (CMaskTool* pTool = m_pMaskPage->FindTool(nToolID))
        m_pMaskPage->SelectTool(pTool);
}

// Called when the show switches change, although no mask pixel did, because they decide which
// outlines the view draws.
void CInOutParamPage::MarkDocumentChanged()
{
    m_pMaskPage->GetDoc().SetContentChangedFlag();
}
