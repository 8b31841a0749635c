// Golden-file comparison shared by the tests.
#include "Tests/Common/Golden.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Golden
{
namespace
{
// Widens char by char without decoding UTF-8, so the paths have to be ASCII.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// Replaces an existing file. The stream is a temporary, closed at the end of the statement, so
// MatchesBytes can read the file back straight away.
void WriteBytes(const std::string& szPath, const std::vector<uint8_t>& rgBytes)
{
    std::filesystem::create_directories(std::filesystem::path(szPath).parent_path());
    std::ofstream(szPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(rgBytes.data()), static_cast<std::streamsize>(rgBytes.size()));
}
} // namespace

std::string DataPath(const std::string& szRelative)
{
    return TestEnv::SourceDir() + "/Tests/Data/" + szRelative;
}

std::vector<uint8_t> ReadBytes(const std::string& szPath)
{
    std::ifstream in(szPath, std::ios::binary);
    // A stream that failed to open yields the end iterator at once, which gives the empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsUpdating()
{
    // Only the first character is looked at; unset, empty or "0" all mean no update.
    const char* psz = std::getenv("TREVIX_UPDATE_GOLDEN");
    return psz != nullptr && psz[0] == '1';
}

::testing::AssertionResult MatchesBytes(const std::string& szRelative, const std::vector<uint8_t>& rgActual)
{
    const std::string szGolden = DataPath(szRelative);
    if (IsUpdating())
        WriteBytes(szGolden, rgActual);
    // Read back from disk even after an update, so a golden that was not written properly shows up
    // as a mismatch.
    const std::vector<uint8_t> rgGolden = ReadBytes(szGolden);
    if (rgGolden == rgActual)
        return ::testing::AssertionSuccess();

    const std::string szActual = TestEnv::BuildDir() + "/golden-actual/" + szRelative;
    WriteBytes(szActual, rgActual);
    size_t i = 0;
    // Stops at the end of the shorter one: if 10 golden bytes are a prefix of 12 actual ones, the
    // reported byte is 10.
    while (i < rgActual.size() && i < rgGolden.size() && rgActual[i] == rgGolden[i])
        ++i;
    return ::testing::AssertionFailure() << szGolden << " (" << rgGolden.size() << " bytes) differs from the output ("
                                         << rgActual.size() << " bytes) first at byte " << i << "; actual written to "
                                         << szActual;
}

::testing::AssertionResult MatchesPng(const std::string& szRelative, const CHalvicImage8& picture, int nTolerance)
{
    const std::string szGolden = DataPath(szRelative);
    if (IsUpdating())
    {
        std::filesystem::create_directories(std::filesystem::path(szGolden).parent_path());
        if (!picture.SaveToFile(Wide(szGolden).c_str(), true))
            return ::testing::AssertionFailure() << "cannot write " << szGolden;
    }
    CHalvicImage8 golden;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    // An update goes through here as well, so the PNG just written must load and match the picture
    // within the tolerance.
    if (!golden.LoadFile(Wide(szGolden).c_str()))
        result = ::testing::AssertionFailure() << "no golden " << szGolden;
    else
    {
        result = TestImages::ImagesNear(golden, picture, nTolerance);
        if (result)
            return result;
    }
    // Reached both for a golden that did not load and for a picture too far off, so the actual
    // picture is there to look at in either case.
    const std::string szActual = TestEnv::BuildDir() + "/golden-actual/" + szRelative;
    std::filesystem::create_directories(std::filesystem::path(szActual).parent_path());
    picture.SaveToFile(Wide(szActual).c_str(), true);
    return result << "; actual written to " << szActual;
}
} // namespace Golden
