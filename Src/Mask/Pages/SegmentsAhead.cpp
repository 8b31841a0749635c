// The segment map made ahead: CImageSegment on a thread of its own, reading the photo in place.
#include "Src/Mask/Pages/SegmentsAhead.h"

#include <system_error>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"

CSegmentsAhead::~CSegmentsAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CSegmentsAhead::Start(const CHalvicImage16& photo)
{
    if (m_bStarted || !photo.m_pBits)
        return false;
    try
    {
        m_thread = std::thread([this, pPhoto = &photo] {
            CImageSegment segment;
            // The segmentation only reads its source.
            segment.m_pSrcImage = const_cast<CHalvicImage16*>(pPhoto);
            segment.m_pDstImage = nullptr;
            segment.m_pParam = &m_chMap;
            m_bOk = segment.DoAlgorithm() && m_chMap.m_pBits != nullptr;
            m_bEnded = true;
        });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    m_bStarted = true;
    return true;
}

bool CSegmentsAhead::Take(CChannel16& chMap)
{
    if (!IsPending())
        return false;
    m_thread.join();
    m_bTaken = true;
    if (!m_bOk)
        return false;
    SwapPlanes(chMap, m_chMap);
    m_chMap.Free();
    return true;
}
