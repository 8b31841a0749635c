// CInOutParamPage: the side page of the in/out page. It holds the thirteen marking tools of that page (inside and
// outside outlines, free selections and seeds, smart strokes, paint and segment brushes) as a panel of icon buttons,
// the switches that show or hide the inside and outside outlines in the mask view (with the trimap tint and stroke
// marks the in/out page sets), the mask-level curve that reshapes each extraction's alpha over a histogram of the
// last alpha, and the extraction button. It computes nothing itself: choosing a tool goes through the mask page's
// tool selection, the extraction runs through the in/out page and the marks live in the mask document.
// Ownership: the in/out page owns the page and gives it its back pointer before adding it to the side column; the page
// owns its tools, which the mask page's tool list only points at.
// Threads: main thread; the panel, curve box and button draw on the render thread.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Src/Dialogs/Filters/CurveBox.h"
#include "Src/Mask/Pages/MaskLevelCurve.h"
#include "Src/Mask/Tools/InjectTool.h"
#include "Src/Mask/Tools/MaskFreeSelTool.h"
#include "Src/Mask/Tools/MaskInOutPolygon.h"
#include "Src/Mask/Tools/StrokeTool.h"

class CInOutMaskPage;
class CMaskTool;

class CInOutParamPage : public CSTabPage
{
public:
    // The marking tools' ids: outlines, free selections, seeds, then the seven stroke tools.
    static constexpr unsigned int TOOL_IN_POLYGON = 1012;
    static constexpr unsigned int TOOL_OUT_POLYGON = 1101;
    static constexpr unsigned int TOOL_IN_FREE = 1017;
    static constexpr unsigned int TOOL_OUT_FREE = 1107;
    static constexpr unsigned int TOOL_IN_INJECT = 1013;
    static constexpr unsigned int TOOL_OUT_INJECT = 1103;
    static constexpr unsigned int TOOL_IN_STROKE = 1016;
    static constexpr unsigned int TOOL_MID_STROKE = 1117;
    static constexpr unsigned int TOOL_OUT_STROKE = 1106;
    static constexpr unsigned int TOOL_IN_PAINT = 1018;
    static constexpr unsigned int TOOL_OUT_PAINT = 1122;
    static constexpr unsigned int TOOL_IN_SEGMENT = 1019;
    static constexpr unsigned int TOOL_OUT_SEGMENT = 1123;
    // The panel and its other items: column headers, the switches, the separator and the growing warning.
    static constexpr unsigned int PANEL_ID = 1;
    static constexpr uint32_t ITEM_OUTSIDE_HEADER = 1000;
    static constexpr uint32_t ITEM_INSIDE_HEADER = 1001;
    static constexpr uint32_t ITEM_SEPARATOR = 1002;
    static constexpr uint32_t ITEM_SHOW_INSIDE = 1015;
    static constexpr uint32_t ITEM_SHOW_OUTSIDE = 1105;
    static constexpr uint32_t ITEM_STROKE_WARNING = 1131;
    // The mask-level curve and its caption.
    static constexpr unsigned int CURVE_ID = 1007;
    static constexpr unsigned int LEVEL_LABEL_ID = 9999;
    // The alpha thumbnail's long side.
    static constexpr int THUMB_SIDE = MaskLevelCurve::THUMB_SIDE;
    // How a stroke tool applies its stroke; not a stroke tool.
    static constexpr int STROKE_MODE_NONE = -1;
    static constexpr int STROKE_MODE_PAINT = 0;
    static constexpr int STROKE_MODE_SEGMENT = 1;
    static constexpr int STROKE_MODE_SMART = 2;
    // The extraction button.
    static constexpr unsigned int APPLY_ID = 1200;
    static const wxRect APPLY_RECT;
    static constexpr int APPLY_FONT_SIZE = 22;
    static constexpr int CHILD_Z_ORDER = 2;

    // pszName: the page's name (the owner passes an empty one and names it later).
    explicit CInOutParamPage(const wchar_t* pszName);
    ~CInOutParamPage() override;

