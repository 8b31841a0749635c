// The batch print dialog: photos, copies, size presets, the crop mode, the arrangement and the output's start.
//
// Messages:
//   1 (a click): 1193 arrange, 1194 the crop menu, 1196 and 1197 the strip a page back or on;
//   3 (a list's selection changed): the enabling rules, unless busy;
//   11 (a menu command): 200-202 the crop mode;
//   13 (an edit changed): the enabling rules;
//   96 (a panel item): 201-207;
//   99 (a double click): in the size list copies of the size (all photos without a selected row), in the copy list
//   the row removed; nothing while busy;
//   10077 below 1000 (the preparation's percent): the strip redrawn.
//
// Enabling rules (UpdateInterface): adding photos always; the rest only while idle: removing with a row of the copy
// list, copies with a size (for the selected photo also a row of the copy list), saving a preset with the custom
// row and both edits filled, removing a preset with a size; the edits with the custom row; arranging with copies;
// the page buttons where the strip can move; OK with pages.
#include "Src/Dialogs/Print/BatchPrintDlg.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>

#include <wx/filename.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/Text/EditText.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Lib/SpriteServices/SpriteServices.h"

namespace
{
// Collects photos and the copies wanted of each, lays the copies out on pages and hands them to
// the output for preparation and printing. Photos own their copies; m_rgRows says which photo,
// preset and size each row of the copy list stands for. A change to existing copies or presets
// first discards the arrangement, then the lists are rebuilt, then UpdateInterface sets the
// controls. Arrangement must have made pages before OnOK can start, and OnStepEnd closes the
// dialog once the output is done. The photo list, the pages and the strip's position are changed
// under m_csLock.
const wchar_t* const ICON_FILE = L"batchprint.png";
constexpr int PANEL_Z_ORDER = 2;
constexpr uint8_t PANEL_BUTTON_KIND = 1;
constexpr int PANEL_ITEM_HEIGHT = 30;
const wxRect CROP_MENU_RECT(0, 0, 100, 100);
constexpr int CROP_MENU_Z_ORDER = 201;
// Indexed by the crop mode, both for the button's label and for the menu, where entry i sends
// CMD_CROP_FIRST + i. The order of the texts therefore has to match the modes.
const char* const CROP_KEYS[CBatchPrintDlg::CROP_MODES] = {"dlgCropCrop", "dlgCropLeave", "dlgCropSmart"};
// The size edits take digits and the decimal point, at most 8 of them; a typed size is read from at most 32.
const wchar_t* const SIZE_CHARACTERS = L"0123456789.";
constexpr uint32_t SIZE_FIELD_LEN = 8;
constexpr size_t SIZE_READ_CHARS = 32;
// Thumbnails: about 120 pixels long from the album, about 100 from the dialog's own chooser.
constexpr unsigned ALBUM_THUMB_SIZE = 120;
// Smaller than the album's, and used by AddPhotos, which decodes a thumbnail for each chosen file
// before it returns.
constexpr unsigned CHOOSER_THUMB_SIZE = 100;
// Shown names: the album's without extension, the chooser's with it and at most 40 characters.
constexpr size_t ALBUM_NAME_CHARS = PHOTO_NAME_LEN - 1;
constexpr size_t CHOOSER_NAME_CHARS = 40;
// The list icon is the mean of 4 x 4 samples a pixel.
constexpr int ICON_SAMPLES = 4;
// The full-page copy is this much smaller than the paper (inches), so it fits.
constexpr double FULL_PAGE_MARGIN = 0.01;
// Texts of sizes, formats of the program's own.
constexpr size_t SIZE_TEXT_CHARS = 32;
constexpr size_t ROW_TEXT_CHARS = 256;
// One less than the field, which leaves room for the terminator.
constexpr size_t PRESET_NAME_CHARS = PAPER_NAME_LEN - 1;
const wchar_t* const CUSTOM_COPY_FALLBACK = L"%g x %g in";
const wchar_t* const PAGES_FALLBACK = L"%d - %d / %d";

// The panel's items: id, text key, icon, and top (from the panel's top, or from the width edit's top less one item).
struct PANEL_ITEM_SPEC
{
    uint32_t nID;
    const char* pszKey;
    int nIcon;
    int nTop;
    bool bBelowEdit;
};
// The first four tops count from the panel's top. The last three count from one item above the
// width edit, so CreatePanel adds that distance to them.
const PANEL_ITEM_SPEC PANEL_ITEMS[] = {
    {CBatchPrintDlg::ITEM_ADD_PHOTO, "dlgAddPhoto", CBatchPrintDlg::ICON_ADD_PHOTO, 0, false},
    {CBatchPrintDlg::ITEM_REMOVE, "dlgRemoveCopy", CBatchPrintDlg::ICON_REMOVE, 30, false},
    {CBatchPrintDlg::ITEM_ADD_COPY, "dlgAddCopy", CBatchPrintDlg::ICON_ADD_COPY, 80, false},
    {CBatchPrintDlg::ITEM_ADD_COPY_ALL, "dlgAddCopyAll", CBatchPrintDlg::ICON_ADD_COPY_ALL, 110, false},
    {CBatchPrintDlg::ITEM_SAVE_PRESET, "dlgSavePapersize", CBatchPrintDlg::ICON_SAVE_PRESET, 0, true},
    {CBatchPrintDlg::ITEM_REMOVE_PRESET, "dlgDeleteSizePreset", CBatchPrintDlg::ICON_REMOVE_PRESET, 30, true},
    {CBatchPrintDlg::ITEM_FULL_PAGE, "addfullcopy", CBatchPrintDlg::ICON_FULL_PAGE, 60, true},
};

std::wstring Limited(const std::wstring& sz, size_t nChars)
{
    return sz.size() > nChars ? sz.substr(0, nChars) : sz;
}

// Same size, or the same size crosswise.
bool SameSize(double w1, double h1, double w2, double h2)
{
    // The numbers are compared exactly: 4 x 6 equals 6 x 4, but 4 x 6.01 is another size.
    return (w1 == w2 && h1 == h2) || (w1 == h2 && h1 == w2);
}
} // namespace

