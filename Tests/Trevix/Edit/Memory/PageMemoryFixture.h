// Shared set-up of the page-memory tests: a file layer that fails the operation a test names, a small document with
// every kind of content the stream carries (an image layer, a text layer, a layer with a layer mask, a selection,
// two saved masks), its stream bytes, and editor pages in a tab frame on a headless window whose temp files go into
// a settings store of the test's own.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TextLayer.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Memory/PageMemoryFile.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/TestStreamFile.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"
#include "Tests/Trevix/ShellFixture.h"

// Files in memory, for tests that write and read a memory file thousands of times: a path names a byte vector,
// a descriptor a path and whether it writes. Renames and removes work on the names.
class CMemoryFileLayer : public IPageMemoryFileLayer
{
public:
    int CreateNew(const std::string& szPath) override
    {
        if (m_mapFiles.count(szPath))
            return -1;
        m_mapFiles[szPath].clear();
        return Open(szPath, true);
    }
    int OpenRead(const std::string& szPath) override { return m_mapFiles.count(szPath) ? Open(szPath, false) : -1; }
    ssize_t Write(int fd, const void* pData, size_t nSize) override
    {
        OPEN_FILE* pOpen = Find(fd);
        if (!pOpen || !pOpen->bWrite)
            return -1;
        std::vector<uint8_t>& rgFile = m_mapFiles[pOpen->szPath];
        rgFile.insert(rgFile.end(), static_cast<const uint8_t*>(pData), static_cast<const uint8_t*>(pData) + nSize);
        return ssize_t(nSize);
    }
    // Only looks things up, so the parallel reads of a large stream may call it at once.
    ssize_t ReadAt(int fd, void* pData, size_t nSize, uint64_t nOffset) override
    {
        const auto itOpen = m_mapOpen.find(fd);
        if (itOpen == m_mapOpen.end() || itOpen->second.bWrite)
            return -1;
        const std::vector<uint8_t>& rgFile = m_mapFiles.at(itOpen->second.szPath);
        const size_t nStart = size_t(std::min<uint64_t>(nOffset, rgFile.size()));
        const size_t n = std::min(nSize, rgFile.size() - nStart);
        std::copy_n(rgFile.begin() + long(nStart), n, static_cast<uint8_t*>(pData));
        return ssize_t(n);
    }
    bool Size(int fd, uint64_t* pSize) override
    {
        OPEN_FILE* pOpen = Find(fd);
        if (!pOpen)
            return false;
        *pSize = m_mapFiles[pOpen->szPath].size();
        return true;
    }
    bool Sync(int fd) override { return Find(fd) != nullptr; }
    bool Close(int fd) override { return m_mapOpen.erase(fd) == 1; }
    bool Rename(const std::string& szFrom, const std::string& szTo) override
    {
        auto it = m_mapFiles.find(szFrom);
        if (it == m_mapFiles.end())
            return false;
        m_mapFiles[szTo] = std::move(it->second);
        m_mapFiles.erase(szFrom);
        return true;
    }
    bool Remove(const std::string& szPath) override
    {
        m_mapFiles.erase(szPath);
        return true;
    }

    std::map<std::string, std::vector<uint8_t>> m_mapFiles;

private:
    struct OPEN_FILE
    {
        std::string szPath;
        bool bWrite = false;
    };
    int Open(const std::string& szPath, bool bWrite)
    {
        m_mapOpen[m_nNextFd] = OPEN_FILE{szPath, bWrite};
        return m_nNextFd++;
    }
    OPEN_FILE* Find(int fd)
    {
        auto it = m_mapOpen.find(fd);
        return it == m_mapOpen.end() ? nullptr : &it->second;
    }
    std::map<int, OPEN_FILE> m_mapOpen;
    int m_nNextFd = 3;
};

// Another file layer (the system's unless given) with switches: each failure named stays until the test clears it.
// The disk holds nDiskBytes bytes of writes (unlimited when negative); a write beyond it is cut short, then fails
// as on a full disk.
class CFailingFileLayer : public IPageMemoryFileLayer
{
public:
    explicit CFailingFileLayer(IPageMemoryFileLayer* pInner = nullptr)
        : m_pInner(pInner ? pInner : &CSystemFileLayer::Instance())
    {
    }
    // Every failure cleared.
    void Heal()
    {
        m_bFailCreate = m_bFailSync = m_bFailClose = m_bFailRename = false;
        m_nDiskBytes = -1;
    }
    void FillDiskAfter(int64_t nBytes)
    {
        m_nDiskBytes = nBytes;
        m_nWritten = 0;
    }

