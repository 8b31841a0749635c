// The shape button bar of the lens blur and starlight dialogs.
#include "Src/Dialogs/Filters/ShapePictureBar.h"

#include <algorithm>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Cuts a strip of pictures into check buttons laid out on a panel, and hands out plane 1 of a
// chosen picture. Create fills the picture list, shrinks each picture into the icon list and then
// builds the panel from the icons. It sets the count and cell size last, so after a failed Create
// the count stays 0 and Check and GreenPlane find no pictures to work on.
constexpr int GREEN_PLANE = 1;
} // namespace

bool CShapePictureBar::Create(CDialogSprite* pParent, unsigned int nID, const wxRect& rc, const wchar_t* pszFile,
                              int nColumns, int nRows)
{
    m_Pictures.Free();
    m_Icons.Free();
    m_nCount = 0;
    m_nCellSize = 0;
    if (!pParent || nColumns <= 0 || nRows <= 0)
        return false;
    const int nCount = nColumns * nRows;
    // A strip with more pictures than the grid is accepted; the surplus gets no button.
    if (!m_Pictures.Create(g_App.m_BasicRes.GetSkinPath(pszFile).c_str(), PICTURE_SIDE) ||
        m_Pictures.Size() < nCount)
        return false;
    // The smaller quotient keeps cells square: 300 x 60 with 6 columns and 1 row gives min(50, 60)
    // = 50, and icons of 46.
    const int nCell = std::min(rc.width / nColumns, rc.height / nRows);
    const int nIcon = nCell - ICON_MARGIN;
    if (nIcon < 1)
        return false;
    for (int i = 0; i < nCount; i++)
    {
        CHalvicImage8 icon;
        if (!FastSubSampleResize(m_Pictures.At(i), &icon, nIcon, nIcon, SHRINK_SAMPLES, CRectI()) ||
            !m_Icons.Add(&icon))
            return false;
    }
    if (!m_Panel.Create(pParent, nullptr, nID, rc, Z_ORDER))
        return false;
    for (int i = 0; i < nCount; i++)
    {
        const wxRect rcItem(nCell * (i % nColumns), nCell * (i / nColumns), nCell, nCell);
        if (!m_Panel.AddItem(static_cast<uint32_t>(i), rcItem, ITEM_KIND, nullptr, nullptr, m_Icons.At(i)))
            return false;
    }
    m_Panel.SetBackground(false);
    pParent->AppendChild(&m_Panel);
    m_nCount = nCount;
    m_nCellSize = nCell;
    return true;
}

void CShapePictureBar::Check(int nIndex)
{
    // An index outside the bar leaves every button unchecked.
    for (int i = 0; i < m_nCount; i++)
        m_Panel.CheckItem(static_cast<uint32_t>(i), i == nIndex);
}

bool CShapePictureBar::GreenPlane(int nIndex, CChannel8* pPlane) const
{
    const CHalvicImage8* pPicture = nIndex < m_nCount ? m_Pictures.At(nIndex) : nullptr;
    return pPicture && pPlane && pPlane->DuplicateFrom(pPicture, GREEN_PLANE);
}
