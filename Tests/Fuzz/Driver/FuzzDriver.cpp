// Replays files through a fuzz target's LLVMFuzzerTestOneInput when libFuzzer is not linked: every argument is a
// file or a folder whose files (recursively) are fed one by one. A missing argument is skipped, so a target runs
// whether or not its seed folder exists. Exit status 0 unless the target crashes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);

namespace
{
void ReplayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> rgData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(rgData.data(), rgData.size());
}
} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    size_t nFiles = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code ec;
        fs::path path(argv[i]);
        if (fs::is_regular_file(path, ec))
        {
            ReplayFile(path);
            ++nFiles;
        }
        else if (fs::is_directory(path, ec))
        {
            for (const auto& entry : fs::recursive_directory_iterator(path, ec))
            {
                if (entry.is_regular_file(ec))
                {
                    ReplayFile(entry.path());
                    ++nFiles;
                }
            }
        }
    }
    std::printf("replayed %zu inputs\n", nFiles);
    return 0;
}
