// The string input dialog: a title, a prompt, an edit box prefilled with the current value, and OK and Cancel side by
// side, from the layout "IDD_DLG_STR" (static text 1002, edit box 1003, buttons 5100 and 5101). GetStringFromUser
// asks for one line of text with it; GetFileNameStringFromUser does the same with an edit box that refuses the
// characters file names cannot hold (typed or pasted). Callers that build CSStringDialog themselves follow the same
// order: construct, Create, SetCharRange, DoModal, read GetAnswer. The dialog is also the controls' string input
// (the slider's typed value). Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CSStringDialog : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_PROMPT = 1002;
    static constexpr unsigned int IDC_ANSWER = 1003;
    // A maximum length of 0 stands for this many characters.
    static constexpr unsigned int DEFAULT_MAX_LENGTH = 4096;
    // Prompts of MAX_PROMPT characters or more are cut to MAX_PROMPT - 2 and two dots.
    static constexpr size_t MAX_PROMPT = 255;

    CSStringDialog();
    ~CSStringDialog() override;

    // The dialog from its layout, centred, with the title, the prompt and the initial text (shown whole, not
    // selected, also when longer than the maximum: typing is then refused until it is shorter). False when the
    // layout, its prompt control or the title's rendering fails.
    bool Create(const wchar_t* pszTitle, const wchar_t* pszPrompt, const wchar_t* pszInitial, uint16_t uMaxLength);
    // The edit box's character filter (EDIT_LIMIT_*) and, for EDIT_LIMIT_LISTED, the characters allowed (not owned:
    // they must outlive DoModal). Between Create and DoModal.
    void SetCharRange(int nMode, const wchar_t* pszChars);

    // The text the user confirmed; empty before OK.
    std::wstring GetAnswer() const { return m_strAnswer.m_pStr ? m_strAnswer.m_pStr : L""; }
    const std::wstring& GetPrompt() const { return m_szPrompt; }
    unsigned int GetMaxLength() const { return m_uMaxLength; }

    bool OnInitDialog() override;
    // The keyboard focus goes to the edit box when the layout has one.
    void OnSetDefaultFocus() override;

private:
    std::wstring m_szPrompt;
    unsigned int m_uMaxLength = DEFAULT_MAX_LENGTH;
    VAR_STR m_strAnswer;
    int m_nLimitMode = 0;
    const wchar_t* m_pszLimitChars = nullptr;
};

// Asks for one line of text. pszText is the prefilled value and, on OK, the answer: at most nLength - 1 characters,
// always terminated; nLength is also the most characters the edit box takes. ptWhere.x == -1 centres the dialog;
// any other point puts its top-left corner there, flipped to the left of or above the point where it would leave the
// window. True on OK; false (pszText unchanged) on Cancel, the close button, Escape, a missing layout or a length
// below 1.
bool GetStringFromUser(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt,
                       wxPoint ptWhere);
// The same with an edit box that refuses \ / * | ? : " ' < >. No extension is added or checked.
bool GetFileNameStringFromUser(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt,
                               wxPoint ptWhere);
