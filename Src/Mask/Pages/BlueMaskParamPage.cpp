// The colour-key parameter page: its controls, the divider, the buttons' and controls' messages and the mask-level
// curve applied to a result.
//
// Messages:
//   1 from the apply button (1010): apply and batch disabled, the tool put down, the run started (Preview);
//   1 from the batch button (1009): the batch colour key (OnBatchChromakey), then the tool put down;
//   1 from the picker button (1): the picker chosen (chosen again: put down), the view's show mode stored;
//   14 (a slider or the band changed), 100 (a check box changed), 10005 (the curve edited): the owner's
//   EnableMatting, which enables apply when a sample exists.
#include "Src/Mask/Pages/BlueMaskParamPage.h"

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Pages/BatchChromakey.h"
#include "Src/Mask/Pages/BatchChromakeyDlg.h"
#include "Src/Mask/Pages/BlueMaskPage.h"
#include "Src/Mask/Pages/MaskLevelCurve.h"

namespace
{
const wxRect PICKER_RECT(5, 10, 40, 40);
const wxRect SENSITIVE_LABEL_RECT(60, 8, 175, 16);
const wxRect HUE_RANGE_RECT(60, 27, 175, 25);
const wxRect FEATHER_LABEL_RECT(10, 60, 240, 15);
const wxRect FEATHER_RECT(30, 75, 205, 20);
const wxRect EDGE_LABEL_RECT(10, 95, 240, 15);
const wxRect EDGE_RECT(30, 110, 205, 20);
const wxRect REFLECTION_LABEL_RECT(10, 130, 240, 15);
const wxRect REFLECTION_RECT(30, 145, 205, 20);
const wxRect LEVEL_LABEL_RECT(10, 165, 225, 15);
const wxRect CURVE_RECT(35, 180, 151, 150);
const wxRect BATCH_RECT(200, 345, 30, 30);
const wxRect APPLY_RECT(10, 340, 185, 40);
const wchar_t* const PICKER_ICON = L"picker.png";
// Captions: left-aligned, plain, the default font size.
constexpr int LABEL_STYLE = 0;
constexpr int LABEL_FONT_SIZE = 0;
constexpr int SLIDER_DIVISOR = 1;
} // namespace

CBlueMaskParamPage::CBlueMaskParamPage(const wchar_t* pszName) : CSTabPage(pszName)
{
    m_ColorPicker.m_pnSavedShowMode = &m_nSavedShowMode;
}

// The controls are member children: the child list is emptied while they still exist.
CBlueMaskParamPage::~CBlueMaskParamPage()
{
    Free(true);
}

// ==================================================================== building the page

bool CBlueMaskParamPage::OnCreate()
{
    if (!CSTabPage::OnCreate() || !m_pMaskPage)
        return false;
    if (!m_BtnPicker.Create(this, nullptr, PICKER_ID, PICKER_RECT, CHILD_Z_ORDER, L"", PICKER_ICON,
                            /*bIconAbove=*/false))
        return false;
    m_BtnPicker.SetTip(Str("backgroundpicker"));
    AppendChild(&m_BtnPicker);
    // Choosing the picker checks its button.
    m_ColorPicker.m_pToolControl = &m_BtnPicker;
    m_ColorPicker.m_nControlKind = CMaskTool::CONTROL_BUTTON;
    if (!m_ColorPicker.Create(PICKER_TOOL_ID, nullptr, Str("backgroundpicker")))
        return false;
    m_pMaskPage->AddTool(&m_ColorPicker);
    return CreateSettings() && CreateButtons();
}

bool CBlueMaskParamPage::CreateLabel(CSStaticText& label, const wxRect& rect, const char* pszKey)
{
    if (!label.Create(this, nullptr, LABEL_ID, rect, CHILD_Z_ORDER, Str(pszKey), LABEL_STYLE, LABEL_FONT_SIZE))
        return false;
    AppendChild(&label);
    return true;
}

bool CBlueMaskParamPage::CreateSlider(CSliderSprite& slider, unsigned int nID, const wxRect& rect, int nMax,
                                      int nValue, const wchar_t* pszUnit)
{
    if (!slider.Create(this, nullptr, nID, rect, CHILD_Z_ORDER) ||
        !slider.SetRange(0, nMax, nValue, SLIDER_DIVISOR, pszUnit))
        return false;
    AppendChild(&slider);
    return true;
}