CBatchPrintDlg::CBatchPrintDlg(CPrintBackend* pBackend) : m_Output(m_rgPhotos, m_Packer, this, pBackend)
{
    // Printing changes no document: no undo store is looked up.
    m_bRecordHistory = false;
}

CBatchPrintDlg::~CBatchPrintDlg() = default;

// ==================================================================== photos

std::unique_ptr<SINGLE_PHOTO> CBatchPrintDlg::MakePhoto(const wchar_t* pszPath, unsigned nThumbSize, bool bExtension,
                                                        size_t nNameChars)
{
    // A path that would not fit together with its terminator is refused rather than cut, since a
    // cut path would name another file.
    if (pszPath == nullptr || std::wcslen(pszPath) >= size_t(PHOTO_PATH_LEN))
        return nullptr;
    auto pPhoto = std::make_unique<SINGLE_PHOTO>();
    // Decoded before the photo is handed out, so a file that gives no thumbnail never gets into
    // the list.
    if (!CImageCodec::LoadThumb(pszPath, nThumbSize, &pPhoto->imgThumb, /*bFastJpeg=*/true, nullptr, nullptr,
                                nullptr))
        return nullptr;
    std::wcsncpy(pPhoto->szPath, pszPath, PHOTO_PATH_LEN - 1);
    const wxFileName file{wxString(pszPath)};
    // For "IMG_1.jpg" the full name keeps ".jpg", while the plain name is "IMG_1". The result is
    // then cut to the caller's limit.
    const std::wstring szName =
        Limited((bExtension ? file.GetFullName() : file.GetName()).ToStdWstring(), nNameChars);
    std::wcsncpy(pPhoto->szName, szName.c_str(), PHOTO_NAME_LEN - 1);
    return pPhoto;
}

bool CBatchPrintDlg::AddPhoto(const wchar_t* pszPath)
{
    const int nType = CImageCodec::GetImageType(pszPath);
    // Both types are refused before any thumbnail is decoded. Unlike AddPhotos, this method does
    // not look for the same path in the list and does not refresh the controls; OnInitDialog shows
    // what was added before it.
    if (nType == IMAGE_TYPE_NONE || nType == IMAGE_TYPE_RAW)
        return false;
    std::unique_ptr<SINGLE_PHOTO> pPhoto = MakePhoto(pszPath, ALBUM_THUMB_SIZE, /*bExtension=*/false,
                                                     ALBUM_NAME_CHARS);
    if (!pPhoto)
        return false;
    // Taken after the thumbnail is decoded, so the lock is held for the insertion alone.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_rgPhotos.push_back(std::move(pPhoto));
    return true;
}

void CBatchPrintDlg::AddPhotos()
{
    FILE_CHOOSER_REQUEST request;
    request.szWildcard = Str("AllSupportFile");
    request.bSave = false;
    std::vector<std::wstring> rgPaths;
    // Leaving the chooser without files changes nothing.
    if (!ChooseFiles(request, rgPaths))
        return;
    // New photos come without copies and at the end of the list: the arrangement, the copy rows' photo indices and a
    // preparation in progress stay as they are.
    for (const std::wstring& szPath : rgPaths)
    {
        // The list grows inside this loop, so a path is compared with the files added just before
        // it as well as with the older ones. Letter case is ignored: "/a/P.JPG" counts as
        // "/a/p.jpg".
        const bool bKnown = std::any_of(m_rgPhotos.begin(), m_rgPhotos.end(), [&](const auto& p) {
            return wcscasecmp(p->szPath, szPath.c_str()) == 0;
        });
        if (bKnown)
            continue;
        std::unique_ptr<SINGLE_PHOTO> pPhoto =
            MakePhoto(szPath.c_str(), CHOOSER_THUMB_SIZE, /*bExtension=*/true, CHOOSER_NAME_CHARS);
        // A file that cannot be loaded is passed over without a message, and the remaining ones
        // are still added.
        if (!pPhoto)
            continue;
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_rgPhotos.push_back(std::move(pPhoto));
    }
    // Once for the whole choice, not once per photo. The copy list comes first because it recounts
    // m_nCopyCount, which UpdateInterface reads.
    UpdateCopyList();
    UpdateInterface();
}

