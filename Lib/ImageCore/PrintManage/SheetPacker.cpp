// Sheet packing.
#include "Lib/ImageCore/PrintManage/SheetPacker.h"

#include "Lib/ImageCore/PrintManage/PrintManage.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <utility>

namespace
{
// The copy fits the paper in inches exactly, without tolerance.
constexpr double PAPER_TOLERANCE = 0.0;

int ShortSide(const CRectI& rect)
{
    return std::min(rect.width, rect.height);
}
} // namespace

void RemovePresetFromCopies(const PHOTO_LIST& rgPhotos, int nPresetIndex)
{
    if (nPresetIndex < 0)
        return;
    for (const auto& pPhoto : rgPhotos)
        for (ONE_COPY& copy : pPhoto->rgCopies)
        {
            if (copy.nPresetIndex == nPresetIndex)
                copy.nPresetIndex = -1;
            else if (copy.nPresetIndex > nPresetIndex)
                --copy.nPresetIndex;
        }
}

void CSheetPacker::SetPaper(const CPrintManage& printManage)
{
    printManage.GetPaperSize(m_dPaperWidth, m_dPaperHeight);
    m_nPW = printManage.GetPaperDotWidth();
    m_nPH = printManage.GetPaperDotHeight();
}

bool CSheetPacker::CanFitIn(double w, double h, double dBoxWidth, double dBoxHeight, double dTolerance)
{
    return std::max(dBoxWidth, dBoxHeight) >= std::max(w, h) - dTolerance &&
           std::min(dBoxWidth, dBoxHeight) >= std::min(w, h) - dTolerance;
}

int CSheetPacker::CompareCopyBySize(const ONE_COPY* pA, const ONE_COPY* pB)
{
    const double dAreaA = pA->dWidth * pA->dHeight;
    const double dAreaB = pB->dWidth * pB->dHeight;
    if (dAreaA != dAreaB)
        return dAreaA > dAreaB ? -1 : 1;
    const wchar_t* pszA = pA->pPhoto ? pA->pPhoto->szName : L"";
    const wchar_t* pszB = pB->pPhoto ? pB->pPhoto->szName : L"";
    return wcscasecmp(pszA, pszB);
}

int CSheetPacker::CompareBlanks(const BLANK_AREA& a, const BLANK_AREA& b)
{
    return ShortSide(a.rect) - ShortSide(b.rect);
}

void CSheetPacker::ResetCopies(const PHOTO_LIST& rgPhotos)
{
    m_rgPlaced.clear();
    for (const auto& pPhoto : rgPhotos)
        for (ONE_COPY& copy : pPhoto->rgCopies)
        {
            copy.nPage = COPY_NOT_PLACED;
            copy.rtCell = CRectI();
            m_rgPlaced.push_back(&copy);
        }
}

ONE_COPY* CSheetPacker::PeekBiggestCopy() const
{
    for (ONE_COPY* pCopy : m_rgPlaced)
        if (pCopy->nPage == COPY_NOT_PLACED)
            return pCopy;
    return nullptr;
}

