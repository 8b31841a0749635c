// The batch's naming rule and path comparisons.
#include "Src/Batch/BatchNaming.h"

#include <cwchar>
#include <cwctype>

#include "Lib/ImageCore/ImageFileType.h"

namespace
{
// The folder part of a path, with its last separator; empty when the path names no folder.
std::wstring FolderOf(const std::wstring& szPath)
{
    const size_t nSlash = szPath.find_last_of(L"/\\");
    return nSlash == std::wstring::npos ? std::wstring() : szPath.substr(0, nSlash + 1);
}

// The file name without folder and without its last extension (a leading dot is part of the name).
std::wstring BaseNameOf(const std::wstring& szPath)
{
    // With no separator the whole path is the name; otherwise the search for the dot runs on the
    // last part alone, so a dot in a folder name cannot cut it. "a.b/c.tar.gz" gives "c.tar".
    const size_t nSlash = szPath.find_last_of(L"/\\");
    std::wstring szName = nSlash == std::wstring::npos ? szPath : szPath.substr(nSlash + 1);
    const size_t nDot = szName.rfind(L'.');
    if (nDot != std::wstring::npos && nDot > 0)
        szName.resize(nDot);
    return szName;
}

// Empty pieces are skipped and the dot goes in only between pieces, so an unset affix leaves no
// stray dot.
void AppendPiece(std::wstring& szName, const std::wstring& szPiece)
{
    if (szPiece.empty())
        return;
    if (!szName.empty())
        szName += L'.';
    szName += szPiece;
}
} // namespace

// An empty affix passes. The runner checks this once before a batch starts, and BuildBatchOutput
// checks it again for each entry.
bool IsSafeBatchAffix(const std::wstring& szAffix)
{
    if (szAffix.size() > BATCH_AFFIX_LEN || szAffix.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : szAffix)
        if (c == L'/' || c == L'\\' || std::iswcntrl(static_cast<wint_t>(c)))
            return false;
    return true;
}

bool IsSameBatchPath(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

// Has to choose the same kind as BatchFormatExtension for every value: the type picks the encoder,
// the extension names the file.
int BatchFormatType(int nFormat)
{
    switch (nFormat)
    {
    case BATCH_FORMAT_BMP:
        return IMAGE_TYPE_BMP;
    case BATCH_FORMAT_PNG:
        return IMAGE_TYPE_PNG;
    default:
        return IMAGE_TYPE_JPEG;
    }
}

const wchar_t* BatchFormatExtension(int nFormat)
{
    switch (nFormat)
    {
    case BATCH_FORMAT_BMP:
        return L".bmp";
    case BATCH_FORMAT_PNG:
        return L".png";
    default:
        return L".jpg";
    }
}

// The runner calls this from MetaDataFor, to learn the output kind, and again from SaveFile, for
// the path; both pass the entry's own index so that the answers agree.
bool BuildBatchOutput(const BATCH_SETTINGS& settings, const std::wstring& szSource, size_t nIndex,
                      BATCH_OUTPUT& rOutput)
{
    if (!IsSafeBatchAffix(settings.szAffix))
        return false;
    const int nSourceType = GetImageFileType(szSource.c_str());
    // Returns before the naming rule, so folder, affix, numbering and format have no effect on
    // such a source.
    if (settings.bOverwriteSources &&
        (nSourceType == IMAGE_TYPE_JPEG || nSourceType == IMAGE_TYPE_BMP || nSourceType == IMAGE_TYPE_PNG))
    {
        rOutput.szPath = szSource;
        rOutput.nType = nSourceType;
        return true;
    }

    std::wstring szFolder = (!settings.bSameFolder && !settings.szOutputFolder.empty())
                                ? settings.szOutputFolder.substr(0, BATCH_FOLDER_LEN)
                                : FolderOf(szSource);
    // Without a folder the name would land wherever the program happens to run.
    if (szFolder.empty())
        return false;
    // FolderOf keeps its separator, so only a chosen output folder can need one here.
    if (szFolder.back() != L'/' && szFolder.back() != L'\\')
        szFolder += L'/';

    std::wstring szName;
    if (settings.nAffixPos == BATCH_AFFIX_PREFIX)
        AppendPiece(szName, settings.szAffix);
    if (settings.bKeepName || !settings.bNumbering)
        AppendPiece(szName, BaseNameOf(szSource));
    if (settings.bNumbering)
    {
        wchar_t szNumber[16];
        // Three digits are a minimum: index 4 gives "005", index 1233 gives "1234".
        std::swprintf(szNumber, 16, L"%03zu", nIndex + 1);
        AppendPiece(szName, szNumber);
    }
    // Any position but prefix counts as suffix. For "d/IMG.tif" at index 4 with affix "web", name
    // and number on, the result is "IMG.005.web"; as a prefix, "web.IMG.005".
    if (settings.nAffixPos != BATCH_AFFIX_PREFIX)
        AppendPiece(szName, settings.szAffix);
    // Cut before the extension is added, so the extension stays whole.
    if (szName.size() > BATCH_NAME_LEN)
        szName.resize(BATCH_NAME_LEN);

    std::wstring szPath = szFolder + szName + BatchFormatExtension(settings.nFormat);
    // A cut path would name another file (or lose its extension): refused instead.
    if (szName.empty() || szPath.size() > BATCH_PATH_LEN)
        return false;
    rOutput.szPath = std::move(szPath);
    rOutput.nType = BatchFormatType(settings.nFormat);
    return true;
}
