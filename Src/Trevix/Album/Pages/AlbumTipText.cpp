// The photo list's camera-data summary from the photo index, and the tip text built from a summary.
#include "Src/Trevix/Album/Pages/AlbumTipText.h"

#include <cwchar>

#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"

namespace
{
// The index stores ISO speed in steps of 50 and the F-number in tenths.
constexpr int ISO_STEP = 50;
constexpr int FNUMBER_SCALE = 10;
// Marks a missing ISO value, because BuildAlbumTip prints whatever else it finds in the field.
constexpr uint16_t ISO_UNKNOWN = 0xFFFF;
constexpr int FLASH_FIRED = 1;
constexpr double KILOBYTE = 1024.0;
constexpr size_t PIECE_CHARS = 32;
const wchar_t* const LINE_BREAK = L"\r\n";

std::wstring Piece(const wchar_t* pszFormat, double dValue)
{
    wchar_t sz[PIECE_CHARS];
    std::swprintf(sz, PIECE_CHARS, pszFormat, dValue);
    return sz;
}

std::wstring Piece(const wchar_t* pszFormat, int n1, int n2)
{
    wchar_t sz[PIECE_CHARS];
    std::swprintf(sz, PIECE_CHARS, pszFormat, n1, n2);
    return sz;
}

std::wstring CutTo(std::wstring sz, size_t nMax)
{
    if (sz.size() > nMax)
        sz.resize(nMax);
    return sz;
}

bool HasDate(const _SYSTEMTIME& t)
{
    // A year of 0 stands for a date that was never filled in; the other fields are not looked at.
    return t.wYear != 0;
}
} // namespace

void SummaryFromIndex(const PHOTO_DATA& head, EXIF_INFO& info)
{
    // Copying a fresh summary over the caller's clears what an earlier photo left, so fields
    // skipped below cannot show old data.
    const EXIF_INFO empty;
    info.Copy(&empty);
    info.m_ISOSpeed.nValue = ISO_UNKNOWN;
    info.m_nWidth = head.wWidth;
    info.m_nHeight = head.wHeight;
    // Without camera data the summary keeps just the pixel size; even the file length is copied
    // only past this point.
    if (!head.bExif)
        return;
    info.m_ColorSpace.nValue = head.byColorSpace;
    // A zero denominator means no exposure is known. The fraction is then left alone, and the tip
    // tests the denominator before using it.
    if (head.wExposureDen != 0)
    {
        info.m_ExposureTime.nNumerator = head.wExposureNum;
        info.m_ExposureTime.nDenominator = head.wExposureDen;
    }
    info.m_Flash.nValue = head.byFlash;
    // A stored 8 becomes ISO 400, while 0 turns into the unknown marker and not into ISO 0.
    info.m_ISOSpeed.nValue = head.byISO == 0 ? ISO_UNKNOWN : static_cast<uint16_t>(head.byISO * ISO_STEP);
    if (head.byFNumber != 0)
    {
        // A stored 28 becomes 28/10, which the tip shows as F2.8.
        info.m_FNumber.nNumerator = head.byFNumber;
        info.m_FNumber.nDenominator = FNUMBER_SCALE;
    }
    info.m_nFileSize = head.dwFileLength;
    if (head.nYear != 0)
    {
        _SYSTEMTIME t;
        t.wYear = head.nYear;
        t.wMonth = head.nMonth;
        t.wDay = head.nDay;
        // The index has a single date, so it serves as both the shooting and the digitizing date.
        info.m_DateTimeOriginal = t;
        info.m_DateTimeDigitized = t;
    }
}

std::wstring ExposureText(const RATIONAL& exposure)
{
    // Longer than a second reads better as a decimal: 5/2 gives 2.5. Exactly one second falls
    // through and stays a fraction.
    if (exposure.GetDouble() > 1.0)
        return Piece(L"%.1f ", exposure.GetDouble());
    int nNum = exposure.nNumerator;
    int nDen = exposure.nDenominator;
    if (nNum > 0 && nNum < nDen)
    {
        // Whole division reduces the fraction to one over something: 10/600 becomes 1/60, and 3/10
        // is rounded to 1/3. The denominator must be divided before the numerator is overwritten.
        nDen /= nNum;
        nNum = 1;
    }
    return Piece(L"%d/%d ", nNum, nDen);
}

ALBUM_TIP BuildAlbumTip(const std::wstring& szName, const EXIF_INFO& info, const ALBUM_TIP_WORDS& words)
{
    ALBUM_TIP tip;
    std::wstring& sz = tip.szText;
    sz = CutTo(szName, ALBUM_TIP_NAME_MAX) + LINE_BREAK;
    // A width of 0 drops the whole line, the file size included.
    if (info.m_nWidth != 0)
    {
        std::wstring szLine = Piece(L"%dx%d ", info.m_nWidth, info.m_nHeight);
        if (info.m_nFileSize != 0)
            szLine += Piece(L"%.1fK", info.m_nFileSize / KILOBYTE);
        sz += szLine + LINE_BREAK;
        ++tip.nLines;
    }
    std::wstring szCamera;
    if (info.m_FNumber.nDenominator != 0)
        szCamera += Piece(L"F%.1f ", info.m_FNumber.GetDouble());
    if (info.m_ExposureTime.nDenominator != 0)
        szCamera += ExposureText(info.m_ExposureTime);
    // The final 0 just selects the overload for two integers; the format prints the first alone.
    if (info.m_ISOSpeed.nValue != ISO_UNKNOWN)
        szCamera += Piece(L"ISO %d ", info.m_ISOSpeed.nValue, 0);
    if (info.m_Flash.nValue == FLASH_FIRED)
        szCamera += words.szFlash;
    if (!szCamera.empty())
    {
        sz += CutTo(szCamera, ALBUM_TIP_LINE_MAX) + LINE_BREAK;
        ++tip.nLines;
    }
    // The digitizing date stands in when there is no shooting date.
    const _SYSTEMTIME& shot = HasDate(info.m_DateTimeOriginal) ? info.m_DateTimeOriginal : info.m_DateTimeDigitized;
    if (HasDate(shot))
    {
        sz += CutTo(SafeFormat(words.szShotTime, {int(shot.wYear), int(shot.wMonth), int(shot.wDay)},
                               L"%d-%02d-%02d"),
                    ALBUM_TIP_LINE_MAX) +
              LINE_BREAK;
        ++tip.nLines;
    }
    const _SYSTEMTIME& mod = info.m_FileTime;
    if (HasDate(mod))
    {
        // The last possible line, so unlike those before it, it ends without a line break.
        sz += CutTo(SafeFormat(words.szLastModify,
                               {int(mod.wYear), int(mod.wMonth), int(mod.wDay), int(mod.wHour), int(mod.wMinute)},
                               L"%d-%02d-%02d %02d:%02d"),
                    ALBUM_TIP_LINE_MAX);
        ++tip.nLines;
    }
    tip.szText = CutTo(sz, ALBUM_TIP_MAX);
    return tip;
}
