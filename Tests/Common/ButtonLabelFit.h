// Whether a button shows its whole label: the rendered label, with the icon beside it, inside the button's width with
// a few pixels to its edges, and in combo mode clear of the drop-down arrow at the right end. A label that the button
// cut to its width fits by construction; what this catches is a text that only fits before the icon or the arrow take
// their room, which the window then shows cut off at the edge or run into the arrow. Meaningful with the real text
// backend.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Lib/RenderWindow/Controls/Button.h"

namespace ButtonLabelFit
{
inline ::testing::AssertionResult LabelFits(const CSButton& button)
{
    const int W = button.m_rectInParent.width;
    const int Tw = static_cast<int>(button.GetLabelPicture().m_nWidth);
    if (Tw == 0)
        return ::testing::AssertionSuccess();
    const CHalvicImage8& icon = button.GetIconPicture();
    const bool bIconBeside = icon.m_pBits && !button.IsIconAbove();
    const int nBeside = bIconBeside ? static_cast<int>(icon.m_nWidth) + CSButton::ICON_GAP : 0;
    // Icon and label are centred together; the label takes the right part of that run.
    const int nLeft = (W - Tw - nBeside) / 2;
    const int nRight = nLeft + nBeside + Tw;
    // A label keeps the half of the clipping margin from each edge, as a cut label does; a combo's arrow cell has its
    // own room around the arrow.
    const int nEdge = CSButton::LABEL_MARGIN / 2;
    const int nRoom = button.IsComboMode() ? W - CSButton::COMBO_ARROW_SIZE : W - nEdge;
    std::string szText;
    for (const wchar_t* p = button.GetText(); *p; ++p)
        szText.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    if (nLeft < nEdge || nRight > nRoom)
        return ::testing::AssertionFailure() << "button " << button.m_nID << " \"" << szText << "\": label " << Tw
                                             << " px" << (nBeside ? " beside an icon" : "") << " runs from " << nLeft
                                             << " to " << nRight << ", the room is " << nEdge << " to " << nRoom;
    return ::testing::AssertionSuccess();
}
} // namespace ButtonLabelFit
