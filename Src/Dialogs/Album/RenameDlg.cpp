// The rename and convert dialog: the name field, the format menu, the delete option, and each file's rename or
// conversion without replacing any other file.
#include "Src/Dialogs/Album/RenameDlg.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/Clipboard/FileTransfer.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Gives one file a new name in its folder, or converts one or several files to another image
// format beside their sources. AddFile must fill m_rgFiles before OnInitDialog, because the count
// decides which controls are usable. Menu commands only change m_nTargetType; the work starts in
// OnOK, which hands each path to ProcessFile. That method chooses between a plain rename and
// ConvertFile, and both routes end in RenameNoReplace, so an occupied name makes the file fail.
const wxRect MENU_RECT(0, 0, 100, 100);
// To8Bit's sRGB conversion without dithering.
constexpr int TO_8BIT_SRGB = 1;

// One row of the format menu: the command, the label key, the image type and the extension written.
struct FORMAT_ROW
{
    uint32_t nCommand;
    const char* pszKey;
    int nType;
    const wchar_t* pszExtension;
};

// The menu rows, the command lookup, the button's label and the written extension all come from
// this table, so they cannot disagree. WriteBeside treats only JPEG specially; the other types are
// saved by the extension given here.
const FORMAT_ROW FORMATS[] = {
    {CRenameDlg::CMD_JPEG, "fmtJpg", CRenameDlg::TYPE_JPEG, L"jpg"},
    {CRenameDlg::CMD_BMP, "fmtBmp", CRenameDlg::TYPE_BMP, L"bmp"},
    {CRenameDlg::CMD_PNG, "fmtPng", CRenameDlg::TYPE_PNG, L"png"},
};

// Null for a type without a row. Callers then leave the button's text or the path's extension as
// it was.
const FORMAT_ROW* FormatOfType(int nType)
{
    for (const FORMAT_ROW& row : FORMATS)
        if (row.nType == nType)
            return &row;
    return nullptr;
}

// A path split into its folder (with the final "/"), the file name without extension and the extension without
// the dot. A path shorter than 2 characters is all name.
struct PATH_PARTS
{
    std::wstring szFolder;
    std::wstring szName;
    std::wstring szExtension;
};

// "/a/b.c.jpg" gives "/a/", "b.c" and "jpg", since the last dot counts; "/a/.x" gives the name
// ".x" and no extension.
PATH_PARTS SplitNameExt(const std::wstring& szPath)
{
    PATH_PARTS parts;
    if (szPath.size() < 2)
    {
        parts.szName = szPath;
        return parts;
    }
    const size_t nSlash = szPath.rfind(L'/');
    const size_t nNameStart = nSlash == std::wstring::npos ? 0 : nSlash + 1;
    parts.szFolder = szPath.substr(0, nNameStart);
    const std::wstring szFile = szPath.substr(nNameStart);
    const size_t nDot = szFile.rfind(L'.');
    // A leading dot starts a hidden name, not an extension.
    if (nDot == std::wstring::npos || nDot == 0)
        parts.szName = szFile;
    else
    {
        parts.szName = szFile.substr(0, nDot);
        parts.szExtension = szFile.substr(nDot + 1);
    }
    return parts;
}

std::wstring JoinPath(const PATH_PARTS& parts)
{
    // The dot is added only with an extension, so "/a/readme" comes back without one.
    return parts.szFolder + parts.szName + (parts.szExtension.empty() ? L"" : L"." + parts.szExtension);
}

// A name the file system takes as one entry of a folder.
bool IsPlainName(const std::wstring& szName)
{
    return !szName.empty() && szName != L"." && szName != L".." && szName.find(L'/') == std::wstring::npos;
}

bool Narrow(const std::wstring& sz, std::string& szOut)
{
    return WideToMultiByte(sz.c_str(), szOut);
}

bool Exists(const std::string& szPath)
{
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // occupying its name.
    return lstat(szPath.c_str(), &st) == 0;
}

