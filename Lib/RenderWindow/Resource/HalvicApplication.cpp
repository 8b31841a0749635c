// The resource object: its initialisation order, the string table's built-in entries, and the log.
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "Lib/ImageCore/CoreLog.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/Resource/TextFileDecode.h"

CHalvicApplication g_App;

namespace
{
constexpr const char* INSTALLED_SHARE = "../share/trevix/";
constexpr const char* STRING_TABLE_FILE = "resource.txt";

std::wstring WithSlash(std::wstring sz)
{
    if (sz.empty() || sz.back() != L'/')
        sz.push_back(L'/');
    return sz;
}

bool FileExists(const std::string& szPath)
{
    return access(szPath.c_str(), R_OK) == 0;
}
} // namespace

std::wstring CHalvicApplication::FindResourceFolder()
{
    char szExe[4096];
    // readlink adds no terminator, so one byte of the buffer is held back for the zero written
    // below.
    const ssize_t n = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    if (n <= 0)
        return L"./";
    szExe[n] = 0;
    std::string szFolder(szExe);
    // Cuts after the last slash, which stays, so the names below can be appended directly.
    szFolder.erase(szFolder.rfind('/') + 1);
    // Built tree: the resources lie beside the executable. Installed: in the prefix's share folder.
    if (!FileExists(szFolder + "basic/" + STRING_TABLE_FILE) &&
        FileExists(szFolder + INSTALLED_SHARE + "basic/" + STRING_TABLE_FILE))
        szFolder += INSTALLED_SHARE;
    std::wstring szWide;
    if (!MultiByteToWide(szFolder.c_str(), szWide))
        return L"./";
    return szWide;
}

bool CHalvicApplication::Init(const wchar_t* pszScheme)
{
    return InitFrom(FindResourceFolder(), pszScheme);
}

// The order matters: the skin sets the basic folder that InitString reads from, and the string
// table supplies the log path before the first WriteLog. A failed step returns at once and leaves
// the later ones undone.
bool CHalvicApplication::InitFrom(const std::wstring& szResFolder, const wchar_t* pszScheme)
{
    // A second Init must not report the file of an earlier failure.
    m_szFailedFile.clear();
    m_szResFolder = WithSlash(szResFolder);
    if (m_szResFolder.size() > MAX_RES_FOLDER_CHARS)
        m_szResFolder.resize(MAX_RES_FOLDER_CHARS);
    m_Skin.Init(m_szResFolder, pszScheme);
    if (!InitString())
        return false;
    m_bLog = m_StringTab.HaveString(L"logpath");
    if (m_bLog)
    {
        // The log holds the current run only.
        std::string szPath;
        if (WideToMultiByte(m_StringTab.Str("logpath"), szPath))
            unlink(szPath.c_str());
    }
    // The image core's lines (a step the undo store could not write) go to the same log.
    SetCoreLog([](const char* pszLine) { g_App.WriteLog(wxString::FromUTF8(pszLine)); });
    m_BasicRes.SetSkin(&m_Skin);
    if (!m_BasicRes.LoadResource())
    {
        m_szFailedFile = m_BasicRes.GetFailedFile();
        return false;
    }
    WriteLog("Image resource loaded.");
    // A cursor failure leaves m_szFailedFile empty, unlike one in the string table or the
    // pictures.
    if (!m_Resource.Create())
        return false;
    WriteLog("Resource loaded.");
    return true;
}

bool CHalvicApplication::InitString()
{
    if (!m_StringTab.LoadResFile(m_Skin.m_szBasicFolder + L"resource.txt"))
    {
        m_szFailedFile = m_Skin.m_szBasicFolder + L"resource.txt";
        return false;
    }
    m_StringTab.AddString(L"errmem", L"Not enough memory.");
    m_StringTab.AddString(L"errinit", L"Can not init application.");
    // Sorted last, so the built-in entries take their places among the loaded ones.
    m_StringTab.Sort();
    return true;
}

int64_t CHalvicApplication::NowMs() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Does nothing until InitFrom has found the log path, so lines written earlier are lost.
void CHalvicApplication::WriteLog(const wxString& szText)
{
    if (!m_bLog)
        return;
    std::string szPath;
    if (!WideToMultiByte(m_StringTab.Str("logpath"), szPath))
        return;
    // "rb+" keeps the existing content but fails when the file is missing; "wb" then creates it.
    FILE* pFile = std::fopen(szPath.c_str(), "rb+");
    if (!pFile)
        pFile = std::fopen(szPath.c_str(), "wb");
    if (!pFile)
        return;
    char szStamp[32];
    std::snprintf(szStamp, sizeof(szStamp), "%08lld ", static_cast<long long>(NowMs()));
    // Joined first so that stamp, text and line end go out in one write.
    const std::string szLine = szStamp + EncodeUtf8(szText.ToStdWstring()) + "\r\n";
    // "rb+" opens at the start of the file, so without the seek the new line would overwrite the
    // oldest one.
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        std::fwrite(szLine.data(), 1, szLine.size(), pFile);
    std::fclose(pFile);
}
