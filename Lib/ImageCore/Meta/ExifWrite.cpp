// libexif entry editing for the summary writer.
#include "Lib/ImageCore/Meta/ExifWrite.h"

#include <cstring>
#include <string>

#include <libexif/exif-content.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-mem.h>
#include <libexif/exif-utils.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Exif/Rational.h"
#include "Lib/ImageCore/Meta/MbText.h"

namespace
{
// This order settles both placement and lookup: getExifIfdByTag stops at the first IFD here that
// takes a tag, and FindEntry at the first that holds it. With a tag present in IFD 0 and IFD 1,
// the IFD 0 entry is the one found.
const ExifIfd IFD_ORDER[] = {EXIF_IFD_0, EXIF_IFD_1, EXIF_IFD_EXIF, EXIF_IFD_GPS, EXIF_IFD_INTEROPERABILITY};

// The result is borrowed: the IFD keeps the reference, so callers must not unref the entry.
ExifEntry* FindEntry(ExifData* pData, ExifTag tag)
{
    for (ExifIfd ifd : IFD_ORDER)
    {
        if (!pData->ifd[ifd])
            continue;
        if (ExifEntry* pEntry = exif_content_get_entry(pData->ifd[ifd], tag))
            return pEntry;
    }
    return nullptr;
}

// A new entry in the tag's IFD, owned by that IFD, its memory from pMem (null: libexif's default); null when no IFD
// is named or memory runs out. libexif's add reports no failure: an entry that did not get its parent was not added.
ExifEntry* AddEntry(ExifData* pData, ExifTag tag, ExifMem* pMem)
{
    ExifIfd ifd = getExifIfdByTag(tag);
    if (ifd == EXIF_IFD_COUNT || !pData->ifd[ifd])
        return nullptr;
    ExifEntry* pEntry = pMem ? exif_entry_new_mem(pMem) : exif_entry_new();
    if (!pEntry)
        return nullptr;
    // The tag has to be set before the add, because libexif refuses an entry whose tag the IFD
    // already holds.
    pEntry->tag = tag;
    exif_content_add_entry(pData->ifd[ifd], pEntry);
    // Read before the unref below, which frees an entry that no IFD took.
    const bool bAdded = pEntry->parent == pData->ifd[ifd];
    exif_entry_unref(pEntry); // the IFD holds the entry now, or nobody does and it is gone
    return bAdded ? pEntry : nullptr;
}

// Replaces the entry's value block with a zeroed block of nSize bytes from pMem (null: libexif's default).
bool ResizeValue(ExifEntry* pEntry, unsigned nSize, ExifMem* pGiven = nullptr)
{
    ExifMem* pMem = pGiven;
    // Either branch leaves exactly one reference to give back at the end, so the caller's own
    // reference to pGiven is untouched.
    if (pMem)
        exif_mem_ref(pMem);
    else if (!(pMem = exif_mem_new_default()))
        return false;
    // A size of 0 still allocates one byte, so a null block can only mean that memory ran out; the
    // recorded size stays 0.
    unsigned char* pBlock = static_cast<unsigned char*>(exif_mem_alloc(pMem, nSize ? nSize : 1));
    if (pBlock)
    {
        // The old block goes only once the new one is there, so a failed resize leaves the entry's
        // value and size as they were.
        exif_mem_free(pMem, pEntry->data);
        pEntry->data = pBlock;
        pEntry->size = nSize;
    }
    exif_mem_unref(pMem);
    return pBlock != nullptr;
}

} // namespace

ExifIfd getExifIfdByTag(ExifTag tag)
{
    for (ExifIfd ifd : IFD_ORDER)
    {
        ExifSupportLevel level = ExifTagGetSupportLevelInIfd(tag, ifd, EXIF_DATA_TYPE_COUNT);
        if (level == EXIF_SUPPORT_LEVEL_MANDATORY || level == EXIF_SUPPORT_LEVEL_OPTIONAL)
            return ifd;
    }
    // This value is no index into ifd[]: callers must test for it before they use the result.
    return EXIF_IFD_COUNT;
}

// Finding first makes repeated calls harmless: they add no second entry and do not reset a value
// already there.
ExifEntry* init_tag(ExifData* pData, ExifTag tag)
{
    if (!pData)
        return nullptr;
    if (ExifEntry* pEntry = FindEntry(pData, tag))
        return pEntry;
    ExifEntry* pEntry = AddEntry(pData, tag, nullptr);
    // Initialising must follow the add, since libexif reaches the data object, and with it the
    // byte order, through the entry's parent.
    if (pEntry)
        exif_entry_initialize(pEntry, tag);
    return pEntry;
}

