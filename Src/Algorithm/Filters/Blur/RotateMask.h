// Turns an 8-bit plane (an aperture or star picture) about its centre with bilinear sampling, for the lens blur and
// the starlight filter.
#pragma once

class CChannel8;

// pDst becomes a plane of pSrc's size whose pixel (x, y) samples pSrc at (x, y) turned about the centre
// (width / 2, height / 2) by dAngle radians (the point turn of the free rotation); samples outside the plane take
// the nearest edge pixel. Each bilinear step is truncated to an 8-bit level. False when pSrc has no plane, pDst is
// pSrc, the angle is not a finite number or pDst cannot be sized.
bool RotateMask(const CChannel8* pSrc, CChannel8* pDst, double dAngle);
