// The recording message box of the tests: every box the code under test shows is kept (text, icon, buttons) and
// answered with the answer the test set. Header-only, without GoogleTest; its users link RenderWindow.
#pragma once

#include <string>
#include <vector>

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"

namespace TestBoxes
{
struct SHOWN_BOX
{
    std::wstring szText;
    int nIcon;
    int nButtons;
};

// Every box shown, and the answer the next boxes give.
inline std::vector<SHOWN_BOX>& ShownBoxes()
{
    static std::vector<SHOWN_BOX> s_rg;
    return s_rg;
}
inline int& BoxAnswer()
{
    static int s_nAnswer = 5100;
    return s_nAnswer;
}
inline int RecordBox(const std::wstring& szText, int nIcon, int nButtons, bool /*bCheck*/)
{
    ShownBoxes().push_back({szText, nIcon, nButtons});
    return BoxAnswer();
}
// The texts shown, for EXPECT_EQ.
inline std::vector<std::wstring> ShownTexts()
{
    std::vector<std::wstring> rg;
    for (const SHOWN_BOX& box : ShownBoxes())
        rg.push_back(box.szText);
    return rg;
}

// Installs the recording box for its life, with no box shown yet; questions are answered with nAnswer.
class CRecordedBoxes
{
public:
    explicit CRecordedBoxes(int nAnswer = 5100)
    {
        ShownBoxes().clear();
        BoxAnswer() = nAnswer;
        m_pfnOld = SetDialogMessageBox(&RecordBox);
    }
    ~CRecordedBoxes() { SetDialogMessageBox(m_pfnOld); }
    CRecordedBoxes(const CRecordedBoxes&) = delete;
    CRecordedBoxes& operator=(const CRecordedBoxes&) = delete;

private:
    DialogMessageBoxFn m_pfnOld;
};
} // namespace TestBoxes
