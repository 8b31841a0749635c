// Print size presets.
#include "Src/Dialogs/Print/PaperSize.h"

#include <algorithm>
#include <cmath>

const wchar_t* const PAPER_SIZE_FILE_NAME = L"papersize_mac.set";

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
    rgItems.erase(std::remove_if(rgItems.begin(), rgItems.end(),
                                 [](const PAPER_SIZE& paper) { return !IsUsablePaperSize(paper); }),
                  rgItems.end());
    for (PAPER_SIZE& paper : rgItems)
        paper.szName[PAPER_NAME_LEN - 1] = 0;
    file.Sort(ComparePaper);
    return true;
}
