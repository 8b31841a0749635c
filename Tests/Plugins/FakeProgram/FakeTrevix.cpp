// A stand-in for Trevix in the plug-in tests: started as "<self> -iN <hand-over path>", it writes its arguments to
// "<path>.args" (one a line), reads the hand-over file, deletes it and writes back a 4-plane result of the same size
// with every sample inverted (65535 - s; a 3-plane layer gets an opaque alpha). With FAKE_TREVIX_PSD set it writes
// "<path>.24bit.psd" instead, and with FAKE_TREVIX_EXIT it exits with that status and writes nothing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "Lib/ImageCore/HandOver/HandOverFile.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string szPath = argv[argc - 1];
    if (FILE* pArgs = std::fopen((szPath + ".args").c_str(), "w"))
    {
        for (int i = 1; i < argc; ++i)
            std::fprintf(pArgs, "%s\n", argv[i]);
        std::fclose(pArgs);
    }
    if (const char* pszExit = std::getenv("FAKE_TREVIX_EXIT"))
        return std::atoi(pszExit);

    HANDOVER_HEAD head;
    std::vector<uint16_t> rgSamples;
    if (ReadHandOverFile(
            szPath.c_str(),
            [&](const HANDOVER_HEAD& h) {
                head = h;
                return true;
            },
            [&](int, const uint16_t* p) {
                for (int x = 0; x < head.nWidth; ++x)
                {
                    for (int c = 0; c < 3; ++c)
                        rgSamples.push_back(uint16_t(65535 - p[x * head.nPlanes + c]));
                    rgSamples.push_back(head.nPlanes == 4 ? uint16_t(65535 - p[x * 4 + 3]) : 65535);
                }
            }) != HANDOVER_READ::Ok)
        return 3;
    unlink(szPath.c_str());
    if (std::getenv("FAKE_TREVIX_PSD"))
    {
        FILE* pPsd = std::fopen((szPath + ".24bit.psd").c_str(), "wb");
        if (!pPsd)
            return 4;
        std::fputs("8BPS", pPsd);
        std::fclose(pPsd);
        return 0;
    }
    head.nPlanes = 4;
    const bool bOk = WriteHandOverFile(szPath.c_str(), head, [&](int y, uint16_t* p) {
        std::copy_n(rgSamples.begin() + std::ptrdiff_t(size_t(y) * size_t(head.nWidth) * 4), head.nWidth * 4, p);
    });
    return bOk ? 0 : 5;
}
