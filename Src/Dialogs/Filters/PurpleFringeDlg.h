// CPurpleFringeDlg: purple fringe removal, laid out by "IDD_DLG_PURPLE": mode 0 (check box 1150) removes the fringe
// colour picked with the colour picker over control 1121 (the one pixel under the pointer); mode 1 (1151) shifts the
// red (1170) and blue (1171) channels, -100 to 100, the sliders working in mode 1 only and the picker in mode 0 only.
// Previews at opening.
#pragma once

#include "Src/Algorithm/Filters/Repair/PurpleFringe.h"
#include "Src/Dialogs/Filters/FilterColorPicker.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

CPurpleFringe::_PARAM_ MakePurpleFringeRecord(int nMode, double dRed, double dBlue, const CPixel16& fringe);
// The dialog's starting fringe colour: red 20000, green 0, blue 40000, opaque.
CPixel16 DefaultFringeColour();

class CPurpleFringeDlg : public CFilterFamilyMemberDlg<CPurpleFringe>
{
public:
    static constexpr unsigned int IDC_MODE_REMOVE = 1150;
    static constexpr unsigned int IDC_MODE_SHIFT = 1151;
    static constexpr unsigned int IDC_PICKER_AREA = 1121;
    static constexpr unsigned int IDC_RED = 1170;
    static constexpr unsigned int IDC_BLUE = 1171;
    static constexpr uint32_t ITEM_PICK = 9001;
    static constexpr int ITEM_SIDE = 40;
    static constexpr int PICK_RADIUS = 1;
    static constexpr int MODE_REMOVE = 0;
    static constexpr int MODE_SHIFT = 1;

    CPurpleFringeDlg();
    void OnPreview() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The mode check boxes, the sliders and the picker item follow the mode; the item shows the colour.
    void UpdateInterface();
    int GetMode() const { return m_nMode; }
    CFilterColorPicker& GetPicker() { return m_picker; }

protected:
    bool InitControls() override;

private:
    CSliderSprite* m_red = nullptr;
    CSliderSprite* m_blue = nullptr;
    CFilterColorPicker m_picker;
    int m_nMode = MODE_REMOVE;
};
