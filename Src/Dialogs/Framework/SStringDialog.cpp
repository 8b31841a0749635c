// The string input dialog and its two entry points; it installs itself as the controls' string input.
#include "Src/Dialogs/Framework/SStringDialog.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
const wchar_t* const LAYOUT_NAME = L"IDD_DLG_STR";

// The dialog is the controls' string input from the start of the program.
const bool s_bInstalled = (SetDialogStringInput(&GetStringFromUser), true);

// Runs the dialog for the two entry points; nLimitMode is the edit box's character filter.
bool AskString(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt, wxPoint ptWhere,
               int nLimitMode)
{
    // The answer is copied into nLength characters with its terminator: without room for one there is nothing to
    // ask for.
    if (!pszText || nLength < 1)
    {
        g_App.WriteLog("String input asked with no room for the answer");
        return false;
    }
    CSStringDialog dlg;
    const int nMaxLength = std::min(nLength, static_cast<int>(std::numeric_limits<uint16_t>::max()));
    if (!dlg.Create(pszTitle, pszPrompt, pszText, static_cast<uint16_t>(nMaxLength)))
        return false;
    if (nLimitMode != EDIT_LIMIT_NONE)
        dlg.SetCharRange(nLimitMode, nullptr);

    if (ptWhere.x != -1)
    {
        // Beside the point, flipped to its left or above it where the dialog would leave the window.
        wxRect rc = dlg.m_rectInParent;
        rc.x = ptWhere.x;
        rc.y = ptWhere.y;
        const wxSize sizeCanvas = dlg.GetTopWnd()->GetCanvasSize();
        if (rc.x + rc.width > sizeCanvas.x)
            rc.x -= rc.width;
        if (rc.y + rc.height > sizeCanvas.y)
            rc.y -= rc.height;
        dlg.MoveSprite(rc);
    }

    if (dlg.DoModal() != CDialogSprite::ID_OK)
        return false;
    const std::wstring szAnswer = dlg.GetAnswer();
    const size_t nCopy = std::min(szAnswer.size(), static_cast<size_t>(nLength - 1));
    std::copy_n(szAnswer.c_str(), nCopy, pszText);
    pszText[nCopy] = 0;
    return true;
}

// A text cut to nMax - 2 characters and two dots when it has nMax or more.
std::wstring Cut(const wchar_t* psz, size_t nMax)
{
    std::wstring sz = psz ? psz : L"";
    if (sz.size() >= nMax)
        sz = sz.substr(0, nMax - 2) + L"..";
    return sz;
}
} // namespace

CSStringDialog::CSStringDialog() = default;

CSStringDialog::~CSStringDialog() = default;

bool CSStringDialog::Create(const wchar_t* pszTitle, const wchar_t* pszPrompt, const wchar_t* pszInitial,
                            uint16_t uMaxLength)
{
    (void)s_bInstalled;
    if (!CDialogSprite::Create(LAYOUT_NAME, wxRect()))
        return false;
    if (!SetTitle(pszTitle ? pszTitle : L""))
        return false;
    m_szPrompt = Cut(pszPrompt, MAX_PROMPT);
    CDialogControl* pPrompt = GetDlgItem(IDC_PROMPT);
    if (!pPrompt)
        return false;
    pPrompt->SetValue(m_szPrompt.c_str());
    m_uMaxLength = uMaxLength == 0 ? DEFAULT_MAX_LENGTH : uMaxLength;
    if (pszInitial)
        if (auto* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_ANSWER)))
        {
            // Shown whole: the edit box cuts only what it is given beyond its own limit, so the maximum comes after.
            pEdit->SetText(pszInitial, /*bSelectAll=*/false);
            pEdit->SetMaxLen(m_uMaxLength);
        }
    return true;
}

void CSStringDialog::SetCharRange(int nMode, const wchar_t* pszChars)
{
    m_nLimitMode = nMode;
    m_pszLimitChars = pszChars;
}

bool CSStringDialog::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    AddUpdateDataPair(IDC_ANSWER, &m_strAnswer, DATA_TYPE_TEXT, 0, 0);
    if (auto* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_ANSWER)))
    {
        GetTopWnd()->Focus(pEdit, false);
        pEdit->SetMaxLen(m_uMaxLength);
        pEdit->SetCharLimit(m_nLimitMode, m_pszLimitChars);
    }
    ArrangeOKCancel();
    return true;
}

void CSStringDialog::OnSetDefaultFocus()
{
    if (CDialogControl* pEdit = GetDlgItem(IDC_ANSWER))
        GetTopWnd()->Focus(pEdit, false);
}

bool GetStringFromUser(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt,
                       wxPoint ptWhere)
{
    return AskString(pszText, nLength, pszTitle, pszPrompt, ptWhere, EDIT_LIMIT_NONE);
}

bool GetFileNameStringFromUser(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt,
                               wxPoint ptWhere)
{
    return AskString(pszText, nLength, pszTitle, pszPrompt, ptWhere, EDIT_LIMIT_FILE_NAME);
}
