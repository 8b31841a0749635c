// CSMaskList: the rows of the saved-masks panel, one 50-pixel row a saved mask with its 40-pixel thumbnail in a frame
// and its name. Each row draws from the list's own copy of the thumbnail, so the document's masks can be replaced
// or deleted on the main thread while the render thread draws the rows.
// Threads: SetRows on the main thread under the render lock; DrawItem on the render thread under the render lock and
// the list's sprite lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"

class CSMaskList : public CFlatSimpleList
{
public:
    // Row height and the frame, thumbnail and name places inside a row (list client coordinates, row top at 0).
    static constexpr int ROW_HEIGHT = 50;
    static constexpr int FRAME_X = 4;
    static constexpr int FRAME_Y = 4;
    static constexpr int FRAME_SIZE = 42;
    static constexpr int THUMB_X = 5;
    static constexpr int THUMB_Y = 5;
    static constexpr int THUMB_SIZE = 40;
    static constexpr int NAME_X = 50;
    static constexpr int NAME_Y = 5;
    // The selected row's band, of 256.
    static constexpr int SELECTED_BAND_STRENGTH = 64;

    // One row to show: a name and the thumbnail to copy (null or empty: the row is not added).
    struct ROW
    {
        std::wstring szName;
        const CHalvicImage8* pThumb = nullptr;
        uint32_t nData = 0; // the row's value (the panel keeps the mask's index there)
    };

    CSMaskList();
    ~CSMaskList() override;

    // Replaces every row, copying each thumbnail, under the render lock. False when a copy or a row cannot be made
    // (the rows made so far stay).
    bool SetRows(const std::vector<ROW>& rgRows);
    // The row's own thumbnail copy; null outside the rows.
    const CHalvicImage8* GetRowThumb(int nRow) const;

    bool DrawItem(int nItem) override;

private:
    std::vector<std::unique_ptr<CHalvicImage8>> m_rgThumbs; // one a row, in row order; changed under m_csLock
};
