// CLockRatioDlg: locks the crop tool's box to an aspect ratio, laid out by "IDD_DLG_LOCK": a lock switch (1050), the
// ratio's width (1001) and height (1002), enabled only while the lock is on, and a preset button (1052) whose menu
// picks a named ratio of "lockratio_mac.set" (sorted by name without regard to case), adds the fields' ratio under a
// name the user gives (a name equal but for letter case replaces that preset's ratio) or removes the first preset of
// the fields' ratio. Presets change the file at once, so the change survives Cancel; a failed save keeps it in memory
// only. A width or height of 0 is refused ("Valuenotzero") on OK, on the lock switch, on add and on remove. A preset
// file of a newer, longer record keeps the dialog from opening.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Dialogs/Geometry/LockRatio.h"
#include "Src/Settings/StructFile.h"

class CLockRatioDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_LOCK";
    // Layout ids.
    static constexpr unsigned int IDC_LOCK = 1050;
    static constexpr unsigned int IDC_WIDTH = 1001;
    static constexpr unsigned int IDC_HEIGHT = 1002;
    static constexpr unsigned int IDC_PRESETS = 1052;
    // The preset menu: its sprite id, and its commands (preset n, 0-based in sorted order, is n + 1).
    static constexpr unsigned int ID_MENU = 200;
    static constexpr uint32_t CMD_ADD = 101;
    static constexpr uint32_t CMD_REMOVE = 102;

    CLockRatioDlg();
    ~CLockRatioDlg() override;

    // The base, the presets (a file that cannot be read ends the dialog; none at all gives no presets), the menu and
    // the fields.
    bool OnInitDialog() override;
    // The base's exchange; reading the controls, a width or height of 0 is told ("Valuenotzero") and refused.
    bool UpdateData(bool bSave) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // The fields are enabled exactly while the lock is on.
    void UpdateInterface();
    // Sorts the presets by name and pops the menu up beside the preset button.
    void PopupPresetMenu();
    // Asks a name for the fields' ratio and adds or replaces that preset; the file is saved.
    void OnAddToFile();
    // Removes the first preset (in the current order) of the fields' ratio; the file is saved.
    void OnDeleteFromFile();

    // Values the caller sets before DoModal and reads after ID_OK.
    int32_t m_nLock = 0;
    uint32_t m_nWidth = 1;
    uint32_t m_nHeight = 1;

    // State, for tests.
    CSMenu& GetMenu() { return m_Menu; }
    const std::vector<LOCK_RATIO>& GetPresets() const { return m_File.m_rgItems; }

private:
    void EnableControl(unsigned int nID, bool bEnable);

    CStructFile<LOCK_RATIO> m_File;
    CSMenu m_Menu;
};

// Runs the ratio dialog modally on the three values (taken back only on ID_OK); returns the end code.
int RunLockRatioDialog(bool& bLock, uint32_t& nWidth, uint32_t& nHeight);
