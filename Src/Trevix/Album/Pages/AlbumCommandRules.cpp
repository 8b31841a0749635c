// The enable rules of the album's commands.
#include "Src/Trevix/Album/Pages/AlbumCommandRules.h"

using namespace AlbumCmd;

// Both rule functions are pure switches over ids and selection counts: the caller fills in the
// selection and gets a yes or no, with no state kept between calls. List commands without a case,
// such as ROTATE_EXIF or REFRESH, come back disabled and unknown, while tools without a case stay
// enabled.
bool AlbumListRule(uint32_t nCommand, const ALBUM_SELECTION& sel, bool* pbKnown)
{
    const int p = sel.nPhotos;
    const int f = sel.nFolders;
    bool bEnabled = false;
    bool bKnown = true;
    switch (nCommand)
    {
    case VIEW:
    case EDIT:
    case COLOR_KEY:
    case EXTRACT:
    case PROPERTY:
    case ADD_TAG:
        bEnabled = p == 1;
        break;
    case BATCH:
    case ROTATE_LEFT:
    case ROTATE_RIGHT:
    case BATCH_PRINT:
        bEnabled = p > 0;
        break;
    case RENAME:
        // A selected folder entry counts too: with no photo selected, bFirstSel alone is enough.
        bEnabled = p > 0 || sel.bFirstSel;
        break;
    case DELETE_FILES:
    case COPY:
    case CUT:
        bEnabled = p > 0 || f > 0;
        break;
    case PASTE:
        bEnabled = sel.bFolderMode && sel.bClipboardFiles;
        break;
    case PASTE_TAG:
        bEnabled = !sel.bFolderMode && sel.bTagNode && sel.bClipboardFiles;
        break;
    case MULTI_NR:
        bEnabled = p > 1;
        break;
    case MULTI_HDR:
        // Two or three photos pass; four are refused, unlike MULTI_NR, which has no upper limit.
        bEnabled = p == 2 || p == 3;
        break;
    case MULTI_3D:
        bEnabled = p == 2;
        break;
    default:
        bKnown = false;
        break;
    }
    if (pbKnown)
        *pbKnown = bKnown;
    return bEnabled;
}

bool AlbumListCommandEnabled(uint32_t nCommand, const ALBUM_SELECTION& sel)
{
    return AlbumListRule(nCommand, sel, nullptr);
}

bool AlbumToolRule(uint32_t nTool, int nPhotos)
{
    switch (nTool)
    {
    case AlbumTool::VIEW:
    case AlbumTool::EDIT:
    case AlbumTool::EXTRACT:
        return nPhotos == 1;
    case AlbumTool::BATCH:
    case AlbumTool::PRINT:
        return nPhotos >= 1;
    case AlbumTool::MULTI:
        return nPhotos > 1;
    // The menu, sort and size tools do not depend on the selection.
    default:
        return true;
    }
}