// For an entry that already exists, format, nSize and pMem are ignored. A caller that needs an
// exact block must compare the size itself, as SetPropertyItem does for texts.
ExifEntry* create_tag(ExifData* pData, ExifTag tag, ExifFormat format, unsigned nSize, ExifMem* pMem)
{
    if (!pData)
        return nullptr;
    if (ExifEntry* pEntry = FindEntry(pData, tag))
        return pEntry;
    ExifEntry* pEntry = AddEntry(pData, tag, pMem);
    if (!pEntry)
        return nullptr;
    if (!ResizeValue(pEntry, nSize, pMem))
    {
        // The IFD holds the only reference, so removing the entry frees it and no entry without a
        // value block stays behind.
        exif_content_remove_entry(pEntry->parent, pEntry);
        return nullptr;
    }
    // One component per byte suits one-byte formats such as ASCII. For wider ones the caller
    // corrects the count, as BuildExifDataFromItems does.
    pEntry->components = nSize;
    pEntry->format = format;
    return pEntry;
}

bool exif_remove_tag(ExifData* pData, ExifTag tag)
{
    if (!pData)
        return false;
    ExifIfd ifd = getExifIfdByTag(tag);
    if (ifd == EXIF_IFD_COUNT || !pData->ifd[ifd])
        return false;
    ExifEntry* pEntry = exif_content_get_entry(pData->ifd[ifd], tag);
    if (!pEntry)
        return false;
    exif_content_remove_entry(pData->ifd[ifd], pEntry);
    return true;
}

bool SetPropertyItem(ExifData* pData, ExifTag tag, ExifFormat format, const void* pValue, bool, int*)
{
    if (!pData || !pValue)
        return false;
    if (format == EXIF_FORMAT_ASCII)
    {
        std::string szText;
        if (!WideToMultiByte(static_cast<const wchar_t*>(pValue), szText))
            return false;
        unsigned nSize = static_cast<unsigned>(szText.size() + 1); // bytes + terminating 0
        ExifEntry* pEntry = create_tag(pData, tag, EXIF_FORMAT_ASCII, nSize);
        if (!pEntry)
            return false;
        // A new entry already has the right size; an existing one is resized in both directions.
        // Writing "abc" over a 10-byte value gives a block of 4 bytes.
        if (pEntry->size != nSize && !ResizeValue(pEntry, nSize))
            return false;
        memcpy(pEntry->data, szText.c_str(), nSize);
        pEntry->format = EXIF_FORMAT_ASCII;
        pEntry->components = nSize;
        return true;
    }
    ExifEntry* pEntry = init_tag(pData, tag);
    if (!pEntry)
        return false;
    switch (format)
    {
    case EXIF_FORMAT_SHORT:
    case EXIF_FORMAT_SSHORT:
        // Numbers only need a block that is large enough, so a larger one is kept and just its
        // first bytes are written.
        if (pEntry->size < 2 && !ResizeValue(pEntry, 2))
            return false;
        exif_set_short(pEntry->data, EXIF_BYTE_ORDER_INTEL, *static_cast<const uint16_t*>(pValue));
        break;
    case EXIF_FORMAT_LONG:
    case EXIF_FORMAT_SLONG:
        if (pEntry->size < 4 && !ResizeValue(pEntry, 4))
            return false;
        exif_set_long(pEntry->data, EXIF_BYTE_ORDER_INTEL, *static_cast<const uint32_t*>(pValue));
        break;
    case EXIF_FORMAT_RATIONAL:
    case EXIF_FORMAT_SRATIONAL:
    {
        if (pEntry->size < 8 && !ResizeValue(pEntry, 8))
            return false;
        const RATIONAL* pRational = static_cast<const RATIONAL*>(pValue);
        // The casts keep the bit pattern: -1 becomes 0xFFFFFFFF, the same four bytes, which lets
        // the signed and unsigned formats share this path.
        ExifRational value = {static_cast<ExifLong>(pRational->nNumerator),
                              static_cast<ExifLong>(pRational->nDenominator)};
        exif_set_rational(pEntry->data, EXIF_BYTE_ORDER_INTEL, value);
        break;
    }
    default:
        // The length comes from the entry, so pValue must point to at least pEntry->size bytes.
        if (pEntry->data && pEntry->size)
            memcpy(pEntry->data, pValue, pEntry->size);
        exif_entry_fix(pEntry);
        break;
    }
    return true;
}
