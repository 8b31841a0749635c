// CRenameDlg: renames one photo file, or converts one or several photo files to JPEG, BMP or PNG beside their
// sources, laid out by "IDD_DLG_RENAME": the name field (1003, file-name characters only, at most 200), the format
// button (1199, a combo-style button that opens the format menu) and the option to delete each source after its
// conversion (1202). With several files only the format can be chosen and every file keeps its name. A file of
// another name is never replaced: a target that exists, or appears before the new file is put in place, makes the
// file count as failed. A source is deleted only after its new file was written whole and put in place. The caller
// fills m_rgFiles before Create; OK processes every file and shows "errorrename" once when any failed. The album's
// index is not touched. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"

class CEditSprite;
class CSButton;
class CSCheckBox;

class CRenameDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_RENAME";
    // Layout ids: the name field, the format button and the delete option.
    static constexpr unsigned int IDC_NAME = 1003;
    static constexpr unsigned int IDC_FORMAT = 1199;
    static constexpr unsigned int IDC_DELETE_SOURCE = 1202;
    // The format menu and its commands.
    static constexpr unsigned int ID_FORMAT_MENU = 100;
    static constexpr int FORMAT_MENU_Z_ORDER = 201;
    static constexpr uint32_t CMD_JPEG = 101;
    static constexpr uint32_t CMD_BMP = 102;
    static constexpr uint32_t CMD_PNG = 103;
    // Image types of CImageCodec::GetImageType the dialog writes.
    static constexpr int TYPE_JPEG = 1;
    static constexpr int TYPE_BMP = 2;
    static constexpr int TYPE_PNG = 4;
    // Characters the name field takes.
    static constexpr uint32_t MAX_NAME_CHARS = 200;
    // JPEG quality 95 with chroma subsampling off (quality above 100 in the codec's rule), at 72 dpi.
    static constexpr int JPEG_QUALITY = 195;
    static constexpr int JPEG_DPI = 72;

    // One file to process: 1024 + 256 wide characters, 5120 bytes.
    struct RENAME_FILE
    {
        wchar_t szPath[1024]; // full path of the file
        wchar_t szName[256];  // display name given by the caller; not used by the dialog
    };

    CRenameDlg();
    ~CRenameDlg() override;

    // Appends a file (path and display name cut to their fields, always terminated).
    void AddFile(const std::wstring& szPath, const std::wstring& szName);

    // Binds the name field, fills it with the one file's name (or "dlgConvertonly", disabled, with several) and
    // makes the format menu; false when the layout lacks a control or the menu cannot be made.
    bool OnInitDialog() override;
    // The format button shows the chosen format; the delete option shows when several files or a conversion of the
    // one file would leave a source behind.
    void UpdateInterface();
    // Fills the format menu and opens it at the format button's top-right corner.
    void PopupExtMenu();
    // Processes every file with the busy indicator's percentage after each; an empty name keeps the dialog open.
    void OnOK() override;
    // The keyboard focus goes to the name field.
    void OnSetDefaultFocus() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // One file by the dialog's name, format and delete option; false when it failed (nothing replaced, the source
    // kept).
    bool ProcessFile(const wchar_t* pszPath);

    // The name the one file gets (the field's text after OK).
    std::wstring GetName() const { return m_strName.m_pStr ? m_strName.m_pStr : L""; }
    void SetName(const wchar_t* pszName) { m_strName = pszName; }
    // Whether sources are deleted after their conversion.
    bool IsDeleteSource() const;
    int GetFailedCount() const { return m_nFailed; }
    CSMenu& GetFormatMenu() { return m_ExtMenu; }

    std::vector<RENAME_FILE> m_rgFiles;
    int m_nTargetType = TYPE_JPEG;

protected:
    // Shows the percentage of files done in the busy indicator.
    virtual void ShowProgress(int nPercent);

private:
    // The conversion of one file into nTargetType beside it.
    bool ConvertFile(const std::wstring& szPath, const std::wstring& szNewPath);

    CEditSprite* m_edit = nullptr;
    CSButton* m_ext = nullptr;
    CSCheckBox* m_check = nullptr;
    VAR_STR m_strName;
    CSMenu m_ExtMenu;
    int m_nFailed = 0;
};

static_assert(sizeof(CRenameDlg::RENAME_FILE) == 5120, "a RENAME_FILE is 5120 bytes");
