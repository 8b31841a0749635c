// The family's table and the model its members share.
#include "Src/Dialogs/Filters/FilterFamily.h"

#include <iterator>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"

namespace
{
using First = FamilyFirstPreview;
// Holds the table of family members and the dialog steps driven by it. OnInitDialog runs the base,
// then the member's InitControls, then looks up whether to preview; slider messages pass through
// OnSliderChanged, and OnOK writes the history step the row describes. Members supply their
// controls and record, while the helpers turn layout ids into typed controls or null.
const wxRect CHOICE_MENU_RECT(0, 0, 100, 100);
constexpr int CHOICE_MENU_Z_ORDER = 201;

// In the order of FilterFamilyMember.
const FILTER_FAMILY_MEMBER FAMILY[] = {
    {L"IDD_DLG_BRICON", 11004, 12, 18, "hisBricon", First::None},
    {L"IDD_DLG_COLORMIX", 12006, 72, 19, "hisColorMix", First::Notification},
    {L"IDD_FILTER_FILM", 11007, 28, 1, "hisFilmAdjust", First::AtOpen},
    {L"IDD_DLG_NR", 13001, 12, 29, "hisNR", First::AtOpen},
    {L"IDD_DLG_SKIN", 13002, 40, 37, "hisSkin", First::AtOpen},
    {L"IDD_DLG_THRESHOLD", 11006, 20, 24, "hisThreshold", First::AtOpen},
    {L"IDD_DLG_DESCREEN", 13018, 16, 32, "hisDescreen", First::AtOpen},
    {L"IDD_DLG_SKETCH", 13032, 16, 40, "hisSketch", First::Notification},
    {L"IDD_DLG_DEFOG", 13016, 12, 30, "hisDefog", First::AtOpen},
    {L"IDD_DLG_ANTISHAKEBLUR", 13020, 0, 0, nullptr, First::AtOpen},
    {L"IDD_DLG_PURPLE", 13017, 24, 34, "hisPurpleFringe", First::AtOpen},
    {L"IDD_DLG_ADDNOICE", 13031, 32, 39, "hisAddNoise", First::None},
};
// Catches a missing or extra row, but not two rows swapped; the order must be kept by hand.
static_assert(std::size(FAMILY) == static_cast<size_t>(FilterFamilyMember::Count), "one row per member");
} // namespace

const FILTER_FAMILY_MEMBER& GetFamilyMember(FilterFamilyMember member)
{
    // The enumerator is the row index, so Count itself must not be passed: it lies one past the
    // last row.
    return FAMILY[static_cast<size_t>(member)];
}

CFilterFamilyDlg::CFilterFamilyDlg(FilterFamilyMember member) : m_member(member) {}

bool CFilterFamilyDlg::OnInitDialog()
{
    // The order matters: InitControls looks up controls of the layout, so it runs only after the
    // base has succeeded.
    if (!CFilterDialog::OnInitDialog() || !InitControls())
        return false;
    if (GetMember().firstPreview == FamilyFirstPreview::AtOpen)
        Preview();
    return true;
}

void CFilterFamilyDlg::OnOK()
{
    CFilterDialog::OnOK();
    // The row decides whether a step is written. AntiShake has a null key, so its OK ends with the
    // base's part.
    const FILTER_FAMILY_MEMBER& row = GetMember();
    // Backup records nothing while the dialog stays open (a refused value).
    if (row.pszHistoryKey && GetPreviewedRecord())
        Backup(row.pszHistoryKey, row.nStepID, GetPreviewedRecord(), row.nRecordSize);
}

bool CFilterFamilyDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The message is not consumed here; the base receives it after the preview request.
    if (pMes && pMes->nMessage == MSG_SLIDER_CHANGED)
        OnSliderChanged();
    return CFilterDialog::ProcessMessage(pMes);
}

// Virtual, so a member can do its own work on a slider change before previewing or instead of it.
void CFilterFamilyDlg::OnSliderChanged()
{
    Preview();
}

int CFilterFamilyDlg::SliderInt(const CSliderSprite* pSlider)
{
    return pSlider ? static_cast<int>(pSlider->GetValue()) : 0;
}

CSliderSprite* CFilterFamilyDlg::InitSlider(unsigned int nID, int nMin, int nMax, int nValue, int nDivisor,
                                            const wchar_t* pszUnit)
{
    CSliderSprite* pSlider = FindSlider(nID);
    // A refused range gives null just like a missing slider, so InitControls has one pointer to
    // test for both.
    return pSlider && pSlider->SetRange(nMin, nMax, nValue, nDivisor, pszUnit) ? pSlider : nullptr;
}

CSliderSprite* CFilterFamilyDlg::FindSlider(unsigned int nID) const
{
    return dynamic_cast<CSliderSprite*>(GetDlgItem(nID));
}

CSCheckBox* CFilterFamilyDlg::FindCheckBox(unsigned int nID) const
{
    return dynamic_cast<CSCheckBox*>(GetDlgItem(nID));
}

CSButton* CFilterFamilyDlg::InitComboButton(unsigned int nID)
{
    // The cast also gives null when the id belongs to another kind of control, which is then left
    // unchanged.
    auto* pButton = dynamic_cast<CSButton*>(GetDlgItem(nID));
    if (pButton)
        pButton->SetComboMode();
    return pButton;
}

bool CFilterFamilyDlg::CreateChoiceMenu(CSMenu& menu, unsigned int nID)
{
    return menu.Create(nullptr, GetTopWnd(), nID, CHOICE_MENU_RECT, CHOICE_MENU_Z_ORDER);
}

void CFilterFamilyDlg::PopupChoiceMenu(CSMenu& menu, const CSButton& button)
{
    // The point is in the button's own coordinates, so only the width is taken from its rectangle:
    // a button 80 wide gives (80, 0), which the button itself converts to the top window.
    const wxPoint ptTopRight(button.m_rectInParent.width, 0);
    PopupMenu(GetTopWnd(), &menu, button.ClientToTop(ptTopRight), /*bDown=*/true, /*bRight=*/true, this);
}

void CFilterFamilyDlg::EnableControl(unsigned int nID, bool bEnable)
{
    // A missing control is passed over, so members can call this for controls their layout may
    // lack.
    if (CDialogControl* pControl = GetDlgItem(nID))
        pControl->Enable(bEnable);
}

void CFilterFamilyDlg::CheckControl(unsigned int nID, bool bCheck)
{
    if (CSCheckBox* pCheck = FindCheckBox(nID))
        pCheck->SetCheck(bCheck);
}
