// The 24 MP JPEG the JPEG benchmarks share: smooth gradients with fine texture, roughly as compressible as a
// photo, written by the kit at quality 90 with 4:2:0 chroma, kept in memory and in a temp file ending in .jpg
// (removed at exit) for file-based calls and peer tools. Built once, on first use, on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSyntheticJpeg
{
public:
    static constexpr uint32_t WIDTH = 6000;
    static constexpr uint32_t HEIGHT = 4000;
    static constexpr uint8_t QUALITY = 90;

    // The shared picture; the process exits with a message when it cannot be made or written.
    static const CSyntheticJpeg& Get24MP();

    const std::vector<uint8_t>& Bytes() const { return m_rgJpeg; }
    const std::string& Path() const { return m_szPath; }
    const std::wstring& WidePath() const { return m_szWidePath; }

    CSyntheticJpeg(const CSyntheticJpeg&) = delete;
    CSyntheticJpeg& operator=(const CSyntheticJpeg&) = delete;
    ~CSyntheticJpeg();

private:
    CSyntheticJpeg();

    std::vector<uint8_t> m_rgJpeg;
    std::string m_szPath;
    std::wstring m_szWidePath;
};
