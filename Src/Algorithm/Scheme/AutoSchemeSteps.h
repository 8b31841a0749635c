// Schemes: ordered lists of replayable editing steps, in memory (CAutoSchemeSteps of AUTO_STEP) and in scheme
// files (".ovscm"). A scheme file has no header: records up to its end, little-endian, each
//   u32 L (= P + 6) | u16 step id | i32 P | P bytes of the step's parameter record.
// Scheme files travel between users, so the reader treats them as outside input: it never uses a byte outside a
// record's L bytes, and a record that does not hold together is dropped. Without wx or sprites: the scheme runner
// beside it replays these steps, and the batch and instant-filter dialogs build and load them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct HIS_HEAD;

constexpr size_t AUTO_STEP_INLINE_BYTES = 1024;
constexpr int SCHEME_PATH_LEN = 1024;
constexpr int SCHEME_NAME_LEN = 256;
// A reader accepts records of at most this many bytes after the length field.
constexpr uint32_t SCHEME_MAX_RECORD = 65536;
// Bytes of a record before its parameter record: the step id and P.
constexpr uint32_t SCHEME_RECORD_HEAD = 6;
extern const wchar_t* const SCHEME_FILE_EXTENSION; // ".ovscm"

// Step ids a scheme records that the writer treats apart.
constexpr uint16_t SCHEME_STEP_ROTATE_RIGHT = 2;
constexpr uint16_t SCHEME_STEP_AUTO_WHITE_BALANCE = 15;
constexpr uint16_t SCHEME_STEP_NESTED = 36; // another scheme file by path; never written into a scheme file

struct AUTO_STEP
{
    uint16_t nStepID = 0;
    uint8_t rgParam[AUTO_STEP_INLINE_BYTES] = {}; // the parameter record when it is kept inline
    uint32_t nLength = 0;                         // bytes of the parameter record
    std::unique_ptr<uint8_t[]> pBlock;            // the parameter record when it is kept apart, else null

    // The parameter record: the separate block when there is one, else the inline block.
    const uint8_t* GetParam() const { return pBlock ? pBlock.get() : rgParam; }
};

class CAutoSchemeSteps
{
public:
    // Reads a scheme file. False only when it cannot be opened; records after one that stops the reading (a
    // length above SCHEME_MAX_RECORD, a record cut short) are not read, the ones before it are kept. The path and
    // the name (the file name without folder and extension) are set on success.
    bool Load(const wchar_t* pszPath);
    // Releases every step, last first; the list is empty afterwards.
    void Free();

    std::vector<std::shared_ptr<AUTO_STEP>> m_rgSteps;
    wchar_t m_szPath[SCHEME_PATH_LEN] = {};
    bool m_bFolder = false; // true only for the folder entries of the instant-filter browser
    wchar_t m_szName[SCHEME_NAME_LEN] = {};
};

// The steps a scheme file's bytes hold, as Load reads them.
void ReadSchemeRecords(const uint8_t* pData, size_t nSize, std::vector<std::shared_ptr<AUTO_STEP>>& rgSteps);
// The bytes of a scheme file of the given history entries, in order. False (nothing made) when an entry is a
// nested scheme, has a negative parameter length, or a long parameter record whose block was not kept.
bool EncodeSchemeFile(const HIS_HEAD* const* rgEntries, size_t nEntries, std::vector<uint8_t>& rgOut);
// Writes the entries as the scheme file at the path, through a temp file in the same folder and a rename, so an
// existing scheme is replaced whole or not at all. False when an entry cannot be written or any write fails.
bool WriteSchemeFile(const wchar_t* pszPath, const HIS_HEAD* const* rgEntries, size_t nEntries);
// An in-memory scheme named pszName with a step for every entry: the entry's whole inline block, or a copy of
// its separate block, so the scheme does not depend on the history it came from. Null when it cannot be made.
std::shared_ptr<CAutoSchemeSteps> CreateScheme(const HIS_HEAD* const* rgEntries, size_t nEntries,
                                               const wchar_t* pszName);
