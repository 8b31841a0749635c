// The fixture of the tests of the in/out matting's further operations: an engine with a flat source, a status map
// and two estimate images set up directly (all unknown, no estimates), ready for a test to paint its case.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

class InOutMattingExtra : public ::testing::Test
{
protected:
    void SetUp() override { InitImageCore(); }

    // The 16-bit working pixel that encodes to the 8-bit sRGB levels (r, g, b) component by component.
    static CPixel16 Levels(uint8_t r, uint8_t g, uint8_t b) { return CPixel16(g_sRGB[r], g_sRGB[g], g_sRGB[b]); }
    static CPixel8 Present(uint8_t r, uint8_t g, uint8_t b) { return CPixel8(r, g, b, 255); }

    // Source of w x h in one colour, destination empty, status all unknown, no estimates.
    void Prepare(uint32_t w, uint32_t h, CPixel16 pxSource)
    {
        ASSERT_TRUE(m_src.Create(w, h));
        std::fill(m_src.m_pBits, m_src.m_pBits + m_src.m_nTotalPixel, pxSource);
        ASSERT_TRUE(m_matting.m_chStatus.Create(w, h));
        std::fill(m_matting.m_chStatus.m_pBits, m_matting.m_chStatus.m_pBits + w * h, INOUT_STATUS_UNKNOWN);
        ASSERT_TRUE(m_matting.m_imgFore.Create(w, h));
        ASSERT_TRUE(m_matting.m_imgBack.Create(w, h));
        std::fill(m_matting.m_imgFore.m_pBits, m_matting.m_imgFore.m_pBits + w * h, CPixel8());
        std::fill(m_matting.m_imgBack.m_pBits, m_matting.m_imgBack.m_pBits + w * h, CPixel8());
        m_matting.m_pSrcImage = &m_src;
    }

    CPixel8& Fore(int x, int y) { return *m_matting.m_imgFore.GetBuffer(x, y); }
    CPixel8& Back(int x, int y) { return *m_matting.m_imgBack.GetBuffer(x, y); }
    void SetStatus(int x, int y, uint8_t v) { m_matting.m_chStatus.Set(x, y, v); }

    CHalvicImage16 m_src;
    CInOutMatting m_matting;
};
