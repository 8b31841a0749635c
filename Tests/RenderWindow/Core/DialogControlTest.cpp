// The text contract of dialog controls: the base's empty value, the null buffer, and values cut to the buffer.
#include "Lib/RenderWindow/Core/DialogControl.h"

#include "Lib/RenderWindow/Core/SpriteKind.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A control with a text value, to check what reaches the caller's buffer.
class CTextControl : public CDialogControl
{
public:
    void GetValueString(wchar_t* pszBuffer, int nLength, int /*nOption*/) override
    {
        PutValueString(pszBuffer, nLength, m_szText.c_str());
    }
    void SetValue(const wchar_t* pszText) override { m_szText = pszText ? pszText : L""; }
    std::wstring m_szText;
};
} // namespace

TEST(DialogControl, BaseGivesEmptyTextAndIgnoresValues)
{
    CDialogControl control;
    EXPECT_EQ(SPRITE_KIND_ANIMATION | SPRITE_KIND_MESSAGE, control.m_nClassID);
    wchar_t sz[8] = L"junk";
    control.GetValueString(sz, 8, 0);
    EXPECT_EQ(std::wstring(), sz);
    control.SetValue(L"42");
    control.GetValueString(sz, 8, 0);
    EXPECT_EQ(std::wstring(), sz);
    control.GetValueString(nullptr, 8, 0); // writes nothing, no crash
}

TEST(DialogControl, ValuesAreCutToTheBuffer)
{
    CTextControl control;
    control.SetValue(L"abcdef");
    struct CASE
    {
        int nLength;
        const wchar_t* szExpected;
    };
    for (const CASE& c : {CASE{4096, L"abcdef"}, CASE{7, L"abcdef"}, CASE{4, L"abc"}, CASE{1, L""}})
    {
        SCOPED_TRACE(c.nLength);
        wchar_t sz[16];
        std::fill(sz, sz + 16, L'#');
        control.GetValueString(sz, std::min(c.nLength, 16), 0);
        EXPECT_EQ(std::wstring(c.szExpected), sz);
    }
    wchar_t guard[2] = {L'#', L'#'};
    control.GetValueString(guard, 0, 0);
    EXPECT_EQ(L'#', guard[0]) << "a length below 1 writes nothing";
}