// Writes the picture as a hidden temp file beside szTarget (its extension chooses the format), with the source's
// permission bits, then puts it in place only when nothing of that name is there. No file is left on failure.
bool WriteBeside(const CHalvicImage8& image, const std::string& szSource, const std::string& szTarget, int nType)
{
    // Without a slash, npos + 1 wraps to 0, which leaves the folder empty and the file name whole.
    const size_t nSlash = szTarget.rfind('/');
    const std::string szFolder = szTarget.substr(0, nSlash + 1);
    const std::string szFile = szTarget.substr(nSlash + 1);
    const size_t nDot = szFile.rfind('.');
    const std::string szSuffix = "." + szFile.substr(nDot + 1);
    // For "/a/b.png" the pattern is "/a/.b.XXXXXX.png" with a suffix of 4 characters. Staying in
    // the target's folder keeps the final rename within one directory.
    std::string szPattern = szFolder + "." + szFile.substr(0, nDot) + ".XXXXXX" + szSuffix;
    // mkstemps writes the chosen characters into the pattern itself, so it needs a writable buffer
    // with its own terminator.
    std::vector<char> rgTemp(szPattern.begin(), szPattern.end());
    rgTemp.push_back(0);
    const int fd = mkstemps(rgTemp.data(), static_cast<int>(szSuffix.size()));
    if (fd < 0)
        return false;
    // Only the reserved name is needed; the image writers below are given the path, not the
    // descriptor.
    close(fd);
    const std::string szTemp(rgTemp.data());
    std::wstring szTempWide;
    bool bOk = MultiByteToWide(szTemp.c_str(), szTempWide);
    if (bOk && nType == CRenameDlg::TYPE_JPEG)
    {
        CImageCodec codec;
        bOk = codec.SaveJpegFile(szTempWide.c_str(), &image, CRenameDlg::JPEG_QUALITY, CRenameDlg::JPEG_DPI);
    }
    else if (bOk)
        bOk = image.SaveToFile(szTempWide.c_str(), /*bWithAlpha=*/false);
    // mkstemps creates the file for its owner alone (mode 0600). The source's bits are copied
    // before the rename, so the file already has them when it appears under its final name.
    struct stat st;
    if (bOk && stat(szSource.c_str(), &st) == 0)
        chmod(szTemp.c_str(), st.st_mode & 0777);
    if (bOk && RenameNoReplace(szTemp, szTarget))
        return true;
    // Reached after a failed text conversion, a failed save or a target name taken in the
    // meantime.
    unlink(szTemp.c_str());
    return false;
}
} // namespace

CRenameDlg::CRenameDlg() = default;

CRenameDlg::~CRenameDlg() = default;

void CRenameDlg::AddFile(const std::wstring& szPath, const std::wstring& szName)
{
    // The zeroed record and the limit of one less than the field keep the last character zero;
    // wcsncpy adds no terminator when the text fills its limit.
    RENAME_FILE file{};
    std::wcsncpy(file.szPath, szPath.c_str(), std::size(file.szPath) - 1);
    std::wcsncpy(file.szName, szName.c_str(), std::size(file.szName) - 1);
    m_rgFiles.push_back(file);
}

bool CRenameDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    m_edit = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_NAME));
    m_ext = dynamic_cast<CSButton*>(GetDlgItem(IDC_FORMAT));
    m_check = dynamic_cast<CSCheckBox*>(GetDlgItem(IDC_DELETE_SOURCE));
    if (!m_edit || !m_ext || !m_check)
        return false;
    m_edit->SetCharLimit(EDIT_LIMIT_FILE_NAME, nullptr);
    m_edit->SetMaxLen(MAX_NAME_CHARS);
    m_ext->SetComboMode();
    AddUpdateDataPair(IDC_NAME, &m_strName, DATA_TYPE_TEXT, 0, 0);
    if (m_rgFiles.size() == 1)
    {
        // The target type starts as the file's own type, so OK without a menu choice is a plain
        // rename. The button shows the file's actual extension until a format is picked, and the
        // delete option is hidden because nothing would be converted.
        const PATH_PARTS parts = SplitNameExt(m_rgFiles[0].szPath);
        m_strName = parts.szName.c_str();
        m_ext->SetText(parts.szExtension.c_str());
        m_nTargetType = CImageCodec::GetImageType(m_rgFiles[0].szPath);
        m_check->ShowSprite(false);
    }
    else
    {
        // The text only informs here, as ProcessFile ignores the name with several files. The
        // target type keeps its default, JPEG, and UpdateInterface puts that label on the button.
        m_strName = Str("dlgConvertonly");
        m_edit->Enable(false);
        UpdateInterface();
    }
    if (!m_ExtMenu.Create(nullptr, GetTopWnd(), ID_FORMAT_MENU, MENU_RECT, FORMAT_MENU_Z_ORDER))
        return false;
    UpdateData(false);
    ArrangeOKCancel();
    return true;
}

void CRenameDlg::UpdateInterface()
{
    if (m_ext)
        if (const FORMAT_ROW* pRow = FormatOfType(m_nTargetType))
            m_ext->SetText(Str(pRow->pszKey));
    if (!m_check)
        return;
    // One PNG file with JPEG chosen shows the option, and choosing PNG again hides it. A check
    // mark left on the hidden box has no effect then, since ProcessFile takes the rename route and
    // never asks for it.
    const bool bShow = m_rgFiles.size() > 1 ||
                       (m_nTargetType != -1 &&
                        (m_rgFiles.empty() || m_nTargetType != CImageCodec::GetImageType(m_rgFiles[0].szPath)));
    m_check->ShowSprite(bShow);
}

