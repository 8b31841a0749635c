// CThresholdDlg: black and white, laid out by "IDD_DLG_THRESHOLD": the method button 1069 opens a menu of the four
// methods (fixed, adaptive, error diffusion, halftone); the threshold (1128, 30) and soft width (1129, 0) work for
// the first two, the neighbourhood size (1130, 5) for the adaptive one only; disabled sliders keep their values in
// the record. Previews at opening.
#pragma once

#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Filters/Effects/Threshold.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

CThreshold::_PARAM_ MakeThresholdRecord(int nMethod, double dThreshold, double dLevel, double dSize);

class CThresholdDlg : public CFilterFamilyMemberDlg<CThreshold>
{
public:
    static constexpr unsigned int IDC_METHOD = 1069;
    static constexpr unsigned int IDC_THRESHOLD = 1128;
    static constexpr unsigned int IDC_LEVEL = 1129;
    static constexpr unsigned int IDC_SIZE = 1130;
    static constexpr unsigned int ID_METHOD_MENU = 200;
    // Menu commands: COMMAND_FIRST_METHOD + method.
    static constexpr uint32_t COMMAND_FIRST_METHOD = 200;
    static constexpr int METHOD_COUNT = 4;

    CThresholdDlg();
    void OnPreview() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;
    // The button shows the method; the sliders are enabled as the method uses them.
    void UpdateInterface();
    // The method menu at the button.
    void OnSetMethod();
    int GetMethod() const { return m_nMethod; }
    CSMenu& GetMethodMenu() { return m_menuMethod; }

protected:
    bool InitControls() override;

private:
    CSButton* m_method = nullptr;
    CSliderSprite* m_threshold = nullptr;
    CSliderSprite* m_level = nullptr;
    CSliderSprite* m_size = nullptr;
    CSMenu m_menuMethod;
    int m_nMethod = 0;
};
