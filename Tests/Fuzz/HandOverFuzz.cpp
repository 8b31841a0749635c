// Fuzz target: hostile bytes as a plug-in hand-over file. The reader either refuses the file before the receiver
// sees a head, or gives a head in range whose rows cover exactly the file; a file it accepts is written back and
// reads back to the same samples. Never a crash, hang or allocation beyond the file's own size.
#include "Lib/ImageCore/HandOver/HandOverFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr size_t FUZZ_MAX_BYTES = size_t(8) << 20;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

// A private file name for this process's input and its copy.
std::string TempFile(const char* pszSuffix)
{
    const char* pszDir = std::getenv("TMPDIR");
    return std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/handover-fuzz-" + std::to_string(getpid()) + pszSuffix;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > FUZZ_MAX_BYTES)
        return 0;
    const std::string szIn = TempFile(".in");
    const std::string szOut = TempFile(".out");
    unlink(szOut.c_str());
    FILE* pFile = std::fopen(szIn.c_str(), "wb");
    Check(pFile != nullptr);
    Check(nSize == 0 || std::fwrite(pData, 1, nSize, pFile) == nSize);
    std::fclose(pFile);

    HANDOVER_HEAD seen;
    std::vector<uint16_t> rgSamples;
    const HANDOVER_READ result = ReadHandOverFile(
        szIn.c_str(),
        [&](const HANDOVER_HEAD& head) {
            Check(IsValidHandOverHead(head) && HandOverFileBytes(head) == nSize);
            seen = head;
            return true;
        },
        [&](int y, const uint16_t* p) {
            Check(y == int(rgSamples.size() / (size_t(seen.nWidth) * seen.nPlanes)));
            rgSamples.insert(rgSamples.end(), p, p + size_t(seen.nWidth) * seen.nPlanes);
        });
    if (result == HANDOVER_READ::Ok)
    {
        Check(rgSamples.size() * 2 + HANDOVER_HEAD_BYTES == nSize);
        Check(WriteHandOverFile(szOut.c_str(), seen, [&](int y, uint16_t* p) {
            const size_t n = size_t(seen.nWidth) * seen.nPlanes;
            std::copy_n(rgSamples.begin() + std::ptrdiff_t(size_t(y) * n), n, p);
        }));
        std::vector<uint16_t> rgBack;
        Check(ReadHandOverFile(szOut.c_str(), [](const HANDOVER_HEAD&) { return true; },
                               [&](int, const uint16_t* p) {
                                   rgBack.insert(rgBack.end(), p, p + size_t(seen.nWidth) * seen.nPlanes);
                               }) == HANDOVER_READ::Ok);
        Check(rgBack == rgSamples);
    }
    else
        Check(rgSamples.empty());
    unlink(szIn.c_str());
    unlink(szOut.c_str());
    return 0;
}
