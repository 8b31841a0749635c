// The frame-by-frame driver: an injected render clock, one render pass a step, pictures into the build tree.
#include "Tests/Support/FrameDriver.h"

#include <algorithm>
#include <filesystem>

#include "Lib/RenderWindow/Core/Sprite.h"
#include "Tests/Common/TestEnv.h"

// Steps a render core through time that moves only when the test says so. The constructor gives
// the core a clock that reads m_nNow through this driver, so the driver must stay alive and in
// place while the core can still ask for the time. Step then renders, delivers and cleans up
// before it moves that clock, while RenderSprite bypasses the core and composes one sprite
// directly.
CFrameDriver::CFrameDriver(CRenderCore& core, uint32_t nStart, uint32_t nFrameMs)
    : m_core(core), m_nNow(nStart), m_nFrameMs(nFrameMs)
{
    m_core.SetClock([this] { return m_nNow; });
}

bool CFrameDriver::Step()
{
    const bool bComposed = m_core.RenderOneTime(m_nNow);
    m_core.DeliverPendingMessages();
    m_core.DeleteDroppedSprites();
    // Moved last, so handlers run by the delivery above still read the time of the frame that
    // posted their messages.
    m_nNow += m_nFrameMs;
    return bComposed;
}

void CFrameDriver::Run(int nFrames)
{
    for (int i = 0; i < nFrames; i++)
        Step();
}

bool CFrameDriver::Canvas(CHalvicImage8* pImage) const
{
    return m_core.CopyFront(pImage);
}

bool CFrameDriver::RenderSprite(CSprite& sprite, uint32_t now, CHalvicImage8* pImage, CPixel8 background)
{
    const wxRect& r = sprite.m_rectInParent;
    if (!pImage || r.width <= 0 || r.height <= 0 || !pImage->Create(r.width, r.height))
        return false;
    std::fill_n(pImage->m_pBits, pImage->m_nTotalPixel, background);
    sprite.OnRender(now);
    // Taken only for the merge, after OnRender has returned.
    std::lock_guard<std::recursive_mutex> own(sprite.m_csLock);
    sprite.MergeBlock(pImage, 0, 0, r.width, r.height, false, r);
    return true;
}

std::string CFrameDriver::WritePng(const CHalvicImage8& image, const std::string& szName)
{
    const std::string szFolder = TestEnv::BuildDir() + "/RenderWindow";
    // With an error code the call does not throw; a folder that could not be made shows up as a
    // failed save and an empty path.
    std::error_code ec;
    std::filesystem::create_directories(szFolder, ec);
    const std::string szPath = szFolder + "/" + szName + ".png";
    const std::wstring szWide(szPath.begin(), szPath.end());
    return image.SaveToFile(szWide.c_str(), true) ? szPath : std::string();
}
