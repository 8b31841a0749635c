// The aspect-ratio dialog: the lock and its fields, and the preset menu's choose, add and remove.
#include "Src/Dialogs/Geometry/LockRatioDlg.h"

#include <algorithm>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Lets the user lock a width to height ratio and keep named ratios. RunLockRatioDialog puts the
// caller's values into the members, OnInitDialog ties them to the controls, and UpdateData moves
// them either way. The preset menu is rebuilt from the sorted list at each popup, and its command
// comes back through ProcessMessage, which fills the fields from a preset or changes the list and
// saves it. The caller's values are replaced on ID_OK alone.
const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int MENU_Z_ORDER = 201;
// GetStringFromUser's default placement: centred.
const wxPoint CENTRED(-1, -1);
} // namespace

CLockRatioDlg::CLockRatioDlg() = default;

CLockRatioDlg::~CLockRatioDlg()
{
    m_Menu.Free(true);
}

bool CLockRatioDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    if (!LoadLockRatios(m_File))
        return false;
    if (!m_Menu.Create(nullptr, GetTopWnd(), ID_MENU, MENU_RECT, MENU_Z_ORDER))
        return false;
    AddUpdateDataPair(IDC_LOCK, &m_nLock, DATA_TYPE_INT, 0, 0);
    AddUpdateDataPair(IDC_WIDTH, &m_nWidth, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_HEIGHT, &m_nHeight, DATA_TYPE_UINT, 0, 0);
    // The pairs must be registered first: this call sends the members, set before the dialog was
    // created, to the controls. UpdateInterface then reads m_nLock to enable the fields.
    UpdateData(false);
    UpdateInterface();
    return true;
}

