// The photo list's cells: a loader task for every drawn cell still showing its fallback picture (and, once the screen
// is complete, for the screen below), and the text part with the type icon, the shot date of the row mode and the
// EXIF badge. Render thread, under the list's sprite lock.
#include "Lib/RenderWindow/DataView/PhotoList.h"

#include <algorithm>
#include <cwchar>

#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// The row mode's date line: below the name by this much more than the name's height.
constexpr int DATE_LINE_GAP = 16;
constexpr size_t DATE_TEXT_CHARS = 64;

CPixel8 Grey(int g)
{
    const auto v = static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
    return CPixel8(v, v, v, 255);
}

bool HasExposureData(const EXIF_INFO& exif)
{
    return exif.m_FNumber.nDenominator != 0 || exif.m_ExposureTime.nDenominator != 0;
}
} // namespace

bool CSPhotoList::AwaitsThumbnail(const CPhotoItem& item)
{
    return !item.m_bmpThumbnail.m_pBits && item.m_szName[0] != L'.';
}

bool CSPhotoList::DrawItem(unsigned int nIndex)
{
    const bool bDrawn = CListSprite::DrawItem(nIndex);
    if (!bDrawn)
        return bDrawn;
    CPhotoItem& item = *GetPhotoItem(static_cast<int>(nIndex));
    CHelpLoaderLock loaders;
    // A cell drawn from its fallback picture asks for its own.
    const bool bWanted = AwaitsThumbnail(item) && item.m_bmpCache.m_pBits;
    if (bWanted && loaders.First())
        loaders.First()->HelpLoad(item.m_nMemID, &item.m_bmpThumbnail, HELP_LOAD_QUICK, item.m_szPath.c_str(), this,
                                  item.m_nMemID, &item.Exif());
    return bDrawn;
}

bool CSPhotoList::RenderBaseLayer(unsigned int now)
{
    const bool bResult = CListSprite::RenderBaseLayer(now);
    ReadAhead();
    return bResult;
}

bool CSPhotoList::ShowsItsPicture(const CPhotoItem& item)
{
    return item.m_szName[0] == L'.' || (item.m_bmpCache.m_pBits && item.m_bCacheOwn && !item.m_bDirty);
}

void CSPhotoList::ReadAhead()
{
    const int nRowHeight = m_sizeItem.y;
    const int nView = ViewHeight();
    if (nRowHeight <= 0 || nView <= 0 || m_nColumns <= 0 || m_rgpItems.empty())
        return;
    // The cells are laid out row by row in list order, so a screen is a run of items.
    const size_t nColumns = static_cast<size_t>(m_nColumns);
    const size_t nRowsPerScreen = static_cast<size_t>(nView / nRowHeight + 1);
    const size_t nFirstRow = static_cast<size_t>(std::max(m_ptScroll.y, 0) / nRowHeight);
    const size_t nLastRow = static_cast<size_t>((std::max(m_ptScroll.y, 0) + nView - 1) / nRowHeight);
    const size_t nCount = m_rgpItems.size();
    const size_t nShownFrom = std::min(nCount, nFirstRow * nColumns);
    const size_t nShownTo = std::min(nCount, (nLastRow + 1) * nColumns);
    const size_t nAheadTo = std::min(nCount, nShownTo + nRowsPerScreen * nColumns);
    if (nShownFrom >= nShownTo)
        return;
    const auto itemAt = [this](size_t i) -> CPhotoItem& { return static_cast<CPhotoItem&>(*m_rgpItems[i]); };
    const bool bReported = itemAt(nShownFrom).m_nMemID == m_nShownID && nShownTo - nShownFrom == m_nShownCount &&
                           m_ptScroll.y == m_nShownScroll;
    const bool bAsked = nShownTo >= nAheadTo || (itemAt(nShownTo).m_nMemID == m_nReadAheadID &&
                                                 nAheadTo - nShownTo == m_nReadAheadCount);
    if (bReported && bAsked)
        return;
    CHelpLoaderLock loaders;
    for (size_t i = nShownFrom; i < nShownTo; i++)
        if (!ShowsItsPicture(itemAt(i)))
            return; // the screen itself comes first
    if (!bReported)
    {
        PostMessage(MSG_PHOTO_SCREEN_SHOWN, nShownFrom, static_cast<int64_t>(nShownTo - nShownFrom), nullptr);
        m_nShownID = itemAt(nShownFrom).m_nMemID;
        m_nShownCount = nShownTo - nShownFrom;
        m_nShownScroll = m_ptScroll.y;
    }
    if (bAsked || !loaders.First())
        return;
    for (size_t i = nShownTo; i < nAheadTo; i++)
    {
        CPhotoItem& item = itemAt(i);
        if (AwaitsThumbnail(item))
            loaders.First()->HelpLoad(item.m_nMemID, &item.m_bmpThumbnail, HELP_LOAD_QUICK, item.m_szPath.c_str(),
                                      this, item.m_nMemID, &item.Exif());
    }
    m_nReadAheadID = itemAt(nShownTo).m_nMemID;
    m_nReadAheadCount = nAheadTo - nShownTo;
}

