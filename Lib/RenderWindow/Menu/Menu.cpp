// The sprite menu's items, layout, opening, drawing, fade and native conversion.
#include "Lib/RenderWindow/Menu/Menu.h"

#include <algorithm>
#include <cstdlib>

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Skin colours: the icon column and the body, texts enabled and disabled, the separator line.
constexpr int SKIN_ICON_COLUMN = 1;
constexpr int SKIN_BODY = 0;
constexpr int SKIN_TEXT = 5;
constexpr int SKIN_TEXT_DISABLED = 2;
constexpr int SKIN_SEPARATOR = 2;
// Opacity of the body and of the separator line; the body's outer frame is opaque.
constexpr int BODY_ALPHA = 240;
constexpr int FRAME_ALPHA = 255;
constexpr int SEPARATOR_ALPHA = 240;
// Icon strength enabled and disabled (of 256), and the strength of the unchosen items while a choice fades out.
constexpr int ICON_STRENGTH = 256;
constexpr int ICON_STRENGTH_DISABLED = 64;
constexpr int UNCHOSEN_ALPHA = 64;
// The end picture stands this far from the menu's right edge.
constexpr int END_RIGHT_PAD = 4;
// The highlight glides a third of the way each frame and snaps within this many rows.
constexpr int GLIDE_SNAP = 3;
// Opening: items start this many times farther from the anchor (twice for long menus) and glide in.
constexpr int SPREAD_SHORT = 4;
constexpr int SPREAD_LONG = 2;
// ShowMe compares with greater-than, so a menu of exactly 10 items still opens with the short-menu
// spread of 4.
constexpr size_t LONG_MENU_ITEMS = 10;
// The fade: opening halves the distance to opaque and snaps from this alpha on; closing steps down by the step and
// snaps to 0 below the floor.
constexpr int OPEN_SNAP_ALPHA = 240;
constexpr int CLOSE_STEP = 64;
constexpr int CLOSE_SNAP_ALPHA = 15;
constexpr int OPEN_START_ALPHA = 64;

// The static lives inside the function, so it is constructed on the first call and can be set from
// another file's static initialisation.
CSMenu::ScrollBarFactory& Factory()
{
    static CSMenu::ScrollBarFactory s_factory;
    return s_factory;
}

// A null pointer gives an empty string, so optional texts need no test by the caller; longer texts
// lose their end without notice.
std::wstring Cut(const wchar_t* psz, size_t nMax)
{
    std::wstring sz(psz ? psz : L"");
    if (sz.size() > nMax)
        sz.resize(nMax);
    return sz;
}

// The skin colour as an opaque grey of its level.
CPixel8 GreyOf(int nSkin, int nAlpha)
{
    const int v = g_App.m_Skin.m_rgSkinColor[nSkin].GetGray2();
    return CPixel8(static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                   static_cast<uint8_t>(nAlpha));
}

const CHalvicImage8* SharedIcon(int nIndex)
{
    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    if (nIndex >= static_cast<int>(icons.Size()))
        return nullptr;
    const CHalvicImage8* p = icons[nIndex];
    // A list entry without pixels counts as missing too, so callers have one null test before they
    // draw or duplicate the icon.
    return p && p->m_pBits ? p : nullptr;
}

// wx reads '&' in a label as a mnemonic mark: doubled, it shows as itself.
wxString NativeLabel(const std::wstring& szLabel)
{
    wxString sz(szLabel);
    sz.Replace(wxT("&"), wxT("&&"));
    return sz;
}
} // namespace

// OnCreate reads the factory, so a new one affects menus created afterwards; a menu that has its
// bar keeps it.
void CSMenu::SetScrollBarFactory(ScrollBarFactory factory)
{
    Factory() = std::move(factory);
}

CSMenu::CSMenu()
{
    m_nClassID |= SPRITE_KIND_MENU;
}

CSMenu::~CSMenu()
{
    // Out of the window first, so no render pass draws the menu while its items go.
    if (m_pTopWnd)
        m_pTopWnd->ForgetSprite(this);
    // The other menus of a cascade keep plain pointers to this one: they forget it now.
    if (m_pParentMenu)
    {
        if (m_pParentMenu->m_pOpenSubMenu == this)
        {
            m_pParentMenu->m_pOpenSubMenu = nullptr;
            m_pParentMenu->m_nOpenIndex = -1;
        }
        // The loop runs to the end because one sub-menu may hang on several items, and each of
        // those pointers would dangle.
        for (auto& pItem : m_pParentMenu->m_rgItems)
            if (pItem->pSubMenu == this)
                pItem->pSubMenu = nullptr;
    }
    // AddMenuItemI overwrites the parent link when a sub-menu is added to a second menu. The test
    // leaves a link to that other menu alone.
    for (auto& pItem : m_rgItems)
        if (pItem->pSubMenu && pItem->pSubMenu->m_pParentMenu == this)
            pItem->pSubMenu->m_pParentMenu = nullptr;
    // Must follow the unlinking above, because Free drops the items through which the sub-menus
    // are found.
    Free(true);
    m_pScrollBar.reset();
}