bool CLockRatioDlg::UpdateData(bool bSave)
{
    if (!CDialogSprite::UpdateData(bSave))
        return false;
    // Checked only when reading, and after the base's exchange, so the members already hold the
    // refused values when false is returned.
    if (bSave && (m_nWidth == 0 || m_nHeight == 0))
    {
        ShowDialogMessage(Str("Valuenotzero"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return false;
    }
    return true;
}

void CLockRatioDlg::EnableControl(unsigned int nID, bool bEnable)
{
    if (CDialogControl* pCtrl = GetDlgItem(nID))
        pCtrl->Enable(bEnable);
}

void CLockRatioDlg::UpdateInterface()
{
    EnableControl(IDC_WIDTH, m_nLock != 0);
    EnableControl(IDC_HEIGHT, m_nLock != 0);
}

void CLockRatioDlg::PopupPresetMenu()
{
    m_Menu.Free(false);
    // Sorted before the rows are added, because a command is later used as a position in this same
    // list: the third row sends 3 and ProcessMessage reads item 2.
    m_File.Sort(CompareLockRatio);
    const auto& rgPresets = m_File.m_rgItems;
    for (size_t n = 0; n < rgPresets.size(); n++)
        m_Menu.AddMenuItemI(nullptr, static_cast<uint32_t>(n + 1), rgPresets[n].szName, nullptr, nullptr, nullptr,
                            0);
    // The line parts the presets from the two commands, so an empty list needs none.
    if (!rgPresets.empty())
        m_Menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
    m_Menu.AddMenuItemI(L"A", CMD_ADD, Str("dlgAdd to preset"), nullptr, nullptr, nullptr, 0);
    m_Menu.AddMenuItemI(L"D", CMD_REMOVE, Str("Remove current"), nullptr, nullptr, nullptr, 0);
    PopupMenuBeside(IDC_PRESETS, &m_Menu);
}

void CLockRatioDlg::OnAddToFile()
{
    if (!UpdateData(true))
        return;
    LOCK_RATIO ratio;
    ratio.nWidth = static_cast<int32_t>(m_nWidth);
    ratio.nHeight = static_cast<int32_t>(m_nHeight);
    // The answer takes at most LOCK_RATIO_NAME_MAX characters and its terminator.
    if (!AskDialogString(ratio.szName, LOCK_RATIO_NAME_MAX + 1, Str("dlgPreset"), Str("Give a name"), CENTRED))
        return;
    // Unit 30 is the last one the input was given, so this ends the name there whatever came back;
    // the next call zeroes what follows.
    ratio.szName[LOCK_RATIO_NAME_MAX] = 0;
    TerminateLockRatioName(ratio);
    // A preset without a name could not be listed.
    if (ratio.szName[0] == 0)
        return;
    // The search uses the order of the sort, so "photo" finds "Photo". Only the two numbers are
    // copied, and the preset keeps the spelling it was saved with.
    if (LOCK_RATIO* pSame = m_File.FindSame(CompareLockRatio, &ratio))
    {
        pSame->nWidth = ratio.nWidth;
        pSame->nHeight = ratio.nHeight;
    }
    else
    {
        m_File.m_rgItems.push_back(ratio);
    }
    SaveLockRatios(m_File);
}

void CLockRatioDlg::OnDeleteFromFile()
{
    if (!UpdateData(true))
        return;
    auto& rgPresets = m_File.m_rgItems;
    // The numbers are compared as they stand, not as reduced ratios: 6 and 4 do not find a 3:2
    // preset, and neither do 2 and 3. The presets hold signed numbers, hence the casts.
    const auto it = std::find_if(rgPresets.begin(), rgPresets.end(), [this](const LOCK_RATIO& ratio) {
        return ratio.nWidth == static_cast<int32_t>(m_nWidth) && ratio.nHeight == static_cast<int32_t>(m_nHeight);
    });
    if (it == rgPresets.end())
        return;
    rgPresets.erase(it);
    SaveLockRatios(m_File);
}

bool CLockRatioDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_PRESETS)
                PopupPresetMenu();
            break;
        case MSG_MENU_COMMAND:
        {
            // A command of another menu is left to the base class below.
            if (pMes->pFrom != &m_Menu)
                break;
            const uint64_t nCommand = pMes->wParam;
            if (nCommand == CMD_ADD)
                OnAddToFile();
            else if (nCommand == CMD_REMOVE)
                OnDeleteFromFile();
            else if (nCommand >= 1 && nCommand <= m_File.m_rgItems.size())
            {
                const LOCK_RATIO& ratio = m_File.m_rgItems[nCommand - 1];
                m_nWidth = static_cast<uint32_t>(ratio.nWidth);
                m_nHeight = static_cast<uint32_t>(ratio.nHeight);
                // Choosing a preset also turns the lock on. All three members are set before the
                // exchange, so the switch and the fields change together.
                m_nLock = 1;
                UpdateData(false);
                UpdateInterface();
            }
            break;
        }
        case MSG_CHECK_CHANGED:
            if (pMes->wParam == IDC_LOCK)
            {
                // Reads the switch into m_nLock, which UpdateInterface needs next. The result is
                // not used: the fields follow the switch even when a 0 was refused.
                UpdateData(true);
                UpdateInterface();
            }
            break;
        default: break;
        }
    }
    return CDialogSprite::ProcessMessage(pMes);
}

int RunLockRatioDialog(bool& bLock, uint32_t& nWidth, uint32_t& nHeight)
{
    CLockRatioDlg dlg;
    dlg.m_nLock = bLock ? 1 : 0;
    dlg.m_nWidth = nWidth;
    dlg.m_nHeight = nHeight;
    // When the dialog cannot be created the result is 0 and the caller's three values stay
    // untouched.
    if (!dlg.Create(CLockRatioDlg::LAYOUT_NAME, wxRect()))
        return 0;
    const int nCode = dlg.DoModal();
    if (nCode == CDialogSprite::ID_OK)
    {
        bLock = dlg.m_nLock != 0;
        nWidth = dlg.m_nWidth;
        nHeight = dlg.m_nHeight;
    }
    return nCode;
}
