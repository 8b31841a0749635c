// The click dialogs: the disc sample of the input copy around a clicked point, and the white-balance and
// spot-metering dialogs built on it.
#include "Src/Dialogs/Filters/ClickDlg.h"

#include <algorithm>
#include <cmath>

#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/PickCursor.h"

namespace
{
// The largest d with d * d < m (m > 0).
int64_t HalfSpan(int64_t m)
{
    // The floating-point root is only a first guess. The two loops correct it in integers and make
    // the bound strict: for m = 9 the guess 3 drops to 2, for m = 10 it stays 3.
    int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(m)));
    while (d > 0 && d * d >= m)
        --d;
    while ((d + 1) * (d + 1) < m)
        ++d;
    return d;
}
} // namespace

CClickDlg::CClickDlg() = default;

CClickDlg::~CClickDlg() = default;

// A derived dialog must fill m_szTip before calling this, since the text is shown here. The dialog
// starts with the source view alone, waiting for a click.
bool CClickDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    auto* pTip = dynamic_cast<CSStaticText*>(GetDlgItem(IDC_TIP));
    if (!pTip)
        return false;
    pTip->SetText(m_szTip.c_str());
    SetViewMode(VIEW_BEFORE);
    CSPicView& view = GetBeforeView();
    view.SetClickFeedbackMode(true);
    view.SetDefaultCursor(LoadPickCursor());
    return true;
}