// ==================================================================== building

bool CSMenu::AddMenuItem(const wchar_t* pszKey, uint32_t nCommandID, const wchar_t* pszLabel,
                         const wchar_t* pszIconFile, const wchar_t* pszEndText, CSMenu* pSubMenu, int nKind)
{
    CHalvicImage8 imgIcon;
    if (pszIconFile && *pszIconFile)
    {
        const CBasicImageResource& res = g_App.m_BasicRes;
        // The skin's picture wins over the one in the resource folder. When neither loads, the
        // item is not added at all.
        if (!imgIcon.LoadFile(res.GetSkinPath(pszIconFile).c_str()) &&
            !imgIcon.LoadFile(res.GetResourcePath(pszIconFile).c_str()))
            return false;
    }
    // Without an icon file the picture passed here has no pixels, which AddMenuItemI takes as "no
    // icon".
    return AddMenuItemI(pszKey, nCommandID, pszLabel, &imgIcon, pszEndText, pSubMenu, nKind);
}

bool CSMenu::AddMenuItemI(const wchar_t* pszKey, uint32_t nCommandID, const wchar_t* pszLabel,
                          const CHalvicImage8* pIcon, const wchar_t* pszEndText, CSMenu* pSubMenu, int nKind)
{
    const bool bNoKey = !pszKey || !*pszKey;
    auto pItem = std::make_unique<SPRITE_MENU_ITEM>();
    // No key together with command id 0 makes a separator whatever nKind and the label say.
    // Separators skip the duplicate test, so a menu can hold many of them.
    if ((bNoKey && nCommandID == 0) || nKind == MENU_ITEM_SEPARATOR)
    {
        pItem->szKey = Cut(pszKey, SPRITE_MENU_ITEM::MAX_KEY_CHARS);
        pItem->nCommandID = nCommandID;
        pItem->nKind = MENU_ITEM_SEPARATOR;
        pItem->nItemHeight = SPRITE_MENU_ITEM::SEPARATOR_HEIGHT;
    }
    else
    {
        // One shared key or one shared nonzero id is enough to refuse the item: FindItem stops at
        // the first match, so a second item with the same id could not be enabled, checked or
        // given a tip.
        if (FindItem(pszKey, nCommandID) >= 0 || !pszLabel)
            return false;
        pItem->szKey = Cut(pszKey, SPRITE_MENU_ITEM::MAX_KEY_CHARS);
        pItem->nCommandID = nCommandID;
        pItem->nKind = nKind;
        pItem->szLabel = Cut(pszLabel, SPRITE_MENU_ITEM::MAX_LABEL_CHARS);
        // AddMenuItem passes the address of a local picture that is gone after the call, so the
        // item needs a duplicate of its own.
        if (pIcon && pIcon->m_pBits && !pItem->imgIcon.DuplicateFrom(pIcon))
            return false;
        pItem->szEndText = Cut(pszEndText, SPRITE_MENU_ITEM::MAX_END_CHARS);
        pItem->nItemHeight = SPRITE_MENU_ITEM::ITEM_HEIGHT;
        pItem->pSubMenu = pSubMenu;
        // An item may name its own menu as its sub-menu. Such a menu does not become its own
        // parent, and Free and ConvertToWxMenu pass over the link as well.
        if (pSubMenu && pSubMenu != this)
            pSubMenu->m_pParentMenu = this;
    }
    // The render thread walks m_rgItems while it draws, and push_back may move the vector's
    // storage. The item is built completely before the lock is taken.
    CRenderLock lock(m_pTopWnd);
    m_rgItems.push_back(std::move(pItem));
    return true;
}

int CSMenu::FindItem(const wchar_t* pszKey, uint32_t nCommandID) const
{
    // A null or empty key and the id 0 mean "not given" and match nothing; of the two, either
    // match is enough. FindItem(nullptr, 0) is therefore -1 even in a menu with separators of id
    // 0.
    const bool bKey = pszKey && *pszKey;
    for (size_t i = 0; i < m_rgItems.size(); i++)
    {
        const SPRITE_MENU_ITEM& item = *m_rgItems[i];
        if ((bKey && item.szKey == pszKey) || (nCommandID != 0 && item.nCommandID == nCommandID))
            return static_cast<int>(i);
    }
    return -1;
}

