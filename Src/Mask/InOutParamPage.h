// CInOutParamPage: the side page of the in/out page. It holds the switches that show or hide the inside and outside
// outlines, the trimap tint and the stroke marks in the mask view, the mask-level curve that reshapes each
// extraction's alpha, and the extraction button. It computes nothing itself: the extraction runs through the in/out
// page and the marks live in the mask document. It owns the seven stroke tools and hands them to the owner's tool
// list. For now the page has the extraction button, the stroke tools and an identity curve; the tool panel and the
// curve box come with the other marking tools.
// Ownership: the in/out page owns the page and gives it its back pointer before adding it to the side column.
// Threads: main thread; the button draws on the render thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Src/Mask/StrokeTool.h"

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
    // The switches' panel items.
    static constexpr uint32_t ITEM_SHOW_INSIDE = 1015;
    static constexpr uint32_t ITEM_SHOW_OUTSIDE = 1105;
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

    // The extraction button and the identity curve, then UpdateInterface. False without an owner or when the
    // button cannot be made.
    bool OnCreate() override;
    // The extraction button is enabled exactly when both masks (channels 0 and 1) have planes.
    void UpdateInterface();
    // The extraction button (disabled, then the owner's OnMatting(true)) and the marking items' clicks; every
    // message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The end of every extraction step, successful or not: the extraction button enabled and labelled
    // "maskinoutapply".
    void OnThreadEnd();
    // After a successful extraction: the alpha of every pixel of the result through the mask-level curve.
    void UpdateCurve(CHalvicImage16* pResult);
    // The warning that the photo does not suit stroke matting.
    void ShowStrokeWarning(bool bShow) { m_bStrokeWarning = bShow; }
    bool IsStrokeWarningShown() const { return m_bStrokeWarning; }

    // Both masks have planes.
    bool HasMarks() const;
    CSButton& GetApplyButton() { return m_BtnApply; }
    // The stroke tool of that id, or null.
    CStrokeTool* GetStrokeTool(unsigned int nToolID);
    // The mask-level curve: 65536 levels of alpha to their new level.
    const std::vector<uint16_t>& GetLevelCurve() const { return m_rgLevelCurve; }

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

    CSButton m_BtnApply;
    CStrokeTool m_InStroke;   // keep, smart stroke
    CStrokeTool m_MidStroke;  // unsure, paint
    CStrokeTool m_OutStroke;  // drop, smart stroke
    CStrokeTool m_OutPaint;   // drop, paint
    CStrokeTool m_InPaint;    // keep, paint
    CStrokeTool m_OutSegment; // drop, segment
    CStrokeTool m_InSegment;  // keep, segment
    std::vector<uint16_t> m_rgLevelCurve;
    bool m_bStrokeWarning = false;
};
