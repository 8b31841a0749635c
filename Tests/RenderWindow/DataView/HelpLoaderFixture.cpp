// The loader tests' files, items, gate and fixture.
#include "Tests/RenderWindow/DataView/HelpLoaderFixture.h"

#include <unistd.h>

#include <filesystem>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/TestImages.h"

namespace HelpLoaderFixture
{
namespace
{
// Widens byte by byte, which gives the right text for ASCII paths only.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// A failed ASSERT returns from this helper alone; the caller carries on with the next file, and
// the test is marked as failed.
void WriteJpeg(const std::string& szPath, const std::vector<uint8_t>& rg)
{
    ASSERT_FALSE(rg.empty()) << szPath;
    ASSERT_TRUE(WriteFileReplacing(szPath.c_str(), rg.data(), rg.size())) << szPath;
}

void WritePng(const std::string& szPath, uint32_t nWidth, uint32_t nHeight, CPixel8 px)
{
    ASSERT_TRUE(TestImages::Flat8(nWidth, nHeight, px)->SaveToFile(Wide(szPath).c_str(), true)) << szPath;
}

// A distinct colour for the i-th photo of a folder.
CPixel8 FolderPhotoColor(int i)
{
    // For photos 0 to 9 red runs from 40 to 220 and green from 220 down to 85, so nothing wraps in
    // 8 bits; from i = 11 red would. Red goes in steps of 20 from 40 and so misses the 90 of
    // FOLDER_COLOR, which CountPreviews relies on.
    return CPixel8(uint8_t(40 + 20 * i), uint8_t(220 - 15 * i), uint8_t(30 * (i % 5)), 255);
}
} // namespace

ITEM::ITEM()
{
    nID = g_MemID.RegisterMemory(this);
}

ITEM::~ITEM()
{
    // Runs before the members are destroyed, so the ID is withdrawn while the picture and the EXIF
    // block still exist.
    Invalidate();
}

void ITEM::Invalidate()
{
    // nID keeps its value, so after an explicit Invalidate the destructor passes the same ID a
    // second time.
    if (nID)
        g_MemID.InvalidMemory(nID);
}

void CGate::Arrive()
{
    std::unique_lock<std::mutex> lock(m_cs);
    m_bArrived = true;
    m_cv.notify_all();
    // Waiting releases the mutex, which lets Open get in. The open state is never reset, so a
    // decoder that arrives later passes straight through.
    m_cv.wait(lock, [this] { return m_bOpen; });
}

void CGate::WaitArrived()
{
    std::unique_lock<std::mutex> lock(m_cs);
    m_cv.wait(lock, [this] { return m_bArrived; });
}

void CGate::Open()
{
    std::lock_guard<std::mutex> lock(m_cs);
    m_bOpen = true;
    m_cv.notify_all();
}

CFiles::CFiles()
{
    Write();
}

void CFiles::Write()
{
    namespace fs = std::filesystem;
    // The embedded thumbnail has another colour than the photo around it, so one pixel tells which
    // of the two was decoded.
    const std::vector<uint8_t> rgThumb = ExifThumbJpeg::Encode(*TestImages::Flat8(160, 120, EMBEDDED_COLOR), 90);
    WriteJpeg(m_dir.File("photo.jpg"),
              ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(*TestImages::Flat8(1200, 900, PHOTO_COLOR), 90),
                                           rgThumb, PHOTO_FNUMBER_TENTHS));
    WritePng(m_dir.File("plain.png"), 300, 200, PHOTO_COLOR);
    // The first bytes are those of a JPEG file, but no picture data follows, so the decoding
    // fails.
    const char szDamaged[] = "\xFF\xD8\xFF\xE0 this is not a picture";
    ASSERT_TRUE(WriteFileReplacing(m_dir.File("damaged.jpg").c_str(), szDamaged, sizeof(szDamaged)));
    WritePng(m_dir.File("folderthumb.png"), 200, 200, FOLDER_COLOR);
    for (const auto& [szFolder, nPhotos] : std::vector<std::pair<std::string, int>>{{"two", 2}, {"ten", 10}})
    {
        fs::create_directory(m_dir.File(szFolder));
        for (int i = 0; i < nPhotos; ++i)
            WritePng(m_dir.File(szFolder + "/p" + std::to_string(i) + ".png"), 128, 128, FolderPhotoColor(i));
    }
    fs::create_directory(m_dir.File("empty"));
    fs::create_directory(m_dir.File("pano"));
    // At 4:1 this one exceeds the 3:1 limit of PasteThumbTo.
    WritePng(m_dir.File("pano/a_wide.png"), 400, 100, FolderPhotoColor(0));
    WritePng(m_dir.File("pano/b_photo.png"), 128, 128, FolderPhotoColor(1));
    fs::create_directory(m_dir.File("hidden"));
    WritePng(m_dir.File("hidden/shown.png"), 128, 128, FolderPhotoColor(2));
    WritePng(m_dir.File("hidden/.secret.png"), 128, 128, FolderPhotoColor(3));
    ASSERT_EQ(0, symlink(m_dir.File("plain.png").c_str(), m_dir.File("hidden/link.png").c_str()));
}

