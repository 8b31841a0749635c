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
const char ABSENT[] = "\xE2\x80\x94"; // the manifest's em dash for "no value"

std::vector<std::string> SplitTabs(const std::string& szLine)
{
    std::vector<std::string> rgFields;
    std::stringstream ss(szLine);
    std::string szField;
    while (std::getline(ss, szField, '\t'))
        rgFields.push_back(szField);
    return rgFields;
}

bool IsPathUnder(const std::string& szPath, std::initializer_list<const char*> rgFolders)
{
    for (const char* pszFolder : rgFolders)
    {
        const std::string szPrefix = std::string(pszFolder) + "/";
        if (szPath.compare(0, szPrefix.size(), szPrefix) == 0)
            return true;
    }
    return false;
}
} // namespace

const std::string& CRow::Field(const char* pszColumn) const
{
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
    if (!std::getline(in, szLine))
        return rgRows;
    auto pColumns = std::make_shared<std::map<std::string, size_t>>();
    const std::vector<std::string> rgHead = SplitTabs(szLine);
    for (size_t i = 0; i < rgHead.size(); ++i)
        (*pColumns)[rgHead[i]] = i;
    while (std::getline(in, szLine))
    {
        CRow row;
        row.m_rgFields = SplitTabs(szLine);
        row.m_pColumns = pColumns;
        rgRows.push_back(std::move(row));
    }
    return rgRows;
}

std::vector<CRow> ReadUnder(std::initializer_list<const char*> rgFolders)
{
    std::vector<CRow> rgRows;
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
    return sz == ABSENT ? std::string() : Trim(sz);
}

int Orientation(const std::string& sz, int nAbsent)
{
    const size_t nOpen = sz.rfind('(');
    return nOpen == std::string::npos ? nAbsent : atoi(sz.c_str() + nOpen + 1);
}

bool IsYes(const std::string& sz)
{
    return sz.rfind("yes", 0) == 0;
}

bool Size(const std::string& szDetected, uint32_t& nWidth, uint32_t& nHeight)
{
    static const std::regex reSize("([0-9]+)x([0-9]+)");
    std::smatch m;
    if (!std::regex_search(szDetected, m, reSize))
        return false;
    nWidth = uint32_t(std::stoul(m[1]));
    nHeight = uint32_t(std::stoul(m[2]));
    return true;
}
} // namespace CorpusManifest