void CBatchPrintDlg::RemoveItem()
{
    if (IsBusy() || !m_list)
        return;
    const int nRow = m_list->GetCurSelIndex();
    // Also covers -1, the value when no row is selected.
    if (nRow < 0 || size_t(nRow) >= m_rgRows.size())
        return;
    const COPY_ITEM row = m_rgRows[size_t(nRow)];
    if (row.nPhotoIndex < 0 || size_t(row.nPhotoIndex) >= m_rgPhotos.size())
        return;
    // The pages were laid out from the copies about to change, so they go first. All the checks
    // are above, so a refused call keeps the arrangement.
    DiscardArrangement();
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        SINGLE_PHOTO& photo = *m_rgPhotos[size_t(row.nPhotoIndex)];
        if (row.bPhotoRow)
        {
            // The photo's copies go with it and later photos move down by one. The photo indices
            // in m_rgRows are out of date from here until UpdateCopyList rebuilds them.
            m_rgPhotos.erase(m_rgPhotos.begin() + row.nPhotoIndex);
        }
        else
        {
            const auto it = std::find_if(photo.rgCopies.begin(), photo.rgCopies.end(), [&](const ONE_COPY& copy) {
                // The search stops at the first match, so a row that stands for several copies
                // loses one at a time: a row ending in "(3)" comes back with "(2)". A row without
                // a preset is matched by its size, in either orientation.
                if (row.nPresetIndex >= 0)
                    return copy.nPresetIndex == row.nPresetIndex;
                return SameSize(copy.dWidth, copy.dHeight, row.dWidth, row.dHeight);
            });
            if (it != photo.rgCopies.end())
                photo.rgCopies.erase(it);
        }
    }
    UpdateCopyList();
    UpdateInterface();
}

// ==================================================================== copies and presets

double CBatchPrintDlg::ReadSize(const std::wstring& szText)
{
    const std::wstring szRead = Limited(szText, SIZE_READ_CHARS);
    wchar_t* pEnd = nullptr;
    const double d = std::wcstod(szRead.c_str(), &pEnd);
    // Text without a number, such as a lone ".", leaves pEnd at the start and gives 0; so do
    // negative and non-finite values. Characters after the number are ignored. Callers take 0 as
    // no size.
    return pEnd == szRead.c_str() || !std::isfinite(d) || d < 0 ? 0 : d;
}

bool CBatchPrintDlg::ReadCustomSize(double* pWidth, double* pHeight)
{
    if (!m_width || !m_height)
        return false;
    const std::wstring szWidth = m_width->GetString(), szHeight = m_height->GetString();
    // Returns before the outputs are written. With both edits filled they are written even if one
    // is 0 and the result is false, so callers may use them only on true.
    if (szWidth.empty() || szHeight.empty())
        return false;
    *pWidth = ReadSize(szWidth);
    *pHeight = ReadSize(szHeight);
    return *pWidth > 0 && *pHeight > 0;
}

int CBatchPrintDlg::GetRealIndex(int n) const
{
    const int nCount = int(m_File.m_rgItems.size());
    for (int i = 0; i < nCount; ++i)
    {
        const PAPER_SIZE& paper = m_File.m_rgItems[size_t(i)];
        // Counts down over the presets that fit the paper, since the size list shows no others.
        // With presets 0, 1 and 2 of which 1 does not fit, n = 1 passes preset 0 and becomes 0,
        // skips preset 1 without counting, and returns 2.
        if (CSheetPacker::CanFitIn(paper.dWidth, paper.dHeight, m_Packer.m_dPaperWidth, m_Packer.m_dPaperHeight, 0) &&
            n-- == 0)
            return i;
    }
    // The number of presets means there is no such row; callers test for it before they index.
    return nCount;
}

