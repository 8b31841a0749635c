// The filter blend dialog: the mode button with its menu and the opacity.
#include "Src/Dialogs/Framework/FilterBlendDlg.h"

#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

namespace
{
const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int MODE_MENU_Z_ORDER = 201;
} // namespace

const char* BlendModeNameKey(int nMode)
{
    int nCount = 0;
    const BLEND_MODE_INFO* pModes = GetBlendModes(nCount);
    for (int i = 0; i < nCount; i++)
        if (pModes[i].nId == nMode)
            return pModes[i].szNameKey;
    // An unknown mode gets the table's first entry, read without testing nCount, so the table must
    // not be empty and its order matters.
    return pModes[0].szNameKey;
}

CFilterBlendDlg::CFilterBlendDlg() = default;

CFilterBlendDlg::~CFilterBlendDlg() = default;

bool CFilterBlendDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    // The maximum goes before the minimum in this call.
    AddUpdateDataPair(IDC_OPACITY, &m_nOpacity, DATA_TYPE_RANGE, MAX_OPACITY, MIN_OPACITY);
    // The cast gives null for a missing control and for one that is not a button; either stops the
    // dialog from opening.
    m_pModeButton = dynamic_cast<CSButton*>(GetDlgItem(IDC_MODE));
    if (!m_pModeButton)
        return false;
    m_pModeButton->SetComboMode();
    if (!m_menuMode.Create(nullptr, GetTopWnd(), ID_MODE_MENU, MENU_RECT, MODE_MENU_Z_ORDER))
        return false;
    // Only the opacity is bound to a control, so the mode needs UpdateInterface to show it.
    UpdateData(false);
    UpdateInterface();
    return true;
}

void CFilterBlendDlg::UpdateInterface()
{
    if (m_pModeButton)
        m_pModeButton->SetText(Str(BlendModeNameKey(m_nBlendMode)));
}

void CFilterBlendDlg::PopupBlendMenu()
{
    IAlgorithmDialogHost* pHost = CAlgorithmDialog::GetHost();
    if (!m_pModeButton || !pHost)
        return;
    // The menu is filled afresh at each opening, so the previous items are released first.
    m_menuMode.Free(false);
    if (!pHost->PrepareMenu(&m_menuMode, MENU_CATEGORY_BLEND_MODES, nullptr, nullptr) ||
        m_menuMode.GetItemCount() == 0)
        return;
    const wxRect rc = m_pModeButton->m_rectInParent;
    // The button's rectangle is relative to the dialog, while the popup is placed in the top
    // window: x 20 and width 80 give dialog x 100 before conversion.
    const wxPoint ptTopRight = ClientToTop(wxPoint(rc.x + rc.width, rc.y));
    PopupMenu(GetTopWnd(), &m_menuMode, ptTopRight, /*bDown=*/true, /*bRight=*/false, this);
}

bool CFilterBlendDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_MODE)
        PopupBlendMenu();
    else if (pMes && pMes->nMessage == MSG_MENU_COMMAND && pMes->wParam >= MODE_COMMAND_FIRST &&
             pMes->wParam <= MODE_COMMAND_LAST)
    {
        // Command 23005 gives mode 5. The mode is stored at once, even if the dialog is later
        // cancelled, so callers should read it only after OK.
        m_nBlendMode = static_cast<uint16_t>(pMes->wParam - MODE_COMMAND_FIRST);
        UpdateInterface();
    }
    return CDialogSprite::ProcessMessage(pMes);
}

void CFilterBlendDlg::Free(bool bAll)
{
    m_menuMode.Free(bAll);
    // With the pointer cleared, UpdateInterface and PopupBlendMenu skip a button that may be gone.
    m_pModeButton = nullptr;
    CDialogSprite::Free(bAll);
}
