// CSListColumnPage: a side page of the editor whose body is a list right of a column of buttons, both the page's
// height (the layers, saved-masks and history panels). It makes both children, keeps them laid out when the page
// moves, and fills the column with the page's buttons.
// Threads: main thread; the children draw on the render thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"

class CFlatSimpleList;

class CSListColumnPage : public CSTabPage
{
public:
    // One icon button of the column: its id, rectangle in the column, tip's string key and icon cell.
    struct COLUMN_BUTTON
    {
        uint32_t nID;
        wxRect rect;
        const char* pszTip;
        int nIconCell;
    };

    using CSTabPage::MoveSprite;
    // The list right of the button column, both the page's height.
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override;

protected:
    // What CreateListAndColumn makes.
    struct COLUMN_LAYOUT
    {
        unsigned int nListID;
        unsigned int nColumnID;
        int nZOrder;
        int nColumnWidth;
        // The column's background is left clear but no darker than this pixel's grey of the frame picture (when
        // the picture has the pixel).
        const CHalvicImage8* pFrame;
        wxPoint ptFrameLight;
    };

    CSListColumnPage(const wchar_t* pszName, CFlatSimpleList& list);

    // Makes the list and then the column at the page's current size, the column holding the buttons with their
    // icons from the list of pictures, and appends both; false at the first part that cannot be made.
    bool CreateListAndColumn(const COLUMN_LAYOUT& layout, const COLUMN_BUTTON* pButtons, size_t nButtons,
                             const CHalvicImageList& icons);

    CPanelSprite m_Column;

private:
    CFlatSimpleList& m_rList; // the derived page's member
    int m_nColumnWidth = 0;
};