void CBatchPrintDlg::AddCopy(bool bAll)
{
    if (IsBusy() || !m_preset)
        return;
    const int s = m_preset->GetCurSelIndex();
    const int nPresets = int(m_File.m_rgItems.size());
    // Row 0 is the custom size, so the rows of presets begin at 1 and s may equal the number of
    // presets.
    if (s < 0 || s > nPresets)
        return;
    ONE_COPY copy;
    if (s == 0)
    {
        if (!ReadCustomSize(&copy.dWidth, &copy.dHeight))
            return;
        // The presets were tested when the size list was filled; a typed size is tested here,
        // against the same paper and with the same last argument.
        if (!CSheetPacker::CanFitIn(copy.dWidth, copy.dHeight, m_Packer.m_dPaperWidth, m_Packer.m_dPaperHeight, 0))
        {
            ShowDialogMessage(Str("Cannotfitin"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
            return;
        }
    }
    else
    {
        // The row number is one above the preset's place among the fitting ones, and GetRealIndex
        // turns that place into an index in the file. The size is copied as well, so the copy does
        // not depend on later changes of the preset.
        copy.nPresetIndex = GetRealIndex(s - 1);
        if (copy.nPresetIndex >= nPresets)
            return;
        copy.dWidth = m_File.m_rgItems[size_t(copy.nPresetIndex)].dWidth;
        copy.dHeight = m_File.m_rgItems[size_t(copy.nPresetIndex)].dHeight;
    }
    // The targets are gathered before anything is changed, so a call that finds none leaves the
    // arrangement and the lists alone.
    std::vector<SINGLE_PHOTO*> rgTargets;
    if (bAll)
    {
        for (const auto& pPhoto : m_rgPhotos)
            rgTargets.push_back(pPhoto.get());
    }
    else if (m_list)
    {
        const int nRow = m_list->GetCurSelIndex();
        if (nRow >= 0 && size_t(nRow) < m_rgRows.size())
        {
            // A photo's own row and the rows of its copies carry the same photo index, so any of
            // them selects that photo.
            const int nPhoto = m_rgRows[size_t(nRow)].nPhotoIndex;
            if (nPhoto >= 0 && size_t(nPhoto) < m_rgPhotos.size())
                rgTargets.push_back(m_rgPhotos[size_t(nPhoto)].get());
        }
    }
    if (rgTargets.empty())
        return;
    DiscardArrangement();
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        for (SINGLE_PHOTO* pPhoto : rgTargets)
        {
            // The same local record is stored for each target, with the owner set anew each time.
            // Photos are held by pointer, so this address stays valid when the photo list grows.
            copy.pPhoto = pPhoto;
            pPhoto->rgCopies.push_back(copy);
        }
    }
    UpdateCopyList();
    UpdateInterface();
}

void CBatchPrintDlg::AddFullPageCopy()
{
    if (IsBusy() || !m_preset || !m_width || !m_height)
        return;
    // AddCopy reads the edits only when the custom row is chosen, so that row is selected first.
    m_preset->SelectItem(0, /*bEnsureVisible=*/true, /*bAnimate=*/false);
    const auto show = [](CEditSprite* pEdit, double d) {
        // The edit cuts a text set from the program short of its typing limit; the size is shown whole and the
        // limit stays for typing.
        pEdit->SetMaxLen(uint32_t(SIZE_TEXT_CHARS));
        pEdit->SetText(wxString::Format(wxS("%g"), d).Left(SIZE_TEXT_CHARS).ToStdWstring().c_str(), false);
        pEdit->SetMaxLen(SIZE_FIELD_LEN);
    };
    // Paper of 8.5 x 11 shows 8.49 and 10.99. AddCopy reads the size back from the edits, so what
    // is shown is also what is used.
    show(m_width, m_Packer.m_dPaperWidth - FULL_PAGE_MARGIN);
    show(m_height, m_Packer.m_dPaperHeight - FULL_PAGE_MARGIN);
    // With a row selected the copy goes to that row's photo, otherwise to all photos.
    AddCopy(!m_list || m_list->GetCurSelIndex() < 0);
}

void CBatchPrintDlg::OnSavePreset()
{
    double dWidth = 0, dHeight = 0;
    if (IsBusy() || !ReadCustomSize(&dWidth, &dHeight))
        return;
    // A size that is already a preset in either orientation is not saved twice: with 4 x 6 in the
    // list, 6 x 4 ends here before a name is asked.
    for (const PAPER_SIZE& paper : m_File.m_rgItems)
        if (SameSize(paper.dWidth, paper.dHeight, dWidth, dHeight))
            return;
    wchar_t szName[PAPER_NAME_LEN] = {};
    const wxRect rtPanel = m_Panel.m_rectInParent;
    // The name is asked at the panel's right edge, level with the width edit. Both places are
    // relative to the dialog, so they are converted for the top window.
    const wxPoint ptAt = ClientToTop(wxPoint(rtPanel.x + rtPanel.width, m_width ? m_width->m_rectInParent.y : 0));
    if (!AskDialogString(szName, PAPER_NAME_LEN, Str("dlgPreset"), Str("Give a name"), ptAt) || szName[0] == 0)
        return;
    // Index PRESET_NAME_CHARS is the last unit of the buffer, so the name is terminated whatever
    // the input wrote.
    szName[PRESET_NAME_CHARS] = 0;
    // Done after the name is accepted, so cancelling the question keeps the pages.
    DiscardArrangement();
    // A preset of the same name, letter case ignored, gets the new size and keeps its index; a new
    // one goes to the end. Either way the preset indices held by existing copies still point to
    // the same presets.
    const auto it = std::find_if(m_File.m_rgItems.begin(), m_File.m_rgItems.end(),
                                 [&](const PAPER_SIZE& paper) { return wcscasecmp(paper.szName, szName) == 0; });
    if (it != m_File.m_rgItems.end())
    {
        it->dWidth = dWidth;
        it->dHeight = dHeight;
    }
    else
    {
        PAPER_SIZE paper;
        paper.dWidth = dWidth;
        paper.dHeight = dHeight;
        std::wcsncpy(paper.szName, szName, PRESET_NAME_CHARS);
        m_File.m_rgItems.push_back(paper);
    }
    // A preset that cannot be written still serves while the dialog is open.
    (void)m_File.Save(PAPER_SIZE_FILE_NAME);
    UpdateSizeList();
    // Copies of a preset whose size changed keep the size they were made with; their rows follow the preset.
    UpdateCopyList();
    UpdateInterface();
}

void CBatchPrintDlg::RemovePreset()
{
    if (IsBusy() || !m_preset)
        return;
    const int s = m_preset->GetCurSelIndex();
    const int nPresets = int(m_File.m_rgItems.size());
    // Row 0 is the custom size and has no preset behind it, so unlike AddCopy this refuses 0 too.
    if (s <= 0 || s > nPresets)
        return;
    const int nIndex = GetRealIndex(s - 1);
    if (nIndex >= nPresets)
        return;
    DiscardArrangement();
    {
        // The preset is erased and the copies renumbered under one hold of the lock. In between,
        // the indices in the copies would point one preset too far.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_File.m_rgItems.erase(m_File.m_rgItems.begin() + nIndex);
        // Its copies become custom copies of the same size; later presets' copies follow their preset down.
        RemovePresetFromCopies(m_rgPhotos, nIndex);
    }
    (void)m_File.Save(PAPER_SIZE_FILE_NAME);
    UpdateSizeList();
    UpdateCopyList();
    UpdateInterface();
}

// ==================================================================== arrangement and the strip

void CBatchPrintDlg::DiscardArrangement()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // With nothing arranged the strip stays where it is and is not redrawn, so callers may come
    // here before any change.
    if (m_Packer.m_rgPlaced.empty() && m_Packer.m_rgPages.empty())
        return;
    m_Packer.Discard();
    // The next arrangement may have fewer pages, so the strip goes back to its start.
    m_nFirstPage = 0;
    m_dScroll = 0;
    SetPreviewRedraw();
}

