// The shared corpus's MANIFEST.tsv: a header line of column names, then one tab-separated line per file.
#include "Tests/Common/CorpusManifest.h"

#include "Tests/Common/TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace CorpusManifest
{
namespace
{
// Loads a tab-separated table into rows and interprets the text of their fields. Read turns the
// header line into a map from column name to index and each later line into a row sharing that
// map, so fields are found by name, not by position. ReadUnder filters Read's rows by folder and
// PathsUnder keeps just their paths; each call reads the file again. The small parsers below work
// on one field's text, and a table lists the files and fields that comparisons leave out.
const char ABSENT[] = "\xE2\x80\x94"; // the manifest's em dash for "no value"

std::vector<std::string> SplitTabs(const std::string& szLine)
{
    std::vector<std::string> rgFields;
    std::stringstream ss(szLine);
    std::string szField;
    // Two adjacent tabs give an empty field, so later columns keep their index. A tab at the very
    // end adds none: "a\t\tb" splits into three fields, "a\t" into one.
    while (std::getline(ss, szField, '\t'))
        rgFields.push_back(szField);
    return rgFields;
}

bool IsPathUnder(const std::string& szPath, std::initializer_list<const char*> rgFolders)
{
    for (const char* pszFolder : rgFolders)
    {
        // The slash makes the folder name match as a whole: "raw" accepts "raw/mei/x.nef" but not
        // "rawfiles/x.nef".
        const std::string szPrefix = std::string(pszFolder) + "/";
        if (szPath.compare(0, szPrefix.size(), szPrefix) == 0)
            return true;
    }
    return false;
}
} // namespace

const std::string& CRow::Field(const char* pszColumn) const
{
    // A reference is returned, so the empty result needs storage that outlives the call.
    static const std::string szEmpty;
    const auto it = m_pColumns->find(pszColumn);
    return it != m_pColumns->end() && it->second < m_rgFields.size() ? m_rgFields[it->second] : szEmpty;
}

bool CRow::IsUnder(std::initializer_list<const char*> rgFolders) const
{
    return IsPathUnder(Path(), rgFolders);
}

std::vector<CRow> Read()
{
    std::vector<CRow> rgRows;
    std::ifstream in(TestEnv::CorpusDir() + "/MANIFEST.tsv");
    std::string szLine;
    // An absent file and an empty one both end here, with no rows and no error.
    if (!std::getline(in, szLine))
        return rgRows;
    auto pColumns = std::make_shared<std::map<std::string, size_t>>();
    const std::vector<std::string> rgHead = SplitTabs(szLine);
    // If a column name occurs twice, the later column wins.
    for (size_t i = 0; i < rgHead.size(); ++i)
        (*pColumns)[rgHead[i]] = i;
    while (std::getline(in, szLine))
    {
        CRow row;
        // A blank line still becomes a row; it has no fields, so each lookup in it gives "".
        row.m_rgFields = SplitTabs(szLine);
        row.m_pColumns = pColumns;
        rgRows.push_back(std::move(row));
    }
    return rgRows;
}

std::vector<CRow> ReadUnder(std::initializer_list<const char*> rgFolders)
{
    std::vector<CRow> rgRows;
    // The vector from Read lives until the loop ends, so its rows can be moved out instead of
    // copied.
    for (CRow& row : Read())
        if (row.IsUnder(rgFolders))
            rgRows.push_back(std::move(row));
    return rgRows;
}

std::vector<std::string> PathsUnder(std::initializer_list<const char*> rgFolders)
{
    std::vector<std::string> rgPaths;
    for (const CRow& row : ReadUnder(rgFolders))
        rgPaths.push_back(row.Path());
    return rgPaths;
}

std::string Trim(std::string sz)
{
    while (!sz.empty() && (sz.back() == ' ' || sz.back() == '\0'))
        sz.pop_back();
    while (!sz.empty() && sz.front() == ' ')
        sz.erase(sz.begin());
    return sz;
}

std::string Text(const std::string& sz)
{
    // The dash is compared before trimming, so a dash with spaces around it stays as text.
    return sz == ABSENT ? std::string() : Trim(sz);
}

int Orientation(const std::string& sz, int nAbsent)
{
    // The last opening bracket counts. When no number follows it, atoi gives 0, not nAbsent.
    const size_t nOpen = sz.rfind('(');
    return nOpen == std::string::npos ? nAbsent : atoi(sz.c_str() + nOpen + 1);
}

bool IsYes(const std::string& sz)
{
    return sz.rfind("yes", 0) == 0;
}

bool Size(const std::string& szDetected, uint32_t& nWidth, uint32_t& nHeight)
{
    // The search takes the leftmost match, and both outputs stay untouched when there is none.
    static const std::regex reSize("([0-9]+)x([0-9]+)");
    std::smatch m;
    if (!std::regex_search(szDetected, m, reSize))
        return false;
    nWidth = uint32_t(std::stoul(m[1]));
    nHeight = uint32_t(std::stoul(m[2]));
    return true;
}

namespace
{
// Files whose summary truly differs from the reference reader, with the reason; the fields named are not compared.
const KNOWN_DIFFERENCE METADATA_KNOWN_DIFFERENCES[] = {
    {"exif/digicam_corpus/Polaroid_PDC_640M_POL_0136.JPG", F_MAKE | F_MODEL | F_ORIENTATION,
     "IFD 0 values stored in the EXIF sub-IFD, where EXIF does not record them"},
    {"exif/pillow/exif_gps.jpg", F_DATE | F_GPS, "synthetic file: date and GPS entries of formats EXIF forbids"},
    {"tiff/pillow/pport_g4.tif", F_MAKE, "Make holds the single byte 0x8C, which the reference reader prints as '?'"},
    {"tiff/pillow/hopper_bigtiff.tif", F_ALL, "BigTIFF, which EXIF readers do not parse"},
    {"tiff/libtiff/custom_dir_EXIF_GPS.tiff", F_DATE, "DateTimeOriginal holds a text that is not a date"},
    {"raw/digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW", F_MODEL | F_DATE,
     "LibRaw gives the model without the make, and the capture time of the CRW's own record"},
    {"raw/digicam_corpus/Canon_PowerShot_S40_CRW_0101.CRW", F_MODEL | F_DATE,
     "LibRaw gives the model without the make, and the capture time of the CRW's own record"},
    {"raw/digicam_corpus/Canon_PowerShot_S40_CRW_0119.CRW", F_MODEL | F_DATE,
     "LibRaw gives the model without the make, and the capture time of the CRW's own record"},
    // Files that cannot be read at all, so no summary is given.
    {"raw/exif-py/nikon_z_9_hec_dx_cropped_overexposed.dng", F_UNREAD, "compression this LibRaw does not know"},
    {"raw/exif-py/sony_alpha_a7iii_raw_image.ARW", F_UNREAD, "truncated raw file that LibRaw refuses"},
    {"raw/mei/Issue_247-1_is_jpeg.nef", F_UNREAD, "a JPEG named .nef: not a raw file to LibRaw"},
    {"jpeg/libjpeg-turbo/monkey12.jpg", F_UNREAD, "12-bit JPEG: the imaging kit cannot measure it"},
    {"jpeg/mei/beach.jpg", F_UNREAD, "the imaging kit cannot measure it"},
};
} // namespace

unsigned MetaDataSkippedFields(const std::string& szPath)
{
    return SkippedFields(METADATA_KNOWN_DIFFERENCES, szPath);
}
} // namespace CorpusManifest
