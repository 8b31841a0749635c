// CAntiShakeBlurDlg: camera shake removal, laid out by "IDD_DLG_ANTISHAKEBLUR", without controls of its own: it
// previews once on opening, and OK records the result as a step "hisDeblur" (id 0, no record, not replayable) so
// undo gives the layer back.
#pragma once

#include "Src/Algorithm/Filters/Detail/AntiShakeBlur.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

class CAntiShakeBlurDlg : public CFilterFamilyDlg
{
public:
    static constexpr const char* HISTORY_KEY = "hisDeblur";

    CAntiShakeBlurDlg();
    const void* GetPreviewedRecord() const override { return nullptr; }
    void OnPreview() override;
    void OnOK() override;

protected:
    bool InitControls() override { return true; }

private:
    CAntiShakeBlur m_Algorithm;
};
