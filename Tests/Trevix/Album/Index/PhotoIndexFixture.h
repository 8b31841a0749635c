// What the photo-index and scan tests share: records built from a path and tags, whole-file bytes, and a metadata
// reader that counts its calls and describes every file as a small photo with the keyword tags the test set for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"

namespace PhotoIndexTest
{
inline std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// A well-formed record of the path with its path code, a 4 x 3 picture and the tags given.
inline std::vector<uint8_t> MakeRecord(const std::wstring& szPath, const std::wstring& szTags = L"",
                                       bool bValid = true, int64_t tModified = 0)
{
    PHOTO_DATA d;
    d.bValid = bValid;
    d.dwPathCode = CPhotoCache::GetPathVerifyCode(szPath.c_str());
    d.byType = 1;
    d.wWidth = 4;
    d.wHeight = 3;
    d.tModified = tModified;
    std::vector<uint8_t> rg;
    BuildPhotoRecord(d, szPath.c_str(), szPath.size(), szTags.c_str(), szTags.size(), rg);
    return rg;
}

std::vector<uint8_t> ReadFile(const std::string& szPath);
void WriteFile(const std::string& szPath, const std::vector<uint8_t>& rg);
// An index file: the version byte, then the records.
std::vector<uint8_t> IndexFile(const std::vector<std::vector<uint8_t>>& rgRecords);

// The scan's metadata reader for trees of empty files: every file is a 64 x 48 photo of maker "Test", with the
// tags set for its path. Counts its calls; fnEach (when set) runs at each call, on the scan thread.
class CFakeReader
{
public:
    CPhotoScanThread::MetaReader Reader()
    {
        return [this](const wchar_t* pszPath, CMetaData& meta) {
            ++m_nCalls;
            if (m_fnEach)
                m_fnEach(pszPath);
            meta.m_Info.m_nWidth = 64;
            meta.m_Info.m_nHeight = 48;
            meta.m_Info.m_strMake = L"Test";
            std::lock_guard<std::mutex> lock(m_cs);
            auto it = m_mapTags.find(pszPath);
            if (it != m_mapTags.end())
                meta.m_Info.m_strKeywords = it->second.c_str();
            return true;
        };
    }
    void SetTags(const std::wstring& szPath, const std::wstring& szTags)
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_mapTags[szPath] = szTags;
    }
    int Calls() const { return m_nCalls.load(); }
    void ResetCalls() { m_nCalls = 0; }
    void SetEach(std::function<void(const wchar_t*)> fn) { m_fnEach = std::move(fn); }

private:
    std::atomic<int> m_nCalls{0};
    std::mutex m_cs;
    std::map<std::wstring, std::wstring> m_mapTags;
    std::function<void(const wchar_t*)> m_fnEach;
};
} // namespace PhotoIndexTest
