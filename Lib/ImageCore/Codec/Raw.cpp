// Camera raw development and embedded previews through the camera-raw module, which holds every call into LibRaw.
// The caller holds g_rawmutex; nothing here locks.
#include "Lib/ImageCore/Codec/Raw.h"

#include "Lib/ImageCore/Codec/RawModule.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/Meta/RawExif.h"
#include "Lib/ImageCore/OwnModule.h"
#include "Lib/ImageCore/RawMutex.h"

#include <mutex>
#include <string>

// Checks and converts raw file paths, then hands the work to a table of functions from a module
// loaded on first use. The wide-path calls pass through SupportedMultiByte to reach the
// narrow-path ones, which fetch the table with RawModule. A developed picture comes back through
// TakePicture while Develop is still running; metadata goes through LoadRawExifInfo instead.
const char* const RAW_MODULE_EXPORT = "TrevixRawModuleCalls";

namespace
{
bool SupportedMultiByte(const wchar_t* pszPath, std::string& szPath)
{
    return WideToMultiByte(pszPath, szPath) && CRAW::IsFileSupported(szPath.c_str());
}

// Copies the developed picture into the working image, alpha opaque.
bool TakePicture(void* pContext, uint32_t nWidth, uint32_t nHeight, const uint16_t (*pSrc)[4])
{
    // The context must be the CHalvicImage16 that DevelopRawFile passed in. The source pixels
    // belong to the LibRaw processor, which ends with the call, so they are copied here.
    auto* pImage = static_cast<CHalvicImage16*>(pContext);
    if (!pImage->Create(nWidth, nHeight))
        return false;
    CPixel16* pDst = pImage->m_pBits;
    // Widened before multiplying, so that large sides do not wrap in 32 bits.
    const size_t nTotal = size_t(nWidth) * nHeight;
    for (size_t i = 0; i < nTotal; ++i)
        pDst[i] = CPixel16(pSrc[i][0], pSrc[i][1], pSrc[i][2], 65535);
    return true;
}
} // namespace

const RAW_MODULE_CALLS* RawModule()
{
    static std::once_flag s_once;
    static const RAW_MODULE_CALLS* s_pCalls = nullptr;
    // Threads that arrive during the first load wait for it. A failed load is kept as null and not
    // tried again.
    std::call_once(s_once, [] {
        auto fnExport = reinterpret_cast<RawModuleExport>(
            LoadOwnModuleSymbol(PathBesideProgram(TREVIX_RAW_MODULE), RAW_MODULE_EXPORT));
        s_pCalls = fnExport ? fnExport() : nullptr;
    });
    return s_pCalls;
}

void CRAW::LockDCRaw(bool bLock)
{
    // Nothing releases the lock by itself, so each true needs a matching false on every path,
    // failures included.
    if (bLock)
        g_rawmutex.lock();
    else
        g_rawmutex.unlock();
}

bool CRAW::IsFileSupported(const char* pszPath)
{
    std::wstring szWide;
    // A path that cannot be converted counts as unsupported.
    return pszPath && MultiByteToWide(pszPath, szWide) && GetImageFileType(szWide.c_str()) == IMAGE_TYPE_RAW;
}

bool CRAW::DevelopRAW(const wchar_t* pszPath, CHalvicImage16* pImage)
{
    std::string szPath;
    return SupportedMultiByte(pszPath, szPath) && DevelopRawFile(szPath.c_str(), pImage);
}

bool CRAW::DevelopRawFile(const char* pszPath, CHalvicImage16* pImage)
{
    const RAW_MODULE_CALLS* pModule = RawModule();
    return pszPath && pImage && pModule && pModule->Develop(pszPath, &TakePicture, pImage);
}

uint8_t* CRAW::LoadThumbnailData(const wchar_t* pszPath, unsigned* pSize, int* pFormat)
{
    std::string szPath;
    return SupportedMultiByte(pszPath, szPath) ? LoadThumbnailFile(szPath.c_str(), pSize, pFormat) : nullptr;
}

uint8_t* CRAW::LoadThumbnailFile(const char* pszPath, unsigned* pSize, int* pFormat)
{
    const RAW_MODULE_CALLS* pModule = RawModule();
    // The module writes through pSize and pFormat without testing them, so null is refused here.
    // It sets both only on success.
    if (!pszPath || !pSize || !pFormat || !pModule)
        return nullptr;
    return pModule->LoadThumbnail(pszPath, pSize, pFormat);
}

bool CRAW::LoadExifData(const wchar_t* pszPath, EXIF_INFO* pInfo)
{
    std::string szPath;
    return pInfo && SupportedMultiByte(pszPath, szPath) && LoadRawExifInfo(szPath.c_str(), pInfo);
}
