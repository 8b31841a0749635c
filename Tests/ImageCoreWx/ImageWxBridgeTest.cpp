// The 8-bit image to and from wxImage, with and without alpha; needs no display.
#include "Lib/ImageCore/HalvicImage.h"

#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>
#include <wx/image.h>

// Sends one noise image out and back per alpha setting, then checks that null, invalid and empty
// images are refused.
TEST(ImageWxBridge, RoundTripsWithAndWithoutAlpha)
{
    auto pSrc = TestImages::Noise8(37, 23, /*nSeed=*/3, /*bNoisyAlpha=*/true);
    for (bool bAlpha : {true, false})
    {
        SCOPED_TRACE(bAlpha);
        wxImage image;
        ASSERT_TRUE(pSrc->ConvertToImage(image, bAlpha));
        EXPECT_EQ(bAlpha, image.HasAlpha());
        // A round trip alone would still pass if both directions swapped red and blue, so the
        // wxImage is read directly.
        EXPECT_EQ(pSrc->GetPixel(4, 2).r, image.GetRed(4, 2));
        EXPECT_EQ(pSrc->GetPixel(4, 2).b, image.GetBlue(4, 2));
        CHalvicImage8 back;
        ASSERT_TRUE(back.GetFromImage(&image));
        // Alpha is compared only when it was carried across; otherwise the source's noisy values
        // are lost.
        EXPECT_TRUE(TestImages::ImagesNear(*pSrc, back, 0, /*bAlpha=*/bAlpha));
        if (!bAlpha)
        {
            EXPECT_EQ(255, back.GetPixel(0, 0).a);
        }
    }
}

TEST(ImageWxBridge, RefusesMissingOrInvalidImages)
{
    CHalvicImage8 img;
    wxImage invalid;
    EXPECT_FALSE(img.GetFromImage(nullptr));
    EXPECT_FALSE(img.GetFromImage(&invalid));
    wxImage out;
    // Both loads above must fail, so img still has no pixels here.
    EXPECT_FALSE(img.ConvertToImage(out, false)); // empty image
}
