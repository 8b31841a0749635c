// Whole-file helpers of the photo-index tests.
#include "Tests/Trevix/Album/Index/PhotoIndexFixture.h"

#include <fstream>
#include <iterator>

namespace PhotoIndexTest
{
// Reads and writes whole binary files and joins records into index-file bytes. A file that cannot
// be opened reads as empty.
std::vector<uint8_t> ReadFile(const std::string& szPath)
{
    std::ifstream file(szPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& szPath, const std::vector<uint8_t>& rg)
{
    std::ofstream file(szPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
}

std::vector<uint8_t> IndexFile(const std::vector<std::vector<uint8_t>>& rgRecords)
{
    // The braces make one element holding the version; parentheses would make that many zero
    // bytes. The records follow without a count or separator.
    std::vector<uint8_t> rg{PHOTO_INDEX_VERSION};
    for (const auto& rec : rgRecords)
        rg.insert(rg.end(), rec.begin(), rec.end());
    return rg;
}
} // namespace PhotoIndexTest
