// The photo list's items, sort orders, previous-listing cache, thumbnail messages and cursor. The drawing of its
// cells (loader tasks, type icons, date line, EXIF badge) lives in PhotoListDraw.cpp.
#include "Lib/RenderWindow/DataView/PhotoList.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/DataView/FileModifyTime.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Skin pictures of the list.
const wchar_t* const FOLDER_PICTURE = L"folderthumb.png";
const wchar_t* const FILE_PICTURE = L"unknownthumb.png";
const wchar_t* const TYPE_ICONS = L"imgtype.png";
const wchar_t* const EXIF_BADGE = L"exif.png";
// Text margin the type icon needs beside the name.
constexpr int PHOTO_TEXT_MARGIN = 20;

// The picture the first loader stores for a file it cannot decode. The loader reads it without a lock and may
// outlive any one list, so it is a copy that lives as long as the program, filled once before it is handed over.
const CHalvicImage8* LoaderFallback(const CHalvicImage8& picture)
{
    static CHalvicImage8* s_pPicture = new CHalvicImage8;
    static std::once_flag s_once;
    std::call_once(s_once, [&] { s_pPicture->DuplicateFrom(&picture); });
    return s_pPicture;
}

// The name shown for an entry: a file's name without the extension after its last dot; a folder's last component.
std::wstring EntryName(int nKind, const std::wstring& szPath)
{
    std::wstring sz = szPath;
    if (nKind == CPhotoItem::KIND_FOLDER)
    {
        while (sz.size() > 1 && sz.back() == L'/')
            sz.pop_back();
    }
    const size_t nSlash = sz.rfind(L'/');
    if (nSlash != std::wstring::npos && nSlash + 1 < sz.size())
        sz = sz.substr(nSlash + 1);
    if (nKind != CPhotoItem::KIND_FOLDER)
    {
        const size_t nDot = sz.rfind(L'.');
        if (nDot != std::wstring::npos)
            sz.resize(nDot);
    }
    return sz;
}

// Two times of the same second (the reader's and the loader's clocks may differ below it).
bool IsSameSecond(const _SYSTEMTIME& a, const _SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

int CompareNames(const CPhotoItem& a, const CPhotoItem& b)
{
    return wcscasecmp(a.m_szName, b.m_szName);
}

bool HasShotDate(const EXIF_INFO& exif)
{
    return CSPhotoList::GetTimeCount(exif.m_DateTimeDigitized) != 0 ||
           CSPhotoList::GetTimeCount(exif.m_DateTimeOriginal) != 0;
}

// The shot-time key: the digitizing time, else the shot time, else half the modification time.
uint32_t ShotKey(const CPhotoItem& item)
{
    const EXIF_INFO& exif = item.GetExif();
    uint32_t t = CSPhotoList::GetTimeCount(exif.m_DateTimeDigitized);
    if (t == 0)
        t = CSPhotoList::GetTimeCount(exif.m_DateTimeOriginal);
    if (t == 0)
        t = CSPhotoList::GetTimeCount(exif.m_FileTime) / 2;
    return t;
}
} // namespace

CSPhotoList::CSPhotoList()
{
    m_nTextMargin = PHOTO_TEXT_MARGIN;
}

CSPhotoList::~CSPhotoList()
{
    FreeCache();
}

CListItem* CSPhotoList::NewItem()
{
    return new CPhotoItem;
}

int64_t CSPhotoList::ItemMessageParam(const CListItem* pItem) const
{
    return pItem ? static_cast<int64_t>(static_cast<const CPhotoItem*>(pItem)->m_nMemID) : 0;
}

bool CSPhotoList::OnCreate()
{
    if (!CListSprite::OnCreate())
        return false;
    CBasicImageResource& res = g_App.m_BasicRes;
    m_listTypeIcons.Free();
    if (!m_imgDefaultFolder.LoadFile(res.GetSkinPath(FOLDER_PICTURE).c_str()) ||
        !m_imgDefaultFile.LoadFile(res.GetSkinPath(FILE_PICTURE).c_str()) ||
        !m_listTypeIcons.Create(res.GetSkinPath(TYPE_ICONS).c_str(), TYPE_ICON_WIDTH) ||
        !m_imgExifBadge.LoadFile(res.GetSkinPath(EXIF_BADGE).c_str()))
        return false;
    CHelpLoaderLock loaders;
    if (loaders.First())
        loaders.First()->SetFallbackPicture(LoaderFallback(m_imgDefaultFile));
    return true;
}

