// EXIF_INFO: copying the photo summary.
#include "Lib/ImageCore/Exif/ExifInfo.h"

#include "Lib/ImageCore/CoreUtil.h"

namespace
{
// Copies a photo summary from one EXIF_INFO to another: plain values by assignment, the file name
// through a local buffer, and the texts through CopyText. A source text with no string frees the
// target's, so no older text survives the copy. The user comment is not carried over; the target's
// own is dropped at the end.
void CopyText(VAR_STR& dst, const VAR_STR& src)
{
    if (&dst == &src)
        return;
    if (src.m_pStr)
        dst = src.m_pStr;
    else
        dst.Free();
}
} // namespace

void EXIF_INFO::Copy(const EXIF_INFO* pSrc)
{
    // A null source changes nothing, and the user comment is kept too.
    if (!pSrc)
        return;
    if (pSrc != this)
    {
        m_nWidth = pSrc->m_nWidth;
        m_nHeight = pSrc->m_nHeight;
        m_nFileSize = pSrc->m_nFileSize;
        m_FileTime = pSrc->m_FileTime;
        // The source field may lack its terminator; copy through a bounded view of it.
        wchar_t szName[FILE_NAME_CHARS];
        for (int i = 0; i < FILE_NAME_CHARS; ++i)
            szName[i] = pSrc->m_szFileName[i];
        // A name that fills the whole field loses its last character to the terminator, so at most
        // FILE_NAME_CHARS - 1 characters are copied.
        szName[FILE_NAME_CHARS - 1] = 0;
        sscpy(m_szFileName, FILE_NAME_CHARS, szName);
        m_DateTime = pSrc->m_DateTime;
        CopyText(m_strDescription, pSrc->m_strDescription);
        CopyText(m_strMake, pSrc->m_strMake);
        CopyText(m_strModel, pSrc->m_strModel);
        CopyText(m_strSoftware, pSrc->m_strSoftware);
        CopyText(m_strArtist, pSrc->m_strArtist);
        CopyText(m_strCopyright, pSrc->m_strCopyright);
        CopyText(m_strKeywords, pSrc->m_strKeywords);
        m_ColorSpace = pSrc->m_ColorSpace;
        m_DateTimeOriginal = pSrc->m_DateTimeOriginal;
        m_DateTimeDigitized = pSrc->m_DateTimeDigitized;
        m_FNumber = pSrc->m_FNumber;
        m_ExposureTime = pSrc->m_ExposureTime;
        m_ExposureProgram = pSrc->m_ExposureProgram;
        m_ISOSpeed = pSrc->m_ISOSpeed;
        m_ExposureBias = pSrc->m_ExposureBias;
        m_SubjectDistance = pSrc->m_SubjectDistance;
        m_MeteringMode = pSrc->m_MeteringMode;
        m_LightSource = pSrc->m_LightSource;
        m_Flash = pSrc->m_Flash;
        m_FocalLength = pSrc->m_FocalLength;
        m_FlashEnergy = pSrc->m_FlashEnergy;
        m_nLatitudeRef = pSrc->m_nLatitudeRef;
        m_nLongitudeRef = pSrc->m_nLongitudeRef;
        m_nAltitudeRef = pSrc->m_nAltitudeRef;
        for (int i = 0; i < 3; ++i)
        {
            m_Latitude[i] = pSrc->m_Latitude[i];
            m_Longitude[i] = pSrc->m_Longitude[i];
        }
        m_Altitude = pSrc->m_Altitude;
    }
    // This stands outside the self-copy test, so copying an object onto itself leaves its other
    // fields alone but still drops its user comment.
    m_pUserComment.reset();
}