void CSheetPacker::ArrangementCopy(ONE_COPY* pCopy)
{
    // A copy the paper cannot hold is passed by for good, so the packing loop still ends.
    if (!CanFitIn(pCopy->dWidth, pCopy->dHeight, m_dPaperWidth, m_dPaperHeight, PAPER_TOLERANCE))
    {
        pCopy->nPage = COPY_UNPLACEABLE;
        return;
    }
    // Stable, so areas of equal short side keep their order and an arrangement repeats exactly.
    std::stable_sort(m_rgBlanks.begin(), m_rgBlanks.end(),
                     [](const BLANK_AREA& a, const BLANK_AREA& b) { return CompareBlanks(a, b) < 0; });
    const int w = CPrintManage::InchToDot(pCopy->dWidth);
    const int h = CPrintManage::InchToDot(pCopy->dHeight);
    const auto itChosen = std::find_if(m_rgBlanks.begin(), m_rgBlanks.end(), [&](const BLANK_AREA& blank) {
        return CanFitIn(w, h, blank.rect.width, blank.rect.height, AREA_TOLERANCE);
    });
    size_t k = size_t(itChosen - m_rgBlanks.begin());
    if (itChosen == m_rgBlanks.end())
    {
        const BLANK_AREA page{int(m_rgPages.size()), CRectI(0, 0, m_nPW, m_nPH)};
        // Inches and dots of one paper can disagree by a rounding; a page the copy would not go on is not opened.
        if (!CanFitIn(w, h, page.rect.width, page.rect.height, AREA_TOLERANCE))
        {
            pCopy->nPage = COPY_UNPLACEABLE;
            return;
        }
        m_rgPages.emplace_back();
        m_rgPages.back().Clear();
        m_rgBlanks.push_back(page);
        k = m_rgBlanks.size() - 1;
    }
    const BLANK_AREA chosen = m_rgBlanks[k];
    CRectI rtCell = chosen.rect;
    for (;;)
    {
        CRectI rtFirst = rtCell, rtSecond = rtCell;
        if (rtCell.width > rtCell.height)
        {
            rtFirst.width = rtCell.width / 2;
            rtSecond.x = rtCell.x + rtFirst.width;
            rtSecond.width = rtCell.width - rtFirst.width;
        }
        else
        {
            rtFirst.height = rtCell.height / 2;
            rtSecond.y = rtCell.y + rtFirst.height;
            rtSecond.height = rtCell.height - rtFirst.height;
        }
        if (!CanFitIn(w, h, rtFirst.width, rtFirst.height, AREA_TOLERANCE) || ShortSide(rtFirst) < MIN_HALF)
            break;
        rtCell = rtFirst;
        if (ShortSide(rtSecond) > MIN_HALF)
            m_rgBlanks.push_back(BLANK_AREA{chosen.nPage, rtSecond});
    }
    pCopy->nPage = chosen.nPage;
    pCopy->rtCell = rtCell;
    // The halves appended above lie behind position k.
    m_rgBlanks.erase(m_rgBlanks.begin() + std::ptrdiff_t(k));
}

int CSheetPacker::Arrangement(const PHOTO_LIST& rgPhotos)
{
    ResetCopies(rgPhotos);
    m_rgPages.clear();
    m_rgBlanks.clear();
    // Stable, so copies of equal area and name keep the order they were asked for in.
    std::stable_sort(m_rgPlaced.begin(), m_rgPlaced.end(),
                     [](const ONE_COPY* pA, const ONE_COPY* pB) { return CompareCopyBySize(pA, pB) < 0; });
    while (ONE_COPY* pCopy = PeekBiggestCopy())
        ArrangementCopy(pCopy);
    return 0;
}

void CSheetPacker::Discard()
{
    for (ONE_COPY* pCopy : m_rgPlaced)
    {
        pCopy->nPage = COPY_NOT_PLACED;
        pCopy->rtCell = CRectI();
    }
    m_rgPlaced.clear();
    m_rgPages.clear();
    m_rgBlanks.clear();
}

bool CSheetPacker::FitCopyToCell(double dWidthInch, double dHeightInch, const CRectI& rtCell, CRectI* pTarget,
                                 bool* pTurned)
{
    int w = CPrintManage::InchToDot(dWidthInch);
    int h = CPrintManage::InchToDot(dHeightInch);
    if (w <= 0 || h <= 0 || rtCell.width <= 0 || rtCell.height <= 0)
        return false;
    const auto fits = [&](int nW, int nH) { return nW <= rtCell.width && nH <= rtCell.height; };
    // Upright when it fits so; turned when only that fits; otherwise long side along the cell's long side, the
    // way the packing measured it against the cell.
    bool bTurned = !fits(w, h) && (fits(h, w) || (w > h) != (rtCell.width > rtCell.height));
    if (bTurned)
        std::swap(w, h);
    if (!fits(w, h))
    {
        if (w - rtCell.width > AREA_TOLERANCE || h - rtCell.height > AREA_TOLERANCE)
            return false;
        // Shrink along the side that overhangs more, keeping the proportions.
        if (int64_t(w) * rtCell.height >= int64_t(h) * rtCell.width)
        {
            h = int(int64_t(h) * rtCell.width / w);
            w = rtCell.width;
        }
        else
        {
            w = int(int64_t(w) * rtCell.height / h);
            h = rtCell.height;
        }
    }
    if (pTarget)
        *pTarget = CRectI(rtCell.x + (rtCell.width - w) / 2, rtCell.y + (rtCell.height - h) / 2, w, h);
    if (pTurned)
        *pTurned = bTurned;
    return true;
}