void CBatchPrintDlg::Arrangement()
{
    if (IsBusy())
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The new pages and the reset position are set under one hold, so whoever takes the lock
        // next does not find an old first page with the new layout.
        m_Packer.Arrangement(m_rgPhotos);
        m_nFirstPage = 0;
    }
    g_App.WriteLog(wxString::Format(wxS("Batch print arranged: %d copies, %d pages"), m_nCopyCount,
                                    m_Packer.GetPageCount()));
    // The number of pages has changed, and with it the page buttons, the page text and OK.
    UpdateInterface();
    SetPreviewRedraw();
}

void CBatchPrintDlg::PreviousPage()
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (m_nFirstPage <= 0)
            return;
        --m_nFirstPage;
    }
    SetPreviewRedraw();
    UpdateInterface();
}

void CBatchPrintDlg::NextPage()
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The strip moves by one page, not by a full row, and stops when the last page is in view.
        // With 5 pages and 3 in a row the first page runs from 0 to 2, since 2 + 3 reaches 5.
        if (m_nFirstPage + m_nPagesPerRow >= m_Packer.GetPageCount())
            return;
        ++m_nFirstPage;
    }
    SetPreviewRedraw();
    UpdateInterface();
}

// ==================================================================== lists and controls

int CBatchPrintDlg::GetRowIcon(CFlatSimpleList* pList, int nRow) const
{
    if (!pList || nRow < 0 || nRow >= pList->GetItemCount())
        return -1;
    const CHalvicImage8* pIcon = pList->GetItemNode(nRow)->m_pIcon;
    // Icons are compared by address, not by content. A photo's row shows the photo's own icon,
    // which is not one of the shared icons, and gives -1.
    for (int i = 0; pIcon && i < m_Icons.Size(); ++i)
        if (m_Icons[unsigned(i)] == pIcon)
            return i;
    return -1;
}

void CBatchPrintDlg::UpdateSizeList()
{
    if (!m_preset)
        return;
    // The chosen row stays chosen when it is still there (a preset saved with the custom row chosen).
    const int nSelected = m_preset->GetCurSelIndex();
    m_preset->ResetContents();
    m_preset->AddItem(Str("dlgCustomPrintSize"), m_Icons.At(ICON_CUSTOM_ROW));
    // The fit test and the order must stay the same as in GetRealIndex, which turns a row back
    // into an index in the file. If the two differed, AddCopy and RemovePreset would take the
    // wrong preset.
    for (const PAPER_SIZE& paper : m_File.m_rgItems)
        if (CSheetPacker::CanFitIn(paper.dWidth, paper.dHeight, m_Packer.m_dPaperWidth, m_Packer.m_dPaperHeight, 0))
            m_preset->AddItem(paper.szName, m_Icons.At(ICON_PRESET_ROW));
    if (nSelected >= 0 && nSelected < m_preset->GetItemCount())
        m_preset->SelectItem(nSelected, /*bEnsureVisible=*/true, /*bAnimate=*/false);
}

void CBatchPrintDlg::UpdateCopyList()
{
    if (!m_list)
        return;
    const int nSelected = m_list->GetCurSelIndex();
    // The photo is remembered rather than the row, because row numbers shift when copies come or
    // go. It has to be read before m_rgRows is cleared below.
    const int nSelectedPhoto =
        nSelected >= 0 && size_t(nSelected) < m_rgRows.size() ? m_rgRows[size_t(nSelected)].nPhotoIndex : -1;
    m_list->ResetContents();
    m_list->SetItemHeight(ROW_HEIGHT);
    // From here each row added to the list is followed by one entry in m_rgRows, so the list's row
    // number is also the index there. RemoveItem and AddCopy depend on it.
    m_rgRows.clear();
    m_nCopyCount = 0;
    const int nPresets = int(m_File.m_rgItems.size());
    int nSelectRow = -1;
    for (size_t i = 0; i < m_rgPhotos.size(); ++i)
    {
        SINGLE_PHOTO& photo = *m_rgPhotos[i];
        const CHalvicImage8& thumb = photo.imgThumb;
        bool bIcon = false;
        if (thumb.m_pBits && thumb.m_nWidth > 0 && thumb.m_nHeight > 0)
        {
            // The centre square of the thumbnail.
            const int W = int(thumb.m_nWidth), H = int(thumb.m_nHeight), nSide = std::min(W, H);
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            // A thumbnail of 120 x 80 gives a side of 80 taken from x = 20, y = 0. If it fails, or
            // there is no thumbnail, the row is added without an icon.
            bIcon = FastSubSampleResize(&thumb, &photo.imgIcon, PHOTO_ICON_SIZE, PHOTO_ICON_SIZE, ICON_SAMPLES,
                                        CRectI((W - nSide) / 2, (H - nSide) / 2, nSide, nSide));
        }
        const int nPhotoRow = m_list->AddItem(photo.szName, bIcon ? &photo.imgIcon : nullptr);
        m_list->SetItemData(nPhotoRow, uint32_t(i));
        m_rgRows.push_back(COPY_ITEM{true, -1, int(i), 0, 0});
        if (int(i) == nSelectedPhoto)
            nSelectRow = nPhotoRow;
        // One counter for each preset that is grouped, at most GROUPED_PRESETS of them and no more
        // than there are presets.
        std::vector<int> rgPresetCounts(size_t(std::min(nPresets, GROUPED_PRESETS)), 0);
        for (const ONE_COPY& copy : photo.rgCopies)
        {
            ++m_nCopyCount;
            if (copy.nPresetIndex >= 0 && copy.nPresetIndex < int(rgPresetCounts.size()))
            {
                // Only counted here: the second loop adds one row for all copies of the preset, so
                // a photo's ungrouped copies are listed before its grouped ones.
                ++rgPresetCounts[size_t(copy.nPresetIndex)];
                continue;
            }
            const std::wstring szText = Limited(
                SafeFormat(Str("CustomizeCopy"), {copy.dWidth, copy.dHeight}, CUSTOM_COPY_FALLBACK), ROW_TEXT_CHARS);
            const int nRow = m_list->AddItem(szText.c_str(), m_Icons.At(ICON_CUSTOM_ROW));
            m_list->SetItemData(nRow, uint32_t(i));
            // A copy of a preset past the grouped ones keeps its preset on its row, so removing the row finds it.
            const int nPreset = copy.nPresetIndex >= 0 && copy.nPresetIndex < nPresets ? copy.nPresetIndex : -1;
            m_rgRows.push_back(COPY_ITEM{false, nPreset, int(i), copy.dWidth, copy.dHeight});
        }
        for (size_t p = 0; p < rgPresetCounts.size(); ++p)
        {
            // Presets without a copy of this photo get no row.
            if (rgPresetCounts[p] == 0)
                continue;
            const PAPER_SIZE& paper = m_File.m_rgItems[p];
            const std::wstring szText = Limited(
                std::wstring(paper.szName) + L"(" + std::to_wstring(rgPresetCounts[p]) + L")", ROW_TEXT_CHARS);
            const int nRow = m_list->AddItem(szText.c_str(), m_Icons.At(ICON_PRESET_ROW));
            m_list->SetItemData(nRow, uint32_t(i));
            // The row takes its size from the preset as it is now, not from the copies behind it.
            m_rgRows.push_back(COPY_ITEM{false, int(p), int(i), paper.dWidth, paper.dHeight});
        }
    }
    // The selection goes to the photo's own row even if one of its copies was selected. After a
    // photo is removed, its index belongs to the next photo, which is selected instead; after the
    // last one nothing is.
    if (nSelectRow >= 0)
        m_list->SelectItem(nSelectRow, /*bEnsureVisible=*/true, /*bAnimate=*/true);
}

