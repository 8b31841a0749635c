// Selections for the editor tests: the document's selection plane at canvas size filled from a function, or a
// rectangle of one value.
#pragma once

#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"

// The selection: a canvas-size plane with v(x, y).
inline void SetTestSelection(COVDoc& doc, const std::function<uint8_t(int x, int y)>& fnValue)
{
    CChannel8& ch = doc.m_chSelection;
    ASSERT_TRUE(ch.Create(static_cast<uint32_t>(doc.m_sizeCavas.width), static_cast<uint32_t>(doc.m_sizeCavas.height)));
    for (int y = 0; y < static_cast<int>(ch.m_nHeight); ++y)
        for (int x = 0; x < static_cast<int>(ch.m_nWidth); ++x)
            ch.Set(x, y, fnValue(x, y));
}

// A selection of the rectangle at value v, 0 elsewhere.
inline void SetTestSelectionRect(COVDoc& doc, int x0, int y0, int w, int h, uint8_t v = 255)
{
    SetTestSelection(doc, [=](int x, int y) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h ? v : uint8_t(0); });
}
