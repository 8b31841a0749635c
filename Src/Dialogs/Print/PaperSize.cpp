// Print size presets.
#include "Src/Dialogs/Print/PaperSize.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

// Loads the print size presets from their settings file, filtered and sorted by area, and holds a
// built-in set in the same order.
const wchar_t* const PAPER_SIZE_FILE_NAME = L"papersize_mac.set";

// The areas are compared, not subtracted, because a difference below 1 would become 0 as an int.
// 2.5 x 3.5 gives 8.75 and 3.5 x 5 gives 17.5, so the result is -1.
int ComparePaper(const void* a, const void* b)
{
    const PAPER_SIZE* pA = static_cast<const PAPER_SIZE*>(a);
    const PAPER_SIZE* pB = static_cast<const PAPER_SIZE*>(b);
    const double dA = pA->dWidth * pA->dHeight;
    const double dB = pB->dWidth * pB->dHeight;
    return dA < dB ? -1 : (dA > dB ? 1 : 0);
}

bool IsUsablePaperSize(const PAPER_SIZE& paper)
{
    return std::isfinite(paper.dWidth) && std::isfinite(paper.dHeight) && paper.dWidth > 0 && paper.dHeight > 0;
}

bool LoadPaperSizes(CStructFile<PAPER_SIZE>& file)
{
    if (!file.Load(PAPER_SIZE_FILE_NAME))
        return false;
    auto& rgItems = file.m_rgItems;
    // Filtering comes before sorting: a NaN area would compare equal to every other and leave the
    // order undefined.
    rgItems.erase(std::remove_if(rgItems.begin(), rgItems.end(),
                                 [](const PAPER_SIZE& paper) { return !IsUsablePaperSize(paper); }),
                  rgItems.end());
    for (PAPER_SIZE& paper : rgItems)
        paper.szName[PAPER_NAME_LEN - 1] = 0;
    file.Sort(ComparePaper);
    return true;
}

std::vector<PAPER_SIZE> DefaultPaperSizes()
{
    const struct
    {
        double dWidth, dHeight;
        const wchar_t* pszName;
    } rgDefaults[] = {{2.5, 3.5, L"Wallet"}, {3.5, 5, L"3.5 x 5"}, {4, 6, L"4 x 6"}, {5, 7, L"5 x 7"}, {8, 10, L"8 x 10"}};
    std::vector<PAPER_SIZE> rgPapers;
    for (const auto& d : rgDefaults)
    {
        PAPER_SIZE paper;
        paper.dWidth = d.dWidth;
        paper.dHeight = d.dHeight;
        // At most 31 characters are copied, so the zero already in the last place of szName stays.
        std::wcsncpy(paper.szName, d.pszName, PAPER_NAME_LEN - 1);
        rgPapers.push_back(paper);
    }
    return rgPapers;
}
