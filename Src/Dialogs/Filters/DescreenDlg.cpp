// The descreen dialog.
#include "Src/Dialogs/Filters/DescreenDlg.h"

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Offers three screen sizes as toggle items beside a check box and runs the descreen record made
// from both. A panel click sets m_nSize, UpdateInterface checks the matching item alone, and the
// preview then reads the check box through UpdateData before it builds the record.
const char* const SIZE_KEYS[CDescreenDlg::SIZE_COUNT] = {"dlgSmall", "dlgMedium", "dlgBig"};
const wchar_t* const ICONS = L"descreen.png";
constexpr int PANEL_Z_ORDER = 2;
constexpr uint8_t ITEM_KIND_TOGGLE = 2;
} // namespace

CDescreen::_PARAM_ MakeDescreenRecord(int nScreenSize, uint32_t bYuv)
{
    CDescreen::_PARAM_ record;
    record.m_nScreenSize = nScreenSize;
    record.m_nStrength = CDescreenDlg::STRENGTH;
    record.m_bLumaOnly = static_cast<int32_t>(bYuv);
    return record;
}

CDescreenDlg::CDescreenDlg() : CFilterFamilyMemberDlg(FilterFamilyMember::Descreen) {}

bool CDescreenDlg::InitControls()
{
    const CDialogControl* pArea = GetDlgItem(IDC_PANEL_AREA);
    // Emptied first, so a repeated initialisation does not start with the icons of the last one.
    m_icons.Free();
    if (!pArea || !FindCheckBox(IDC_YUV) ||
        !m_icons.Create(g_App.m_BasicRes.GetSkinPath(ICONS).c_str(), ICON_CELL) || m_icons.Size() < SIZE_COUNT)
        return false;
    const wxRect rc = pArea->m_rectInParent;
    if (!m_panel.Create(this, nullptr, ID_PANEL, rc, PANEL_Z_ORDER))
        return false;
    m_panel.SetBackground(false);
    m_panel.SetAlign(CPanelSprite::ALIGN_ICON_ABOVE);
    // Whole pixels only: a panel 200 wide gives items of 66 and leaves 2 pixels free at the right.
    const int nWidth = rc.width / SIZE_COUNT;
    for (int i = 0; i < SIZE_COUNT; ++i)
        if (!m_panel.AddItem(ID_FIRST_SIZE + static_cast<uint32_t>(i), wxRect(i * nWidth, 0, nWidth, rc.height),
                             ITEM_KIND_TOGGLE, Str(SIZE_KEYS[i]), nullptr, m_icons[static_cast<unsigned>(i)]))
            return false;
    AppendChild(&m_panel);
    AddUpdateDataPair(IDC_YUV, &m_bYuv, DATA_TYPE_UINT, 0, 0);
    UpdateInterface();
    // Writes m_bYuv to the check box, which needs the pair registered above.
    UpdateData(false);
    return true;
}

void CDescreenDlg::UpdateInterface()
{
    for (int i = 0; i < SIZE_COUNT; ++i)
        m_panel.CheckItem(ID_FIRST_SIZE + static_cast<uint32_t>(i), i == m_nSize);
}

void CDescreenDlg::OnPreview()
{
    // If the controls cannot be read, no job starts and the last record stays.
    if (!UpdateData(true))
        return;
    m_Record = MakeDescreenRecord(m_nSize, m_bYuv);
    RunRecord();
}

bool CDescreenDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The range check keeps m_nSize between 0 and 2.
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_panel &&
        pMes->wParam >= ID_FIRST_SIZE && pMes->wParam < ID_FIRST_SIZE + SIZE_COUNT)
    {
        m_nSize = static_cast<int>(pMes->wParam - ID_FIRST_SIZE);
        UpdateInterface();
        Preview();
    }
    else if (pMes && pMes->nMessage == MSG_CHECK_CHANGED && pMes->wParam == IDC_YUV)
        Preview();
    return CFilterFamilyDlg::ProcessMessage(pMes);
}
