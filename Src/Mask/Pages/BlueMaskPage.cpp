// The colour-key page: picking a key colour, the run with its record, and the run's end.
#include "Src/Mask/Pages/BlueMaskPage.h"

#include <algorithm>

#include <wx/string.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Brush/PixelSample.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Mask/Tools/KeySamplePicker.h"

namespace
{
// With the log on, each run's key colour is logged, in the 8-bit sRGB form a user (or the measuring tool's --key)
// gives it and as the linear 16-bit colour the key runs with, so that whoever reads the log can key the same photo
// again.
void LogRunStart(const CChromakey::_PARAM_& record)
{
    if (!g_App.m_bLog || record.nKeyColors == 0)
        return;
    const CPixel16 key = record.rgKeyColors[0];
    CPixel8 srgb;
    CColorSpace::PixelToSRGB8(&key, &srgb, 1);
    g_App.WriteLog(wxString::Format(wxS("Colour-key run started: key %d,%d,%d (sRGB), linear %u,%u,%u, colours %d, "
                                        "edge %d, reflection %d, feather %d"),
                                    srgb.r, srgb.g, srgb.b, key.r, key.g, key.b, int(record.nKeyColors),
                                    int(record.nEdgeRefine), int(record.nRemoveReflection), int(record.nFeather)));
}
} // namespace

CBlueMaskPage::CBlueMaskPage(const wchar_t* pszName) : CMaskPage(pszName), m_ParamPage(L"")
{
}

// The base's destructor frees the sprites while the parameter page still exists.
CBlueMaskPage::~CBlueMaskPage()
{
    Free(true);
}

void CBlueMaskPage::OnAddPage()
{
    m_ParamPage.m_pMaskPage = this;
    m_ParamPage.SetName(Str("masksettings"));
    // The return button is made after the side pages; the base leaves it disabled until a run changed the alpha.
    GetFrames().AddPage(&m_ParamPage, PARAM_PAGE_PRIORITY, PARAM_PAGE_HEIGHT);
}

bool CBlueMaskPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_KEY_SAMPLE_PICKED)
        OnPickColor(CColorPicker::UnpackPoint(pMes->lParam));
    return CMaskPage::ProcessMessage(pMes);
}

// ==================================================================== picking and runs

void CBlueMaskPage::OnPickColor(wxPoint pt)
{
    const CPixel16 colour = GetSample(GetDoc().m_imgSource, pt, SAMPLE_RADIUS);
    if (colour.a == 0)
        return;
    m_rgSamples.assign(1, SAMPLE_POINT{pt, colour});
    SelectTool(nullptr);
    m_ParamPage.SetRedrawFlag();
    m_ParamPage.GetHueRange().SetSampleColor(colour);
    m_ParamPage.UpdateInterface();
    Preview();
}

void CBlueMaskPage::EnableMatting()
{
    CSButton& btnApply = m_ParamPage.GetApplyButton();
    if (btnApply.m_nMemID && !m_rgSamples.empty())
        btnApply.EnableButton(true);
}

void CBlueMaskPage::OnDefaultProcess()
{
    CSButton& btnApply = m_ParamPage.GetApplyButton();
    if (btnApply.m_nMemID && btnApply.IsEnable())
        m_ParamPage.PostMessage(MSG_BUTTON_CLICKED, CBlueMaskParamPage::APPLY_ID, 0, &btnApply);
}

void CBlueMaskPage::FillRecord()
{
    const size_t nColors = std::min<size_t>(m_rgSamples.size(), CHROMAKEY_MAX_COLORS);
    for (size_t i = 0; i < nColors; ++i)
        m_param.rgKeyColors[i] = m_rgSamples[i].colour;
    m_param.nKeyColors = static_cast<uint8_t>(nColors);
    CSChromeRange& range = m_ParamPage.GetHueRange();
    m_param.nHueLeft = static_cast<uint16_t>(range.GetLeftValue());
    m_param.nHueRight = static_cast<uint16_t>(range.GetRightValue());
    m_param.nSatMix = 0;
    m_param.nEdgeRefine = static_cast<uint8_t>(m_ParamPage.GetEdgeRefine());
    m_param.nRemoveReflection = static_cast<uint8_t>(m_ParamPage.GetReflection());
    m_param.nFeather = static_cast<uint8_t>(m_ParamPage.GetFeather());
}

void CBlueMaskPage::OnPreview()
{
    if (m_rgSamples.empty())
        return;
    FillRecord();
    LogRunStart(m_param);
    CMaskDoc& doc = GetDoc();
    if (StartRun({m_Chromakey, m_param}, &doc.m_imgSource, &doc.m_imgWork, RUN_STEP))
        return;
    // No worker took the run: it ends here as a failed one, so the user hears of it.
    OnStepEnd(RUN_STEP, 0);
}

void CBlueMaskPage::OnStepEnd(int nStep, int nOk)
{
    // A run that ended while a newer one waits is replaced by that one at once: only the newer result is kept, and
    // the base starts it, after which the key and the working image belong to the worker again.
    const bool bNewRunWaits = IsRePreviewPending();
    const bool bKept = nOk == 1 && nStep == RUN_STEP && !bNewRunWaits;
    const bool bBadColor = bKept && m_Chromakey.m_bBadColor;
    g_App.WriteLog(wxString::Format(wxS("Colour-key run ended: step %d, ok %d, kept %d, bad colour %d"), nStep, nOk,
                                    int(bKept), int(bBadColor)));
    if (bKept)
    {
        m_ParamPage.UpdateCurve(&GetDoc().m_imgWork);
        m_ParamPage.SetRedrawFlag();
        TellIfNotRecorded(GetHistory().Backup(MASK_HIS_RESTART, Str("hisBlueMatte"), 0, nullptr));
        m_ParamPage.GetBatchButton().EnableButton(true);
    }
    CMaskPage::OnStepEnd(nStep, nOk);
    if (bBadColor && m_bWarnBadColor)
    {
        m_bWarnBadColor = false;
        ShowDialogMessage(Str("badchromakeycolor"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    }
    CSButton& btnReturn = GetReturnButton();
    if (!bNewRunWaits && btnReturn.m_nMemID)
    {
        const bool bModified = HaveModified();
        btnReturn.EnableButton(bModified);
        btnReturn.Check(bModified);
    }
}