    int CreateNew(const std::string& szPath) override { return m_bFailCreate ? -1 : m_pInner->CreateNew(szPath); }
    int OpenRead(const std::string& szPath) override { return m_pInner->OpenRead(szPath); }
    ssize_t Write(int fd, const void* pData, size_t nSize) override
    {
        if (m_nDiskBytes >= 0)
        {
            const int64_t nRoom = m_nDiskBytes - m_nWritten;
            if (nRoom <= 0)
            {
                errno = ENOSPC;
                return -1;
            }
            nSize = size_t(std::min<int64_t>(nRoom, int64_t(nSize)));
        }
        const ssize_t n = m_pInner->Write(fd, pData, nSize);
        if (n > 0)
            m_nWritten += n;
        return n;
    }
    ssize_t ReadAt(int fd, void* pData, size_t nSize, uint64_t nOffset) override
    {
        return m_pInner->ReadAt(fd, pData, nSize, nOffset);
    }
    bool Size(int fd, uint64_t* pSize) override { return m_pInner->Size(fd, pSize); }
    bool Sync(int fd) override { return !m_bFailSync && m_pInner->Sync(fd); }
    // The descriptor is closed either way, as a close that reports an error still releases it.
    bool Close(int fd) override { return m_pInner->Close(fd) && !m_bFailClose; }
    bool Rename(const std::string& szFrom, const std::string& szTo) override
    {
        return !m_bFailRename && m_pInner->Rename(szFrom, szTo);
    }
    bool Remove(const std::string& szPath) override { return m_pInner->Remove(szPath); }

    bool m_bFailCreate = false;
    bool m_bFailSync = false;
    bool m_bFailClose = false;
    bool m_bFailRename = false;
    int64_t m_nDiskBytes = -1;
    int64_t m_nWritten = 0; // bytes written since the disk was last filled

private:
    IPageMemoryFileLayer* m_pInner;
};

namespace PageMemoryTestDoc
{
// Fills an empty document with an 8 x 6 background, a text layer and a floating layer with a layer mask, a soft
// selection and two saved masks; nSeed varies the pixels so two documents differ.
inline void Fill(COVDoc& doc, uint32_t nSeed = 1)
{
    std::unique_ptr<CHalvicImage16> pBack = TestImages::Noise16(8, 6, nSeed);
    ASSERT_EQ(1, doc.AddImageLayer(pBack.get(), L"background", -1));
    std::shared_ptr<COVLayer> pText = CreateLayerByClassID(LAYER_CLASS_TEXT);
    ASSERT_TRUE(pText);
    auto* pTextLayer = static_cast<CTextLayer*>(pText.get());
    std::wcscpy(pTextLayer->m_szText, L"Hello page");
    pTextLayer->m_TextSet.nSize = 24;
    std::unique_ptr<CHalvicImage16> pGlyphs = TestImages::Noise16(5, 4, nSeed + 3, /*bNoisyAlpha=*/true);
    ASSERT_TRUE(pText->m_Bmp.DuplicateFrom(pGlyphs.get()));
    std::wcscpy(pText->m_szName, L"text");
    pText->m_ptOffset = CPointI(2, 1);
    pText->m_nOpacity = 200;
    doc.m_rgpLayers.push_back(pText);
    std::unique_ptr<CHalvicImage16> pTop = TestImages::Noise16(4, 3, nSeed + 7, /*bNoisyAlpha=*/true);
    ASSERT_EQ(3, doc.AddImageLayer(pTop.get(), L"masked", -1));
    std::shared_ptr<COVLayer> pMasked = doc.GetLayer(2);
    ASSERT_TRUE(pMasked->m_chMask.Create(4, 3));
    for (uint32_t i = 0; i < pMasked->m_chMask.m_nbyteSize; ++i)
        pMasked->m_chMask.m_pBits[i] = uint8_t(i * 21 + nSeed);
    doc.SetCurLayer(1);
    ASSERT_TRUE(doc.m_chSelection.Create(8, 6));
    for (uint32_t i = 0; i < doc.m_chSelection.m_nbyteSize; ++i)
        doc.m_chSelection.m_pBits[i] = uint8_t((i * 37 + nSeed) & 0xFF);
    for (int m = 0; m < 2; ++m)
    {
        auto pMask = std::make_shared<SEL_MASK>();
        ASSERT_TRUE(pMask->m_chMask.Create(3 + m, 2));
        for (uint32_t i = 0; i < pMask->m_chMask.m_nbyteSize; ++i)
            pMask->m_chMask.m_pBits[i] = uint8_t(100 + 10 * m + i);
        std::swprintf(pMask->m_szName, SEL_MASK_NAME_LEN, L"mask %d", m);
        pMask->m_ptOffset = CPointI(m, 2 * m);
        pMask->m_sizeCavas = CSizeI(8, 6);
        doc.m_rgpMasks.push_back(pMask);
    }
}

// The document's whole stream (layers, selection, saved masks) as project files hold it.
inline std::vector<uint8_t> Stream(COVDoc& doc)
{
    CTestStreamFile file;
    EXPECT_TRUE(doc.Serialize(file.Get(), /*bLoad=*/false, /*bWithMasks=*/true));
    return file.Bytes();
}

// The same stream with exact image records, as the memory file holds it before its check block.
inline std::vector<uint8_t> ExactStream(COVDoc& doc)
{
    CTestStreamFile file;
    EXPECT_TRUE(doc.Serialize(file.Get(), /*bLoad=*/false, /*bWithMasks=*/true, LAYER_PIXELS::Exact));
    return file.Bytes();
}
} // namespace PageMemoryTestDoc

