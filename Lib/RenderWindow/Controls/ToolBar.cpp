// The toolbar: its items, the buttons made from them, the square layout and the click relay.
#include "Lib/RenderWindow/Controls/ToolBar.h"

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Where a new button sits until the first layout, and its z-order among the bar's children.
const wxRect INITIAL_BUTTON_RECT(0, 0, 20, 20);
constexpr int BUTTON_Z_ORDER = 1;
// The bar's id goes into the high half of the relayed wParam.
constexpr int BAR_ID_SHIFT = 16;
} // namespace

CSToolBar::CSToolBar() = default;

CSToolBar::~CSToolBar()
{
    // Inside a destructor the call runs this class's Free, while the item list and the icons still
    // exist.
    Free(true);
}

void CSToolBar::AddItem(int nIconIndex, const wchar_t* pszName, const wchar_t* pszTip, bool bAutoCheck,
                        bool bGapBefore)
{
    if (static_cast<int>(m_rgItems.size()) >= MAX_ITEMS)
        return;
    _TOOLBAR_ITEM_ item;
    item.nIconIndex = nIconIndex;
    // The cut sets in one character before the field is full: a caption of 15 characters or more
    // keeps its first 13 followed by "..", a tip of 127 or more its first 125.
    sscpy(item.szName, NAME_CHARS, pszName);
    sscpy(item.szTip, TIP_CHARS, pszTip);
    item.bAutoCheck = bAutoCheck;
    item.bGapBefore = bGapBefore;
    m_rgItems.push_back(item);
}

bool CSToolBar::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                       const wchar_t* pszStripFile)
{
    if (!CSprite::Create(pParent, pWnd, nID, rect, nZOrder))
        return false;
    const CBasicImageResource& res = g_App.m_BasicRes;
    const std::wstring szFile = pszStripFile ? pszStripFile : L"";
    // The second load runs only when the first fails, so a strip in the skin folder takes
    // precedence over the basic one. A null or empty file name fails here, after the sprite itself
    // was created.
    if (szFile.empty() || (!m_listIcons.Create(res.GetSkinPath(szFile).c_str(), CELL_WIDTH) &&
                           !m_listIcons.Create(res.GetResourcePath(szFile).c_str(), CELL_WIDTH)))
        return false;

    // An index outside the strip would address an icon that does not exist: such an item gets no button.
    for (auto it = m_rgItems.begin(); it != m_rgItems.end();)
    {
        // With 10 icons the indices 0 to 9 stay. erase returns the item that follows, so the
        // iterator moves on only when nothing was removed.
        if (!it->pButton && (it->nIconIndex < 0 || it->nIconIndex >= m_listIcons.Size()))
            it = m_rgItems.erase(it);
        else
            ++it;
    }
    for (_TOOLBAR_ITEM_& item : m_rgItems)
    {
        if (item.pButton)
            continue;
        auto* pButton = new CSButton();
        pButton->m_bAutoDelete = true;
        // The id is the icon index + 1, so index 0 gives id 1. Two items with the same icon would
        // share an id, and neither GetChildById nor the click message could tell them apart.
        if (!pButton->Create(this, nullptr, static_cast<unsigned int>(item.nIconIndex + 1), INITIAL_BUTTON_RECT,
                             BUTTON_Z_ORDER, item.szName[0] ? item.szName : nullptr, nullptr, /*bIconAbove=*/true))
        {
            // Until AppendChild hands the button to the bar it belongs to this function, which
            // must delete it on failure.
            delete pButton;
            return false;
        }
        pButton->SetIcon(m_listIcons[static_cast<unsigned>(item.nIconIndex)]);
        if (item.bAutoCheck)
            pButton->SetAutoCheckButton();
        if (item.szTip[0])
            pButton->SetTip(item.szTip);
        item.pButton = pButton;
        AppendChild(pButton);
    }
    return true;
}

void CSToolBar::MoveSprite(const wxRect& rect)
{
    MoveSprite(rect.x, rect.y, rect.width, rect.height);
}

void CSToolBar::MoveSprite(int x, int y, int cx, int cy)
{
    // Qualified to reach the base class: an unqualified call would pick the rectangle overload
    // above, which forwards here and would recurse without end.
    CMessageSprite::MoveSprite(wxRect(x, y, cx, cy));
    const bool bRow = cy < cx;
    const int nSide = bRow ? cy : cx;
    int p = 0;
    for (_TOOLBAR_ITEM_& item : m_rgItems)
    {
        // Three items with squares of 28 and a gap before the third sit at 0, 28 and 66, for a
        // total of 94.
        if (item.bGapBefore)
            p += GAP;
        if (item.pButton)
        {
            if (bRow)
                item.pButton->MoveSprite(p, 0, nSide, nSide);
            else
                item.pButton->MoveSprite(0, p, nSide, nSide);
        }
        // An item without a button still takes its square, which keeps the total equal to what
        // GetTotalSize gives for the same side.
        p += nSide;
    }
    m_nTotalLength = p;
}

// Needs no earlier layout, so an owner can ask for the length before sizing the bar. Called before
// Create, it also counts items that Create will drop for a bad icon index.
int CSToolBar::GetTotalSize(int nSide) const
{
    int n = 0;
    for (const _TOOLBAR_ITEM_& item : m_rgItems)
        n += nSide + (item.bGapBefore ? GAP : 0);
    return n;
}

void CSToolBar::Free(bool bAll)
{
    // This only forgets the button pointers; the buttons are children of the bar and go with it in
    // the base Free.
    m_rgItems.clear();
    m_listIcons.Free();
    CMessageSprite::Free(bAll);
}

bool CSToolBar::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Button 3 on a bar with id 100 arrives at the parent as 3 + 100 x 65536 = 6553603. The id is
    // widened before the shift so its upper bits are not lost, and button ids must stay below
    // 65536 to keep the halves apart.
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED)
        PostToParent(MSG_BUTTON_CLICKED, pMes->wParam + (static_cast<uint64_t>(m_nID) << BAR_ID_SHIFT), 0);
    return CMessageSprite::ProcessMessage(pMes);
}