void CSMenu::EnableItem(uint32_t nCommandID, bool bEnable)
{
    // Items are looked up by id alone here, in CheckItem and in SetItemTip, so an item added with
    // a key and id 0 cannot be changed through them.
    const int i = FindItem(nullptr, nCommandID);
    if (i >= 0)
        m_rgItems[i]->bEnable = bEnable;
}

void CSMenu::CheckItem(uint32_t nCommandID, bool bCheck)
{
    // Only this item changes, also among radio items: the mark of the previous choice stays until
    // it is cleared with CheckItem or ClearCheck.
    const int i = FindItem(nullptr, nCommandID);
    if (i >= 0)
        m_rgItems[i]->bChecked = bCheck;
}

void CSMenu::ClearCheck()
{
    for (auto& pItem : m_rgItems)
        pItem->bChecked = false;
}

void CSMenu::SetItemTip(uint32_t nCommandID, const wchar_t* pszTip)
{
    const int i = FindItem(nullptr, nCommandID);
    if (i >= 0)
        m_rgItems[i]->szTip = Cut(pszTip, SPRITE_MENU_ITEM::MAX_TIP_CHARS);
}

std::wstring CSMenu::GetTempEndString(const char* pszKey, wchar_t chLetter)
{
    std::wstring sz = Str(pszKey);
    // A space stands for "no letter". If the key's text is "Ctrl", the letter S gives "Ctrl+S" and
    // a space gives plain "Ctrl".
    if (chLetter != L' ')
    {
        sz += L'+';
        sz += chLetter;
    }
    // An end text is short: 63 characters is far more than its column shows.
    if (sz.size() > SPRITE_MENU_ITEM::MAX_LABEL_CHARS)
        sz.resize(SPRITE_MENU_ITEM::MAX_LABEL_CHARS);
    return sz;
}

uint32_t CSMenu::GetAnimationState() const
{
    // DrawAnimation changes the state on the render thread, hence the lock for a plain read.
    CRenderLock lock(m_pTopWnd);
    return m_tagAnimation.nState;
}

void CSMenu::Free(bool bAll)
{
    {
        CRenderLock lock(m_pTopWnd);
        std::vector<std::unique_ptr<SPRITE_MENU_ITEM>> rgItems;
        // The list is emptied before the sub-menus are freed, so a cascade that leads back to this
        // menu finds no items and the recursion ends. The items are destroyed at the end of this
        // block, before the lock is released.
        rgItems.swap(m_rgItems);
        for (auto& pItem : rgItems)
            if (pItem->pSubMenu && pItem->pSubMenu != this)
                pItem->pSubMenu->Free(bAll);
        m_tagAnimation.nState = ANIM_NONE;
        // The measured sizes belong to the dropped items; clearing the flag makes PrepareItems
        // measure whatever is added next.
        m_bPrepared = false;
        m_nHoverIndex = -1;
        m_nClickedIndex = -1;
        m_pOpenSubMenu = nullptr;
        m_nOpenIndex = -1;
    }
    if (bAll)
        CPopupSprite::Free(true);
}

// ==================================================================== opening

void CSMenu::SetOwner(CMessageSprite* pOwner)
{
    // Pointer and id are kept as a pair because OnClick passes both to PostMessageTo. A null owner
    // gets id 0, and OnClick then posts nothing.
    m_pOwner = pOwner;
    m_nOwnerID = pOwner ? g_MemID.FindID(pOwner) : 0;
}

// Renders only pictures that do not exist yet, so a repeated call after a failure goes on where
// the last one stopped.
bool CSMenu::RenderTexts(SPRITE_MENU_ITEM& item)
{
    CBasicImageResource& res = g_App.m_BasicRes;
    if (!item.szLabel.empty() && !item.imgLabel.m_pBits &&
        !res.StringToBitmap(item.szLabel.c_str(), &item.imgLabel, nullptr, 0, 0, nullptr, true))
        return false;
    if (!item.szEndText.empty() && !item.bmpEnd.m_pBits &&
        !res.StringToBitmap(item.szEndText.c_str(), &item.bmpEnd, nullptr, 0, 0, nullptr, true))
        return false;
    // The arrow replaces the end text's picture, even one rendered just above. If the shared arrow
    // icon is missing, the end text stays visible.
    if (item.pSubMenu)
    {
        if (const CHalvicImage8* pArrow = SharedIcon(IconIndex::MENU_SUBMENU_ARROW))
        {
            if (!item.bmpEnd.DuplicateFrom(pArrow))
                return false;
        }
    }
    return true;
}

