// The mask document: creation from the opener's image, the channel list and its lock.
#include "Src/Mask/Document/MaskDoc.h"

#include "Lib/ImageCore/CoreUtil.h"

// Holds the images and channels of one document and gathers what changed in them. Free empties the
// channel list under m_csLock, while m_csChanged guards the gathered area. Both setters store
// where a change lies before raising m_bContentChanged, so a reader who sees the flag finds the
// place already recorded.
CMaskDoc::~CMaskDoc()
{
    Free();
}

bool CMaskDoc::Create(const CHalvicImage16* pSource)
{
    if (!pSource || !pSource->m_pBits)
    {
        m_imgWork.Free();
        m_imgSource.Free();
        return false;
    }
    if (!m_imgWork.DuplicateFrom(pSource) || !m_imgSource.DuplicateFrom(&m_imgWork))
    {
        // Never a working image without its source copy: the page compares the two.
        m_imgWork.Free();
        m_imgSource.Free();
        return false;
    }
    return true;
}

bool CMaskDoc::PrepareMask(int nCount)
{
    for (int i = 0; i < nCount; ++i)
        m_rgpChannels.push_back(std::make_shared<CChannel8>());
    return true;
}

void CMaskDoc::Free()
{
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    m_rgpChannels.clear();
}

void CMaskDoc::Lock(bool bEnter)
{
    // The mutex is recursive: one thread may nest calls, but each true needs its own false from
    // that same thread.
    if (bEnter)
        m_csLock.lock();
    else
        m_csLock.unlock();
}

CChannel8* CMaskDoc::GetChannel(int i) const
{
    if (i < 0 || size_t(i) >= m_rgpChannels.size())
        return nullptr;
    return m_rgpChannels[size_t(i)].get();
}

void CMaskDoc::SetContentChangedFlag()
{
    {
        std::lock_guard<std::mutex> lock(m_csChanged);
        m_bChangedAnywhere = true;
    }
    m_bContentChanged = true;
}

void CMaskDoc::SetContentChangedFlag(const CRectI& rcChanged)
{
    {
        std::lock_guard<std::mutex> lock(m_csChanged);
        // Boxes merge: 10x10 changes at (0,0) and (90,90) become one 100x100 area.
        m_rcChanged = BoundingRect(m_rcChanged, rcChanged);
    }
    m_bContentChanged = true;
}

bool CMaskDoc::TakeChangedArea(CRectI* pChanged)
{
    std::lock_guard<std::mutex> lock(m_csChanged);
    *pChanged = m_rcChanged;
    // Read before the reset below; m_bContentChanged is left as it is.
    const bool bPlaced = !m_bChangedAnywhere;
    m_rcChanged = CRectI();
    m_bChangedAnywhere = false;
    return bPlaced;
}

void CMaskDoc::SetPath(const wchar_t* pszPath)
{
    sscpy(m_szPath, MASK_DOC_PATH_LEN, pszPath);
}