void CBatchPrintDlg::UpdateInterface()
{
    const bool bIdle = !IsBusy();
    // -1 when no size is chosen, which is different from 0, the custom row.
    const int nSize = m_preset ? m_preset->GetCurSelIndex() : -1;
    const bool bRow = m_list && m_list->GetCurSelIndex() >= 0;
    const bool bCustom = nSize == 0;
    // Asks only whether both edits hold text. Whether the text is a usable size is decided by
    // ReadCustomSize when the command runs.
    const bool bEdits = m_width && m_height && !m_width->GetString().empty() && !m_height->GetString().empty();
    m_Panel.EnableItem(ITEM_ADD_PHOTO, true);
    m_Panel.EnableItem(ITEM_REMOVE, bIdle && bRow);
    m_Panel.EnableItem(ITEM_ADD_COPY, bIdle && bRow && nSize >= 0);
    m_Panel.EnableItem(ITEM_ADD_COPY_ALL, bIdle && nSize >= 0);
    m_Panel.EnableItem(ITEM_SAVE_PRESET, bIdle && bCustom && bEdits);
    m_Panel.EnableItem(ITEM_REMOVE_PRESET, bIdle && nSize >= 0);
    m_Panel.EnableItem(ITEM_FULL_PAGE, bIdle);
    if (m_width)
        m_width->Enable(bIdle && bCustom);
    if (m_height)
        m_height->Enable(bIdle && bCustom);
    // The mode is an index into CROP_KEYS, so it is checked before the label is read.
    if (m_crop && m_nCropMode >= 0 && m_nCropMode < CROP_MODES)
    {
        m_crop->SetText(Str(CROP_KEYS[m_nCropMode]));
        m_crop->EnableButton(bIdle);
    }
    int nFirst = 0, nPages = 0;
    {
        // The two numbers are copied under the lock and used after it is released, so the lock is
        // not held while the controls are changed.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        nFirst = m_nFirstPage;
        nPages = m_Packer.GetPageCount();
    }
    // The count comes from the last UpdateCopyList, which is why callers that change copies
    // rebuild that list before they come here.
    EnableControl(IDC_ARRANGE, bIdle && m_nCopyCount > 0);
    EnableControl(IDC_PREV_PAGE, bIdle && nFirst > 0);
    EnableControl(IDC_NEXT_PAGE, bIdle && nFirst + m_nPagesPerRow < nPages);
    EnableControl(ID_OK, bIdle && nPages > 0);
    if (CDialogControl* pText = GetDlgItem(IDC_PAGES_TEXT))
    {
        // Counted from 0 and held to the last page. With 4 pages, 3 in a row and the first at 2,
        // min(4, 3) is 3, and the text gets 3, 4 and 4.
        const int nLast = std::min(nFirst + m_nPagesPerRow - 1, nPages - 1);
        pText->SetValue(nPages > 0 ? SafeFormat(Str("pagescount"), {nFirst + 1, nLast + 1, nPages}, PAGES_FALLBACK)
                                         .c_str()
                                   : L"");
    }
}