void CSPhotoList::DrawTextPart(int nIndex, wxRect rcItem, wxRect rcThumb)
{
    CPhotoItem* pItem = GetPhotoItem(nIndex);
    if (!pItem)
        return;
    CPhotoItem& item = *pItem;
    const int nAlpha = item.GetItemAlpha();
    const int nMode = GetShowMode();
    _SYSTEMTIME tShown;
    bool bBadge = false;
    {
        // The loaders write the summary.
        CHelpLoaderLock loaders;
        const EXIF_INFO& exif = item.GetExif();
        tShown = exif.m_DateTimeDigitized;
        if (tShown.wYear == 0)
            tShown = exif.m_DateTimeOriginal;
        if (tShown.wYear == 0)
            tShown = exif.m_FileTime;
        bBadge = m_bShowBadge && (HasExposureData(exif) || item.m_bMetaData);
    }
    // The row mode's date line of a photo without a shot date shows its modification time, which a listing sorted by
    // name has not read, and which no loader reads for a hidden file.
    if (nMode == SHOW_ROWS && !item.IsFolder() && tShown.wYear == 0)
        tShown = ItemFileTime(item);

    if (item.m_bmpName.m_pBits)
    {
        const CHalvicImage8& name = item.m_bmpName;
        const int nw = static_cast<int>(name.m_nWidth);
        const int nh = static_cast<int>(name.m_nHeight);
        const int g = TextGrey(item, rcItem);
        const CHalvicImage8* pIcon = item.m_nKind > 0 && item.m_nKind <= m_listTypeIcons.Size()
                                         ? m_listTypeIcons[static_cast<unsigned>(item.m_nKind - 1)]
                                         : nullptr;
        const int nGroup = pIcon ? nw + TYPE_ICON_ROOM : nw;
        int x = rcItem.x + NAME_SIDE_ROOM;
        const int xr = rcItem.x + rcItem.width - NAME_SIDE_ROOM;
        int y = rcItem.y + rcItem.height - nh - NAME_BOTTOM_ROOM;
        if (nMode == SHOW_ROWS)
        {
            x = rcItem.x + ROW_TEXT_LEFT;
            y = rcItem.y + ROW_TEXT_TOP;
            if (pIcon)
                CBasicImageResource::BlendImage(&m_bmpCavas, pIcon, x, y + nh, true, rcItem, nAlpha);
        }
        else
        {
            if (nGroup < xr - x)
                x += (xr - x - nGroup) / 2;
            if (pIcon)
            {
                CBasicImageResource::BlendImage(&m_bmpCavas, pIcon, x, y, true, rcItem, nAlpha);
                x += TYPE_ICON_ROOM;
            }
        }
        DrawName(name, x, y, xr, g);
        if (nMode == SHOW_ROWS && !item.IsFolder())
        {
            wchar_t szDate[DATE_TEXT_CHARS];
            std::swprintf(szDate, DATE_TEXT_CHARS, L"%d/%d/%d %02d:%02d", tShown.wYear, tShown.wMonth, tShown.wDay,
                          tShown.wHour, tShown.wMinute);
            CHalvicImage8 date;
            if (g_App.m_BasicRes.StringToBitmap(szDate, &date, nullptr, 0, 0, nullptr, true))
                CBasicImageResource::BlendText(&m_bmpCavas, &date, x, y + nh + DATE_LINE_GAP, Grey(g), wxRect());
        }
    }

    item.m_rcBadge = wxRect();
    if ((nMode == SHOW_ICONS || nMode == SHOW_LARGE) && bBadge && m_imgExifBadge.m_pBits)
    {
        // The rectangle includes its far edges, as the cursor test has always taken it.
        item.m_rcBadge = wxRect(rcThumb.x, rcThumb.y, static_cast<int>(m_imgExifBadge.m_nWidth) + 1,
                                static_cast<int>(m_imgExifBadge.m_nHeight) + 1);
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgExifBadge, rcThumb.x, rcThumb.y, true, wxRect(),
                                        BADGE_OPACITY);
    }
}
