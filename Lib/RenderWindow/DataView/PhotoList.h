// CSPhotoList: the list sprite holding a folder's contents: photos and sub-folders (CPhotoItem), each getting its
// thumbnail from the first loader thread as soon as its cell is drawn (message 2369 then repaints the cell), and the
// cells of the screen below once every cell on screen has its own. Under
// each picture it shows the file-type icon and the name (beside it in the row mode, with the shot date), puts an
// EXIF badge on pictures of photos with exposure data, sorts by name, shot time or modification time with folders
// first, and keeps the items of the previous listing as a cache, so reading the same folder again reuses the
// thumbnails of files that did not change. A modification time is read when the sort order needs it, else by the
// thumbnail loader as the cell is drawn.
// A fresh listing: ResetList, AddPhotoItem for every entry (or MakePhotoItem for every entry and AppendItems once),
// Sort. A refresh of the same folder: CacheCurrentList,
// TryAddItemByCache for every entry, FreeCache, Sort.
// Threads: as CListSprite. Items and the cache change on the main thread under the render and sprite locks; the
// render pass queues loader tasks under the loaders' locks; a loader names an item only by its g_MemID id.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <wx/string.h>

#include "Lib/ImageCore/Exif/SystemTime.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/DataView/ListSprite.h"
#include "Lib/RenderWindow/DataView/PhotoListItem.h"

// Posted by the list to itself (no sender) when every cell of a screen shows its own picture, once for each screen
// and scroll offset: wParam the screen's first item, lParam its item count.
constexpr uint32_t MSG_PHOTO_SCREEN_SHOWN = 2370;

class CSPhotoList : public CListSprite
{
public:
    // Sort orders.
    static constexpr int SORT_NAME = 0;
    static constexpr int SORT_SHOT_TIME = 1;
    static constexpr int SORT_MODIFY_TIME = 2;
    // Width a type icon takes (its cell in "imgtype.png"), and the room beside the name kept for it.
    static constexpr int TYPE_ICON_WIDTH = 20;
    static constexpr int TYPE_ICON_ROOM = 22;
    // Opacity of the EXIF badge (of 256).
    static constexpr int BADGE_OPACITY = 100;

    CSPhotoList();
    ~CSPhotoList() override;

    // Adds the entry (kind: CPhotoItem::KIND_FOLDER, or the file's image type) with the folder or file picture as
    // its fallback; null when the item cannot be made.
    CPhotoItem* AddPhotoItem(int nKind, const wchar_t* pszPath);
    // The item AddPhotoItem lists, made but not listed: the caller owns it until AppendItems.
    CPhotoItem* MakePhotoItem(int nKind, const wchar_t* pszPath);
    // Sorts again when the order changes; the same order does nothing.
    void SetSortType(int nType);
    int GetSortType() const { return m_nSortType; }
    // Shows or hides the EXIF badge.
    void SetShowBadge(bool bShow);
    CPhotoItem* GetPhotoItem(int nIndex) const { return static_cast<CPhotoItem*>(GetItem(nIndex)); }

    // The previous-listing cache: every item moves into it; an entry takes back its cached item when the file is
    // the same (kind, path, modification time), else gets a new one; what is left is freed.
    void CacheCurrentList();
    // False when the entry could not be listed.
    bool TryAddItemByCache(int nKind, const wchar_t* pszPath);
    void FreeCache();
    size_t GetCacheCount() const { return m_rgpCache.size(); }
    // The item's modification time, read now (and kept in its summary) when it has none yet: a listing sorted by name
    // leaves the times to the thumbnail loader, which reads them for the cells drawn. Any thread; takes
    // CHelpLoaderLock, but not while it reads the file.
    static _SYSTEMTIME ItemFileTime(CPhotoItem& item);
    // The time count the sorts compare: minutes from a calendar origin (0 for an unset date; seconds ignored).
    static uint32_t GetTimeCount(const _SYSTEMTIME& t);

    // The photo list's own pictures, loaded by OnCreate.
    const CHalvicImage8& GetFolderPicture() const { return m_imgDefaultFolder; }
    const CHalvicImage8& GetFilePicture() const { return m_imgDefaultFile; }

    bool OnCreate() override;
    bool OnSetCursor(wxPoint pt) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The list's pass, then the read-ahead of the next screen's thumbnails.
    bool RenderBaseLayer(unsigned int now) override;
    void Sort() override;
    bool DrawItem(unsigned int nIndex) override;
    void DrawTextPart(int nIndex, wxRect rcItem, wxRect rcThumb) override;

protected:
    CListItem* NewItem() override;
    // A photo item's g_MemID id (0: none). A refill frees the items and may make new ones at the same addresses, so
    // a message posted before it names its item by an id that is never reused.
    int64_t ItemMessageParam(const CListItem* pItem) const override;

private:
    // Reads the modification times the sort order compares and the items have not got: every photo's for the order
    // by modification time, those of photos without a shot date for the order by shot time. Main thread, before
    // the sort takes its locks.
    void ReadTimesForSort();
    // The comparison of the sort order: whether a comes before b.
    bool ComesBefore(const CPhotoItem& a, const CPhotoItem& b) const;
    // Whether the item is a photo or folder still waiting for its own picture (names starting with a dot keep the
    // fallback). The caller holds CHelpLoaderLock.
    static bool AwaitsThumbnail(const CPhotoItem& item);
    // Whether the cell is drawn from its own picture, or keeps the fallback for good. The caller holds
    // CHelpLoaderLock.
    static bool ShowsItsPicture(const CPhotoItem& item);
    // Once every cell on screen shows its own picture: posts MSG_PHOTO_SCREEN_SHOWN and queues the quick pictures of
    // the screen below (each once for each screen), so Page Down and the wheel find them made. Render pass.
    void ReadAhead();

    CHalvicImage8 m_imgDefaultFolder; // "folderthumb.png"
    CHalvicImage8 m_imgDefaultFile;   // "unknownthumb.png"
    CHalvicImageList m_listTypeIcons; // "imgtype.png": cell k - 1 is the icon of image type k
    CHalvicImage8 m_imgExifBadge;     // "exif.png"
    int m_nSortType = SORT_NAME;
    std::atomic<bool> m_bShowBadge{true}; // read by the render pass
    std::vector<CPhotoItem*> m_rgpCache; // the previous listing's items; owned
    // The screen last reported shown (its first item's g_MemID id, its item count and the scroll offset) and the one
    // last read ahead (first item's id and item count). Render pass only.
    uint32_t m_nShownID = 0;
    size_t m_nShownCount = 0;
    int m_nShownScroll = 0;
    uint32_t m_nReadAheadID = 0;
    size_t m_nReadAheadCount = 0;
};