    // The icons, the panel with its tools, the curve's caption, the curve box (the identity) and the extraction button,
    // then UpdateInterface. False without an owner or when any of them cannot be made.
    bool OnCreate() override;
    // The panel's 19 items and the tools, each tool lent the panel and appended to the owner's tool list. False when
    // an item, the warning icons or a tool's Create fails.
    bool CreatePanel();
    // The icon copied into the page's scratch icon with a 5 x 5 square of the colour in its bottom-right corner; null
    // when the icon cannot be copied. Every call overwrites the previous result.
    CHalvicImage8* AddColorRect(const CHalvicImage8* pIcon, CPixel8 colour);
    // With marks (both masks have planes): the seed, stroke, paint and segment items of the inside and the middle
    // stroke enabled, else disabled; the switches checked as the flags; the extraction button enabled with marks.
    void UpdateInterface();
    // The extraction button (disabled, then the owner's OnMatting(true)) and the marking items' clicks; every
    // message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The end of every extraction step, successful or not: the extraction button enabled and labelled
    // "maskinoutapply".
    void OnThreadEnd();
    // After a successful extraction: a grey thumbnail of the result's alpha (long side 512) becomes the curve box's
    // histogram, then the alpha of every pixel of the result goes through the curve (also when no thumbnail could be
    // made), so the histogram shows the alpha before the curve.
    void UpdateCurve(CHalvicImage16* pResult);
    // The warning item that the photo does not suit stroke matting, shown or hidden.
    void ShowStrokeWarning(bool bShow);
    bool IsStrokeWarningShown() const { return m_bStrokeWarning; }

    // The thumbnail size of a result: the longer side 512, the shorter scaled alike (integer division).
    static wxSize ThumbnailSize(int nWidth, int nHeight);

    // Both masks have planes.
    bool HasMarks() const;
    CSButton& GetApplyButton() { return m_BtnApply; }
    // The stroke tool of that id, or null.
    CStrokeTool* GetStrokeTool(unsigned int nToolID);
    CPanelSprite& GetPanel() { return m_Panel; }
    CCurveBox& GetCurveBox() { return m_CurveBox; }
    CSStaticText& GetLevelLabel() { return m_LevelLabel; }
    const CHalvicImage16& GetAlphaThumb() const { return m_AlphaThumb; }
    // The mask-level curve: 65536 levels of alpha to their new level.
    const std::vector<uint16_t>& GetLevelCurve() const { return m_CurveBox.m_rgCurve; }

    // How the stroke tool of that id applies its strokes; STROKE_MODE_NONE for any other id.
    static int StrokeModeOf(unsigned int nToolID);
    // The outline and seed tools apply to existing masks, so their marks stay shown after a run.
    static bool KeepsMarksShown(unsigned int nToolID);

    CInOutMaskPage* m_pMaskPage = nullptr; // the owning page; not owned
    bool m_bShowInside = true;             // the view draws the outline of the inside mask (channel 0)
    bool m_bShowOutside = true;            // the view draws the outline of the outer mask (channel 1)
    bool m_bShowTrimap = false;            // a stroke, paint or segment tool is current: the view tints the trimap
    bool m_bShowSegment = false;           // a smart-stroke or segment tool is current: the view shows the strokes

private:
    // The outline, free-selection and seed tools, then the stroke tools, in the order the mask page lists them.
    bool CreateTools();
    // The seven stroke tools, each with its mark, mode and the owning page, its control (null: none yet, the page
    // lends its window) and its icon cell of pIcons (null: no icon), created and appended to the owner's tool list.
    // False when a Create fails.
    bool CreateStrokeTools(CSprite* pControl, const CHalvicImageList* pIcons);
    // A marking item was clicked: the tool chosen and the outlines it needs turned on.
    void OnItemClicked(uint32_t nItem);
    // The owner's tool of that id chosen (choosing the current one puts it down).
    void SelectTool(unsigned int nToolID);
    // The view composes again from the switches.
    void MarkDocumentChanged();

    CPanelSprite m_Panel;
    CHalvicImageList m_ToolIcons; // "inouttool.png", 24-pixel cells
    CHalvicImageList m_WarnIcons; // "smallwarning.png", 16-pixel cells
    CMaskInOutPolygon m_InPolygon;
    CMaskInOutPolygon m_OutPolygon;
    CMaskFreeSelTool m_InFreeSel;
    CMaskFreeSelTool m_OutFreeSel;
    CInjectTool m_InInject;
    CInjectTool m_OutInject;
    CStrokeTool m_InStroke;   // keep, smart stroke
    CStrokeTool m_MidStroke;  // unsure, paint
    CStrokeTool m_OutStroke;  // drop, smart stroke
    CStrokeTool m_OutPaint;   // drop, paint
    CStrokeTool m_InPaint;    // keep, paint
    CStrokeTool m_OutSegment; // drop, segment
    CStrokeTool m_InSegment;  // keep, segment
    CCurveBox m_CurveBox;
    CSStaticText m_LevelLabel;
    CSButton m_BtnApply;
    CHalvicImage16 m_AlphaThumb; // grey picture of the last extraction's alpha; the curve box's histogram source
    CHalvicImage8 m_IconWork;    // AddColorRect's result; the panel copies it
    bool m_bStrokeWarning = false;
};