std::wstring CFiles::Path(const std::string& szName) const
{
    return Wide(m_dir.File(szName));
}

// Slot 0 has its corner at (130, 57), which puts its probe at (135, 60). Slot 1 is 24 pixels
// further left and 16 lower, so its probe is (111, 76).
wxPoint PreviewProbe(int nSlot)
{
    // Near the top-left corner of the slot's 64-pixel square: left of the earlier slot (24 pixels to the right)
    // and above the later one (16 pixels lower).
    return wxPoint(CHelpLoaderThread::FOLDER_SLOT_X + CHelpLoaderThread::FOLDER_SLOT_STEP_X * nSlot + 5,
                   CHelpLoaderThread::FOLDER_SLOT_Y + CHelpLoaderThread::FOLDER_SLOT_STEP_Y * nSlot + 3);
}

// Works only for a flat folder picture in FOLDER_COLOR and previews of another colour.
int CountPreviews(const CHalvicImage8& img)
{
    int nCount = 0;
    for (int nSlot = 0; nSlot < HELP_FOLDER_PREVIEWS; ++nSlot)
    {
        const wxPoint pt = PreviewProbe(nSlot);
        nCount += img.GetPixel(pt.x, pt.y) != FOLDER_COLOR ? 1 : 0;
    }
    return nCount;
}

CFiles& HelpLoaderTest::Files()
{
    static CFiles s_files;
    return s_files;
}

void HelpLoaderTest::SetUp()
{
    Files();
    ASSERT_TRUE(CreateHelpLoaders(&m_services, /*bLowestPriority=*/false));
    for (int i = 0; i < 2; ++i)
    {
        CHelpLoaderThread* pLoader = i == 0 ? First() : Second();
        pLoader->SetFolderPicturePath(Files().Path("folderthumb.png"));
        // The decoder captures the fixture, so the loaders must be gone before the fixture is;
        // TearDown deletes them.
        pLoader->SetThumbDecoder([this, i](const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pOut,
                                           bool bPrecise, bool* pbEmbedded, uint16_t* pHeight, uint16_t* pWidth) {
            ++m_rgDecodes[i];
            m_nPreciseDecodes += bPrecise ? 1 : 0;
            // The exchange takes the gate out of its slot, so a single decode waits there. The
            // local pointer keeps the gate alive meanwhile.
            if (std::shared_ptr<CGate> pGate = std::atomic_exchange(&m_rgpGate[i], std::shared_ptr<CGate>()))
                pGate->Arrive();
            return CImageCodec::LoadThumb(pszPath, nSize, pOut, bPrecise, pbEmbedded, pHeight, pWidth);
        });
    }
}

void HelpLoaderTest::TearDown()
{
    DeleteHelpLoaders();
    EXPECT_EQ(nullptr, g_pHelpLoader.load());
    EXPECT_EQ(nullptr, g_pHelpLoader2.load());
    EXPECT_TRUE(m_services.RegisteredThreads().empty()) << "both loaders unregister when they end";
}

void HelpLoaderTest::WaitIdle()
{
    // The order matters: the first loader's quick pass can queue a precise task for the second, so
    // the second is waited for once no more such tasks can come from the first.
    First()->WaitWhileBusy();
    Second()->WaitWhileBusy();
}

bool HelpLoaderTest::IsTargetEmpty(const ITEM& item)
{
    CHelpLoaderLock lock;
    return item.img.m_pBits == nullptr;
}

CPixel8 HelpLoaderTest::TargetCentre(const ITEM& item)
{
    CHelpLoaderLock lock;
    // A cell without a picture gives a default pixel instead of a read through a null pointer.
    if (!item.img.m_pBits)
        return CPixel8();
    return item.img.GetPixel(int(item.img.m_nWidth / 2), int(item.img.m_nHeight / 2));
}
} // namespace HelpLoaderFixture
