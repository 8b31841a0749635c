// CSaveDlg: the editor's save dialog, from the layout "IDD_DLG_SAVE" (preset list 1004, Cancel 5101). A panel of
// tiles offers every way of writing the page's document: over the photo it came from (by its type), as a project
// file with layers, saved masks and metadata, as a JPEG through the JPEG save dialog, as PNG of the current layer
// with its transparency, or flattened in another format chosen by extension. The JPEG presets beside the panel save
// a JPEG in one click with a preset's settings (OnQuickSave). The dialog ends with ID_OK as soon as one action
// wrote a file and stays open after a failure or a cancelled file chooser. Every file chooser starts in a folder
// remembered per kind in the settings group "Last Path".
// The same class exports one 16-bit image (OnSavePNGLayer) without being created or shown.
// Usage: construct, SetPage, Create("IDD_DLG_SAVE", empty rect), DoModal. Main thread; the include picture is drawn
// on the render thread under the sprite's lock.
#pragma once

#include <string>

#include <wx/string.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/MetroPanel.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Batch/JpegPreset.h"
#include "Src/Dialogs/Save/PngSaveJob.h"
#include "Src/Settings/StructFile.h"

class CMetaData;
class CFlatSimpleList;
class COVDoc;

class CSaveDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_PRESETS = 1004;
    static constexpr unsigned int IDC_TILES = 9999;
    // Tiles of the panel.
    static constexpr uint32_t TILE_PROJECT = 101;
    static constexpr uint32_t TILE_SAVE_BACK = 102;
    static constexpr uint32_t TILE_JPEG = 103;
    static constexpr uint32_t TILE_PNG = 104;
    static constexpr uint32_t TILE_OTHERS = 105;
    // Cells of "save.png".
    static constexpr int ICON_CELL = 48;
    // The quality argument of the JPEG writer for a save back: quality 95 with chroma subsampling off (+100).
    static constexpr int SAVE_BACK_JPEG_QUALITY = 195;
    static constexpr int SAVE_BACK_JPEG_DPI = 72;

    CSaveDlg();
    ~CSaveDlg() override;

    // The page the dialog saves: its document and its metadata, neither owned. Set before DoModal; a dialog without
    // a document fails to initialise.
    void SetPage(COVDoc* pDoc, CMetaData* pMeta);
    // The path whose name the file choosers propose (not owned; it must outlive the dialog's use). OnInitDialog sets
    // it to the document's path; an export without a page sets it itself.
    void SetSourcePath(const wchar_t* pszPath) { m_pSourcePath = pszPath; }

    bool OnInitDialog() override;
    // Builds the five tiles on the panel; false when a picture or a tile cannot be made.
    bool PrepareItems();
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // The actions of the tiles.
    void OnSaveBack();
    void OnSaveProject();
    // Runs the JPEG save dialog in this one's place; its OK ends this dialog too, anything else shows it again.
    void OnSaveJpg();
    // Saves with stored preset nPreset: the flattened document, a chosen file, the preset's settings with automatic
    // high-quality colour and its target less the metadata, then the metadata by the preset's mode. A failure shows
    // "unexpect" and clears the list's selection.
    void OnQuickSave(int nPreset);
    // The current layer as a PNG with alpha, made behind the progress box (SavePngWithProgress); a cancelled save
    // leaves the dialog open and says nothing.
    void OnSavePNG();
    void OnSaveOthers();
    // Exports a 16-bit image as PNG (with alpha, behind the progress box as above) or as a one-layer PSD, by the
    // chosen extension in any letter case; may run on a dialog that was only constructed. The outcome shows in
    // message boxes.
    void OnSavePNGLayer(CHalvicImage16* pImage);

    // The folder a chooser of this kind starts in (the source's folder while it exists, else "Last Path"/kind) and
    // the proposed name (the source's name without extension, else empty; the chooser adds the kind's extension).
    void GetDefaultNameAndPath(wxString& szFolder, wxString& szName, const wchar_t* pszKind) const;
    // Remembers the folder of the written file for this kind.
    void SaveLastPath(const wchar_t* pszFile, const wchar_t* pszKind) const;

    // The tile's place in a panel of nWidth x nHeight.
    static wxRect TileRect(uint32_t nTile, int nWidth, int nHeight);

    int GetImageType() const { return m_nImageType; }
    CMetroPanel& GetTilePanel() { return m_MetroPanel; }
    CFlatSimpleList* GetPresetList() const { return m_pPresetList; }
    const CStructFile<JPEG_SAVE_PRESET>& GetPresets() const { return m_Presets; }

private:
    // Runs the file chooser of the kind; false when it was cancelled or the name has an extension the wildcard does
    // not list (the user is told which ones it takes). A name without an extension gets the wildcard's first.
    bool ChooseSavePath(const wchar_t* pszKind, const wxString& szWildcard, bool bOverMainWindow,
                        std::wstring& szPath) const;
    // The visible layers over white, dithered to 8 bits; false (the user told "unexpect") on failure.
    bool FlattenTo8(CHalvicImage8* pImage8);
    // Lists the stored JPEG presets in 1004; false when the layout has no such list.
    bool FillPresetList();
    void ClearPresetSelection();
    // Shows a string-table text with the notice icon and OK.
    static void Tell(const char* pszKey);
    // True for a saved PNG; tells a failure ("unexpect" for the 8-bit copy, "ErrorSave" for the file), nothing for
    // a cancel.
    static bool TellPngSaved(PngSaveResult nResult);
    // The composed picture of tiles 101, 103 and 104: icon, title and tip on a transparent picture.
    bool ComposeTile(CHalvicImage8* pPicture, int w, int h, int nCell, const char* pszTitle, const char* pszTip);
    // Ends the run with ID_OK: the file at pszPath was written. With the log on, the log names the file, so that
    // whoever drives the program knows the write is complete.
    void EndSaved(const wchar_t* pszPath);

    CMetroPanel m_MetroPanel;
    CHalvicImageList m_IconList;
    CHalvicImage8 m_imgInclude;
    COVDoc* m_pDoc = nullptr;
    CMetaData* m_pMeta = nullptr;
    int m_nImageType = -1;
    const wchar_t* m_pSourcePath = nullptr;
    CStructFile<JPEG_SAVE_PRESET> m_Presets;
    CFlatSimpleList* m_pPresetList = nullptr;
};