bool CSMenu::PrepareItems()
{
    if (m_bPrepared)
        return true;
    CRenderLock lock(m_pTopWnd);
    // The menu is as wide as its icon column plus its widest row, and as high as BODY_BORDER plus
    // the heights of all items. The column starts at ICON_COLUMN and is measured apart from the
    // rows, so that labels line up.
    int W = 0, H = BODY_BORDER, C = ICON_COLUMN;
    for (auto& pItem : m_rgItems)
    {
        SPRITE_MENU_ITEM& item = *pItem;
        if (!RenderTexts(item))
            return false;
        int a = ITEM_LEFT_PAD;
        if (item.imgLabel.m_pBits)
            a += static_cast<int>(item.imgLabel.m_nWidth) + LABEL_GAP;
        if (item.bmpEnd.m_pBits)
            a += static_cast<int>(item.bmpEnd.m_nWidth) + END_GAP;
        if (item.imgIcon.m_pBits && static_cast<int>(item.imgIcon.m_nWidth) > C)
            C = static_cast<int>(item.imgIcon.m_nWidth) + ICON_MARGIN;
        W = std::max(W, a + ITEM_RIGHT_PAD);
        H += item.nItemHeight;
    }
    m_nIconWidth = C;
    m_nMenuWidth = W + C;
    m_nMenuHeight = H;
    // Set last: a text that cannot be rendered returns earlier, and the next call then measures
    // again instead of using half-computed sizes.
    m_bPrepared = true;
    return true;
}

// Only stores the values. It has to run before ShowMe, which takes the anchor and the direction
// from here.
void CSMenu::SetPlacement(int nAnchorY, bool bUp, bool bLeft)
{
    m_nAnchorY = nAnchorY;
    m_bUp = bUp;
    m_bLeft = bLeft;
}

bool CSMenu::OnCreate()
{
    // Both an unset factory and a factory that returns null lead to the plain CMenuScrollBar.
    m_pScrollBar = Factory() ? Factory()() : nullptr;
    if (!m_pScrollBar)
        m_pScrollBar = std::make_unique<CMenuScrollBar>();
    // The position and the height of 100 are provisional: ShowMe fits the bar to the visible range
    // on each opening.
    if (!m_pScrollBar->Create(this, nullptr, SCROLLBAR_ID, wxRect(0, 0, CMenuScrollBar::BAR_WIDTH, 100),
                              SCROLLBAR_Z_ORDER))
        return false;
    m_pScrollBar->ShowSprite(false);
    AppendChild(m_pScrollBar.get());
    return true;
}

void CSMenu::ShowMe()
{
    {
        // The whole layout changes under one lock, so the render thread does not draw with a new
        // range and old item places. PrepareItems must have run before, because m_nMenuHeight is
        // used below.
        CRenderLock lock(m_pTopWnd);
        m_nAlpha = OPEN_START_ALPHA;
        // Drawn and target values are set equal, so the highlight does not glide in from where it
        // stood at the last opening.
        m_nTagTop = m_nTagDrawTop = TAG_OFF;
        m_nTagHeight = m_nTagDrawHeight = SPRITE_MENU_ITEM::ITEM_HEIGHT;
        m_nHoverIndex = -1;
        m_nClickedIndex = -1;
        m_bTipShown = false;
        m_tagAnimation.nState = ANIM_OPENING;
        m_bRemoved = false;
        Enable(true);

        const int nCanvasH = m_rectInParent.height;
        const int H = m_nMenuHeight;
        int nTop, nBottom;
        if (m_bUp)
        {
            // Opening upwards, the anchor is the bottom edge. With the anchor at 300 and a height
            // of 400, nTop is -100: it is raised to CANVAS_MARGIN and the offset becomes
            // CANVAS_MARGIN + 100. That is the full scroll, so the last items, next to the anchor,
            // show first.
            nTop = m_nAnchorY - H;
            m_nScrollOffset = 0;
            if (nTop < CANVAS_MARGIN)
            {
                m_nScrollOffset = CANVAS_MARGIN - nTop;
                nTop = CANVAS_MARGIN;
            }
            nBottom = m_nAnchorY;
        }
        else
        {
            nTop = m_nAnchorY;
            // Opening downwards, a menu too long for the canvas is cut at the bottom margin and
            // starts unscrolled, with its first items next to the anchor.
            nBottom = std::min(m_nAnchorY + H + BODY_BORDER, nCanvasH - CANVAS_MARGIN);
            m_nScrollOffset = 0;
        }
        m_rectShow = wxRect(0, nTop, m_rectInParent.width, std::max(0, nBottom - nTop));

        const int nSpread = m_rgItems.size() > LONG_MENU_ITEMS ? SPREAD_LONG : SPREAD_SHORT;
        for (size_t i = 0; i < m_rgItems.size(); i++)
        {
            SPRITE_MENU_ITEM& item = *m_rgItems[i];
            // GetItemPos uses m_rectShow and the scroll offset, so both must be final here.
            item.nTop = GetItemPos(static_cast<int>(i));
            // The distance from the anchor is multiplied: with the anchor at 100 and an item
            // resting at 160, it starts at 340 in a short menu and at 220 in a long one.
            item.nDrawTop = m_nAnchorY + (item.nTop - m_nAnchorY) * nSpread;
        }
        if (m_pScrollBar)
            m_pScrollBar->MoveSprite(m_rectShow.x + m_rectShow.width - CMenuScrollBar::BAR_WIDTH - 1,
                                     m_rectShow.y + 1, CMenuScrollBar::BAR_WIDTH, std::max(0, m_rectShow.height - 2));
        UpdateScrollBar();
    }
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
    // Comes last, when range, item places and scroll bar are ready for the first painted frame.
    ShowSprite(true);
}

