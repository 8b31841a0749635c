// CBarrelDistortDlg: the free rotate dialog's layout, preview, guides and final run (FreeRotateDlg.h) for the
// barrel and pincushion correction (CBarrelDistort): a slider of -100..100 whose value / -100 is the coefficient,
// the barrel icons at its ends, the title "Correct Barrel Distort", and a whole-document step "hisBarrel" (id 10).
#pragma once

#include "Src/Algorithm/Geometry/BarrelDistort.h"
#include "Src/Dialogs/Geometry/FreeRotateDlg.h"

class CBarrelDistortDlg : public CFreeRotateDlg
{
public:
    static constexpr int AMOUNT_MIN = -100;
    static constexpr int AMOUNT_MAX = 100;
    // The coefficient is the slider's value divided by this.
    static constexpr double AMOUNT_SCALE = -100.0;
    static constexpr uint16_t STEP_BARREL = 10;
    static constexpr int FIRST_BARREL_ICON = 2;

    CBarrelDistortDlg();
    ~CBarrelDistortDlg() override;

    // The free rotate dialog's opening with the barrel's slider and title.
    bool OnInitDialog() override;

protected:
    CAlgorithmJob MakeJob(bool bCrop) override;
    bool RecordStep() override;
    void SetSliderRange() override;
    int FirstIcon() const override { return FIRST_BARREL_ICON; }

private:
    CBarrelDistort m_Barrel;
    CBarrelDistort::_PARAM_ m_BarrelParam;
};
