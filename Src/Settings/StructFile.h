// Preset files: a list of fixed-size plain records of one type T in a file that starts with the record size as
// an unsigned 16-bit number (native little-endian), then the records one after another (the count follows from
// the length). The user's copy lies in the configuration folder under "Halvic Softwares/"; a default copy of the
// same name beside the executable is read until the user saves for the first time. Records of an older, shorter
// layout are read with their own size and padded with zeros; a file of a newer, longer layout is refused. The
// whole list is saved at once through a temp file and a rename. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

constexpr int STRUCT_FILE_PATH_LEN = 1024;
// The folder the preset files lie in, inside the user's configuration folder.
extern const wchar_t* const PRESET_FOLDER_NAME; // "Halvic Softwares/"
// Preset files are small; a larger file is not one of ours and is refused without being read.
constexpr size_t STRUCT_FILE_LIMIT = 16u << 20;
// Padding short records of an older layout may grow the list; a file whose records would take more than this once
// padded (a stored record size of a few bytes against a large record) is damaged and refused.
constexpr size_t STRUCT_FILE_DECODED_LIMIT = 4 * STRUCT_FILE_LIMIT;

enum class PRESET_READ
{
    Records,  // the records are in the output (possibly none)
    TooLarge, // the stored record size exceeds the program's record: the file is refused
    Damaged,  // padded to the program's record size the records would exceed STRUCT_FILE_DECODED_LIMIT: refused
};

// The records of a preset file's bytes, each nRecordSize bytes long and zero-padded from the stored size.
PRESET_READ DecodePresetRecords(const uint8_t* pData, size_t nSize, size_t nRecordSize, std::vector<uint8_t>& rgOut);
// The file's bytes for nCount records of nRecordSize bytes.
std::vector<uint8_t> EncodePresetRecords(const void* pRecords, size_t nCount, size_t nRecordSize);

// Fixes the folder (made when missing) and the path of a preset file; false when there is no configuration
// folder or the folder cannot be made. pszFolder and pszPath hold STRUCT_FILE_PATH_LEN characters.
bool PresetFilePath(const wchar_t* pszName, wchar_t* pszFolder, wchar_t* pszPath);
// Reads the user's copy, else (missing or unreadable) the default copy beside the executable. bFound is false when
// neither copy exists; false when the default copy exists but cannot be read whole or is larger than
// STRUCT_FILE_LIMIT.
bool ReadPresetFile(const wchar_t* pszPath, const wchar_t* pszName, std::vector<uint8_t>& rgData, bool& bFound);
// Writes the bytes over the user's copy through a temp file and a rename.
bool WritePresetFile(const wchar_t* pszPath, const std::vector<uint8_t>& rgData);

template <class T>
class CStructFile
{
    static_assert(std::is_trivially_copyable<T>::value, "preset records are copied byte for byte");
    static_assert(sizeof(T) <= 0xFFFF, "the record size is stored in 16 bits");

public:
    using CompareFn = int (*)(const void*, const void*);

    // Binds the object to its file: the first successful call fixes the path for the object's life, later calls
    // return true at once whatever name they are given.
    bool CheckFile(const wchar_t* pszName)
    {
        if (m_szFolder[0])
            return true;
        return PresetFilePath(pszName, m_szFolder, m_szPath);
    }

    // Replaces the list with the file's records. No file at all leaves the list unchanged and returns true; a
    // file of a newer layout (larger records) or one that cannot be read returns false with the list unchanged.
    bool Load(const wchar_t* pszName)
    {
        if (!CheckFile(pszName))
            return false;
        std::vector<uint8_t> rgData;
        bool bFound = false;
        if (!ReadPresetFile(m_szPath, pszName, rgData, bFound))
            return false;
        if (!bFound)
            return true;
        std::vector<uint8_t> rgRecords;
        if (DecodePresetRecords(rgData.data(), rgData.size(), sizeof(T), rgRecords) != PRESET_READ::Records)
            return false;
        m_rgItems.assign(rgRecords.size() / sizeof(T), T());
        if (!rgRecords.empty())
            std::memcpy(static_cast<void*>(m_rgItems.data()), rgRecords.data(), rgRecords.size());
        return true;
    }

    // Writes the whole list; false when the file cannot be written (the list is unchanged either way).
    bool Save(const wchar_t* pszName)
    {
        if (!CheckFile(pszName))
            return false;
        return WritePresetFile(m_szPath, EncodePresetRecords(m_rgItems.data(), m_rgItems.size(), sizeof(T)));
    }

    // Orders the list with qsort; a list of one record is left alone.
    void Sort(CompareFn cmp)
    {
        if (m_rgItems.size() > 1)
            std::qsort(m_rgItems.data(), m_rgItems.size(), sizeof(T), cmp);
    }

    // The first record for which cmp(probe, record) is 0; null when there is none.
    T* FindSame(CompareFn cmp, const T* pProbe)
    {
        for (T& rec : m_rgItems)
        {
            if (cmp(pProbe, &rec) == 0)
                return &rec;
        }
        return nullptr;
    }

    std::vector<T> m_rgItems;
    wchar_t m_szFolder[STRUCT_FILE_PATH_LEN] = {};
    wchar_t m_szPath[STRUCT_FILE_PATH_LEN] = {};
};