void CRenameDlg::PopupExtMenu()
{
    if (!m_ext)
        return;
    // The rows are added anew at each opening, so the menu is emptied first or they would pile up.
    m_ExtMenu.Free(false);
    for (const FORMAT_ROW& row : FORMATS)
        m_ExtMenu.AddMenuItem(nullptr, row.nCommand, Str(row.pszKey), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    const wxRect rc = m_ext->m_rectInParent;
    const wxPoint ptTopRight = ClientToTop(wxPoint(rc.x + rc.width, rc.y));
    PopupMenu(GetTopWnd(), &m_ExtMenu, ptTopRight, /*bDown=*/true, /*bRight=*/false, this);
}

bool CRenameDlg::IsDeleteSource() const
{
    // False while no check box is bound, that is before OnInitDialog and after Free, so sources
    // are kept by default.
    return m_check && m_check->IsCheck();
}

void CRenameDlg::ShowProgress(int nPercent)
{
    if (auto* pWindow = dynamic_cast<CWindowSpriteCore*>(GetTopWnd()))
        pWindow->SetProgress(nPercent);
}

void CRenameDlg::OnOK()
{
    if (!UpdateData(true) || !m_strName.IsValid())
        return;
    GetTopWnd()->BeginWaitCursor(CRectI());
    m_nFailed = 0;
    const size_t nCount = m_rgFiles.size();
    // A failed file is counted and the loop goes on. Three files report 33, 66 and 100 percent;
    // with an empty list the body never runs, so there is no division by zero.
    for (size_t i = 0; i < nCount; ++i)
    {
        if (!ProcessFile(m_rgFiles[i].szPath))
            ++m_nFailed;
        ShowProgress(static_cast<int>((i + 1) * 100 / nCount));
    }
    GetTopWnd()->EndWaitCursor();
    if (m_nFailed > 0)
        ShowDialogMessage(Str("errorrename"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    // The dialog closes even when files failed; the caller can learn how many from GetFailedCount.
    SetEndCode(ID_OK);
}

void CRenameDlg::OnSetDefaultFocus()
{
    if (m_edit)
        GetTopWnd()->Focus(m_edit, false);
}

bool CRenameDlg::ProcessFile(const wchar_t* pszPath)
{
    if (!pszPath)
        return false;
    const std::wstring szPath(pszPath);
    const bool bOneFile = m_rgFiles.size() == 1;
    const std::wstring szName = GetName();
    // A "/" in the typed name would move the file to another folder, and "." or ".." name folders
    // themselves.
    if (bOneFile && !IsPlainName(szName))
        return false;
    PATH_PARTS parts = SplitNameExt(szPath);
    if (bOneFile)
        parts.szName = szName;
    // With the type unchanged the picture is not encoded again and the extension stays: "a.jpeg"
    // renamed to "b" becomes "b.jpeg". Among several files, one already of the target type is left
    // alone and counts as done.
    if (CImageCodec::GetImageType(pszPath) == m_nTargetType)
    {
        if (!bOneFile)
            return true;
        // Compared exactly: on a case-sensitive file system a change of letter case is a new name.
        const std::wstring szNewPath = JoinPath(parts);
        // An unchanged name is a success with nothing to do; a no-replace rename would find the
        // file itself under that name.
        if (szNewPath == szPath)
            return true;
        std::string szOld, szNew;
        return Narrow(szPath, szOld) && Narrow(szNewPath, szNew) && RenameNoReplace(szOld, szNew);
    }
    // "/p/a.png" converted to JPEG becomes "/p/a.jpg", or "/p/b.jpg" when the single file was also
    // given the name "b".
    if (const FORMAT_ROW* pRow = FormatOfType(m_nTargetType))
        parts.szExtension = pRow->pszExtension;
    return ConvertFile(szPath, JoinPath(parts));
}

bool CRenameDlg::ConvertFile(const std::wstring& szPath, const std::wstring& szNewPath)
{
    std::string szSource, szTarget;
    // A file of the new name is never replaced; checked before the work and again by the final no-replace rename.
    if (!Narrow(szPath, szSource) || !Narrow(szNewPath, szTarget) || Exists(szTarget))
        return false;
    COVDoc doc;
    if (doc.LoadFromFlatFile(szPath.c_str()) == FLAT_LOAD_FAILED || !doc.GetCurImage())
        return false;
    // WriteBeside takes 8-bit pixels only, so the loaded picture is reduced before anything is
    // written to disk.
    CHalvicImage8 image;
    if (!doc.GetCurImage()->To8Bit(&image, TO_8BIT_SRGB))
        return false;
    if (!WriteBeside(image, szSource, szTarget, m_nTargetType))
        return false;
    // Reached only once the new file stands under its final name; each earlier failure returns
    // with the source untouched.
    if (IsDeleteSource())
        unlink(szSource.c_str());
    return true;
}

bool CRenameDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_MENU_COMMAND)
    {
        // A command that matches no row leaves the target type unchanged.
        for (const FORMAT_ROW& row : FORMATS)
            if (pMes->wParam == row.nCommand)
                m_nTargetType = row.nType;
        UpdateInterface();
    }
    else if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_FORMAT)
        PopupExtMenu();
    return CDialogSprite::ProcessMessage(pMes);
}

void CRenameDlg::Free(bool bAll)
{
    m_ExtMenu.Free(bAll);
    // The controls are looked up again by the next OnInitDialog. Until then the null pointers make
    // UpdateInterface, PopupExtMenu and IsDeleteSource do nothing or return false.
    m_edit = nullptr;
    m_ext = nullptr;
    m_check = nullptr;
    CDialogSprite::Free(bAll);
}
