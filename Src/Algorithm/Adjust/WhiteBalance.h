// White balance: each colour channel scaled so that a reference colour becomes neutral grey. The reference is given
// by the caller (the white-balance dialog's clicked colour, the colour balance of the colour adjustment) or found
// among the most neutral mid-tone pixels of the auto-levelled picture (the editor's automatic command, history step
// 15). Runs on the calling thread; the curve pass uses the helper pool on large pictures.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// Mode of the reference colour, carried in its alpha slot: 0 asks for the automatic choice; any other value makes
// b, g and r the reference (callers pass WHITE_BALANCE_GIVEN).
constexpr uint16_t WHITE_BALANCE_AUTOMATIC = 0;
constexpr uint16_t WHITE_BALANCE_GIVEN = 65535;

class CWhiteBalance : public CAlgorithm
{
public:
    // The parameter: the reference colour as a bare pixel.
    using _PARAM_ = CPixel16;

    CWhiteBalance();
    ~CWhiteBalance() override;

    // The parameter is a bare CPixel16 of 8 bytes (b, g, r, mode), not a sized record; it is copied into m_pxRef.
    // The destination (created at the source's size, or the source itself) becomes the balanced picture: in the
    // automatic mode the auto-levelled source balanced towards the colour AutoChooseColor finds. False, with the
    // destination untouched, without a source, destination or parameter, or when memory runs out.
    bool DoAlgorithm() override;

    // Auto-levels the source into the destination (cut 0) and sets b, g and r of m_pxRef to the mean colour of the
    // most neutral mid-tone pixels there (of the whole picture when 12 or fewer are mid-tones). False, with the
    // destination untouched, when the destination cannot be made or memory runs out.
    bool AutoChooseColor();
    // Corrects the destination in place towards m_pxRef (adjusted as MakeBalanceCurves does). False when memory
    // runs out.
    bool WhiteBalance();

    CPixel16 m_pxRef; // the reference colour of the current run
};

// The blue, green and red curves (back to back, 3 x 65536 entries) that turn pxRef neutral: components below 4096
// raised towards it, all three halved when one is above 58000, then each channel a line curve of gain
// grey / component with a shoulder of 20000 levels.
void MakeBalanceCurves(CPixel16 pxRef, uint16_t* pCurves);