// ==================================================================== choice and native conversion

void CSMenu::OnClick(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_rgItems.size()) || !m_pOwner || !m_pTopWnd)
        return;
    const SPRITE_MENU_ITEM* pItem = m_rgItems[nIndex].get();
    // The item's address travels as a number beside the command id. It is valid only as long as
    // this menu keeps the item, which Free ends.
    m_pTopWnd->PostMessageTo(m_pOwner, m_nOwnerID, MSG_MENU_COMMAND, pItem->nCommandID,
                             static_cast<int64_t>(reinterpret_cast<intptr_t>(pItem)), this);
}

wxMenu* CSMenu::ConvertToWxMenu(CMessageSprite* pOwner, std::vector<NATIVE_LINK>* pLinks)
{
    // As usual in wxWidgets, the returned menu belongs to the caller until it is attached to a
    // menu bar or a parent menu. Sub-menus are converted by recursion and handed to their item.
    auto* pMenu = new wxMenu();
    for (auto& pItem : m_rgItems)
    {
        const SPRITE_MENU_ITEM& item = *pItem;
        if (item.IsSeparator())
        {
            pMenu->AppendSeparator();
            continue;
        }
        wxMenu* pSub = item.pSubMenu && item.pSubMenu != this ? item.pSubMenu->ConvertToWxMenu(pOwner, pLinks)
                                                               : nullptr;
        // An item with a sub-menu is a plain item in the window library; check marks belong to the others.
        wxItemKind kind = wxITEM_NORMAL;
        if (!pSub && item.nKind == MENU_ITEM_CHECK)
            kind = wxITEM_CHECK;
        else if (!pSub && item.nKind == MENU_ITEM_RADIO)
            kind = wxITEM_RADIO;
        // Command id 0 gets a fresh id of the window library, which matches no item.
        const int nID = item.nCommandID != 0 ? static_cast<int>(item.nCommandID) : wxID_ANY;
        // The help text stays empty: the link back to this menu is kept beside the bar, never as an address in text.
        auto* pNative = new wxMenuItem(pMenu, nID, NativeLabel(item.szLabel), wxEmptyString, kind, pSub);
        pMenu->Append(pNative);
        // wxWidgets accepts Check on check and radio items only, so a mark on an item with a
        // sub-menu is not carried over. The call follows Append because a radio item's group is
        // formed by its neighbours in the menu.
        if (kind != wxITEM_NORMAL)
            pNative->Check(item.bChecked);
        pNative->Enable(item.bEnable);
        // Items with id 0 are left out, since their fresh id stands for no command. Sub-menus add
        // to the same list, each with its own menu pointer and id.
        if (item.nCommandID != 0 && pLinks)
            pLinks->push_back({pNative->GetId(), this, m_nMemID});
    }
    // A null pOwner leaves an owner set earlier in place. The recursion passes pOwner on, so the
    // whole cascade reports to the same sprite.
    if (pOwner)
        SetOwner(pOwner);
    return pMenu;
}

// ==================================================================== layout

int CSMenu::GetItemPos(int nIndex) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_rgItems.size()))
        return TAG_OFF;
    // The 1 is the frame row. With the range at 50, an offset of 30 and two items of 24 rows
    // above, the item lies at 1 + 50 - 30 + 48 = 69. Items scrolled out above get places before
    // the range, so drawing has to clip.
    int y = 1 + m_rectShow.y - m_nScrollOffset;
    for (int i = 0; i < nIndex; i++)
        y += m_rgItems[i]->nItemHeight;
    return y;
}

void CSMenu::ClampScrollOffset()
{
    // The outer max matters when the menu fits: a height of 200 in a range of 300 gives a limit of
    // -100, which becomes 0. A height of 500 in the same range allows 0 to 200.
    m_nScrollOffset = std::max(0, std::min(m_nScrollOffset, m_nMenuHeight - m_rectShow.height));
}

