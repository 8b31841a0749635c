// The alignment map of one shot onto a reference shot, and the block grid the shake map fills while it measures
// it: one cell record per block of the reference photo. Both live in memory only.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImageTemp.h"

#include <cstdint>

// The affine map from a reference pixel (x, y) to the matching position (X, Y) in an aligned shot:
// X = a x + b y + c, Y = d x + e y + f. Copied by value; a new map is the valid identity.
struct SHAKE_MAP
{
    uint8_t bValid = 1;       // 1 when the map holds the identity or a fitted map
    double a = 1, b = 0, c = 0;
    double d = 0, e = 1, f = 0;
    int32_t nReserved = 256;  // not read
    double dQuality = 1.0;    // after a fit: share of matched blocks that agree with the map; not read
};

class CShakeMapData
{
public:
    // One block of the grid. The constructor clears only the rectangle; the shake map fills the rest when it
    // searches the block.
    struct MAP_RECT
    {
        CRectI rect;    // the block in reference coordinates
        double dx;      // displacement of the best match (whole numbers)
        double dy;
        double dLum;    // mean brightness of the matched block minus that of the reference block
        uint8_t nState; // 0 texture-poor, 1 matched, 3 not matched or not searched
        double dScore;  // correlation of the best match

        MAP_RECT() : rect(0, 0, 0, 0) {}
    };

    // Block states.
    static constexpr uint8_t STATE_TEXTURE_POOR = 0;
    static constexpr uint8_t STATE_MATCHED = 1;
    static constexpr uint8_t STATE_UNMATCHED = 3;

    CShakeMapData() = default;
    ~CShakeMapData() = default;
    CShakeMapData(const CShakeMapData&) = delete;
    CShakeMapData& operator=(const CShakeMapData&) = delete;

    // Sizes the grid for a picture of nWidth x nHeight in blocks of nBlockSize: width / block columns and height /
    // block rows (a partial block at the right or bottom edge is not covered). Does nothing when all three equal
    // the stored values. False for a block size below 1 or when the grid cannot be had.
    bool Create(int nWidth, int nHeight, int nBlockSize);
    // Releases the grid and marks the result map invalid.
    void Free();

    MAP_RECT* GetRect(int nCol, int nRow) const { return m_March.GetBuffer(nCol, nRow); }

    SHAKE_MAP m_Result;                    // the fitted map
    CHalvicImageTemp<MAP_RECT> m_March;    // one cell a block, m_nCols x m_nRows
    int m_nBlockSize = 0;
    int m_nCols = 0;
    int m_nRows = 0;
    int m_nWidth = 0;                      // the picture the grid was made for
    int m_nHeight = 0;
};
