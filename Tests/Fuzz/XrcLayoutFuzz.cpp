// Fuzz target: any bytes as a dialog layout file, read for the dialog "IDD_T" and for a shipped layout's name.
// The reader takes a path, so the bytes go through one private temp file of the process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Lib/RenderWindow/Resource/XrcLayoutReader.h"

namespace
{
// A file made exclusively under $TMPDIR for the life of the process, removed when it ends.
struct TEMP_FILE
{
    TEMP_FILE()
    {
        const char* pszDir = std::getenv("TMPDIR");
        std::string szTemplate = std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/xrcfuzz-XXXXXX";
        const int fd = mkstemp(szTemplate.data());
        if (fd >= 0)
        {
            close(fd);
            szPath = szTemplate;
        }
    }
    ~TEMP_FILE()
    {
        if (!szPath.empty())
            unlink(szPath.c_str());
    }
    std::string szPath;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const TEMP_FILE s_file;
    const std::string& szFile = s_file.szPath;
    if (szFile.empty())
        __builtin_trap();
    FILE* pFile = std::fopen(szFile.c_str(), "wb");
    if (!pFile)
        __builtin_trap();
    if (nSize)
        std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);
    const std::wstring szPath(szFile.begin(), szFile.end());
    for (const wchar_t* pszName : {L"IDD_T", L"IDD_DLG_MESSAGE"})
    {
        DIALOG_LAYOUT layout;
        if (!CXrcLayoutReader::Read(szPath, pszName, &layout))
        {
            if (!layout.rgControls.empty() || !layout.szName.empty())
                __builtin_trap(); // a failed read leaves nothing behind
            continue;
        }
        if (layout.rgControls.size() > CXrcLayoutReader::MAX_CONTROLS || layout.sizeClient.x < 1 ||
            layout.szTitle.size() > CXrcLayoutReader::MAX_TEXT)
            __builtin_trap();
        for (const LAYOUT_CONTROL& c : layout.rgControls)
            if (c.rect.width < 0 || c.rect.height < 0 || c.szLabel.size() > CXrcLayoutReader::MAX_TEXT)
                __builtin_trap();
    }
    return 0;
}
