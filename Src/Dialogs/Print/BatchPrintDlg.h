// CBatchPrintDlg: prints many photos on as few sheets as possible, from the layout "IDD_DLG_BATCH_PRINT". The user
// collects photos (list 1195, rows of 24 pixels: each photo, then its custom copies one by one and one row per size
// preset with its count), asks for copies in print sizes (presets of "papersize_mac.set" in list 1004, or a custom
// width and height typed into edits 1001 and 1002, in inches), picks how a photo is fitted to its copy (crop button
// 1194 and its menu 200-202), lets the sheet packer arrange the copies on pages (1193), looks at them in the preview
// strip (1099, pages moved with 1196 and 1197, text 1198) and prints (OK). The command panel 9990 over control 1121
// holds items 201-207 with the 16-pixel icons of "batchprint.png".
// The window-free parts are the sheet packer (pages and cells) and the batch print output (tasks, preparation on the
// worker, the print job's pages); the dialog owns both and is the output's host. The preview is drawn in
// BatchPrintPreview.cpp.
// Usage: construct, AddPhoto for each photo, Create(L"IDD_DLG_BATCH_PRINT", empty rect), DoModal. The page setup
// comes first in OnInitDialog: cancelled, the dialog is never shown.
// Threads: every handler on the main thread. The preview is painted on the render thread under the sprite's lock;
// every change of the photos, copies, pages, the strip's position and the busy state is made under the same lock,
// and any change of photos, copies or presets discards the arrangement first, so the preview never reads a copy
// that is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/ImageCore/PrintManage/SheetPacker.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Print/BatchPrintOutput.h"
#include "Src/Dialogs/Print/PaperSize.h"
#include "Src/Settings/StructFile.h"

class CEditSprite;
class CFlatSimpleList;
class CSButton;

class CBatchPrintDlg : public CAlgorithmDialog, private IBatchPrintOutputHost
{
public:
    // Controls of the layout.
    static constexpr unsigned int IDC_WIDTH = 1001;
    static constexpr unsigned int IDC_HEIGHT = 1002;
    static constexpr unsigned int IDC_SIZES = 1004;
    static constexpr unsigned int IDC_PREVIEW = 1099;
    static constexpr unsigned int IDC_PANEL_PLACE = 1121;
    static constexpr unsigned int IDC_ARRANGE = 1193;
    static constexpr unsigned int IDC_CROP = 1194;
    static constexpr unsigned int IDC_COPIES = 1195;
    static constexpr unsigned int IDC_PREV_PAGE = 1196;
    static constexpr unsigned int IDC_NEXT_PAGE = 1197;
    static constexpr unsigned int IDC_PAGES_TEXT = 1198;
    // The command panel and its items.
    static constexpr unsigned int IDC_PANEL = 9990;
    static constexpr uint32_t ITEM_ADD_PHOTO = 201;
    static constexpr uint32_t ITEM_REMOVE = 202;
    static constexpr uint32_t ITEM_ADD_COPY = 203;
    static constexpr uint32_t ITEM_ADD_COPY_ALL = 204;
    static constexpr uint32_t ITEM_SAVE_PRESET = 205;
    static constexpr uint32_t ITEM_REMOVE_PRESET = 206;
    static constexpr uint32_t ITEM_FULL_PAGE = 207;
    // The crop menu and its commands: crop mode = command - CMD_CROP_FIRST.
    static constexpr unsigned int ID_CROP_MENU = 100;
    static constexpr uint32_t CMD_CROP_FIRST = 200;
    static constexpr int CROP_CROP = 0;  // the photo cropped to the copy's proportions
    static constexpr int CROP_LEAVE = 1; // the whole photo, fitted inside
    static constexpr int CROP_SMART = 2; // the default
    static constexpr int CROP_MODES = 3;
    // Icons of "batchprint.png" (16-pixel cells).
    static constexpr int ICON_ADD_PHOTO = 0;
    static constexpr int ICON_REMOVE = 1;
    static constexpr int ICON_ADD_COPY = 2;
    static constexpr int ICON_ADD_COPY_ALL = 3;
    static constexpr int ICON_SAVE_PRESET = 4;
    static constexpr int ICON_PRESET_ROW = 5;
    static constexpr int ICON_CUSTOM_ROW = 6;
    static constexpr int ICON_REMOVE_PRESET = 7;
    static constexpr int ICON_NEXT_PAGE = 8;
    static constexpr int ICON_PREV_PAGE = 9;
    static constexpr int ICON_FULL_PAGE = 10;
    static constexpr int ICON_COUNT = 11;
    static constexpr int ICON_CELL = 16;
    // Copy list rows, and the list icon of a photo.
    static constexpr int ROW_HEIGHT = 24;
    static constexpr int PHOTO_ICON_SIZE = 22;
    // Copies of presets below this index are counted on one row per preset; later presets' copies get rows of
    // their own, as custom copies do.
    static constexpr int GROUPED_PRESETS = 512;
    // The preview: gap between pages, opacity while preparing, the progress text's size.
    static constexpr int PAGE_GAP = 4;
    static constexpr int DIMMED_OPACITY = 64;
    static constexpr int FULL_OPACITY = 255;
    static constexpr int PROGRESS_TEXT_SIZE = 14;

    // pBackend null: the program's print backend (not owned).
    explicit CBatchPrintDlg(CPrintBackend* pBackend = nullptr);
    ~CBatchPrintDlg() override;

