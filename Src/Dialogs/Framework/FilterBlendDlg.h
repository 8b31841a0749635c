// CFilterBlendDlg: the small dialog behind a filter dialog's blend button, laid out by "IDD_DLG_BLEND": the mode
// button (a combo-style button that opens the menu of blend modes) and the opacity in percent (0 .. 100, refused
// otherwise by the data exchange on OK). The caller sets both values, runs it and reads them when it ended with OK.
// Main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"

class CSButton;

class CFilterBlendDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_BLEND";
    // Layout ids: the mode button and the opacity control.
    static constexpr unsigned int IDC_MODE = 1207;
    static constexpr unsigned int IDC_OPACITY = 1118;
    // The mode menu's id; its commands are MODE_COMMAND_FIRST + blend mode.
    static constexpr unsigned int ID_MODE_MENU = 2;
    static constexpr uint32_t MODE_COMMAND_FIRST = 23000;
    static constexpr uint32_t MODE_COMMAND_LAST = 23099;
    static constexpr int MIN_OPACITY = 0;
    static constexpr int MAX_OPACITY = 100;

    CFilterBlendDlg();
    ~CFilterBlendDlg() override;

    // Binds the opacity, makes the mode button a combo button and the mode menu, and shows the values; false when
    // the layout has no mode button or the menu cannot be made.
    bool OnInitDialog() override;
    // The mode button shows the current mode's name ("bmnormal" for a mode that is not offered).
    void UpdateInterface();
    // Fills the mode menu with the editor's blend-mode menu and opens it below the mode button's right end.
    void PopupBlendMenu();
    // The mode button opens the menu; a chosen mode becomes the blend mode.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    CSButton* GetModeButton() const { return m_pModeButton; }
    CSMenu& GetModeMenu() { return m_menuMode; }

    uint16_t m_nBlendMode = 0;  // BLEND_*
    int m_nOpacity = 100;       // percent

private:
    CSButton* m_pModeButton = nullptr;
    CSMenu m_menuMode;
};

// The string-table key of a blend mode's name: the offered modes' own, "bmnormal" for any other.
const char* BlendModeNameKey(int nMode);