// ==================================================================== items

CPhotoItem* CSPhotoList::MakePhotoItem(int nKind, const wchar_t* pszPath)
{
    const std::wstring szPath = pszPath ? pszPath : L"";
    auto* pItem = static_cast<CPhotoItem*>(MakeItem(EntryName(nKind, szPath).c_str(), nullptr, 0));
    if (!pItem)
        return nullptr;
    pItem->m_pFallback = nKind == CPhotoItem::KIND_FOLDER ? &m_imgDefaultFolder : &m_imgDefaultFile;
    pItem->m_nMemID = g_MemID.RegisterMemory(pItem);
    pItem->m_nKind = nKind;
    pItem->m_szPath = szPath;
    return pItem;
}

CPhotoItem* CSPhotoList::AddPhotoItem(int nKind, const wchar_t* pszPath)
{
    CPhotoItem* pItem = MakePhotoItem(nKind, pszPath);
    if (pItem)
        AppendItems({pItem});
    return pItem;
}

void CSPhotoList::SetShowBadge(bool bShow)
{
    m_bShowBadge = bShow;
    SetRedrawFlag();
}

// ==================================================================== sorting

uint32_t CSPhotoList::GetTimeCount(const _SYSTEMTIME& t)
{
    if (t.wYear == 0)
        return 0;
    return (static_cast<uint32_t>(t.wYear) * 365 + t.wMonth * 31u + t.wDay) * 1440u + t.wHour * 60u + t.wMinute;
}

bool CSPhotoList::ComesBefore(const CPhotoItem& a, const CPhotoItem& b) const
{
    if (a.IsFolder() != b.IsFolder())
        return a.IsFolder();
    if (m_nSortType == SORT_NAME || a.IsFolder())
        return CompareNames(a, b) < 0;
    uint32_t ta = 0, tb = 0;
    if (m_nSortType == SORT_SHOT_TIME)
    {
        ta = ShotKey(a);
        tb = ShotKey(b);
    }
    else
    {
        // The newest first.
        ta = ~GetTimeCount(a.GetExif().m_FileTime);
        tb = ~GetTimeCount(b.GetExif().m_FileTime);
    }
    if (ta != tb)
        return ta < tb;
    return CompareNames(a, b) < 0;
}

void CSPhotoList::ReadTimesForSort()
{
    if (m_nSortType != SORT_SHOT_TIME && m_nSortType != SORT_MODIFY_TIME)
        return;
    // The items wanting a time are picked under the loaders' lock (they write the summaries), the files are read
    // with no lock held, and the times are written under it again. Items change only on this thread meanwhile.
    std::vector<CPhotoItem*> rgpWanting;
    {
        CHelpLoaderLock loaders;
        for (CListItem* p : m_rgpItems)
        {
            const CPhotoItem& item = static_cast<const CPhotoItem&>(*p);
            if (!item.IsFolder() && !item.HasFileTime() &&
                (m_nSortType == SORT_MODIFY_TIME || !HasShotDate(item.GetExif())))
                rgpWanting.push_back(static_cast<CPhotoItem*>(p));
        }
    }
    std::vector<_SYSTEMTIME> rgTimes;
    rgTimes.reserve(rgpWanting.size());
    for (const CPhotoItem* p : rgpWanting)
        rgTimes.push_back(FileModifyTime(p->m_szPath));
    CHelpLoaderLock loaders;
    for (size_t i = 0; i < rgpWanting.size(); i++)
        if (!rgpWanting[i]->HasFileTime())
            rgpWanting[i]->Exif().m_FileTime = rgTimes[i];
}

_SYSTEMTIME CSPhotoList::ItemFileTime(CPhotoItem& item)
{
    {
        CHelpLoaderLock loaders;
        if (item.HasFileTime())
            return item.GetExif().m_FileTime;
    }
    const _SYSTEMTIME t = FileModifyTime(item.m_szPath);
    CHelpLoaderLock loaders;
    if (!item.HasFileTime())
        item.Exif().m_FileTime = t;
    return item.GetExif().m_FileTime;
}

