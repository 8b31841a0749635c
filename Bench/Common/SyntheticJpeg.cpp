// The shared 24 MP benchmark JPEG: made from a seeded formula, so every run and every benchmark times the same bytes.
#include "Bench/Common/SyntheticJpeg.h"

#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
[[noreturn]] void Fail(const char* pszWhat)
{
    std::fprintf(stderr, "synthetic JPEG: %s\n", pszWhat);
    std::exit(1);
}
} // namespace

const CSyntheticJpeg& CSyntheticJpeg::Get24MP()
{
    static const CSyntheticJpeg jpeg;
    return jpeg;
}

CSyntheticJpeg::CSyntheticJpeg()
{
    CKitImage img;
    if (!img.Create(WIDTH, HEIGHT, 24))
        Fail("no memory for the picture");
    // Smooth gradients with fine texture from a multiplicative hash of the position.
    for (uint32_t y = 0; y < HEIGHT; ++y)
    {
        uint8_t* p = img.GetBits(y);
        for (uint32_t x = 0; x < WIDTH; ++x)
        {
            const uint32_t n = (x * 2654435761u) ^ (y * 40503u);
            p[3 * x] = uint8_t(x / 24 + (n >> 28));
            p[3 * x + 1] = uint8_t(y / 16 + ((n >> 20) & 7));
            p[3 * x + 2] = uint8_t((x + y) / 40 + ((n >> 12) & 15));
        }
    }
    img.SetJpegQuality(QUALITY);
    if (!CKitJpeg::Encode(img, m_rgJpeg))
        Fail("encoding failed");
    char szTemplate[] = "/tmp/benchjpeg-XXXXXX.jpg";
    const int fd = mkstemps(szTemplate, 4);
    if (fd < 0)
        Fail("no temp file");
    const bool bWritten = write(fd, m_rgJpeg.data(), m_rgJpeg.size()) == ssize_t(m_rgJpeg.size());
    close(fd);
    m_szPath = szTemplate;
    if (!bWritten)
    {
        unlink(m_szPath.c_str());
        Fail("temp file not written");
    }
    m_szWidePath.assign(m_szPath.begin(), m_szPath.end());
}

CSyntheticJpeg::~CSyntheticJpeg()
{
    unlink(m_szPath.c_str());
}
