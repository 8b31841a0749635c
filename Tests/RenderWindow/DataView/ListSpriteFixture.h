// What the list and photo-list tests share: a list on a message-sprite parent in the harness window (tips counted,
// drags possible), laid out at LIST_W x LIST_H in the icon mode (three columns of 110 x 130 cells), the list's
// protected state opened for tests, and the selection flags written as a string ("x.x" = items 0 and 2 selected).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/DataView/ListSprite.h"
#include "Lib/RenderWindow/DataView/PhotoList.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace ListSpriteTest
{
constexpr int LIST_X = 20;
constexpr int LIST_Y = 10;
constexpr int LIST_W = 400;
constexpr int LIST_H = 300;
// The icon mode's cell.
constexpr int CELL_W = 110;
constexpr int CELL_H = 130;

// Opens what the render pass and the input work on.
template <class TList>
class TOpenList : public TList
{
public:
    using TList::m_bmpHoverFrame;
    using TList::m_bmpSelectionFrame;
    using TList::m_nHovered;
    using TList::m_rgpItems;
    using TList::ScrollTo;
};
using COpenList = TOpenList<CListSprite>;
using COpenPhotoList = TOpenList<CSPhotoList>;

// The selection as a string: 'x' for a selected item, '.' for another.
inline std::string Selection(const CListSprite& list)
{
    std::string sz;
    for (int i = 0; i < list.GetItemCount(); i++)
        sz += list.GetItem(i)->m_bSelected ? 'x' : '.';
    return sz;
}

// Selects exactly the items marked 'x', with no message.
inline void SetSelection(CListSprite& list, const std::string& sz)
{
    for (int i = 0; i < list.GetItemCount(); i++)
        list.GetItem(i)->m_bSelected = i < static_cast<int>(sz.size()) && sz[static_cast<size_t>(i)] == 'x';
}

// A flat picture.
inline void Fill(CHalvicImage8& img, int w, int h, CPixel8 colour)
{
    ASSERT_TRUE(img.Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
    std::fill_n(img.m_pBits, img.m_nTotalPixel, colour);
}

// A harness window with a parent sprite; the list is created and adopted by the test through CreateList.
class CListFixture : public ControlTest::CControlFixture
{
protected:
    // Creates the list on the parent and lays it out at (LIST_X, LIST_Y, LIST_W, LIST_H).
    template <class TList>
    void CreateList(TList& list)
    {
        ASSERT_TRUE(list.Create(&m_parent, nullptr, 7, wxRect(LIST_X, LIST_Y, LIST_W, LIST_H), 2));
        Adopt(list);
        list.MoveSprite(LIST_X, LIST_Y, LIST_W, LIST_H);
    }
    // n items named "item 0", "item 1", ... with no pictures, laid out at once (sorted by name keeps the order for
    // fewer than 11 items).
    static void AddItems(CListSprite& list, int n)
    {
        for (int i = 0; i < n; i++)
            ASSERT_EQ(i, list.AddItem((L"item " + std::to_wstring(i)).c_str(), nullptr, static_cast<unsigned>(i)));
    }
    // The client point at the centre of an item as the list shows it now.
    static wxPoint Centre(const CListSprite& list, int nIndex)
    {
        const CListItem* p = list.GetItem(nIndex);
        const wxPoint ptScroll = list.GetScrollOffset();
        return wxPoint(p->m_ptCurrent.x + p->m_size.x / 2 - ptScroll.x, p->m_ptCurrent.y + p->m_size.y / 2 - ptScroll.y);
    }
    // The messages of one id posted to the receiver, as "id(index,item k)" with the index signed and the item named
    // by its index in the list ("0" for none), joined by blanks.
    std::string Posted(const CListSprite& list, const CMessageSprite* pTo, uint32_t nMessage) const
    {
        std::string sz;
        for (const SPRITE_MES& m : m_h.Messages().To(pTo, nMessage))
        {
            std::string szItem = "0";
            for (int i = 0; i < list.GetItemCount(); i++)
                if (reinterpret_cast<intptr_t>(list.GetItem(i)) == static_cast<intptr_t>(m.lParam))
                    szItem = "item" + std::to_string(i);
            if (!sz.empty())
                sz += ' ';
            sz += std::to_string(m.nMessage) + "(" + std::to_string(static_cast<int64_t>(m.wParam)) + "," + szItem + ")";
        }
        return sz;
    }
    // The same for what the list told its parent.
    std::string ToParent(const CListSprite& list, uint32_t nMessage) const { return Posted(list, &m_parent, nMessage); }
};
} // namespace ListSpriteTest
