// The shake map's cell record as the generic raster builds it.
#include "Src/Algorithm/Geometry/ShakeMapData.h"

#include "Lib/ImageCore/HalvicImageTemp.h"

#include <gtest/gtest.h>

TEST(ShakeMapData, RasterOfCellsStartsWithEmptyRectangles)
{
    CHalvicImageTemp<CShakeMapData::MAP_RECT> grid;
    ASSERT_TRUE(grid.Create(6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(grid.GetPixel(x, y).rect, CRectI(0, 0, 0, 0));
    // The slack elements past the grid are records too.
    EXPECT_EQ(grid.m_pData[6 * 4 + 15].rect, CRectI(0, 0, 0, 0));
    EXPECT_EQ(grid.m_nbyteSize, 6u * 4u * sizeof(CShakeMapData::MAP_RECT));
}
