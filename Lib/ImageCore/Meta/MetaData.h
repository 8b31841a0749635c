// CMetaData: the metadata of one photo held three ways at once: the summary EXIF_INFO that other subsystems read
// and edit, the list of kept EXIF entries (what a project file stores) and libexif's data object of the source
// file (so the complete EXIF can be written into an exported JPEG, TIFF or PNG). No lock: one thread uses an object
// at a time. Paths are wide texts; they reach the C libraries in the C library's multibyte encoding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-mem.h>

#include "Lib/ImageCore/Exif/ExifInfo.h"
#include "Lib/ImageCore/Meta/MetaDataItem.h"

// Metadata kinds of GetEstimateMetaSizeInFile and the save dialogs.
constexpr int META_KIND_NONE = 0;
constexpr int META_KIND_SUMMARY = 1; // written with SaveExifToFile
constexpr int META_KIND_ALL = 2;     // written with SaveAllMetaToFile

// Longest value of one record in the metadata block: an EXIF value never exceeds one APP1 segment.
constexpr uint32_t META_BLOCK_MAX_VALUE = 65533;

class CMetaData
{
public:
    using EXIF_INFO = ::EXIF_INFO;

    EXIF_INFO m_Info;                                     // the summary
    std::vector<std::shared_ptr<CMetaDataItem>> m_rgpItems; // kept EXIF entries, sorted by tag after every load
    ExifData* m_pExifData = nullptr;                      // owned; null when there is none
    int32_t m_nMetaSize = 0;                              // bytes the summary's fields take in a file
    uint16_t m_nOrientation = 0;                          // EXIF Orientation, 0 until a load supplies one
    ExifMem* m_pItemsMem = nullptr; // allocator of the data object built from the items; not owned, null: libexif's
                                    // default (tests give one that fails)

    // a becomes the height and b the width of the summary.
    CMetaData(unsigned short a = 0, unsigned short b = 0);
    ~CMetaData();
    CMetaData(const CMetaData&) = delete;
    CMetaData& operator=(const CMetaData&) = delete;

    // Reads the summary, the item list and the EXIF data object of a file (the EXIF of a JPEG, a TIFF or a PNG's
    // eXIf chunk). The summary is not cleared first (use a
    // fresh object per file). False for a missing file, a raw file LibRaw cannot read, or a file whose size cannot
    // be measured; a file without EXIF is not a failure. pParsed (may be null) is the file's EXIF block already
    // parsed by the caller (ExifDataNewFromFile's parse of this very file), read in place of parsing it again; the
    // object takes its own reference.
    bool FromFile(const wchar_t* pszPath, ExifData* pParsed = nullptr);
    // Only size, dates, exposure, aperture and ISO; isRaw tells a camera raw file (nothing is read from it).
    bool QuickLoad(const wchar_t* pszPath, bool& isRaw);
    // Size and file facts only (SaveExifFromImg).
    bool GetFileInfo(const wchar_t* pszPath);
    // Width and height when either is 0, file size, modification time and file name. False for a missing file or
    // one whose size cannot be measured (nothing is set then).
    bool SaveExifFromImg(const wchar_t* pszPath);
    // Sorts the item list (stable) and fills the summary from it; of items with one tag only the first applies.
    void UpdateExifFromMeta();
    // Takes the ISO speed from a maker note when none is set.
    void ParseMakerNote(const unsigned char* pData, int nLen);
    // Appends one keyword tag to a JPEG file's EXIF (the file is reloaded first; written with SaveKeywordsToFile,
    // so every other entry stays). True when the file holds the tag afterwards: written, or already one of its
    // keywords as a whole word (letter case ignored; nothing is written then). False when it does not: not a JPEG,
    // unreadable, an empty tag, a tag over 32 characters or holding a space, a keyword text that would pass 255
    // characters, a damaged EXIF block or a failed save.
    bool AddTagToFile(const wchar_t* pszPath, const wchar_t* pszTag);
    // Writes the summary's keyword text into a JPEG file's own EXIF as FromFile read it, every other entry kept; a
    // file read without EXIF gets the summary block (SaveExifToFile). False, with nothing written, for another
    // kind, an EXIF block of which nothing could be read (damaged) or a failed save.
    bool SaveKeywordsToFile(const wchar_t* pszPath);
    // Writes the held EXIF into a JPEG (its APP1 section), TIFF (its EXIF and GPS IFDs and the descriptive tags of
    // its first IFD) or PNG file (its eXIf chunk), through a temp file and a rename. Without a data object but with
    // items (an object read from a project file) the data object is first built from the items. True without
    // writing when there is nothing to write or the file is of another kind; false, with the file untouched, for a
    // file that is not whole of its kind, a data object that cannot be built in full (memory ran out) or a failed
    // save.
    bool SaveAllMetaToFile(const wchar_t* pszPath);
    // Writes (bLoad false) or reads (bLoad true) the metadata block at the file's position.
    bool Serialize(FILE* pFile, bool bLoad);
    // Reads exactly nItems records of the metadata block in place of the item list and fills the summary from
    // them. False, with no items, when a record is cut short, claims more than one EXIF value can hold or cannot be
    // kept: a block that ends early lost items.
    bool ReadItems(FILE* pFile, uint32_t nItems);
    // Takes over the other object's item list in place of its own and fills the summary from it.
    void TakeItems(CMetaData& other);
    // Bytes the metadata will take in a saved JPEG for a META_KIND_ value.
    uint32_t GetEstimateMetaSizeInFile(int nKind) const;
    // Empties the item list and frees the data object; the summary is left as it is.
    void Free();

    // Fills a data object from a summary (steps in a fixed order; unset fields remove their tag). Always true.
    static bool SetExifToImage(EXIF_INFO* pInfo, ExifData* pData);
    // Replaces a JPEG file's EXIF with the summary alone. False for other kinds or a failed save.
    static bool SaveExifToFile(const wchar_t* pszPath, EXIF_INFO* pInfo);

private:
    enum class ITEM_READ
    {
        Kept,    // a whole record, added to the item list
        Dropped, // a whole record whose value could not be kept (memory)
        End,     // the block ends here: no whole record follows
    };
    // Reads one record of the metadata block at the file's position.
    ITEM_READ ReadItem(FILE* pFile, std::vector<uint8_t>& rgValue);
    // Builds m_pExifData from the item list; false (m_pExifData left null) when memory runs out for any entry.
    bool BuildExifDataFromItems();
};

// Sort predicate of the item list: the first item's tag below the second's.
bool compareCMetaDataItem(const std::shared_ptr<CMetaDataItem>& a, const std::shared_ptr<CMetaDataItem>& b);
