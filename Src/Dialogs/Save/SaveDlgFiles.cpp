// Save back and project writing for the save dialog.
#include "Src/Dialogs/Save/SaveDlgFiles.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/string.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/ImageCore/SaveLeftovers.h"

namespace
{
// The temp copy is read back whole before it replaces the source; no photo the editor can hold comes near this.
constexpr size_t SAVE_BACK_READ_LIMIT = size_t(4) << 30;

// A new empty file beside pszSource with the same extension (the image writer picks the format by it); removed
// again when the object ends.
class CSiblingTemp
{
public:
    explicit CSiblingTemp(const wchar_t* pszSource)
    {
        const wxFileName name(pszSource);
        const wxString szExt = name.GetExt();
        wxString szPattern = name.GetPathWithSep() + wxString(SAVE_BACK_PREFIX) + wxS("XXXXXX");
        if (!szExt.empty())
            szPattern += wxS(".") + szExt;
        std::string sz(szPattern.fn_str());
        const int nSuffix = szExt.empty() ? 0 : static_cast<int>(std::string(wxString(wxS(".") + szExt).fn_str()).size());
        const int fd = mkstemps(&sz[0], nSuffix);
        if (fd < 0)
            return;
        close(fd);
        m_szPath = sz;
    }
    ~CSiblingTemp()
    {
        if (!m_szPath.empty())
            unlink(m_szPath.c_str());
    }
    CSiblingTemp(const CSiblingTemp&) = delete;
    CSiblingTemp& operator=(const CSiblingTemp&) = delete;

    bool IsValid() const { return !m_szPath.empty(); }
    const std::string& Path() const { return m_szPath; }
    std::wstring WidePath() const { return wxString(m_szPath.c_str(), *wxConvFileName).ToStdWstring(); }

private:
    std::string m_szPath;
};

// A save into a folder first clears the temp files an earlier run, killed while saving there, left behind.
void RemoveLeftoversBeside(const wchar_t* pszPath)
{
    RemoveSaveLeftovers(std::string(wxFileName(pszPath).GetPath().fn_str()), ProgramStartTime());
}
} // namespace

SAVE_BACK_RULE SaveBackRule(int nImageType)
{
    switch (nImageType)
    {
    case IMAGE_TYPE_JPEG: return {false, true};
    case IMAGE_TYPE_GIF: return {true, false};
    case IMAGE_TYPE_PNG: return {true, true};
    case IMAGE_TYPE_TIFF: return {false, true};
    default: return {false, false};
    }
}

bool WriteSaveBack(const wchar_t* pszSource, int nImageType, const CHalvicImage8& image, CMetaData* pMeta,
                   int nJpegQuality, int nDpi)
{
    if (!pszSource || !*pszSource || nImageType < IMAGE_TYPE_JPEG || nImageType > IMAGE_TYPE_PCX ||
        CImageCodec::GetImageType(pszSource) != nImageType || !image.m_pBits)
        return false;
    RemoveLeftoversBeside(pszSource);
    CSiblingTemp temp(pszSource);
    if (!temp.IsValid())
        return false;
    const std::wstring szTemp = temp.WidePath();
    const SAVE_BACK_RULE rule = SaveBackRule(nImageType);
    bool bOk;
    if (nImageType == IMAGE_TYPE_JPEG)
    {
        CImageCodec codec;
        bOk = codec.SaveJpegFile(szTemp.c_str(), &image, nJpegQuality, nDpi);
    }
    else
        bOk = image.SaveToFile(szTemp.c_str(), rule.bAlpha);
    // The metadata writer's failure is a failed save: the picture alone would silently drop the photo's EXIF.
    if (bOk && rule.bMetadata && pMeta)
        bOk = pMeta->SaveAllMetaToFile(szTemp.c_str());
    std::vector<uint8_t> rgData;
    bOk = bOk && ReadFileBytes(temp.Path().c_str(), SAVE_BACK_READ_LIMIT, rgData);
    const std::string szSource(wxString(pszSource).fn_str());
    return bOk && WriteFileReplacing(szSource.c_str(), rgData.data(), rgData.size());
}

bool WritePageProject(const wchar_t* pszPath, COVDoc* pDoc, CMetaData* pMeta)
{
    if (!pszPath || !*pszPath || !pDoc)
        return false;
    RemoveLeftoversBeside(pszPath);
    const std::string szPath(wxString(pszPath).fn_str());
    const uint32_t nItems = pMeta ? static_cast<uint32_t>(pMeta->m_rgpItems.size()) : 0;
    std::lock_guard<std::recursive_mutex> docLock(pDoc->m_csLock);
    return WriteProjectFile(szPath.c_str(), pDoc, nItems, [pMeta](FILE* pFile) {
        return pMeta && pMeta->Serialize(pFile, false);
    });
}
