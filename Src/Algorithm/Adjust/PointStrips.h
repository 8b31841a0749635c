// What the point operations of the adjustments (each output pixel from the same input pixel) share: the start of
// their DoAlgorithm (source, destination and record checked before anything is written), and strip runs: the rows
// are cut into strips for the helper pool, and every strip runs even when the job is aborted, since a point pass is
// short and a destination left half-written would be worse than the wait. Any thread; without a pool the strips run
// in turn.
#pragma once

#include <functional>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// pDst is made ready to receive pSrc's pixels: kept when it is pSrc itself or already of pSrc's size, otherwise
// created at that size. False (pDst untouched) for a null or empty source or a null destination, or when the
// destination cannot be created.
bool PrepareDestination(const CHalvicImage16* pSrc, CHalvicImage16* pDst);

// The shared start of DoAlgorithm: a source with pixels, a destination, the caller's record copied by its size field
// into rParam (a size below 2 refused) and accepted by fnAccept when given, then the destination made ready. False,
// with rParam and the destination untouched, when any of it fails.
template <class T>
bool StartPointRun(CAlgorithm& alg, T& rParam, bool (*pfnAccept)(const T&) = nullptr)
{
    T param;
    if (alg.m_pSrcImage == nullptr || alg.m_pSrcImage->m_pBits == nullptr || alg.m_pDstImage == nullptr ||
        !CopyParamRecord(param, alg.m_pParam) || (pfnAccept != nullptr && !pfnAccept(param)) ||
        !PrepareDestination(alg.m_pSrcImage, alg.m_pDstImage))
        return false;
    rParam = param;
    return true;
}

// Runs fnStrip(0) .. fnStrip(nStrips - 1), each exactly once, on the helper pool; strips the pool skipped for an
// abort run afterwards on this thread (RunEveryRowBand, one row a strip). False when a strip returned false.
bool RunAllStrips(int nStrips, const std::function<bool(int)>& fnStrip);

// Runs fnRows(nFrom, nTo) over nRows rows of nWidth pixels: one call below STRIP_MIN_PIXELS pixels, otherwise strips
// of about STRIP_OWN_PIXELS pixels, every strip done as by RunAllStrips.
bool RunPointRows(int nWidth, int nRows, const std::function<bool(int, int)>& fnRows);
