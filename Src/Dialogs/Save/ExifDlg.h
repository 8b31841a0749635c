// CExifDlg: the metadata of one photo file as a property tree of four groups (file, general, camera, GPS), from the
// layout "IDD_DLG_EXIF" (5100 Edit/OK, 5101 Cancel, 1126 the web map; the tree is made in code with id 100). Edit
// makes the descriptive and exposure rows of a JPEG editable and OK writes them into the file's EXIF block; the map
// button opens the photo's GPS position on the web map named by the setting "Exif"/"MapAddress".
// Usage: construct with the launcher the map address goes to (one argument, never a shell), SetExif with the
// opener's summary and the photo's path (both outlive the run), Create, DoModal. A failed write tells the user
// "ErrorSave" and the dialog stays in edit mode. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/DataView/PropertyList.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

struct EXIF_INFO;

class CExifDlg : public CDialogSprite
{
public:
    // Hands an address to the desktop's browser; false when that cannot be done.
    using MapLauncher = std::function<bool(const wxString& szAddress)>;

    // The dialog's layout.
    static constexpr const wchar_t* LAYOUT = L"IDD_DLG_EXIF";
    // Control ids: the tree made in code, the map button of the layout.
    static constexpr unsigned int IDC_TREE = 100;
    static constexpr unsigned int IDC_MAP = 1126;
    // Group ids.
    static constexpr unsigned int GROUP_FILE = 1001;
    static constexpr unsigned int GROUP_GENERAL = 1002;
    static constexpr unsigned int GROUP_CAMERA = 1003;
    static constexpr unsigned int GROUP_GPS = 1004;
    // Row ids (there is no row 13; both GPS rows carry 26).
    static constexpr unsigned int ROW_NAME = 1;
    static constexpr unsigned int ROW_WIDTH = 2;
    static constexpr unsigned int ROW_HEIGHT = 3;
    static constexpr unsigned int ROW_LENGTH = 4;
    static constexpr unsigned int ROW_FILE_TIME = 5;
    static constexpr unsigned int ROW_MAKER = 6;
    static constexpr unsigned int ROW_MODEL = 7;
    static constexpr unsigned int ROW_SOFTWARE = 8;
    static constexpr unsigned int ROW_DESCRIPTION = 9;
    static constexpr unsigned int ROW_ARTIST = 10;
    static constexpr unsigned int ROW_COPYRIGHT = 11;
    static constexpr unsigned int ROW_TIME = 12;
    static constexpr unsigned int ROW_COLOR_SPACE = 14;
    static constexpr unsigned int ROW_F_NUMBER = 15;
    static constexpr unsigned int ROW_SHUTTER = 16;
    static constexpr unsigned int ROW_ISO = 17;
    static constexpr unsigned int ROW_PROGRAM = 18;
    static constexpr unsigned int ROW_BIAS = 19;
    static constexpr unsigned int ROW_METERING = 20;
    static constexpr unsigned int ROW_FLASH = 21;
    static constexpr unsigned int ROW_FLASH_ENERGY = 22;
    static constexpr unsigned int ROW_LIGHT = 23;
    static constexpr unsigned int ROW_FOCAL = 24;
    static constexpr unsigned int ROW_DISTANCE = 25;
    static constexpr unsigned int ROW_GPS = 26;
    // Cells of "exiftag.png": file, general, camera, GPS.
    static constexpr int ICON_CELL = 16;

    explicit CExifDlg(MapLauncher launcher = nullptr);
    ~CExifDlg() override;

    // The summary the tree shows and the write-back changes, and the photo's path; neither is owned.
    void SetExif(EXIF_INFO* pExif, const wchar_t* pszPath);

    void Free(bool bAll) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Before edit mode: makes the editable rows editable and relabels 5100 "OK". In edit mode: commits the row in
    // edit and writes the file; ends with ID_OK only when the write succeeded.
    void OnOK() override;
    bool OnInitDialog() override;

    // Builds the groups under m_Root; false only when a node cannot be had.
    bool PrepareTree();
    // 5100 enabled for a JPEG only and labelled by the mode; 1126 enabled for a position the map can show while a
    // map address is set.
    void UpdateButton();
    // The first child of pParent with the id; null when none.
    static CPropItem* GetPropItem(CPropItem* pParent, unsigned int nID);
    // Sets the child's limits and owner data (number rows: minimum and maximum; text rows: maximum length and the
    // edit box's filter), when there is such a child.
    static void SetNodeData(CPropItem* pParent, unsigned int nID, unsigned int a, unsigned int b, unsigned int c,
                            unsigned int d);
    // Opens the web map at the photo's position; false when the position, the address or the launcher fails.
    bool GotoMap();
    // Copies the rows into the summary and writes it into the file; false when the file was not written.
    bool ModifyEXIF();

    bool IsEditMode() const { return m_bEditMode; }
    CSPropertyList& GetPropList() { return m_PropList; }
    CPropItem& GetRoot() { return m_Root; }
    // The group node with the id; null when the group has no rows.
    CPropItem* GetGroup(unsigned int nID) { return GetPropItem(&m_Root, nID); }
    // The map page's address for the summary and the current setting; empty when no map can be opened.
    std::string MapAddress() const;

private:
    CSPropertyList m_PropList;
    CPropItem m_Root;
    CHalvicImageList m_Icons;
    bool m_bEditMode = false;
    CPropItem* m_pGeneral = nullptr;
    CPropItem* m_pCamera = nullptr;
    EXIF_INFO* m_pExif = nullptr;
    const wchar_t* m_pszPath = nullptr;
    MapLauncher m_launcher;
};
