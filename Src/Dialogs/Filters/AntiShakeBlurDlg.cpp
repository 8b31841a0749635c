// The camera shake dialog.
#include "Src/Dialogs/Filters/AntiShakeBlurDlg.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

CAntiShakeBlurDlg::CAntiShakeBlurDlg() : CFilterFamilyDlg(FilterFamilyMember::AntiShake) {}

void CAntiShakeBlurDlg::OnPreview()
{
    // The algorithm keeps its own fixed record; the job hands it that one.
    StartJob(CAlgorithmJob(m_Algorithm, m_Algorithm.m_Param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CAntiShakeBlurDlg::OnOK()
{
    CFilterDialog::OnOK();
    // The layer changed: a step without a record keeps what undo needs; a scheme has nothing to replay.
    BackupNamed(Str(HISTORY_KEY), /*bReplayable=*/false, 0, nullptr, 0);
}
