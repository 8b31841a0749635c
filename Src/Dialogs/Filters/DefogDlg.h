// CDefogDlg: haze removal by one strength slider (1163, 0 to 100, 50) with the fixed window 40, laid out by
// "IDD_DLG_DEFOG"; previews at opening.
#pragma once

#include "Src/Algorithm/Filters/Repair/Defog.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

CDefog::_PARAM_ MakeDefogRecord(double dStrength);

class CDefogDlg : public CFilterFamilyMemberDlg<CDefog>
{
public:
    static constexpr unsigned int IDC_STRENGTH = 1163;
    static constexpr int WINDOW_SIZE = 40;
    static constexpr int DEFAULT_STRENGTH = 50;

    CDefogDlg();
    void OnPreview() override;

protected:
    bool InitControls() override;

private:
    CSliderSprite* m_strength = nullptr;
};