void CBatchPrintDlg::PopupCropMenu()
{
    if (!m_crop)
        return;
    // Emptied at each popup, otherwise the three entries would be added again below the old ones.
    m_CropMenu.Free(false);
    for (int i = 0; i < CROP_MODES; ++i)
        m_CropMenu.AddMenuItemI(nullptr, CMD_CROP_FIRST + uint32_t(i), Str(CROP_KEYS[i]), nullptr, nullptr, nullptr,
                                0);
    const wxRect& rc = m_crop->m_rectInParent;
    // Opens at the button's upper right corner; the dialog's coordinates are converted because the
    // menu belongs to the top window.
    PopupMenu(GetTopWnd(), &m_CropMenu, ClientToTop(wxPoint(rc.x + rc.width, rc.y)), /*bDown=*/true,
              /*bRight=*/true, this);
}

// ==================================================================== the dialog

bool CBatchPrintDlg::CreatePanel()
{
    const _CTRL_INFO_* pPlace = GetCtrlInfo(IDC_PANEL_PLACE);
    if (!pPlace || !m_Panel.Create(this, nullptr, IDC_PANEL, pPlace->rect, PANEL_Z_ORDER))
        return false;
    m_Panel.SetBackground(false);
    AppendChild(&m_Panel);
    // The preset items line up with the width edit: they start one item above it.
    const int y0 = m_width ? m_width->m_rectInParent.y - pPlace->rect.y - PANEL_ITEM_HEIGHT : 0;
    for (const PANEL_ITEM_SPEC& item : PANEL_ITEMS)
    {
        const wxRect rect(0, item.nTop + (item.bBelowEdit ? y0 : 0), pPlace->rect.width, PANEL_ITEM_HEIGHT);
        if (!m_Panel.AddItem(item.nID, rect, PANEL_BUTTON_KIND, Str(item.pszKey), nullptr, m_Icons.At(item.nIcon)))
            return false;
    }
    return true;
}

bool CBatchPrintDlg::OnInitDialog()
{
    // The page setup comes before anything is shown: cancelled, the dialog never opens.
    CPrintManage& print = m_Output.m_PrintManage;
    if (!print.SetPrinter())
        return false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The paper has to be known before the lists are filled, since UpdateSizeList leaves out
        // presets that do not fit it.
        m_Packer.SetPaper(print);
    }
    if (!CAlgorithmDialog::OnInitDialog())
        return false;
    m_crop = dynamic_cast<CSButton*>(GetDlgItem(IDC_CROP));
    m_preset = dynamic_cast<CFlatSimpleList*>(GetDlgItem(IDC_SIZES));
    m_list = dynamic_cast<CFlatSimpleList*>(GetDlgItem(IDC_COPIES));
    m_width = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_WIDTH));
    m_height = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_HEIGHT));
    const _CTRL_INFO_* pPreview = GetCtrlInfo(IDC_PREVIEW);
    // The casts give null both for a missing control and for one of another type, so a layout that
    // does not match ends the dialog here.
    if (!m_crop || !m_preset || !m_list || !m_width || !m_height || !pPreview)
        return false;
    m_crop->SetComboMode();
    // Icons are later taken by number up to ICON_COUNT, so an image with fewer cells is refused
    // now.
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(ICON_FILE).c_str(), ICON_CELL) || m_Icons.Size() < ICON_COUNT)
        return false;
    // Needs the icons for its items and the width edit for their places, so it comes after both.
    if (!CreatePanel())
        return false;
    // A preset file that cannot be read gives no presets; the custom size still serves.
    if (!LoadPaperSizes(m_File))
        m_File.m_rgItems.clear();
    for (CEditSprite* pEdit : {m_width, m_height})
    {
        pEdit->SetCharLimit(EDIT_LIMIT_LISTED, SIZE_CHARACTERS);
        pEdit->SetMaxLen(SIZE_FIELD_LEN);
    }
    if (!m_CropMenu.Create(nullptr, GetTopWnd(), ID_CROP_MENU, CROP_MENU_RECT, CROP_MENU_Z_ORDER))
        return false;
    SetPreviewGeometry(pPreview->rect);
    if (auto* pPrev = dynamic_cast<CSButton*>(GetDlgItem(IDC_PREV_PAGE)))
        pPrev->SetIcon(m_Icons.At(ICON_PREV_PAGE));
    if (auto* pNext = dynamic_cast<CSButton*>(GetDlgItem(IDC_NEXT_PAGE)))
        pNext->SetIcon(m_Icons.At(ICON_NEXT_PAGE));
    // The order matters: UpdateInterface reads the size list's selection and the number of copies
    // that UpdateCopyList counts.
    UpdateSizeList();
    UpdateCopyList();
    UpdateInterface();
    ArrangeOKCancel();
    return true;
}

void CBatchPrintDlg::OnSetDefaultFocus()
{
    // Row 0 is the custom size, the row for which AddCopy reads the width edit that gets the focus
    // next.
    if (m_preset)
        m_preset->SelectItem(0, /*bEnsureVisible=*/true, /*bAnimate=*/false);
    if (m_width)
        GetTopWnd()->Focus(m_width, false);
}

