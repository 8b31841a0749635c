// The settings dialog.
#include "Src/Dialogs/General/SettingsDlg.h"

#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Src/Settings/GlobalData.h"

// Fills the four members from the current settings, ties each to its check box and then shows
// them. Nothing here writes a setting back.
CSettingsDlg::CSettingsDlg() = default;

CSettingsDlg::~CSettingsDlg() = default;

bool CSettingsDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    // This switch comes from the running program's flag, the other three from the profile.
    m_uAnimation = g_bAnimation ? 1 : 0;
    m_uAutoWizard = static_cast<uint32_t>(g_Data.GetProfileInt(Profile::EditorAutoWizard));
    m_uFilmForRaw = static_cast<uint32_t>(g_Data.GetProfileInt(Profile::EditorFilmForRaw));
    m_uDbClickForEdit = static_cast<uint32_t>(g_Data.GetProfileInt(Profile::EditorDbClickForEdit));
    AddUpdateDataPair(IDC_ANIMATION, &m_uAnimation, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_AUTO_WIZARD, &m_uAutoWizard, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_FILM_FOR_RAW, &m_uFilmForRaw, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_DBCLICK_FOR_EDIT, &m_uDbClickForEdit, DATA_TYPE_UINT, 0, 0);
    // False copies members to controls, so the pairs must already be registered.
    UpdateData(false);
    ArrangeOKCancel();
    return true;
}