// A host whose current editing page is the tab frame's current page, as the main window's is.
class CFrameEditHost : public CRecordingEditHost
{
public:
    CSEditPage* GetCurEditingPage() override
    {
        return m_pFrame ? dynamic_cast<CSEditPage*>(m_pFrame->GetCurPage()) : nullptr;
    }
    void ReturnToPage(CSTabPage* pPage) override
    {
        m_rgCalls.push_back("return");
        if (m_pFrame)
            m_pFrame->SetCurPage(pPage, /*bForce=*/true);
    }
    CSTabFrame* m_pFrame = nullptr;
};

class PageMemoryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        // The menus the pages build ask the clipboard, which without a display offers nothing.
        SetClipboardFormatQuery([](wxDataFormatId) { return false; });
        // The memory files are named by a settings store of this test, so they lie in a folder it can list.
        ASSERT_TRUE(m_data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        ASSERT_TRUE(m_frame.Create(nullptr, &m_h, 100, wxRect(0, 0, 100, 100), 2));
        m_h.AddTopSprite(&m_frame);
        m_frame.MoveSprite(0, 0, 1200, 860);
        m_host.m_pFrame = &m_frame;
    }
    // The frame lets go of its pages while they exist; the pages go after it.
    void TearDown() override
    {
        m_frame.Free(true);
        for (auto& pPage : m_rgPages)
            pPage->Free(true);
        SetClipboardFormatQuery(nullptr);
    }

    // An editor page with a filled document (none when nSeed is 0), added to the frame; the first one added
    // becomes current.
    CSEditPage& AddPage(uint32_t nSeed, IPageMemoryFileLayer* pLayer = nullptr, bool bPlugin = false)
    {
        m_rgPages.push_back(std::make_unique<CSEditPage>(L"photo.jpg", &m_host));
        CSEditPage& page = *m_rgPages.back();
        page.m_bPluginPage = bPlugin;
        page.SetMemoryFileLayer(pLayer);
        if (nSeed)
            PageMemoryTestDoc::Fill(page.GetDoc(), nSeed);
        EXPECT_GE(m_frame.AddPage(&page), 0);
        return page;
    }

    // The files in the private temp folder whose names start with the prefix.
    std::vector<std::string> TempFiles(const std::string& szPrefix = "pagemem")
    {
        std::vector<std::string> rg;
        const std::string szFolder = wxString(m_data.GetFolder()).ToStdString();
        for (const auto& entry : std::filesystem::directory_iterator(szFolder))
            if (entry.path().filename().string().rfind(szPrefix, 0) == 0)
                rg.push_back(entry.path().string());
        return rg;
    }
    static std::string MemFile(const CSEditPage& page) { return wxString(page.m_szMemFile).ToStdString(); }

    CShellFolders m_folders;
    CGlobalData m_data;
    CSpriteHarness m_h{1280, 900};
    CFrameEditHost m_host;
    CSTabFrame m_frame;
    std::vector<std::unique_ptr<CSEditPage>> m_rgPages;
};
