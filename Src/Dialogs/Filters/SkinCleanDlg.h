// CSkinCleanDlg: skin smoothing, laid out by "IDD_DLG_SKIN": radius (1130, 1 to 16, 4), amount (1118, 0 to 100,
// 50), lightening (1158, -3 to 7, 0), rosiness (1157, the slider's own range), smoothing by the noise reducer (1161)
// and a synthetic texture (1162), and the reference skin colour from the colour picker over control 1121 (a disc of
// radius 5). Previews at opening; Apply puts rosiness, lightening and amount back, each with a new preview.
#pragma once

#include "Src/Algorithm/Filters/Repair/SkinClean.h"
#include "Src/Dialogs/Filters/FilterColorPicker.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

struct SKIN_VALUES
{
    double dRadius = 4;
    double dAmount = 50;
    double dLight = 0;
    double dPink = 0;
    uint32_t bUseNoiseReduction = 0;
    uint32_t bFakeTexture = 0;
    CPixel16 skin;
};
CSkinClean::_PARAM_ MakeSkinCleanRecord(const SKIN_VALUES& values);
// The dialog's starting reference colour: red 30000, green 18000, blue 12000, opaque.
CPixel16 DefaultSkinColour();

class CSkinCleanDlg : public CFilterFamilyMemberDlg<CSkinClean>
{
public:
    static constexpr unsigned int IDC_PICKER_AREA = 1121;
    static constexpr unsigned int IDC_RADIUS = 1130;
    static constexpr unsigned int IDC_AMOUNT = 1118;
    static constexpr unsigned int IDC_LIGHT = 1158;
    static constexpr unsigned int IDC_PINK = 1157;
    static constexpr unsigned int IDC_USE_NR = 1161;
    static constexpr unsigned int IDC_TEXTURE = 1162;
    static constexpr uint32_t ITEM_PICK = 1;
    static constexpr int PICK_RADIUS = 5;
    static constexpr int DEFAULT_AMOUNT = 50;

    CSkinCleanDlg();
    void OnPreview() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void ResetParameters() override;
    CFilterColorPicker& GetPicker() { return m_picker; }

protected:
    bool InitControls() override;

private:
    CSliderSprite* m_radius = nullptr;
    CSliderSprite* m_amount = nullptr;
    CSliderSprite* m_light = nullptr;
    CSliderSprite* m_pink = nullptr;
    uint32_t m_bUseNoiseReduction = 0;
    uint32_t m_bFakeTexture = 0;
    CFilterColorPicker m_picker;
};