bool CBatchPrintDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (!pMes)
        return CAlgorithmDialog::ProcessMessage(pMes);
    switch (pMes->nMessage)
    {
    case MSG_BUTTON_CLICKED:
        if (pMes->wParam == IDC_ARRANGE)
            Arrangement();
        else if (pMes->wParam == IDC_CROP)
            PopupCropMenu();
        else if (pMes->wParam == IDC_PREV_PAGE)
            PreviousPage();
        else if (pMes->wParam == IDC_NEXT_PAGE)
            NextPage();
        break;
    case MSG_TREE_SELECT:
        if (!IsBusy())
            UpdateInterface();
        break;
    case MSG_MENU_COMMAND:
        // The range is tested before the subtraction, so m_nCropMode stays within 0 to CROP_MODES
        // - 1. While busy the mode is kept, because the tasks were built with it.
        if (pMes->wParam >= CMD_CROP_FIRST && pMes->wParam < CMD_CROP_FIRST + CROP_MODES && !IsBusy())
        {
            m_nCropMode = int(pMes->wParam - CMD_CROP_FIRST);
            UpdateInterface();
        }
        break;
    case MSG_EDIT_CHANGED:
        UpdateInterface();
        break;
    case MSG_PANEL_CLICKED:
        switch (pMes->wParam)
        {
        case ITEM_ADD_PHOTO: AddPhotos(); break;
        case ITEM_REMOVE: RemoveItem(); break;
        case ITEM_ADD_COPY: AddCopy(false); break;
        case ITEM_ADD_COPY_ALL: AddCopy(true); break;
        case ITEM_SAVE_PRESET: OnSavePreset(); break;
        case ITEM_REMOVE_PRESET: RemovePreset(); break;
        case ITEM_FULL_PAGE: AddFullPageCopy(); break;
        default: break;
        }
        break;
    case MSG_TREE_DOUBLE_CLICK:
        if (IsBusy())
            break;
        if (pMes->pFrom == m_preset)
            AddCopy(!m_list || m_list->GetCurSelIndex() < 0);
        else if (pMes->pFrom == m_list)
            RemoveItem();
        break;
    case MSG_ALGORITHM_PROGRESS:
        if (pMes->wParam < ALGORITHM_END_BASE)
            SetPreviewRedraw();
        break;
    default:
        break;
    }
    // The cases above leave the switch instead of returning, so the base class also receives the
    // messages handled here.
    return CAlgorithmDialog::ProcessMessage(pMes);
}

// ==================================================================== output

void CBatchPrintDlg::OnOK()
{
    if (IsBusy() || m_Packer.GetPageCount() == 0)
        return;
    IAlgorithmWorker* pWorker = GetWorker();
    // The tasks are built from the rows and the crop mode as they are now, and have to be ready
    // before the preparation starts. The dialog is not closed here; that is left to OnStepEnd.
    m_Output.BuildTasks(m_rgRows, m_nCropMode);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!pWorker || !m_Output.StartPreparation(*pWorker, this))
        {
            ShowDialogMessage(g_App.m_StringTab.Str(CBatchPrintOutput::KEY_UNEXPECTED), MB_ICON_ERROR, MB_BUTTONS_OK, false);
            return;
        }
    }
    g_App.WriteLog(wxString::Format(wxS("Batch print preparing: %d tasks"),
                                    int(m_Output.m_Algorithm.m_rgTasks.size())));
    SetPreviewRedraw();
    // Runs after the start, so it finds the dialog busy and disables the controls that need it
    // idle.
    UpdateInterface();
}

void CBatchPrintDlg::OnStepEnd(int nStep, int nOk)
{
    IAlgorithmWorker* pWorker = GetWorker();
    // The end of a step that is not the preparation's is left to the base class.
    if (!pWorker || m_Output.m_nBusy != CBatchPrintOutput::BUSY_PREPARING)
    {
        CAlgorithmDialog::OnStepEnd(nStep, nOk);
        return;
    }
    SetPreviewRedraw();
    g_App.WriteLog(wxString::Format(wxS("Batch print prepared: ok %d"), nOk != 0 ? 1 : 0));
    if (m_Output.OnStepEnd(*pWorker, nOk != 0))
    {
        g_App.WriteLog(wxS("Batch print job over"));
        // The base's version is named on purpose: this class's own OnOK starts a preparation and
        // does not close the dialog.
        CAlgorithmDialog::OnOK();
    }
    else
    {
        CAlgorithmDialog::OnCancel();
    }
}

void CBatchPrintDlg::ShowPrintError(const wchar_t* pszKey, const wchar_t* pszArgument)
{
    const wchar_t* pszText = g_App.m_StringTab.Str(pszKey);
    // The length limit applies to a text with an argument put in; a text without one is shown as
    // the string table gives it.
    const std::wstring szText =
        pszArgument ? Limited(FormatWithText(pszText, pszArgument), ROW_TEXT_CHARS) : std::wstring(pszText);
    g_App.WriteLog(wxS("Batch print failed: ") + wxString(szText));
    ShowDialogMessage(szText, MB_ICON_ERROR, MB_BUTTONS_OK, false);
}

void CBatchPrintDlg::OnPrintingPage(int nPage)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // Moves the strip along with the printing. The first page shown is worked out from the
        // printed page, the pages in a row and their total.
        m_nFirstPage = CBatchPrintOutput::FirstVisiblePage(nPage, m_nPagesPerRow, m_Packer.GetPageCount());
    }
    g_App.WriteLog(wxString::Format(wxS("Batch print page: %d"), nPage));
    SetPreviewRedraw();
}

void CBatchPrintDlg::Free(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The pages were laid out from the photos' copies, so they are dropped before the photos,
        // and under the same hold of the lock. The packer is called directly because a strip that
        // is going away needs no redraw.
        m_Packer.Discard();
        m_rgPhotos.clear();
        m_rgRows.clear();
    }
    m_CropMenu.Free(bAll);
    CAlgorithmDialog::Free(bAll);
}