void CSMenu::UpdateScrollBar()
{
    CRenderLock lock(m_pTopWnd);
    if (m_pScrollBar)
    {
        const bool bNeeded = m_rectShow.height < m_nMenuHeight;
        // ShowSprite is called only when the state changes, not on every scroll step.
        if (bNeeded != m_pScrollBar->IsVisible(false))
            m_pScrollBar->ShowSprite(bNeeded);
        m_pScrollBar->UpdateScrollBar(m_nScrollOffset, 0, m_nMenuHeight, m_rectShow.height);
    }
    // The resting places move with the scroll offset; DrawAnimation glides the items towards nTop.
    for (size_t i = 0; i < m_rgItems.size(); i++)
        m_rgItems[i]->nTop = GetItemPos(static_cast<int>(i));
    // The highlight follows its item when the menu scrolls under it.
    if (m_nHoverIndex >= 0)
        TargetHighlight(m_nHoverIndex);
    SetRedrawFlag();
}

// ==================================================================== drawing (render thread)

void CSMenu::ClearCanvas()
{
    if (m_bmpCavas.m_pBits)
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
}

bool CSMenu::RenderBaseLayer(unsigned int /*now*/)
{
    if (m_tagAnimation.nState != ANIM_NONE)
    {
        // A running fade paints the canvas itself and ends the pass. When it finishes in this
        // call, the code goes on, so the resting body follows in the same pass if the menu is
        // visible.
        DrawAnimation();
        if (m_tagAnimation.nState != ANIM_NONE)
            return true;
    }
    if (!IsVisible(true))
        return false;
    // The flag must be set before the test below, otherwise a moving highlight would not be
    // painted in this frame.
    if (GlideHighlight())
        SetRedrawFlag();
    if (!m_bRedraw)
        return false;
    PaintBody();
    UpdateRectangle(wxRect(), true);
    return true;
}

bool CSMenu::GlideHighlight()
{
    if (m_nTagDrawTop == m_nTagTop && m_nTagDrawHeight == m_nTagHeight)
        return false;
    auto glide = [](int nDrawn, int nTarget) {
        // Each frame covers two thirds of the remaining way: from 0 to 60 the bar stands at 40,
        // then 53, then 57, which snaps to 60. Without the snap the integer division would stay at
        // 59 for good.
        const int n = (nDrawn + 2 * nTarget) / 3;
        return std::abs(n - nTarget) <= GLIDE_SNAP ? nTarget : n;
    };
    m_nTagDrawTop = glide(m_nTagDrawTop, m_nTagTop);
    m_nTagDrawHeight = glide(m_nTagDrawHeight, m_nTagHeight);
    // The tip waits until the bar has come to rest, so sweeping the mouse over the items does not
    // open one for each.
    if (m_nTagDrawTop == m_nTagTop && m_nTagDrawHeight == m_nTagHeight && m_nTagTop >= 0)
        ShowItemTip();
    return true;
}

void CSMenu::ShowItemTip()
{
    if (m_bTipShown || !m_pTopWnd || m_nHoverIndex < 0 || m_nHoverIndex >= static_cast<int>(m_rgItems.size()))
        return;
    const std::wstring& szTip = m_rgItems[m_nHoverIndex]->szTip;
    if (szTip.empty())
        return;
    const wxPoint ptRight = ClientToTop(wxPoint(m_rectInParent.width, m_nTagDrawTop));
    // The tip normally starts at the menu's right edge. With less than TIP_RIGHT_ROOM left on the
    // canvas it goes to the left edge instead, and bLeft tells ShowTipAt so.
    const bool bLeft = m_pTopWnd->GetCanvasSize().x - ptRight.x < TIP_RIGHT_ROOM;
    const wxPoint pt = bLeft ? ClientToTop(wxPoint(0, m_nTagDrawTop)) : ptRight;
    // Keeps the result: after a false the tip is asked for again the next time the highlight comes
    // to rest.
    m_bTipShown = m_pTopWnd->ShowTipAt(pt.x, pt.y, szTip.c_str(), false, false, bLeft);
}

