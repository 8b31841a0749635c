// The photo list's lossless turns: the selected JPEG files a quarter to the right or left, and every JPEG of the list
// that the camera stored wide with orientation 6 or 8 as the camera held it. The image core's transform keeps every
// marker segment, resets the orientation to 1 (so other viewers do not turn the photo again) and replaces the file
// through a temp file, so a failed turn leaves it byte for byte. The photo index is not touched.
#include <optional>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"

namespace
{
// Longest text of the failure message, in characters.
constexpr size_t ERROR_TEXT_CHARS = 512;
// EXIF orientations of a photo the camera held turned: to be turned right, or left.
constexpr uint16_t ORIENTATION_RIGHT = 6;
constexpr uint16_t ORIENTATION_LEFT = 8;

// A JPEG of the list, copied before any file is touched: a message box's loop may let the list be read again.
struct TURN_ITEM
{
    std::wstring szPath;
    std::wstring szName;
    uint32_t nMemID;
};

void ShowTurnFailed(const std::wstring& szName)
{
    std::wstring szText = FormatWithText(Str("errorllr"), szName);
    if (szText.size() > ERROR_TEXT_CHARS)
        szText.resize(ERROR_TEXT_CHARS);
    ShowDialogMessage(szText, MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}
} // namespace

void CSAlbumPhotoList::DropThumbnails(uint32_t nMemID)
{
    {
        CHold hold(*this);
        CHelpLoaderLock loaders;
        for (int i = 0; i < GetItemCount(); ++i)
        {
            CPhotoItem* pItem = GetPhotoItem(i);
            if (pItem->m_nMemID != nMemID)
                continue;
            // Without a thumbnail the next drawing asks the loader for the turned picture.
            pItem->m_bmpThumbnail.Free();
            pItem->m_bmpCache.Free();
            pItem->m_bDirty = true;
            break;
        }
    }
    m_bRedraw = true;
}

void CSAlbumPhotoList::LosslessRotate(bool bRight)
{
    std::vector<TURN_ITEM> rgJpegs;
    bool bOther = false;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const CPhotoItem* pItem = GetPhotoItem(i);
        if (!pItem->m_bSelected)
            continue;
        if (pItem->m_nKind == IMAGE_TYPE_JPEG)
            rgJpegs.push_back({pItem->m_szPath, pItem->m_szName, pItem->m_nMemID});
        else
            bOther = true;
    }
    {
        std::optional<CWaitCursorScope> wait;
        wait.emplace(m_pTopWnd);
        for (const TURN_ITEM& item : rgJpegs)
        {
            if (CImageCodec::LosslessJPGTransform(item.szPath.c_str(), bRight ? JPEG_TURN_CW90 : JPEG_TURN_CCW90))
            {
                DropThumbnails(item.nMemID);
                continue;
            }
            // The busy indicator stops while the message waits for the user, then goes on with the next file.
            wait.reset();
            ShowTurnFailed(item.szName);
            wait.emplace(m_pTopWnd);
        }
    }
    if (bOther)
        ShowDialogMessage(Str("nonjpgcannotllr"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}

void CSAlbumPhotoList::AutoRotateAll()
{
    std::vector<TURN_ITEM> rgJpegs;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const CPhotoItem* pItem = GetPhotoItem(i);
        if (pItem->m_nKind == IMAGE_TYPE_JPEG)
            rgJpegs.push_back({pItem->m_szPath, pItem->m_szName, pItem->m_nMemID});
    }
    CWaitCursorScope wait(m_pTopWnd);
    for (const TURN_ITEM& item : rgJpegs)
    {
        CMetaData meta;
        // A photo already stored upright keeps its pixels whatever its orientation says.
        if (!meta.FromFile(item.szPath.c_str()) || meta.m_Info.m_nWidth <= meta.m_Info.m_nHeight)
            continue;
        unsigned nTurn = 0;
        if (meta.m_nOrientation == ORIENTATION_RIGHT)
            nTurn = JPEG_TURN_CW90;
        else if (meta.m_nOrientation == ORIENTATION_LEFT)
            nTurn = JPEG_TURN_CCW90;
        if (nTurn != 0 && CImageCodec::LosslessJPGTransform(item.szPath.c_str(), nTurn))
            DropThumbnails(item.nMemID);
    }
}
