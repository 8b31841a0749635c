// The shared corpus's MANIFEST.tsv for the corpus tests: its rows with fields looked up by the column names of the
// header line, and the parsers of the manifest's values that the tests compare with what the system reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CorpusManifest
{
// One file's line of the manifest.
class CRow
{
public:
    // The field under the named column; "" when the manifest has no such column or the line stops before it.
    const std::string& Field(const char* pszColumn) const;
    // The file's path inside the corpus folder ("jpeg/mei/beach.jpg").
    const std::string& Path() const { return Field("path"); }
    // True when the path lies inside one of the top-level folders named ("jpeg", "exif", ...).
    bool IsUnder(std::initializer_list<const char*> rgFolders) const;

private:
    friend std::vector<CRow> Read();
    std::vector<std::string> m_rgFields;
    std::shared_ptr<const std::map<std::string, size_t>> m_pColumns;
};

// Fields compared with the manifest's Make, Model, Orientation, DateTimeOriginal and GPS columns, as bits of a
// known difference.
enum : unsigned { F_MAKE = 1, F_MODEL = 2, F_ORIENTATION = 4, F_DATE = 8, F_GPS = 16, F_ALL = 31 };
// A file whose values the system truly reads differently from the manifest's reference reader: the fields (F_...
// bits, or a test's own flags above F_ALL) that are not compared for it, and the reason.
struct KNOWN_DIFFERENCE
{
    const char* pszPath;
    unsigned uFields;
    const char* pszReason;
};
// The fields a table of known differences names for the path; 0 when the path is not listed.
template <size_t N>
unsigned SkippedFields(const KNOWN_DIFFERENCE (&rgKnown)[N], const std::string& szPath)
{
    for (const KNOWN_DIFFERENCE& known : rgKnown)
        if (szPath == known.pszPath)
            return known.uFields;
    return 0;
}

// Beside the manifest's fields: the file cannot be read at all.
constexpr unsigned F_UNREAD = 32;
// The fields of the file that the metadata reader (CMetaData) truly reads differently from the manifest's reference
// reader (F_ bits; F_UNREAD for a file it cannot read at all); 0 for a file it agrees on.
unsigned MetaDataSkippedFields(const std::string& szPath);

// Every row of TestEnv::CorpusDir() + "/MANIFEST.tsv" in the manifest's order; none when it is absent.
std::vector<CRow> Read();
// The rows whose paths lie inside one of the folders named, in the manifest's order.
std::vector<CRow> ReadUnder(std::initializer_list<const char*> rgFolders);
// The paths of those rows.
std::vector<std::string> PathsUnder(std::initializer_list<const char*> rgFolders);

// Leading spaces, trailing spaces and trailing NULs removed: how text fields of files and the manifest's values
// are compared.
std::string Trim(std::string sz);
// A text value as the system should read it: "" for the manifest's em dash ("no value"), else trimmed.
std::string Text(const std::string& sz);
// The number in brackets of an orientation ("Rotate 90 CW (6)" -> 6); nAbsent when there is none.
int Orientation(const std::string& sz, int nAbsent);
// True for a GPS field saying "yes" (with or without details after it).
bool IsYes(const std::string& sz);
// The first "<width>x<height>" of a "detected" field ("PNG; 32x32; 8 bit; ..."); false when there is none.
bool Size(const std::string& szDetected, uint32_t& nWidth, uint32_t& nHeight);
} // namespace CorpusManifest
