// Small file helpers for the resource tests: scan the sources for the names they use, write bytes or text into a
// test's temp folder, and encode wide text in the encodings the system's text files may use (the fixtures are built
// here so each test states its bytes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Tests/Common/TestEnv.h"

namespace ResourceTestFiles
{
// Every match of the pattern's first group, line by line, in the sources (.cpp and .h under Lib and Src): the names
// the code uses, for the checks that each is shipped.
inline std::set<std::string> ScanSources(const std::regex& pattern)
{
    namespace fs = std::filesystem;
    std::set<std::string> found;
    for (const char* pszFolder : {"Lib", "Src"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TestEnv::SourceDir()) / pszFolder))
        {
            const std::string szExt = entry.path().extension().string();
            if (!entry.is_regular_file() || (szExt != ".cpp" && szExt != ".h"))
                continue;
            std::ifstream file(entry.path());
            std::string szLine;
            while (std::getline(file, szLine))
                for (std::sregex_iterator it(szLine.begin(), szLine.end(), pattern), end; it != end; ++it)
                    found.insert((*it)[1].str());
        }
    return found;
}

inline bool WriteBytes(const std::string& szPath, const std::vector<uint8_t>& rgBytes)
{
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bOk = rgBytes.empty() || std::fwrite(rgBytes.data(), 1, rgBytes.size(), pFile) == rgBytes.size();
    return std::fclose(pFile) == 0 && bOk;
}

inline bool WriteText(const std::string& szPath, const std::string& szText)
{
    return WriteBytes(szPath, std::vector<uint8_t>(szText.begin(), szText.end()));
}

inline std::vector<uint8_t> ReadAll(const std::string& szPath)
{
    std::vector<uint8_t> rg;
    FILE* pFile = std::fopen(szPath.c_str(), "rb");
    if (!pFile)
        return rg;
    int c;
    while ((c = std::fgetc(pFile)) != EOF)
        rg.push_back(static_cast<uint8_t>(c));
    std::fclose(pFile);
    return rg;
}

enum class Encoding
{
    Utf8,
    Utf8Bom,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
};

inline void PushUtf8(std::vector<uint8_t>& rg, uint32_t c)
{
    if (c < 0x80)
        rg.push_back(uint8_t(c));
    else if (c < 0x800)
    {
        rg.push_back(uint8_t(0xC0 | (c >> 6)));
        rg.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        rg.push_back(uint8_t(0xE0 | (c >> 12)));
        rg.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        rg.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
    else
    {
        rg.push_back(uint8_t(0xF0 | (c >> 18)));
        rg.push_back(uint8_t(0x80 | ((c >> 12) & 0x3F)));
        rg.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        rg.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
}

inline void Push16(std::vector<uint8_t>& rg, uint32_t u, bool bBig)
{
    if (bBig)
    {
        rg.push_back(uint8_t(u >> 8));
        rg.push_back(uint8_t(u));
    }
    else
    {
        rg.push_back(uint8_t(u));
        rg.push_back(uint8_t(u >> 8));
    }
}

inline void Push32(std::vector<uint8_t>& rg, uint32_t u, bool bBig)
{
    for (int k = 0; k < 4; ++k)
        rg.push_back(uint8_t(u >> (bBig ? 24 - 8 * k : 8 * k)));
}

// The text with the encoding's byte-order mark (none for plain UTF-8).
inline std::vector<uint8_t> Encode(const std::wstring& szText, Encoding enc)
{
    std::vector<uint8_t> rg;
    const bool bBig = enc == Encoding::Utf16BE || enc == Encoding::Utf32BE;
    switch (enc)
    {
    case Encoding::Utf8Bom: rg = {0xEF, 0xBB, 0xBF}; break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: Push16(rg, 0xFEFF, bBig); break;
    case Encoding::Utf32LE:
    case Encoding::Utf32BE: Push32(rg, 0xFEFF, bBig); break;
    case Encoding::Utf8: break;
    }
    for (wchar_t wc : szText)
    {
        const uint32_t c = static_cast<uint32_t>(wc);
        switch (enc)
        {
        case Encoding::Utf8:
        case Encoding::Utf8Bom: PushUtf8(rg, c); break;
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            if (c >= 0x10000)
            {
                Push16(rg, 0xD800 + ((c - 0x10000) >> 10), bBig);
                Push16(rg, 0xDC00 + ((c - 0x10000) & 0x3FF), bBig);
            }
            else
                Push16(rg, c, bBig);
            break;
        case Encoding::Utf32LE:
        case Encoding::Utf32BE: Push32(rg, c, bBig); break;
        }
    }
    return rg;
}

inline std::wstring Widen(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}
} // namespace ResourceTestFiles
