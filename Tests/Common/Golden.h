// Golden files: checked-in bytes under Tests/Data that a test compares its output with. On a mismatch the actual
// bytes are written into the build tree and the first differing byte is reported; TREVIX_UPDATE_GOLDEN=1 rewrites
// the golden instead (look at the new file before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class CHalvicImage8;

namespace Golden
{
// Tests/Data/<szRelative> in the source tree.
std::string DataPath(const std::string& szRelative);
// The whole file, or an empty vector when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::string& szPath);
// True when TREVIX_UPDATE_GOLDEN=1.
bool IsUpdating();
// Compares rgActual with Tests/Data/<szRelative> (rewriting it first when updating).
::testing::AssertionResult MatchesBytes(const std::string& szRelative, const std::vector<uint8_t>& rgActual);
// Compares a picture with the PNG Tests/Data/<szRelative>: no component (alpha included) may differ by more than
// nTolerance. The PNG is never created silently: TREVIX_UPDATE_GOLDEN=1 writes it, a mismatch writes the actual
// picture to <build>/golden-actual/<szRelative> and names the largest difference.
::testing::AssertionResult MatchesPng(const std::string& szRelative, const CHalvicImage8& picture, int nTolerance);
} // namespace Golden