    // A photo from the album, before Create: refused (false, nothing kept) when its type is unknown or camera raw or
    // its thumbnail does not load. No check for a photo already in the list.
    bool AddPhoto(const wchar_t* pszPath);

    bool OnInitDialog() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Builds the preparation tasks from the copy rows and starts them on the worker (Print).
    void OnOK() override;
    // The preparation's end: printing and OK, or the photo named and Cancel.
    void OnStepEnd(int nStep, int nOk) override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnSetDefaultFocus() override;
    void Free(bool bAll) override;

    // --- The commands ---
    // Photos from the file chooser: one already in the list (path without regard to case) or without a
    // thumbnail is dropped.
    void AddPhotos();
    // The selected row of the copy list: a photo with its copies, or one copy of the row.
    void RemoveItem();
    // Copies of the selected size: for every photo (bAll) or the selected row's photo.
    void AddCopy(bool bAll);
    // The paper less 0.01 inch as a custom size, then AddCopy.
    void AddFullPageCopy();
    void OnSavePreset();
    void RemovePreset();
    void PopupCropMenu();
    // Packs the copies on pages (the sheet packer, under the sprite lock); the strip returns to the first page.
    void Arrangement();
    // The strip one page back or on.
    void PreviousPage();
    void NextPage();

    // --- Lists and controls ---
    void UpdateSizeList();
    void UpdateCopyList();
    void UpdateInterface();
    // The index in the presets of the n-th preset (from 0) that fits the paper; the preset count when fewer fit.
    int GetRealIndex(int n) const;

    // --- The preview (BatchPrintPreview.cpp); render thread, under the sprite lock ---
    void DrawPreview();
    // One copy on the page rectangle (dialog pixels) at the opacity (0..255).
    void DrawCopy(const wxRect& rtPage, const ONE_COPY* pCopy, int nOpacity);
    // The strip's geometry from control 1099 and the paper.
    void SetPreviewGeometry(const wxRect& rtPlace);
    // One frame of the scroll animation; true when the position moved.
    bool StepScroll();

    // --- What tests and the album read ---
    const PHOTO_LIST& GetPhotos() const { return m_rgPhotos; }
    const std::vector<COPY_ITEM>& GetRows() const { return m_rgRows; }
    const CSheetPacker& GetPacker() const { return m_Packer; }
    const std::vector<PAPER_SIZE>& GetPresets() const { return m_File.m_rgItems; }
    CBatchPrintOutput& GetOutput() { return m_Output; }
    CFlatSimpleList* GetSizeList() const { return m_preset; }
    CFlatSimpleList* GetCopyList() const { return m_list; }
    CPanelSprite& GetPanel() { return m_Panel; }
    CSMenu& GetCropMenu() { return m_CropMenu; }
    int GetCropMode() const { return m_nCropMode; }
    int GetCopyCount() const { return m_nCopyCount; }
    int GetFirstVisiblePage() const { return m_nFirstPage; }
    double GetScrollPosition() const { return m_dScroll; }
    int GetPagesPerRow() const { return m_nPagesPerRow; }
    double GetPreviewScale() const { return m_dScale; }
    wxRect GetPreviewRect() const { return m_rtPreview; }
    bool IsBusy() const { return m_Output.m_nBusy != CBatchPrintOutput::BUSY_IDLE; }
    // The icon a list row shows (an index of "batchprint.png"), -1 for none or a photo's own picture.
    int GetRowIcon(CFlatSimpleList* pList, int nRow) const;

    // A size typed into an edit: the leading decimal number, 0 when the text does not begin with one.
    static double ReadSize(const std::wstring& szText);

private:
    // IBatchPrintOutputHost.
    void ShowPrintError(const wchar_t* pszKey, const wchar_t* pszArgument) override;
    void OnPrintingPage(int nPage) override;

    bool CreatePanel();
    // Forgets the arrangement under the sprite lock before photos, copies or presets change.
    void DiscardArrangement();
    // The custom size of the edits; false when either is empty or reads as 0.
    bool ReadCustomSize(double* pWidth, double* pHeight);
    // The photo (from the path) with its thumbnail of long side nThumbSize and its name; null when refused.
    static std::unique_ptr<SINGLE_PHOTO> MakePhoto(const wchar_t* pszPath, unsigned nThumbSize, bool bExtension,
                                                   size_t nNameChars);
    void SetPreviewRedraw() { m_bPreviewRedraw = true; }

    PHOTO_LIST m_rgPhotos;
    std::vector<COPY_ITEM> m_rgRows; // one per row of m_list
    CSheetPacker m_Packer;
    CStructFile<PAPER_SIZE> m_File;
    int m_nCropMode = CROP_SMART;
    int m_nCopyCount = 0;
    CPanelSprite m_Panel;
    CHalvicImageList m_Icons;
    CSButton* m_crop = nullptr;
    CFlatSimpleList* m_preset = nullptr;
    CFlatSimpleList* m_list = nullptr;
    CEditSprite* m_width = nullptr;
    CEditSprite* m_height = nullptr;
    CSMenu m_CropMenu;
    // The preview strip (dialog pixels), its scale (pixels per dot) and position.
    wxRect m_rtPreview;
    double m_dScale = 0;
    int m_nPagesPerRow = 1;
    int m_nFirstPage = 0;
    double m_dScroll = 0;
    std::atomic<bool> m_bPreviewRedraw{true};
    CBatchPrintOutput m_Output;
};