bool CClickDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Clicks in other views are ignored, because the point is used as a position in the input
    // copy.
    if (pMes && pMes->nMessage == CSPicView::MSG_PICVIEW_NOTIFY && pMes->wParam == CSPicView::PICVIEW_CLICKED &&
        pMes->pFrom == &GetBeforeView())
    {
        // The view packs the point as y * CLICK_Y_FACTOR + x, so the remainder gives x and the
        // quotient y.
        const uint32_t nPacked = static_cast<uint32_t>(pMes->lParam);
        OnSourceClick(wxPoint(static_cast<int>(nPacked % CSPicView::CLICK_Y_FACTOR),
                              static_cast<int>(nPacked / CSPicView::CLICK_Y_FACTOR)));
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CClickDlg::OnStepEnd(int nStep, int nOk)
{
    CFilterDialog::OnStepEnd(nStep, nOk);
    // Only the starting view is replaced, after a step that succeeded. Any other view mode stays
    // as it is.
    if (nOk && GetViewMode() == VIEW_BEFORE)
        SetViewMode(VIEW_SIDE_BY_SIDE);
}

void CClickDlg::OnSourceClick(wxPoint /*point*/)
{
}

int CClickDlg::RadiusForRatio(double dScale)
{
    return SampleRadius(dScale, GetBeforeView().GetRatio());
}

// The radius shrinks as the view ratio grows: scale 10 gives 20 at ratio 0.5 and 2 at ratio 4,
// before the upper limit. The negated comparisons also catch NaN, and the cast runs only on a
// value below the limit.
int CClickDlg::SampleRadius(double dScale, double dRatio)
{
    if (!(dRatio > 0.0))
        return 1;
    const double dRadius = dScale / dRatio;
    if (!(dRadius < MAX_SAMPLE_RADIUS))
        return MAX_SAMPLE_RADIUS;
    return std::max(1, static_cast<int>(dRadius));
}

// Averages a disc whose rim is left out: radius 1 is the single pixel, radius 2 a block of 3 x 3.
// Without a picture the height counts as 0, every row is skipped and the sample is empty.
CPixel16 CClickDlg::GetSourceSample(wxPoint point, int nRadius) const
{
    const int64_t r = std::clamp(nRadius, 1, MAX_SAMPLE_RADIUS);
    const CHalvicImage16& image = m_imgInput;
    const int64_t nWidth = image.m_pBits ? image.m_nWidth : 0, nHeight = image.m_pBits ? image.m_nHeight : 0;
    uint64_t rgSum[4] = {0, 0, 0, 0};
    uint64_t nCount = 0;
    // Row by row: the disc's span of the row counts whole, its part inside the picture adds to the sums.
    for (int64_t dy = -r + 1; dy < r; ++dy)
    {
        const int64_t d = HalfSpan(r * r - dy * dy);
        // Counted before clipping, so positions outside the picture weigh in as zeros. Radius 2 at
        // the corner (0, 0) of an opaque photo finds 4 of 9 pixels, and the mean alpha is 65535 *
        // 4 / 9 = 29126.
        nCount += static_cast<uint64_t>(2 * d + 1);
        const int64_t y = point.y + dy;
        if (y < 0 || y >= nHeight)
            continue;
        const int64_t x0 = std::max<int64_t>(point.x - d, 0), x1 = std::min<int64_t>(point.x + d, nWidth - 1);
        for (int64_t x = x0; x <= x1; ++x)
        {
            const CPixel16& px = image.m_pBits[y * nWidth + x];
            rgSum[0] += px.b;
            rgSum[1] += px.g;
            rgSum[2] += px.r;
            rgSum[3] += px.a;
        }
    }
    // A mean alpha of 0 is the sign for "no sample" that both dialogs test, so the colours are
    // cleared with it.
    if (nCount == 0 || rgSum[3] / nCount == 0)
        return CPixel16(0, 0, 0, 0);
    return CPixel16(static_cast<uint16_t>(rgSum[2] / nCount), static_cast<uint16_t>(rgSum[1] / nCount),
                    static_cast<uint16_t>(rgSum[0] / nCount), static_cast<uint16_t>(rgSum[3] / nCount));
}

// ==================================================================== white balance

bool CWBDlg::OnInitDialog()
{
    // Set before the base call, which puts the tip on screen.
    m_szTip = std::wstring(Str(TIP_KEY)).substr(0, TIP_CHARS - 1);
    if (!CClickDlg::OnInitDialog())
        return false;
    return SetTitle(Str(TITLE_KEY));
}

void CWBDlg::OnSourceClick(wxPoint point)
{
    m_pxSample = GetSourceSample(point, RadiusForRatio(RADIUS_SCALE));
    // Alpha serves as a flag for the algorithm here, so the mean opacity is overwritten. An empty
    // sample keeps 0 and is still previewed.
    if (m_pxSample.a != 0)
        m_pxSample.a = WHITE_BALANCE_GIVEN;
    Preview();
}

void CWBDlg::OnPreview()
{
    StartJob(CAlgorithmJob(m_Algorithm, m_pxSample), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CWBDlg::OnOK()
{
    CFilterDialog::OnOK();
    // The step carries no record of the sample and is marked as not replayable.
    BackupNamed(Str(TITLE_KEY), false, 0, nullptr, 0);
}

// ==================================================================== spot metering

bool CSpotMeteringDlg::OnInitDialog()
{
    m_szTip = std::wstring(Str(TIP_KEY)).substr(0, TIP_CHARS - 1);
    if (!CClickDlg::OnInitDialog())
        return false;
    return SetTitle(Str(TITLE_KEY));
}

void CSpotMeteringDlg::OnSourceClick(wxPoint point)
{
    m_pxSample = GetSourceSample(point, RadiusForRatio(RADIUS_SCALE));
    // The mean opacity tells the metering that a reference is given.
    if (m_pxSample.a != 0)
        Preview();
}

void CSpotMeteringDlg::OnPreview()
{
    // A preview can be asked for before any usable click. Unlike CWBDlg, this dialog then starts
    // no job.
    if (m_pxSample.a == 0)
        return;
    StartJob(CAlgorithmJob(m_Algorithm, m_pxSample), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CSpotMeteringDlg::OnOK()
{
    CFilterDialog::OnOK();
    BackupNamed(Str(TITLE_KEY), false, 0, nullptr, 0);
}
