// Image kind of a file name by its extension, and the imaging kit format of a kind.
#include "Lib/ImageCore/ImageFileType.h"

#include "Lib/ImageCore/Kit/KitImage.h"

#include <cwchar>
#include <cwctype>

namespace
{
struct EXTENSION_KIND
{
    const wchar_t* pszExt;
    int nType;
};

// Extensions are stored without the dot. No extension appears twice, so the order of the entries
// does not affect the result.
const EXTENSION_KIND EXTENSIONS[] = {
    {L"jpg", IMAGE_TYPE_JPEG}, {L"jpeg", IMAGE_TYPE_JPEG}, {L"bmp", IMAGE_TYPE_BMP},  {L"gif", IMAGE_TYPE_GIF},
    {L"png", IMAGE_TYPE_PNG},  {L"tif", IMAGE_TYPE_TIFF},  {L"tiff", IMAGE_TYPE_TIFF}, {L"tga", IMAGE_TYPE_TGA},
    {L"pcx", IMAGE_TYPE_PCX},  {L"raw", IMAGE_TYPE_RAW},   {L"rw1", IMAGE_TYPE_RAW},  {L"nef", IMAGE_TYPE_RAW},
    {L"nrw", IMAGE_TYPE_RAW},  {L"cr2", IMAGE_TYPE_RAW},   {L"crw", IMAGE_TYPE_RAW},  {L"orf", IMAGE_TYPE_RAW},
    {L"mrw", IMAGE_TYPE_RAW},  {L"pef", IMAGE_TYPE_RAW},   {L"ptx", IMAGE_TYPE_RAW},  {L"dcr", IMAGE_TYPE_RAW},
    {L"erf", IMAGE_TYPE_RAW},  {L"dng", IMAGE_TYPE_RAW},   {L"srf", IMAGE_TYPE_RAW},  {L"sr2", IMAGE_TYPE_RAW},
    {L"arw", IMAGE_TYPE_RAW},  {L"raf", IMAGE_TYPE_RAW},   {L"rw2", IMAGE_TYPE_RAW},  {L"bay", IMAGE_TYPE_RAW},
    {L"srw", IMAGE_TYPE_RAW},
};

// Walks both strings in step until one ends. The final comparison is true only when both ended
// together: "tif" against "tiff" stops with the terminator facing an "f" and is no match.
bool EqualsNoCase(const wchar_t* pszA, const wchar_t* pszB)
{
    for (; *pszA && *pszB; ++pszA, ++pszB)
        if (std::towlower(*pszA) != std::towlower(*pszB))
            return false;
    return *pszA == *pszB;
}
} // namespace

int GetImageFileType(const wchar_t* pszPath)
{
    if (!pszPath || !*pszPath)
        return IMAGE_TYPE_NONE;
    const wchar_t* pszExt = nullptr;
    // Searches backwards from the terminator. The test reads p before the decrement, so the body
    // sees every character from the last to the first.
    for (const wchar_t* p = pszPath + std::wcslen(pszPath); p-- > pszPath;)
    {
        // A separator reached before a dot means the last component has none: "a.b/photo" yields
        // no extension.
        if (*p == L'/' || *p == L'\\')
            break;
        if (*p == L'.')
        {
            // The first dot met from the end wins, so "a.tar.png" gives "png". A trailing dot
            // gives an empty extension, which matches no entry.
            pszExt = p + 1;
            break;
        }
    }
    if (!pszExt)
        return IMAGE_TYPE_NONE;
    for (const EXTENSION_KIND& kind : EXTENSIONS)
        if (EqualsNoCase(pszExt, kind.pszExt))
            return kind.nType;
    return IMAGE_TYPE_NONE;
}

int KitFormatOfImageType(int nType)
{
    switch (nType)
    {
    case IMAGE_TYPE_JPEG:
        return KIT_FORMAT_JPG;
    case IMAGE_TYPE_BMP:
        return KIT_FORMAT_BMP;
    case IMAGE_TYPE_GIF:
        return KIT_FORMAT_GIF;
    case IMAGE_TYPE_PNG:
        return KIT_FORMAT_PNG;
    case IMAGE_TYPE_TIFF:
        return KIT_FORMAT_TIF;
    case IMAGE_TYPE_TGA:
        return KIT_FORMAT_TGA;
    case IMAGE_TYPE_PCX:
        return KIT_FORMAT_PCX;
    default:
        return KIT_FORMAT_UNKNOWN;
    }
}

int ImageTypeOfKitFormat(int nFormat)
{
    // Relies on the kinds from JPEG to PCX being consecutive numbers. Raw lies outside the range
    // because it maps to KIT_FORMAT_UNKNOWN, and including it would turn an unknown format into
    // raw.
    for (int nType = IMAGE_TYPE_JPEG; nType <= IMAGE_TYPE_PCX; ++nType)
        if (KitFormatOfImageType(nType) == nFormat)
            return nType;
    return IMAGE_TYPE_NONE;
}
