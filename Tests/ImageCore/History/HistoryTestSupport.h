// Shared pieces of the undo-store tests: fakes of the render, status and panel seams, a temp namer that puts the
// undo files into a test folder, the fixture of a document and its undo store in such a folder, documents of
// codec-exact pixels and a byte snapshot of a document's state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <cwchar>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/HistoryPanelSeam.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/History/HistoryRenderSeam.h"
#include "Lib/ImageCore/History/HistoryStatusSeam.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/TestStreamFile.h"

namespace HistoryTest
{
struct CFakeRender : IHistoryRenderSeam
{
    int nLocks = 0;       // Lock(true) calls
    int nDepth = 0;
    int nWaitBegins = 0;
    int nWaitDepth = 0;
    void Lock(bool bEnter) override
    {
        nDepth += bEnter ? 1 : -1;
        nLocks += bEnter ? 1 : 0;
    }
    void BeginWaitCursor() override
    {
        ++nWaitBegins;
        ++nWaitDepth;
    }
    void EndWaitCursor() override { --nWaitDepth; }
};

struct CFakeStatus : IHistoryStatusSeam
{
    int nCalls = 0;
    void OnEditPageChanged() override { ++nCalls; }
};

struct CFakePanel : IHistoryPanelSeam
{
    int nCalls = 0;
    void UpdateList() override { ++nCalls; }
};

// Names undo files inside one test folder, which is then the private temp folder.
class CFolderNamer : public ITempFileNamer
{
public:
    explicit CFolderNamer(const std::string& szFolder) : m_szFolder(szFolder.begin(), szFolder.end()) {}
    bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t* pszPrefix) override
    {
        const std::wstring sz = m_szFolder + L"/" + pszPrefix + std::to_wstring(m_nNext++) + L".ovtmp";
        if (sz.size() + 1 > size_t(nOutLen))
            return false;
        std::wcscpy(pszOut, sz.c_str());
        return true;
    }
    std::wstring GetFolder() override { return m_szFolder; }

private:
    std::wstring m_szFolder;
    int m_nNext = 0;
};

// A document and its undo store, the undo files named into the test's own temp folder while the test runs.
class CHistoryFixture : public ::testing::Test
{
protected:
    void SetUp() override { SetTempFileNamer(&m_namer); }
    void TearDown() override { SetTempFileNamer(nullptr); }

    CTempDir m_dir;
    CFolderNamer m_namer{m_dir.Path()};
    COVDoc m_doc;
    COVHistory m_his;
};

inline std::string Narrow(const std::wstring& sz)
{
    return std::string(sz.begin(), sz.end());
}

// The image as the raster codec reads it back; such pixels survive any number of further records unchanged.
inline void Quantise(CHalvicImage16& img)
{
    CTestStreamFile file;
    CLosslessCodec codec;
    ASSERT_TRUE(codec.Encode(&img, file.Get()));
    file.Rewind();
    ASSERT_TRUE(codec.Decode(file.Get(), &img));
}

inline std::unique_ptr<CHalvicImage16> QNoise(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed)
{
    auto img = TestImages::Noise16(nWidth, nHeight, nSeed, /*bNoisyAlpha=*/true);
    Quantise(*img);
    return img;
}

// Fills a rectangle of a layer with a noise pattern of codec-exact pixels.
inline void Paint(COVLayer& layer, const CRectI& rc, uint32_t nSeed)
{
    auto img = QNoise(uint32_t(rc.width), uint32_t(rc.height), nSeed);
    for (int y = 0; y < rc.height; ++y)
        for (int x = 0; x < rc.width; ++x)
            *layer.m_Bmp.GetBuffer(rc.x + x, rc.y + y) = *img->GetBuffer(x, y);
}

// The document's state as its stream without masks, plus the fields the stream does not carry exactly.
inline std::vector<uint8_t> Snapshot(COVDoc& doc)
{
    char* pData = nullptr;
    size_t nSize = 0;
    FILE* pFile = open_memstream(&pData, &nSize);
    const bool bOk = pFile && doc.Serialize(pFile, false, false);
    if (pFile)
        std::fclose(pFile);
    std::vector<uint8_t> rg;
    if (bOk)
        rg.assign(pData, pData + nSize);
    std::free(pData);
    return rg;
}

// nLayers layers of the canvas size (nWidth x nHeight), noise of codec-exact pixels.
inline void FillDoc(COVDoc& doc, int nLayers, uint32_t nWidth = 16, uint32_t nHeight = 12)
{
    for (int i = 0; i < nLayers; ++i)
    {
        auto img = QNoise(nWidth, nHeight, uint32_t(11 + i));
        ASSERT_EQ(doc.AddImageLayer(img.get(), L"layer", -1), i + 1);
    }
}
} // namespace HistoryTest