void CSMenu::PaintBody()
{
    if (!m_bmpCavas.m_pBits)
        return;
    const int w = static_cast<int>(m_bmpCavas.m_nWidth);
    const int h = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nTop = std::max(0, m_rectShow.y);
    const int nBottom = std::min(h, m_rectShow.y + m_rectShow.height);
    const CPixel8 clear(0, 0, 0, 0);
    const CPixel8 column = GreyOf(SKIN_ICON_COLUMN, BODY_ALPHA);
    const CPixel8 body = GreyOf(SKIN_BODY, BODY_ALPHA);
    for (int y = 0; y < h; y++)
    {
        CPixel8* pRow = m_bmpCavas.m_pBits + static_cast<size_t>(y) * w;
        // The canvas can be higher than the visible range; the rows outside it are made
        // transparent so that nothing of an earlier frame remains.
        if (y < nTop || y >= nBottom)
        {
            std::fill_n(pRow, w, clear);
            continue;
        }
        const bool bFrameRow = y == m_rectShow.y || y == m_rectShow.y + m_rectShow.height - 1;
        for (int x = 0; x < w; x++)
        {
            pRow[x] = x < m_nIconWidth ? column : body;
            if (bFrameRow || x == 0 || x == w - 1)
                pRow[x].a = FRAME_ALPHA;
        }
    }
    for (size_t i = 0; i < m_rgItems.size(); i++)
        DrawItem(*m_rgItems[i], GetItemPos(static_cast<int>(i)), false, 255, true);

    // The highlight bar: each colour halfway to the highlight colour, inside the body's frame.
    const CPixel8 hl = g_App.m_Skin.m_clrHighlight;
    // The bar is cut to the canvas and to the inside of the frame. If it lies wholly outside, y1
    // is not below y2 and the loop does nothing.
    const int y1 = std::max({0, m_nTagDrawTop, m_rectShow.y + 1});
    const int y2 = std::min({h, m_nTagDrawTop + m_nTagDrawHeight, m_rectShow.y + m_rectShow.height - 1});
    for (int y = y1; y < y2; y++)
    {
        CPixel8* pRow = m_bmpCavas.m_pBits + static_cast<size_t>(y) * w;
        for (int x = 1; x < w - 1; x++)
        {
            // Drawn after the items, so texts and icons are tinted too: a channel of 40 under a
            // highlight of 200 becomes 120. Alpha is left as the body set it.
            pRow[x].b = static_cast<uint8_t>((pRow[x].b + hl.b) / 2);
            pRow[x].g = static_cast<uint8_t>((pRow[x].g + hl.g) / 2);
            pRow[x].r = static_cast<uint8_t>((pRow[x].r + hl.r) / 2);
        }
    }
}

void CSMenu::DrawItem(const SPRITE_MENU_ITEM& item, int nTop, bool bBackground, int nAlpha, bool bClipToRange)
{
    if (!m_bmpCavas.m_pBits)
        return;
    const int w = static_cast<int>(m_bmpCavas.m_nWidth);
    const int h = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nHeight = item.nItemHeight;
    if (bBackground)
    {
        // Only the fade draws a background of its own, because it starts from a cleared canvas. A
        // full item gets 255 * 240 / 256 = 239, an unchosen one 64 * 240 / 256 = 60.
        const int a = nAlpha * BODY_ALPHA / 256;
        const CPixel8 column = GreyOf(SKIN_ICON_COLUMN, a);
        const CPixel8 body = GreyOf(SKIN_BODY, a);
        for (int y = std::max(0, nTop); y < std::min(h, nTop + nHeight); y++)
        {
            CPixel8* pRow = m_bmpCavas.m_pBits + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; x++)
                pRow[x] = x < m_nIconWidth ? column : body;
        }
    }
    else if (nTop >= m_rectShow.y + m_rectShow.height || nTop + nHeight <= m_rectShow.y)
    {
        return;
    }
    wxRect rcClip(0, 0, w, h);
    if (bClipToRange)
    {
        rcClip = m_rectShow;
        // One pixel less on each side keeps half-scrolled items off the frame that PaintBody has
        // drawn.
        rcClip.Deflate(1, 1);
        rcClip.Intersect(wxRect(0, 0, w, h));
        if (rcClip.width <= 0 || rcClip.height <= 0)
            return;
    }

    if (item.IsSeparator())
    {
        // One row across the drawing rectangle, never past it.
        const int y = nTop + nHeight / 2;
        if (y < rcClip.y || y >= rcClip.y + rcClip.height)
            return;
        CPixel8 line = GreyOf(SKIN_SEPARATOR, SEPARATOR_ALPHA);
        line.a = static_cast<uint8_t>(SEPARATOR_ALPHA * nAlpha / 255);
        std::fill_n(m_bmpCavas.m_pBits + static_cast<size_t>(y) * w + rcClip.x, rcClip.width, line);
        return;
    }

    const CPixel8* pSkin = g_App.m_Skin.m_rgSkinColor;
    CPixel8 text = item.bEnable ? pSkin[SKIN_TEXT] : pSkin[SKIN_TEXT_DISABLED];
    // The check mark takes the place of the item's icon; the two are never drawn together.
    if (item.bChecked)
    {
        if (const CHalvicImage8* pMark = SharedIcon(IconIndex::MENU_CHECK_MARK))
        {
            // Centres the mark one pixel to the right of the middle: a 16-pixel mark in a column
            // of 30 starts at (30 - 16 - 2) / 2 + 2 = 8, leaving 6 pixels on its right.
            const int x = (m_nIconWidth - static_cast<int>(pMark->m_nWidth) - 2) / 2 + 2;
            const int y = nTop + (nHeight - static_cast<int>(pMark->m_nHeight)) / 2;
            CBasicImageResource::BlendText(&m_bmpCavas, pMark, x, y, text, rcClip);
        }
    }
    else if (item.imgIcon.m_pBits)
    {
        const int x = (m_nIconWidth - static_cast<int>(item.imgIcon.m_nWidth) - 2) / 2 + 2;
        const int y = nTop + (nHeight - static_cast<int>(item.imgIcon.m_nHeight)) / 2;
        // Disabling and fading multiply: an enabled icon goes from 256 to 64 when it is not the
        // chosen one, a disabled one from 64 to 16.
        const int nStrength = (item.bEnable ? ICON_STRENGTH : ICON_STRENGTH_DISABLED) * nAlpha / 255;
        CBasicImageResource::BlendImage(&m_bmpCavas, &item.imgIcon, x, y, true, rcClip, nStrength);
    }
    if (item.imgLabel.m_pBits)
    {
        const int y = nTop + (nHeight - static_cast<int>(item.imgLabel.m_nHeight)) / 2;
        CBasicImageResource::BlendText(&m_bmpCavas, &item.imgLabel, m_nIconWidth + LABEL_GAP, y, text, rcClip);
    }
    if (item.bmpEnd.m_pBits)
    {
        // Measured from the menu's right edge, so end texts and arrows of different widths line up
        // on the right.
        const int x = m_nMenuWidth - static_cast<int>(item.bmpEnd.m_nWidth) - END_RIGHT_PAD;
        const int y = nTop + (nHeight - static_cast<int>(item.bmpEnd.m_nHeight)) / 2;
        CBasicImageResource::BlendText(&m_bmpCavas, &item.bmpEnd, x, y, text, rcClip);
    }
}