bool CBlueMaskParamPage::CreateSettings()
{
    const CChromakey::_PARAM_& record = m_pMaskPage->GetRecord();
    if (!CreateLabel(m_SensitiveLabel, SENSITIVE_LABEL_RECT, "maskSensitive"))
        return false;
    // The band shows the picked hue but takes no input: the record's hue widths stay the band's initial ones.
    if (!m_HueRange.Create(this, nullptr, HUE_RANGE_ID, HUE_RANGE_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_HueRange);
    m_HueRange.Enable(false);

    if (!CreateLabel(m_FeatherLabel, FEATHER_LABEL_RECT, "maskFeather") ||
        !CreateSlider(m_FeatherSlider, FEATHER_ID, FEATHER_RECT, RADIUS_MAX, record.nFeather, Str("dlgpx")) ||
        !CreateLabel(m_EdgeLabel, EDGE_LABEL_RECT, "maskEdgerefine") ||
        !CreateSlider(m_EdgeSlider, EDGE_ID, EDGE_RECT, RADIUS_MAX, record.nEdgeRefine, Str("dlgpx")) ||
        !CreateLabel(m_ReflectionLabel, REFLECTION_LABEL_RECT, "maskRemovereflection"))
        return false;
    // The reflection slider keeps the slider's own range 0..100 and no unit; its value is set with a notification, so
    // the page hears of it at once (which enables nothing before a pick).
    if (!m_ReflectionSlider.Create(this, nullptr, REFLECTION_ID, REFLECTION_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_ReflectionSlider);
    m_ReflectionSlider.SetValue(record.nRemoveReflection, /*bNotify=*/true);

    if (!CreateLabel(m_LevelLabel, LEVEL_LABEL_RECT, "maskMasklevel") ||
        !m_CurveBox.Create(this, nullptr, CURVE_ID, CURVE_RECT, CHILD_Z_ORDER))
        return false;
    MaskLevelCurve::SetIdentity(m_CurveBox);
    AppendChild(&m_CurveBox);
    return true;
}

bool CBlueMaskParamPage::CreateButtons()
{
    CHalvicImageList icons;
    if (!icons.Create(g_App.m_BasicRes.GetSkinPath(L"history.png").c_str(), HISTORY_CELL) ||
        !icons.Add(g_App.m_BasicRes.GetSkinPath(L"inouttool.png").c_str(), INOUT_CELL))
        return false;

    if (!m_BtnBatch.Create(this, nullptr, BATCH_ID, BATCH_RECT, CHILD_Z_ORDER, L"", nullptr, /*bIconAbove=*/false))
        return false;
    m_BtnBatch.SetTip(Str("batchChromakey"));
    if (const CHalvicImage8* pIcon = icons.At(BATCH_ICON))
        m_BtnBatch.SetIcon(pIcon);
    m_BtnBatch.EnableButton(false);
    AppendChild(&m_BtnBatch);

    m_BtnApply.SetTextSize(APPLY_FONT_SIZE);
    if (!m_BtnApply.Create(this, nullptr, APPLY_ID, APPLY_RECT, CHILD_Z_ORDER, Str("maskinoutapply"), nullptr,
                           /*bIconAbove=*/false))
        return false;
    if (const CHalvicImage8* pIcon = icons.At(APPLY_ICON))
        m_BtnApply.SetIcon(pIcon);
    m_BtnApply.EnableButton(false);
    AppendChild(&m_BtnApply);
    return true;
}

bool CBlueMaskParamPage::RenderBaseLayer(unsigned int now)
{
    const bool bBase = CSTabPage::RenderBaseLayer(now);
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return bBase;
    CBasicImageResource::FillSolidRect(&m_bmpCavas,
                                       wxRect(DIVIDER_X, DIVIDER_TOP, 1, DIVIDER_BOTTOM - DIVIDER_TOP + 1),
                                       CPixel8(DIVIDER_GREY, DIVIDER_GREY, DIVIDER_GREY, 255), 255);
    UpdateRectangle(wxRect(), true);
    return true;
}

// ==================================================================== the slider values

int CBlueMaskParamPage::GetFeather() const
{
    return static_cast<int>(m_FeatherSlider.GetValue());
}

int CBlueMaskParamPage::GetEdgeRefine() const
{
    return static_cast<int>(m_EdgeSlider.GetValue());
}

int CBlueMaskParamPage::GetReflection() const
{
    return static_cast<int>(m_ReflectionSlider.GetValue());
}

void CBlueMaskParamPage::UpdateCurve(CHalvicImage16* pResult)
{
    MaskLevelCurve::ApplyToResult(m_CurveBox, m_AlphaThumb, pResult);
}

// ==================================================================== messages

bool CBlueMaskParamPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && m_pMaskPage)
    {
        switch (pMes->nMessage)
        {
        case MSG_BUTTON_CLICKED:
            if (pMes->pFrom == &m_BtnApply && pMes->wParam == APPLY_ID)
                OnApply();
            else if (pMes->pFrom == &m_BtnBatch && pMes->wParam == BATCH_ID)
            {
                OnBatchChromakey();
                DropTool();
            }
            else if (pMes->pFrom == &m_BtnPicker && pMes->wParam == PICKER_ID)
                OnPickerClicked();
            break;
        case MSG_SLIDER_CHANGED: // also the band's message
        case MSG_CHECK_CHANGED:
        case MSG_CURVE_CHANGED:
            m_pMaskPage->EnableMatting();
            break;
        default:
            break;
        }
    }
    return CSTabPage::ProcessMessage(pMes);
}

void CBlueMaskParamPage::OnApply()
{
    m_BtnApply.EnableButton(false);
    m_BtnBatch.EnableButton(false);
    DropTool();
    m_pMaskPage->Preview();
}

void CBlueMaskParamPage::OnPickerClicked()
{
    m_pMaskPage->SelectTool(&m_ColorPicker);
    m_nSavedShowMode = m_pMaskPage->GetView().GetShowMode();
}

void CBlueMaskParamPage::OnBatchChromakey()
{
    if (m_CurveBox.m_rgCurve.size() != size_t(BATCH_CHROMAKEY_CURVE_LUT_SIZE))
        return;
    CBatchChromakeyDlg dlg;
    if (!dlg.Create(L"IDD_DLG_BATCH", wxRect()))
        return;
    // The current photo is saved from the keyed working image; the document's photo path names its output.
    CMaskDoc& doc = m_pMaskPage->GetDoc();
    if (!PrepareBatchChromakey(dlg.GetRunner(), m_pMaskPage->GetRecord(), m_CurveBox.m_rgCurve.data(), doc.m_szPath,
                               &doc.m_imgWork))
        return;
    dlg.DoModal();
}

void CBlueMaskParamPage::DropTool()
{
    m_pMaskPage->SelectTool(nullptr);
}
