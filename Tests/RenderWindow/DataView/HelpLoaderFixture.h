// What the thumbnail loader tests share: the files they decode (made in a temp folder), photo-list items entered in
// g_MemID, a gate that holds a decoder until the test opens it, and a fixture that creates the two loaders with a
// recording stand-in for the sprite side and stops them afterwards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include "Lib/ImageCore/Exif/ExifInfo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"
#include "Tests/Common/FakeSpriteServices.h"
#include "Tests/Common/TestEnv.h"

namespace HelpLoaderFixture
{
// Colours the fixture files are made of, far enough apart to tell them after JPEG coding.
const CPixel8 EMBEDDED_COLOR(0, 200, 0, 255); // the thumbnail embedded in photo.jpg
const CPixel8 PHOTO_COLOR(200, 40, 40, 255);  // photo.jpg itself
const CPixel8 FOLDER_COLOR(90, 90, 90, 255);  // the folder picture
// FNumber stored in photo.jpg, in tenths.
constexpr uint32_t PHOTO_FNUMBER_TENTHS = 28;

// One cell of the photo list: its picture and EXIF block, entered in g_MemID while it lives.
struct ITEM
{
    ITEM();
    ~ITEM();
    ITEM(const ITEM&) = delete;
    ITEM& operator=(const ITEM&) = delete;
    void Invalidate();

    CHalvicImage8 img;
    EXIF_INFO exif;
    uint32_t nID = 0;
};

// A door a decoder waits at: Arrive() records the arrival and waits until Open(); WaitArrived() returns once a
// decoder stands at the door.
class CGate
{
public:
    void Arrive();
    void WaitArrived();
    void Open();

private:
    std::mutex m_cs;
    std::condition_variable m_cv;
    bool m_bArrived = false;
    bool m_bOpen = false;
};

// The files in a temp folder: photo.jpg (1200 x 900, embedded 160 x 120 thumbnail), plain.png (300 x 200),
// damaged.jpg (not a picture), folderthumb.png (200 x 200), folders two/ (2 photos), ten/ (10 photos), empty/,
// pano/ (a 4:1 panorama and one photo), hidden/ (one photo, a hidden photo and a link to a photo).
class CFiles
{
public:
    CFiles();
    std::wstring Path(const std::string& szName) const;
    const CTempDir& Dir() const { return m_dir; }

private:
    void Write();

    CTempDir m_dir;
};

// The pixel where the preview of a slot shows on the folder picture for a square preview: inside the slot's square
// and outside every other slot's.
wxPoint PreviewProbe(int nSlot);
// How many slots of a folder thumbnail hold a preview (their probe differs from the folder picture).
int CountPreviews(const CHalvicImage8& img);

// The two loaders created on a recording sprite side, decoders counted (and gated where a test asks). They keep the
// normal priority, so a busy machine slows the tests no more than any other.
class HelpLoaderTest : public ::testing::Test
{
public:
    // The files, made once for the whole test binary.
    static CFiles& Files();

protected:
    void SetUp() override;
    void TearDown() override;

    CHelpLoaderThread* First() const { return g_pHelpLoader.load(); }
    CHelpLoaderThread* Second() const { return g_pHelpLoader2.load(); }
    // Waits until the first and then the second loader have nothing left to do.
    void WaitIdle();
    // The messages posted so far.
    std::vector<CFakeSpriteServices::POSTED> Posted() const { return m_services.Posted(); }
    // Reads the target under the loaders' lock.
    bool IsTargetEmpty(const ITEM& item);
    CPixel8 TargetCentre(const ITEM& item);

    // The next decode of loader nLoader (0 first, 1 second) waits at the gate.
    void GateDecoder(int nLoader, const std::shared_ptr<CGate>& pGate) { std::atomic_store(&m_rgpGate[nLoader], pGate); }

    static CMessageSprite* Requester() { return CFakeSpriteServices::FakeSprite(0); }

    CFakeSpriteServices m_services;
    std::atomic<int> m_rgDecodes[2] = {{0}, {0}}; // decoder calls of the first and the second loader
    std::atomic<int> m_nPreciseDecodes{0};
    // When set, the decoder of that loader waits at the gate (once) before decoding.
    std::shared_ptr<CGate> m_rgpGate[2];
};
} // namespace HelpLoaderFixture