void CSMenu::DrawAnimation()
{
    const uint32_t nState = m_tagAnimation.nState;
    auto finish = [&] {
        if (nState == ANIM_OPENING)
        {
            m_nAlpha = 255;
        }
        else
        {
            m_nAlpha = 0;
            // This runs while rendering, so the end of a closing fade is only posted to the menu;
            // the first parameter is 1 when an item was chosen.
            if (m_pTopWnd)
                m_pTopWnd->PostMessage(this, MSG_MENU_ANIMATION_END, nState == ANIM_CLOSING_CHOSEN ? 1 : 0, 0,
                                       nullptr);
        }
        m_tagAnimation.nState = ANIM_NONE;
        SetRedrawFlag();
    };
    const int nAlpha = m_nAlpha;
    // The fade ends on the frame after the alpha reached its limit, or at once when animation is
    // switched off; closing still posts its end message then.
    if (!g_bAnimation || (nState == ANIM_OPENING && nAlpha >= 255) || (nState != ANIM_OPENING && nAlpha <= 0))
    {
        finish();
        return;
    }

    ClearCanvas();
    const int h = static_cast<int>(m_bmpCavas.m_nHeight);
    for (size_t i = 0; i < m_rgItems.size(); i++)
    {
        SPRITE_MENU_ITEM& item = *m_rgItems[i];
        // An item resting at 160 and starting at 340 is drawn at 220, 180, 166 and then 160, as
        // 162 is within the snap distance.
        const int n = (2 * item.nTop + item.nDrawTop) / 3;
        item.nDrawTop = std::abs(n - item.nTop) <= GLIDE_SNAP ? item.nTop : n;
        // Tested after the glide step, so an item that starts beyond the canvas still moves in.
        if (item.nDrawTop + item.nItemHeight <= 0 || item.nDrawTop >= h)
            continue;
        const bool bDim = nState == ANIM_CLOSING_CHOSEN && static_cast<int>(i) != m_nClickedIndex;
        DrawItem(item, item.nDrawTop, true, bDim ? UNCHOSEN_ALPHA : 255, false);
    }

    // A menu with a single item does not fade: its alpha jumps to the end value, and the next
    // frame finishes.
    if (m_rgItems.size() == 1)
        m_nAlpha = nState == ANIM_OPENING ? 255 : 0;
    else if (nState == ANIM_OPENING)
    {
        // From 64 the alpha runs 159, 207, 231 and then 255, since 243 is past the snap. Without
        // the snap the halving would stay at 254 and the opening would never finish.
        const int a = (nAlpha + 255) / 2;
        m_nAlpha = a >= OPEN_SNAP_ALPHA ? 255 : a;
    }
    else
    {
        // From 255 the alpha runs 191, 127, 63 and then 0, because -1 lies below the floor; the
        // snap also keeps it from going negative.
        const int a = nAlpha - CLOSE_STEP;
        m_nAlpha = a < CLOSE_SNAP_ALPHA ? 0 : a;
    }
    UpdateRectangle(wxRect(), true);
}
