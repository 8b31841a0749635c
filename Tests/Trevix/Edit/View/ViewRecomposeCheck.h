// What the tests of the tools that recompose only a part of the edit view after a change share: the whole
// recomposition of what a view shows, to compare its composite with byte for byte, and a stamp on a composite pixel
// a change does not reach, which stays only when the view recomposed a part and not the whole.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"

namespace ViewRecomposeCheck
{
// A display pixel no composition makes: the composite is always opaque.
const CPixel8 STAMP(1, 2, 3, 0);

// The whole composite of the view's shown part at its ratio and size, made afresh from its document.
inline std::unique_ptr<CHalvicImage8> WholeComposite(CSEditView& view)
{
    const wxRect r = view.m_rectSrcShow;
    CHalvicImage16 work;
    auto pPicture = std::make_unique<CHalvicImage8>();
    EXPECT_TRUE(ComposeView(*view.GetDoc(), CRectI(r.x, r.y, r.width, r.height), view.GetRatio(),
                            view.m_rectPicture.width, view.m_rectPicture.height, &work, pPicture.get()));
    return pPicture;
}

// Puts the stamp on the view's composite at composite pixel pt.
inline void Stamp(CSEditView& view, wxPoint pt)
{
    std::lock_guard<std::recursive_mutex> own(view.m_csLock);
    *const_cast<CHalvicImage8&>(view.GetCompositePicture()).GetBuffer(pt.x, pt.y) = STAMP;
}

// The view's composite equals its whole recomposition byte for byte, but for the stamped pixel, which must still
// hold the stamp (the change was recomposed in part) and then takes its right value again.
inline void ExpectWholeButTheStamp(CSEditView& view, wxPoint ptStamp, const char* pszWhen)
{
    const std::unique_ptr<CHalvicImage8> pWhole = WholeComposite(view);
    const CHalvicImage8& whole = *pWhole;
    const CHalvicImage8& shown = view.GetCompositePicture();
    ASSERT_EQ(whole.m_nWidth, shown.m_nWidth) << pszWhen;
    ASSERT_EQ(whole.m_nHeight, shown.m_nHeight) << pszWhen;
    EXPECT_EQ(STAMP, shown.GetPixel(ptStamp.x, ptStamp.y)) << pszWhen << ": the view recomposed the whole";
    {
        std::lock_guard<std::recursive_mutex> own(view.m_csLock);
        *const_cast<CHalvicImage8&>(shown).GetBuffer(ptStamp.x, ptStamp.y) = whole.GetPixel(ptStamp.x, ptStamp.y);
    }
    EXPECT_EQ(0, std::memcmp(whole.m_pBits, shown.m_pBits, whole.m_nbyteSize)) << pszWhen;
}
} // namespace ViewRecomposeCheck
