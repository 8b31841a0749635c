// The barrel distortion dialog: what differs from the free rotate dialog.
#include "Src/Dialogs/Geometry/BarrelDistortDlg.h"

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

// Adapts the free rotate dialog to barrel correction by overriding its slider range, job and
// history step; the last two share m_BarrelParam.
CBarrelDistortDlg::CBarrelDistortDlg() = default;

CBarrelDistortDlg::~CBarrelDistortDlg()
{
    // The worker must be done with this dialog's algorithm before it goes.
    IAlgorithmWorker* pWorker = GetWorker();
    // m_Barrel is destroyed before the base destructor runs, so stopping the job there would come
    // too late.
    if (pWorker && (IsJobPending() || pWorker->GetCallSprite() == this))
        StopJob();
}

bool CBarrelDistortDlg::OnInitDialog()
{
    if (!CFreeRotateDlg::OnInitDialog())
        return false;
    SetTitle(Str("Correct Barrel Distort"));
    return true;
}

void CBarrelDistortDlg::SetSliderRange()
{
    if (CSliderSprite* pSlider = GetSlider())
        pSlider->SetRange(AMOUNT_MIN, AMOUNT_MAX, 0, 1, L"");
}

CAlgorithmJob CBarrelDistortDlg::MakeJob(bool bCrop)
{
    // A slider value of 50 gives -0.5, and -100 gives 1.0.
    m_BarrelParam.m_dAmount = SliderValue() / AMOUNT_SCALE;
    m_BarrelParam.m_bCrop = bCrop ? 1 : 0;
    return CAlgorithmJob(m_Barrel, m_BarrelParam);
}

bool CBarrelDistortDlg::RecordStep()
{
    // The step stores the parameters as the latest MakeJob left them, crop flag included.
    return BackupStep(HIS_TYPE_DOCUMENT, -1, Str("hisBarrel"), true, STEP_BARREL, &m_BarrelParam,
                      sizeof(m_BarrelParam));
}
