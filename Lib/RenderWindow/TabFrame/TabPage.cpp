// The tab page: its name, the title picture made from it and the default switch hooks.
#include "Lib/RenderWindow/TabFrame/TabPage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// A name that starts with this names an icon picture up to the next "]"; the rest is the title text.
constexpr wchar_t ICON_PREFIX[] = L"icon:[";
constexpr size_t ICON_PREFIX_CHARS = sizeof(ICON_PREFIX) / sizeof(wchar_t) - 1;
constexpr wchar_t ICON_END = L']';
// The title text is painted in the skin's first (lightest) grey.
constexpr int SKIN_TITLE_TEXT = 0;

// The icon from the skin folder, else the basic folder. Icons are pictures shipped in those folders, so only a plain
// file name is looked up: a page named after a user's file cannot point the lookup anywhere else.
bool LoadTitleIcon(const std::wstring& szFile, CHalvicImage8* pIcon)
{
    if (!CHalvicSkin::IsSafeSchemeName(szFile.c_str()))
        return false;
    const CBasicImageResource& res = g_App.m_BasicRes;
    return pIcon->LoadFile(res.GetSkinPath(szFile).c_str()) || pIcon->LoadFile(res.GetResourcePath(szFile).c_str());
}
} // namespace

CSTabPage::CSTabPage(const wchar_t* pszName)
{
    m_nClassID |= SPRITE_KIND_BUTTON;
    SetName(pszName);
}

CSTabPage::~CSTabPage() = default;

void CSTabPage::SetName(const wchar_t* pszName)
{
    sscpy(m_szName, NAME_CHARS, pszName);
}

bool CSTabPage::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder)
{
    return CSprite::Create(pParent, pWnd, nID, rect, nZOrder) && CreateTitleBmp();
}

void CSTabPage::AfterChangeToCurPage()
{
    if (m_pTopWnd)
        m_pTopWnd->ClearMenuBar();
}

void CSTabPage::SaveMemory()
{
}

bool CSTabPage::RecoverMemory()
{
    return true;
}

bool CSTabPage::CreateTitleBmp()
{
    std::wstring szText(m_szName);
    CHalvicImage8 imgIcon;
    if (szText.compare(0, ICON_PREFIX_CHARS, ICON_PREFIX) == 0)
    {
        const size_t nEnd = szText.find(ICON_END, ICON_PREFIX_CHARS);
        if (nEnd == std::wstring::npos)
            return false;
        if (!LoadTitleIcon(szText.substr(ICON_PREFIX_CHARS, nEnd - ICON_PREFIX_CHARS), &imgIcon))
            return false;
        szText.erase(0, nEnd + 1);
    }
    const int nIconWidth = static_cast<int>(imgIcon.m_nWidth);
    const int nIconHeight = static_cast<int>(imgIcon.m_nHeight);

    CHalvicImage8 imgText;
    if (!szText.empty())
    {
        // An icon wider than the whole limit still leaves the text one pixel, which cuts it to its ellipsis.
        const int nMaxWidth = std::max(1, TITLE_MAX_WIDTH - nIconWidth);
        if (!g_App.m_BasicRes.StringToBitmap(szText.c_str(), &imgText, nullptr, TITLE_FONT_SIZE, nMaxWidth, nullptr,
                                             true))
            return false;
    }
    const int nTextWidth = static_cast<int>(imgText.m_nWidth);
    const int nTextHeight = static_cast<int>(imgText.m_nHeight);
    if (nIconWidth == 0 && nTextWidth == 0)
        return false;

    const int nTextLeft = nIconWidth > 0 ? nIconWidth + TITLE_ICON_GAP : 0;
    const int nWidth = nTextWidth > 0 ? nTextLeft + nTextWidth : nIconWidth;
    const int nHeight = std::max(nIconHeight, nTextHeight);
    CHalvicImage8 imgTitle;
    if (!imgTitle.Create(nWidth, nHeight))
        return false;
    std::fill_n(imgTitle.m_pBits, imgTitle.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    for (int y = 0; y < nIconHeight; y++)
        std::memcpy(imgTitle.GetBuffer(0, y), imgIcon.GetBuffer(0, y), sizeof(CPixel8) * nIconWidth);
    CPixel8 clrText = g_App.m_Skin.m_rgSkinColor[SKIN_TITLE_TEXT];
    for (int y = 0; y < nTextHeight; y++)
        for (int x = 0; x < nTextWidth; x++)
        {
            clrText.a = imgText.GetPixel(x, y).r;
            imgTitle.PutPixel(nTextLeft + x, y, clrText);
        }

    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return m_imgTitle.DuplicateFrom(&imgTitle);
}

void CSTabPage::Free(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgTitle.Free();
    }
    CMessageSprite::Free(bAll);
}
