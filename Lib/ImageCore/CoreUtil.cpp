// Rectangle arithmetic, the symbolic-link test and the bounded wide-text copy shared by every subsystem.
#include "Lib/ImageCore/CoreUtil.h"

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/Meta/MbText.h"

#include <algorithm>
#include <cwchar>
#include <sys/stat.h>
#include <string>

// Each function that moves several edges reads every old edge from a copy first and sets left and top before right
// and bottom, so each new edge is exactly the value computed from the old ones (SetLeft keeps the width).
void DeflateRect(CRectI* pRect, int l, int t, int r, int b)
{
    CORE_ASSERT(nullptr != pRect);
    const CRectI old = *pRect;
    pRect->SetLeft(old.Left() + l);
    pRect->SetTop(old.Top() + t);
    pRect->SetRight(old.Right() - r);
    pRect->SetBottom(old.Bottom() - b);
}

void EnlargeRect(CRectI* pRect, int l, int t, int r, int b)
{
    CORE_ASSERT(nullptr != pRect);
    const CRectI old = *pRect;
    pRect->SetLeft(std::min(old.Left(), l));
    pRect->SetTop(std::min(old.Top(), t));
    pRect->SetRight(std::max(old.Right(), r));
    pRect->SetBottom(std::max(old.Bottom(), b));
}

CRectI BoundingRect(const CRectI& a, const CRectI& b)
{
    const bool bA = a.width > 0 && a.height > 0;
    const bool bB = b.width > 0 && b.height > 0;
    if (!bA || !bB)
        return bA ? a : bB ? b : CRectI();
    CRectI rc = a;
    EnlargeRect(&rc, b.Left(), b.Top(), b.Right(), b.Bottom());
    return rc;
}

void CorrectRect(CRectI* pRect, int l, int t, int r, int b)
{
    CORE_ASSERT(nullptr != pRect);
    const CRectI old = *pRect;
    pRect->SetLeft(std::max(old.Left(), l));
    pRect->SetTop(std::max(old.Top(), t));
    pRect->SetRight(std::min(old.Right(), r));
    pRect->SetBottom(std::min(old.Bottom(), b));
}

void CorrectRect(CRectI* pRect, const CRectI& rcBounds)
{
    CorrectRect(pRect, rcBounds.Left(), rcBounds.Top(), rcBounds.Right(), rcBounds.Bottom());
}

void NormalizeRect(CRectI& rect)
{
    if (rect.Bottom() < rect.Top())
    {
        const int nOldTop = rect.Top();
        const int nOldBottom = rect.Bottom();
        rect.SetTop(nOldBottom);
        rect.SetBottom(nOldTop);
    }
    if (rect.Right() < rect.Left())
    {
        const int nOldLeft = rect.Left();
        const int nOldRight = rect.Right();
        rect.SetLeft(nOldRight);
        rect.SetRight(nOldLeft);
    }
}

CPointI RectCenterPoint(const CRectI& rect)
{
    return CPointI(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

bool IsSymLink(const std::wstring& szPath)
{
    std::string szNarrow;
    if (!WideToMultiByte(szPath.c_str(), szNarrow))
        return false;
    struct stat st{};
    if (lstat(szNarrow.c_str(), &st) != 0)
        return false;
    return S_ISLNK(st.st_mode);
}

wchar_t* sscpy(wchar_t* pDst, int nLen, const wchar_t* pSrc)
{
    CORE_ASSERT(nullptr != pDst);
    if (nLen <= 0)
        return pDst;
    if (pSrc == nullptr)
    {
        pDst[0] = L'\0';
        return pDst;
    }
    // Measure only as far as the field can hold, so an unterminated or huge source is never read past need.
    int nSrc = 0;
    while (nSrc < nLen - 1 && pSrc[nSrc] != L'\0')
        ++nSrc;
    if (nSrc < nLen - 1)
    {
        std::wmemcpy(pDst, pSrc, static_cast<size_t>(nSrc) + 1);
        return pDst;
    }
    CORE_ASSERT(nLen >= 3);
    if (nLen < 3)
    {
        // No room for the cut mark: keep what fits.
        std::wmemcpy(pDst, pSrc, static_cast<size_t>(nLen - 1));
        pDst[nLen - 1] = L'\0';
        return pDst;
    }
    std::wmemcpy(pDst, pSrc, static_cast<size_t>(nLen - 3));
    pDst[nLen - 3] = L'.';
    pDst[nLen - 2] = L'.';
    pDst[nLen - 1] = L'\0';
    return pDst;
}
