// The JPEG section container: loading a JPEG into marker sections, replacing its EXIF, writing it back.
#include "Lib/ImageCore/Exif/JpegData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/FileIo.h"

struct JPEG_CONTAINER_PRIV
{
    unsigned nRefCount;
    ExifLog* pLog;
    bool bComplete;
};

namespace
{
const char LOG_DOMAIN[] = "jpeg-data";
const unsigned char EXIF_HEADER[6] = {'E', 'x', 'i', 'f', 0, 0};
const unsigned char FILL_BYTE[1] = {0xFF};
// A segment's length field counts itself, so a payload holds at most this many bytes.
constexpr unsigned MAX_PAYLOAD = 0xFFFF - 2;

bool IsMarker(unsigned char b)
{
    return b >= 0xC0 && b <= 0xFE;
}

bool HasNoPayload(int nMarker)
{
    return nMarker == JPEG_MARKER_SOI || nMarker == JPEG_MARKER_EOI;
}

void Log(JPEG_CONTAINER* pContainer, ExifLogCode code, const char* pszFormat, ...)
{
    ExifLog* pLog = pContainer->pPriv ? pContainer->pPriv->pLog : nullptr;
    if (!pLog)
        return;
    va_list args;
    va_start(args, pszFormat);
    exif_logv(pLog, code, LOG_DOMAIN, pszFormat, args);
    va_end(args);
}

void MarkIncomplete(JPEG_CONTAINER* pContainer)
{
    if (pContainer->pPriv)
        pContainer->pPriv->bComplete = false;
}

unsigned char* CopyBytes(const unsigned char* p, unsigned n)
{
    unsigned char* pCopy = static_cast<unsigned char*>(malloc(n ? n : 1));
    if (pCopy && n)
        memcpy(pCopy, p, n);
    return pCopy;
}

bool IsExifPayload(const unsigned char* p, unsigned n)
{
    return n >= sizeof(EXIF_HEADER) && !memcmp(p, EXIF_HEADER, sizeof(EXIF_HEADER));
}

// Set when libexif reports running out of memory to the log SaveExif attaches. Per thread, and not on the stack:
// libexif cannot take a log off an object's IFDs again, so the log stays with the object after the call.
thread_local bool t_bExifNoMemory = false;

void NoteNoMemory(ExifLog*, ExifLogCode code, const char*, const char*, va_list, void*)
{
    if (code == EXIF_LOG_CODE_NO_MEMORY)
        t_bExifNoMemory = true;
}

// libexif's serialisation of an EXIF object, or an empty vector when it gives nothing. When memory runs out part way
// libexif still hands back the block written so far and tells only the object's log: a log of our own is attached,
// and such a cut-short block counts as nothing, so it never replaces a file's EXIF.
std::vector<unsigned char> SaveExif(ExifData* pExif)
{
    std::vector<unsigned char> rgOut;
    ExifLog* pLog = exif_log_new();
    if (!pLog)
        return rgOut;
    exif_log_set_func(pLog, NoteNoMemory, nullptr);
    exif_data_log(pExif, pLog);
    exif_log_unref(pLog); // the object holds it now
    t_bExifNoMemory = false;
    unsigned char* pBuf = nullptr;
    unsigned int nSize = 0;
    exif_data_save_data(pExif, &pBuf, &nSize);
    if (pBuf && nSize && !t_bExifNoMemory)
        rgOut.assign(pBuf, pBuf + nSize);
    free(pBuf);
    return rgOut;
}

// The payload to write for an EXIF APP1: the original bytes while the EXIF object still serialises as a fresh parse
// of them does (nothing was changed), else libexif's serialisation of the object.
std::vector<unsigned char> ExifPayload(const JPEG_SECTION& section)
{
    std::vector<unsigned char> rgNow = SaveExif(section.pExif);
    if (section.pData && section.nSize)
    {
        ExifData* pFresh = ExifDataNewFromData(section.pData, section.nSize);
        bool bSame = pFresh && SaveExif(pFresh) == rgNow;
        if (pFresh)
            exif_data_unref(pFresh);
        if (bSame)
            return std::vector<unsigned char>(section.pData, section.pData + section.nSize);
    }
    return rgNow;
}

void FreeSection(JPEG_SECTION& section)
{
    if (section.pExif)
        exif_data_unref(section.pExif);
    free(section.pData);
    section = JPEG_SECTION{};
}

bool Append(std::vector<unsigned char>& rgOut, const unsigned char* p, size_t n)
{
    try
    {
        rgOut.insert(rgOut.end(), p, p + n);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool AppendSegment(std::vector<unsigned char>& rgOut, int nMarker, const unsigned char* p, size_t n)
{
    if (n > MAX_PAYLOAD)
        return false;
    const unsigned char rgHead[4] = {0xFF, static_cast<unsigned char>(nMarker),
                                     static_cast<unsigned char>((n + 2) >> 8),
                                     static_cast<unsigned char>((n + 2) & 0xFF)};
    return Append(rgOut, rgHead, sizeof(rgHead)) && Append(rgOut, p, n);
}

bool Serialise(JPEG_CONTAINER* pContainer, std::vector<unsigned char>& rgOut)
{
    for (unsigned s = 0; s < pContainer->nCount; ++s)
    {
        const JPEG_SECTION& section = pContainer->pSections[s];
        bool bOk = true;
        for (unsigned f = 0; f < section.nFill && bOk; ++f)
            bOk = Append(rgOut, FILL_BYTE, 1);
        if (!bOk)
            return false;
        if (HasNoPayload(section.nMarker))
        {
            const unsigned char rgMarker[2] = {0xFF, static_cast<unsigned char>(section.nMarker)};
            bOk = Append(rgOut, rgMarker, sizeof(rgMarker));
        }
        else if (section.pExif)
        {
            // A marker is never written without its segment: EXIF that cannot be saved fails the whole save.
            std::vector<unsigned char> rgExif = ExifPayload(section);
            bOk = !rgExif.empty() && AppendSegment(rgOut, section.nMarker, rgExif.data(), rgExif.size());
        }
        else
        {
            bOk = AppendSegment(rgOut, section.nMarker, section.pData, section.pData ? section.nSize : 0);
        }
        if (bOk && section.nMarker == JPEG_MARKER_SOS && pContainer->pScanData)
            bOk = Append(rgOut, pContainer->pScanData, pContainer->nScanSize);
        if (!bOk)
            return false;
    }
    return true;
}
} // namespace

JPEG_CONTAINER* jpeg_data_new()
{
    JPEG_CONTAINER* pContainer = static_cast<JPEG_CONTAINER*>(calloc(1, sizeof(JPEG_CONTAINER)));
    if (!pContainer)
        return nullptr;
    pContainer->pPriv = static_cast<JPEG_CONTAINER_PRIV*>(calloc(1, sizeof(JPEG_CONTAINER_PRIV)));
    if (!pContainer->pPriv)
    {
        free(pContainer);
        return nullptr;
    }
    pContainer->pPriv->nRefCount = 1;
    pContainer->pPriv->bComplete = true;
    return pContainer;
}

JPEG_CONTAINER* jpeg_data_new_from_file(const char* pszPath)
{
    JPEG_CONTAINER* pContainer = jpeg_data_new();
    jpeg_data_load_file(pContainer, pszPath);
    return pContainer;
}

JPEG_CONTAINER* jpeg_data_new_from_data(const unsigned char* pData, unsigned nSize)
{
    JPEG_CONTAINER* pContainer = jpeg_data_new();
    jpeg_data_load_data(pContainer, pData, nSize);
    return pContainer;
}

void jpeg_data_load_file(JPEG_CONTAINER* pContainer, const char* pszPath)
{
    if (!pContainer)
        return;
    std::vector<uint8_t> rgData;
    if (!pszPath || !ReadFileBytes(pszPath, JPEG_FILE_READ_LIMIT, rgData))
    {
        Log(pContainer, EXIF_LOG_CODE_DEBUG, "Could not read '%s'.", pszPath ? pszPath : "");
        MarkIncomplete(pContainer);
        return;
    }
    jpeg_data_load_data(pContainer, rgData.data(), static_cast<unsigned>(rgData.size()));
}

void jpeg_data_load_data(JPEG_CONTAINER* pContainer, const unsigned char* pData, unsigned nSize)
{
    if (!pContainer)
        return;
    if (!pData && nSize)
    {
        MarkIncomplete(pContainer);
        return;
    }
    size_t o = 0;
    while (o < nSize)
    {
        size_t nLeft = nSize - o;
        // Every 0xFF of a fill run is counted (not only the first few), so a file with long runs writes back whole.
        size_t nFill = 0;
        while (nFill < nLeft && pData[o + nFill] == 0xFF)
            ++nFill;
        if (nFill == nLeft || !IsMarker(pData[o + nFill]))
        {
            Log(pContainer, EXIF_LOG_CODE_CORRUPT_DATA, "Data does not follow the JPEG standard.");
            MarkIncomplete(pContainer);
            return;
        }
        int nMarker = pData[o + nFill];
        JPEG_SECTION* pSection = jpeg_data_append_section(pContainer);
        if (!pSection)
        {
            MarkIncomplete(pContainer);
            return;
        }
        pSection->nMarker = nMarker;
        pSection->nFill = nFill > 1 ? static_cast<unsigned>(std::min<size_t>(nFill - 1, 0xFFFFFFFFu)) : 0;
        o += nFill + 1;
        if (HasNoPayload(nMarker))
            continue;

        // A segment whose length bytes or payload run past the data ends the load: the file is cut off.
        if (nSize - o < 2 || ((pData[o] << 8) | pData[o + 1]) < 2)
        {
            MarkIncomplete(pContainer);
            return;
        }
        size_t nLen = ((pData[o] << 8) | pData[o + 1]) - 2;
        if (o + 2 + nLen > nSize)
        {
            MarkIncomplete(pContainer);
            return;
        }
        o += 2;
        const unsigned char* pPayload = pData + o;
        pSection->pData = CopyBytes(pPayload, static_cast<unsigned>(nLen));
        if (!pSection->pData)
        {
            Log(pContainer, EXIF_LOG_CODE_NO_MEMORY, "Could not allocate %lu byte(s).", static_cast<unsigned long>(nLen));
            MarkIncomplete(pContainer);
            return;
        }
        pSection->nSize = static_cast<unsigned>(nLen);
        // Only an APP1 that carries the EXIF header is EXIF; any other APP1 (XMP, for one) stays raw bytes.
        if (nMarker == JPEG_MARKER_APP1 && IsExifPayload(pPayload, static_cast<unsigned>(nLen)))
            pSection->pExif = ExifDataNewFromData(pPayload, static_cast<unsigned>(nLen));
        o += nLen;

        if (nMarker == JPEG_MARKER_SOS && !pContainer->pScanData)
        {
            // The image data runs to the end; a final FF D9 is the EOI marker, read as its own section next.
            size_t nScan = nSize - o;
            if (nScan >= 2 && pData[nSize - 2] == 0xFF && pData[nSize - 1] == JPEG_MARKER_EOI)
                nScan -= 2;
            pContainer->pScanData = CopyBytes(pData + o, static_cast<unsigned>(nScan));
            if (!pContainer->pScanData)
            {
                Log(pContainer, EXIF_LOG_CODE_NO_MEMORY, "Could not allocate %lu byte(s).",
                    static_cast<unsigned long>(nScan));
                MarkIncomplete(pContainer);
                return;
            }
            pContainer->nScanSize = static_cast<unsigned>(nScan);
            o += nScan;
        }
    }
}

bool jpeg_data_is_complete(const JPEG_CONTAINER* pContainer)
{
    return pContainer && pContainer->pPriv && pContainer->pPriv->bComplete;
}

JPEG_SECTION* jpeg_data_append_section(JPEG_CONTAINER* pContainer)
{
    if (!pContainer)
        return nullptr;
    JPEG_SECTION* pGrown = static_cast<JPEG_SECTION*>(
        realloc(pContainer->pSections, sizeof(JPEG_SECTION) * (static_cast<size_t>(pContainer->nCount) + 1)));
    if (!pGrown)
        return nullptr;
    pContainer->pSections = pGrown;
    JPEG_SECTION* pSection = &pGrown[pContainer->nCount++];
    *pSection = JPEG_SECTION{};
    return pSection;
}

JPEG_SECTION* jpeg_data_get_section(JPEG_CONTAINER* pContainer, int nMarker)
{
    if (!pContainer)
        return nullptr;
    for (unsigned s = 0; s < pContainer->nCount; ++s)
        if (pContainer->pSections[s].nMarker == nMarker)
            return &pContainer->pSections[s];
    return nullptr;
}

ExifData* jpeg_data_get_exif_data(JPEG_CONTAINER* pContainer)
{
    if (!pContainer)
        return nullptr;
    for (unsigned s = 0; s < pContainer->nCount; ++s)
    {
        if (pContainer->pSections[s].pExif)
        {
            exif_data_ref(pContainer->pSections[s].pExif);
            return pContainer->pSections[s].pExif;
        }
    }
    return nullptr;
}

void jpeg_data_set_exif_data(JPEG_CONTAINER* pContainer, ExifData* pExif)
{
    if (!pContainer || !pExif || pContainer->nCount == 0)
        return;
    JPEG_SECTION* pTarget = nullptr;
    for (unsigned s = 0; s < pContainer->nCount && !pTarget; ++s)
        if (pContainer->pSections[s].pExif)
            pTarget = &pContainer->pSections[s];
    if (pTarget)
    {
        exif_data_ref(pExif);
        exif_data_unref(pTarget->pExif);
        pTarget->pExif = pExif;
        // The original bytes no longer describe the EXIF.
        free(pTarget->pData);
        pTarget->pData = nullptr;
        pTarget->nSize = 0;
        return;
    }
    if (!jpeg_data_append_section(pContainer))
        return;
    JPEG_SECTION* pSections = pContainer->pSections;
    memmove(&pSections[2], &pSections[1], sizeof(JPEG_SECTION) * (pContainer->nCount - 2));
    pSections[1] = JPEG_SECTION{};
    pSections[1].nMarker = JPEG_MARKER_APP1;
    pSections[1].pExif = pExif;
    exif_data_ref(pExif);
}

void jpeg_data_save_data(JPEG_CONTAINER* pContainer, unsigned char** ppBuf, unsigned* pnSize)
{
    if (!ppBuf || !pnSize)
        return;
    *ppBuf = nullptr;
    *pnSize = 0;
    if (!pContainer)
        return;
    std::vector<unsigned char> rgOut;
    if (!Serialise(pContainer, rgOut) || rgOut.size() > 0xFFFFFFFFu)
        return;
    *ppBuf = static_cast<unsigned char*>(malloc(rgOut.empty() ? 1 : rgOut.size()));
    if (!*ppBuf)
        return;
    if (!rgOut.empty())
        memcpy(*ppBuf, rgOut.data(), rgOut.size());
    *pnSize = static_cast<unsigned>(rgOut.size());
}

int jpeg_data_save_file(JPEG_CONTAINER* pContainer, const char* pszPath)
{
    // A container that lost part of its file, or holds nothing, must never replace the file.
    if (!pContainer || !pszPath || pContainer->nCount == 0 || !jpeg_data_is_complete(pContainer))
        return 0;
    std::vector<unsigned char> rgOut;
    if (!Serialise(pContainer, rgOut))
        return 0;
    return WriteFileReplacing(pszPath, rgOut.data(), rgOut.size()) ? 1 : 0;
}

void jpeg_data_ref(JPEG_CONTAINER* pContainer)
{
    if (pContainer && pContainer->pPriv)
        ++pContainer->pPriv->nRefCount;
}

void jpeg_data_unref(JPEG_CONTAINER* pContainer)
{
    if (!pContainer || !pContainer->pPriv)
        return;
    if (--pContainer->pPriv->nRefCount == 0)
        jpeg_data_free(pContainer);
}

void jpeg_data_free(JPEG_CONTAINER* pContainer)
{
    if (!pContainer)
        return;
    for (unsigned s = 0; s < pContainer->nCount; ++s)
        FreeSection(pContainer->pSections[s]);
    free(pContainer->pSections);
    free(pContainer->pScanData);
    if (pContainer->pPriv)
    {
        if (pContainer->pPriv->pLog)
            exif_log_unref(pContainer->pPriv->pLog);
        free(pContainer->pPriv);
    }
    free(pContainer);
}

void jpeg_data_log(JPEG_CONTAINER* pContainer, ExifLog* pLog)
{
    if (!pContainer || !pContainer->pPriv)
        return;
    if (pLog)
        exif_log_ref(pLog);
    if (pContainer->pPriv->pLog)
        exif_log_unref(pContainer->pPriv->pLog);
    pContainer->pPriv->pLog = pLog;
}

