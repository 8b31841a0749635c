// CSettingsDlg: the program's four switches in one small modal dialog from the layout "IDD_DLG_SETTING": interface
// animations (1219), the photo-fix wizard when a photo opens (1220), the film dialog for camera raw files (1221)
// and whether a double click in the album opens the photo for editing (1229). It only shows and collects the values
// (0 off, anything else on); the main window's settings command reads them after OK and stores them. A layout
// without one of the controls leaves that value as it was read. Main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CSettingsDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_ANIMATION = 1219;
    static constexpr unsigned int IDC_AUTO_WIZARD = 1220;
    static constexpr unsigned int IDC_FILM_FOR_RAW = 1221;
    static constexpr unsigned int IDC_DBCLICK_FOR_EDIT = 1229;

    CSettingsDlg();
    ~CSettingsDlg() override;

    // Reads the four values (the animation switch and the user's settings with their defaults), binds them to their
    // check boxes and shows them.
    bool OnInitDialog() override;

    uint32_t m_uAnimation = 0;
    uint32_t m_uAutoWizard = 0;
    uint32_t m_uFilmForRaw = 0;
    uint32_t m_uDbClickForEdit = 0;
};