void CSPhotoList::Sort()
{
    ReadTimesForSort();
    {
        CHold hold(*this);
        // The loaders write the EXIF summaries the orders read.
        CHelpLoaderLock loaders;
        if (m_rgpItems.size() > 1 && m_nSortType >= SORT_NAME && m_nSortType <= SORT_MODIFY_TIME)
            std::sort(m_rgpItems.begin(), m_rgpItems.end(), [this](const CListItem* a, const CListItem* b) {
                return ComesBefore(static_cast<const CPhotoItem&>(*a), static_cast<const CPhotoItem&>(*b));
            });
    }
    CaculateItemSize(true);
    SetRedrawFlag();
    // A listing is sorted once it is filled: its first screen is drawn now, not at the render loop's next tick.
    if (m_pTopWnd)
        m_pTopWnd->RequestFrame();
}

void CSPhotoList::SetSortType(int nType)
{
    if (nType == m_nSortType)
        return;
    m_nSortType = nType;
    Sort();
}

// ==================================================================== previous-listing cache

void CSPhotoList::CacheCurrentList()
{
    {
        CHold hold(*this);
        for (CListItem* p : m_rgpItems)
            m_rgpCache.push_back(static_cast<CPhotoItem*>(p));
        m_rgpItems.clear();
        m_nHovered = NONE;
    }
    SetRedrawFlag();
}

bool CSPhotoList::TryAddItemByCache(int nKind, const wchar_t* pszPath)
{
    const std::wstring szPath = pszPath ? pszPath : L"";
    const _SYSTEMTIME m = FileModifyTime(szPath);
    {
        CHold hold(*this);
        CHelpLoaderLock loaders;
        // Paths are compared exactly: two names that differ only in case are two files here.
        auto it = std::find_if(m_rgpCache.begin(), m_rgpCache.end(), [&](const CPhotoItem* p) {
            return p->m_nKind == nKind && p->m_szPath == szPath;
        });
        // A file replaced since its thumbnail was read (another modification time) is read again; an item whose
        // time is not known yet is taken as it is.
        if (it != m_rgpCache.end() && (!(*it)->HasFileTime() || IsSameSecond((*it)->GetExif().m_FileTime, m)))
        {
            CPhotoItem* pItem = *it;
            m_rgpCache.erase(it);
            pItem->Exif().m_FileTime = m;
            pItem->m_bmpCache.Free();
            pItem->m_bDirty = true;
            m_rgpItems.push_back(pItem);
            return true;
        }
    }
    return AddPhotoItem(nKind, szPath.c_str()) != nullptr;
}

void CSPhotoList::FreeCache()
{
    // A loader may still be writing a cached item's picture; deleting the item ends its g_MemID entry.
    CHelpLoaderLock loaders;
    for (CPhotoItem* p : m_rgpCache)
        delete p;
    m_rgpCache.clear();
}

// ==================================================================== messages and cursor

bool CSPhotoList::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_THUMBNAIL_READY && g_MemID.IsMemValid(static_cast<uint32_t>(pMes->wParam)))
    {
        const uint32_t nID = static_cast<uint32_t>(pMes->wParam);
        CHold hold(*this);
        for (CListItem* p : m_rgpItems)
        {
            CPhotoItem& item = static_cast<CPhotoItem&>(*p);
            if (item.m_nMemID != nID)
                continue;
            // The next drawing scales the new thumbnail, in a pass run now: a screen of cells fills as its pictures
            // arrive, not a tick later.
            item.m_bDirty = true;
            item.m_bmpCache.Free();
            if (m_pTopWnd)
                m_pTopWnd->RequestFrame();
            break;
        }
    }
    return CListSprite::ProcessMessage(pMes);
}

bool CSPhotoList::OnSetCursor(wxPoint pt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
        return pChild->OnSetCursor(pChild->ParentToClient(pt));
    bool bHand = false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const CPhotoItem* pItem = GetPhotoItem(GetItemUnderPoint(pt));
        bHand = pItem && pItem->m_rcBadge.Contains(pt);
    }
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(bHand ? wxCURSOR_HAND : wxCURSOR_ARROW);
    return true;
}
