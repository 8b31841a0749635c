// The text tool's font list and font menu: faces with their previews (added on the font thread), sorting, the
// menu prepared on the thread, the wait for the thread, the popup and the choice of a face.
#include <algorithm>
#include <cwchar>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/Text/TextTool.h"
#include "Src/Trevix/Tools/Text/TextToolHelpThread.h"

namespace
{
const wchar_t* const PREVIEW_SAMPLE = L"ABCdef";
// The sample is cut with ".." beyond this width, then shrunk by four with four samples a side.
constexpr int PREVIEW_MAX_WIDTH = 200;
constexpr int PREVIEW_SHRINK = 4;
// The preview's smallest side, and its largest height.
constexpr int PREVIEW_MIN_SIDE = 16;
constexpr int PREVIEW_MAX_HEIGHT = 20;
constexpr wchar_t AT_SIGN = L'@';
constexpr wchar_t FULL_STOP = L'.';

bool NameBefore(const std::shared_ptr<CTextTool::_FONT_>& a, const std::shared_ptr<CTextTool::_FONT_>& b)
{
    return CompareFontsName(&a, &b) < 0;
}
} // namespace

bool CTextTool::AddFont(const wxString& szName)
{
    // Vertical variants ("@Face") and hidden system faces (".Face") are not for text on a photo.
    if (szName.empty() || szName[0] == AT_SIGN || szName[0] == FULL_STOP)
        return false;
    TEXT_SET set;
    const std::wstring szFace = szName.ToStdWstring().substr(0, TEXT_SET_FONT_LEN - 1);
    std::copy(szFace.begin(), szFace.end(), set.szFont);
    set.bAntialias = 1;
    set.nSize = CBasicImageResource::GetDefaultFontSize();
    TEXT_FONT font;
    if (!CreateFont(&font, set))
        return false;
    CHalvicImage8 sample;
    if (!g_App.m_BasicRes.StringToBitmapFromFont(font, PREVIEW_SAMPLE, &sample, PREVIEW_MAX_WIDTH, nullptr,
                                                 /*bShrink=*/false) ||
        !sample.m_pBits || sample.m_nWidth == 0 || sample.m_nHeight == 0)
        return false;
    auto pFont = std::make_shared<_FONT_>();
    std::copy(szFace.begin(), szFace.end(), pFont->szName);
    const int nWidth = std::max(PREVIEW_MIN_SIDE, int(sample.m_nWidth) / PREVIEW_SHRINK);
    const int nHeight = std::max(PREVIEW_MIN_SIDE, std::min(int(sample.m_nHeight) / PREVIEW_SHRINK, PREVIEW_MAX_HEIGHT));
    if (!FastSubSampleResize(&sample, &pFont->bmpPreview, nWidth, nHeight, PREVIEW_SHRINK, CRectI()))
        return false;
    for (uint32_t i = 0; i < pFont->bmpPreview.m_nTotalPixel; ++i)
    {
        CPixel8& px = pFont->bmpPreview.m_pBits[i];
        px = CPixel8(0, 0, 0, px.r);
    }
    m_rgpFonts.push_back(pFont);
    return true;
}

bool CTextTool::SortFont()
{
    if (m_rgpFonts.empty())
        return false;
    std::stable_sort(m_rgpFonts.begin(), m_rgpFonts.end(), NameBefore);
    return true;
}

int CompareFontsName(const void* a, const void* b)
{
    const auto& fa = *static_cast<const std::shared_ptr<CTextTool::_FONT_>*>(a);
    const auto& fb = *static_cast<const std::shared_ptr<CTextTool::_FONT_>*>(b);
    return std::wcscmp(fa->szName, fb->szName);
}

void CTextTool::PrepareFontMenu()
{
    if (!m_menuFont || m_menuFont->IsPrepared())
        return;
    for (size_t i = 0; i < m_rgpFonts.size(); ++i)
    {
        const _FONT_& font = *m_rgpFonts[i];
        if (font.bmpPreview.m_pBits)
            m_menuFont->AddMenuItemI(nullptr, CMD_FONT_FIRST + uint32_t(i), font.szName, &font.bmpPreview, nullptr,
                                    nullptr, MENU_ITEM_NORMAL);
    }
    m_menuFont->PrepareItems();
}

void CTextTool::WaitEnumFonts()
{
    CTextToolHelpThread* pThread = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        pThread = m_pThread;
    }
    // The thread takes the mutex as its last step of work: the wait must not hold it.
    if (pThread)
        pThread->Wait();
}

void CTextTool::PopupFontMenu()
{
    WaitEnumFonts();
    if (!m_menuFont)
        return;
    m_menuFont->ClearCheck();
    if (m_pTextSet)
        for (size_t i = 0; i < m_rgpFonts.size(); ++i)
            if (m_rgpFonts[i]->bmpPreview.m_pBits && wcscasecmp(m_rgpFonts[i]->szName, m_pTextSet->szFont) == 0)
                m_menuFont->CheckItem(CMD_FONT_FIRST + uint32_t(i), true);
    PopupMenu(m_pEditView ? m_pEditView->GetTopWnd() : nullptr, m_menuFont.get(), PanelItemCorner(ITEM_FONT),
              /*bDown=*/false, /*bRight=*/true, m_pEditView);
}

void CTextTool::ChooseFont(uint32_t nCommand)
{
    WaitEnumFonts();
    const size_t nIndex = nCommand - CMD_FONT_FIRST;
    if (nIndex >= m_rgpFonts.size() || !HasOpenLayer())
        return;
    std::copy(std::begin(m_rgpFonts[nIndex]->szName), std::end(m_rgpFonts[nIndex]->szName), m_pTextSet->szFont);
    UpdatePanel();
    OnFontChanged();
    UpdateText(true);
}
