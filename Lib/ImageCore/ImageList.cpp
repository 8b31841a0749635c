// The icon list: strips cut into cells, copies of images and lists, range rescaling.
#include "Lib/ImageCore/ImageList.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Pixel/FastResample.h"

#include <cstdint>
#include <cstring>

namespace
{
// Samples a side of the icon rescaling.
constexpr int ICON_RESIZE_SAMPLES = 2;
} // namespace

CHalvicImageList::CHalvicImageList() = default;

// Destroying the owned images needs the complete CHalvicImage8, which this file includes.
CHalvicImageList::~CHalvicImageList() = default;

// Moves all images in or none. The reserve is the only step that can throw; after it the pushes
// never reallocate. On success rgNew is left holding null pointers.
bool CHalvicImageList::Append(std::vector<std::unique_ptr<CHalvicImage8>>& rgNew)
{
    try
    {
        m_rgImages.reserve(m_rgImages.size() + rgNew.size());
    }
    catch (...)
    {
        return false;
    }
    for (auto& pImage : rgNew)
        m_rgImages.push_back(std::move(pImage));
    return true;
}

// Cuts an image file into cells and appends them; images already in the list stay.
bool CHalvicImageList::Create(const wchar_t* pszPath, int nCellWidth)
{
    if (nCellWidth < 1)
        return false;
    CHalvicImage8 imgStrip;
    if (!pszPath || !imgStrip.LoadFile(pszPath))
        return false;
    return AddStrip(&imgStrip, nCellWidth);
}

bool CHalvicImageList::Add(const wchar_t* pszPath, int nCellWidth)
{
    return Create(pszPath, nCellWidth);
}

bool CHalvicImageList::Add(const wchar_t* pszPath)
{
    std::vector<std::unique_ptr<CHalvicImage8>> rgNew;
    try
    {
        auto pImage = std::make_unique<CHalvicImage8>();
        if (!pszPath || !pImage->LoadFile(pszPath))
            return false;
        rgNew.push_back(std::move(pImage));
    }
    catch (...)
    {
        return false;
    }
    return Append(rgNew);
}

// Cuts whole cells from left to right and drops the remaining columns: a strip 100 wide with cells
// of 32 gives 3 cells and leaves out 4 columns. A strip narrower than one cell adds nothing and
// still succeeds.
bool CHalvicImageList::AddStrip(const CHalvicImage8* pStrip, int nCellWidth)
{
    if (!pStrip || !pStrip->m_pBits || nCellWidth < 1)
        return false;
    const uint32_t nCells = pStrip->m_nWidth / static_cast<uint32_t>(nCellWidth);
    const uint32_t nHeight = pStrip->m_nHeight;
    std::vector<std::unique_ptr<CHalvicImage8>> rgNew;
    try
    {
        // Every cell is allocated before a pixel is copied, and the list changes only in Append,
        // so a failure leaves it as it was.
        rgNew.reserve(nCells);
        for (uint32_t k = 0; k < nCells; ++k)
        {
            auto pCell = std::make_unique<CHalvicImage8>();
            if (!pCell->Create(nCellWidth, nHeight))
                return false;
            rgNew.push_back(std::move(pCell));
        }
    }
    catch (...)
    {
        return false;
    }
    const size_t nRowBytes = size_t(nCellWidth) * sizeof(CPixel8);
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        const CPixel8* pRow = pStrip->GetBuffer(0, static_cast<int>(y));
        for (uint32_t k = 0; k < nCells; ++k)
            std::memcpy(rgNew[k]->GetBuffer(0, static_cast<int>(y)), pRow + size_t(k) * nCellWidth, nRowBytes);
    }
    return Append(rgNew);
}

// The copies are gathered apart before the list grows, so a list can also be added to itself.
bool CHalvicImageList::Add(const CHalvicImageList* pList)
{
    if (!pList)
        return false;
    std::vector<std::unique_ptr<CHalvicImage8>> rgNew;
    try
    {
        rgNew.reserve(pList->m_rgImages.size());
        for (const auto& pImage : pList->m_rgImages)
        {
            auto pCopy = std::make_unique<CHalvicImage8>();
            // An image without pixels becomes an empty entry instead of being skipped, which keeps
            // the later images at their relative positions.
            if (pImage->m_pBits && !pCopy->DuplicateFrom(pImage.get()))
                return false;
            rgNew.push_back(std::move(pCopy));
        }
    }
    catch (...)
    {
        return false;
    }
    return Append(rgNew);
}

// A null image or one without pixels appends an empty entry and succeeds, unlike a null list,
// which is refused.
bool CHalvicImageList::Add(const CHalvicImage8* pImage)
{
    std::vector<std::unique_ptr<CHalvicImage8>> rgNew;
    try
    {
        auto pCopy = std::make_unique<CHalvicImage8>();
        if (pImage && pImage->m_pBits && !pCopy->DuplicateFrom(pImage))
            return false;
        rgNew.push_back(std::move(pCopy));
    }
    catch (...)
    {
        return false;
    }
    return Append(rgNew);
}

// Rescales the images from nFirst up to but not including nLast to one width, keeping each one's
// proportions. A failure midway returns false with the earlier images already resized.
bool CHalvicImageList::Resize(int nWidth, int nFirst, int nLast)
{
    if (nFirst == -1)
        nFirst = 0;
    // The end is exclusive, so Size() takes in the last image.
    if (nLast == -1)
        nLast = Size();
    if (nWidth < 1 || nFirst < 0 || nFirst > nLast || nLast > Size())
        return false;
    CHalvicImage8 imgTemp;
    for (int i = nFirst; i < nLast; ++i)
    {
        CHalvicImage8* pImage = m_rgImages[i].get();
        if (!pImage->m_pBits)
            continue;
        // The product is formed in 64 bits so that it cannot overflow before the division, which
        // rounds down: 48 x 32 at width 20 gives 640 / 48 = 13 rows.
        const int64_t nHeight = int64_t(pImage->m_nHeight) * nWidth / pImage->m_nWidth;
        if (nHeight > INT32_MAX)
            return false;
        if (!FastSubSampleResize(pImage, &imgTemp, nWidth, static_cast<int>(nHeight), ICON_RESIZE_SAMPLES, CRectI()) ||
            !pImage->DuplicateFrom(&imgTemp))
            return false;
    }
    return true;
}

// Destroys the images too, so pointers to them taken earlier are no longer valid.
void CHalvicImageList::Free()
{
    m_rgImages.clear();
}
