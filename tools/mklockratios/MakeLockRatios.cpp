// Writes the default aspect-ratio presets, "lockratio_mac.set", to the path given: the file the ratio and
// content-aware resize dialogs read beside the program while the user has no presets of his own.
// Usage: mklockratios OUTPUT_FILE
#include <cstdio>
#include <string>

#include <wx/string.h>

#include "Src/Dialogs/Geometry/LockRatio.h"
#include "Src/Settings/StructFile.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: mklockratios OUTPUT_FILE\n");
        return 2;
    }
    const std::vector<LOCK_RATIO> rgRatios = DefaultLockRatios();
    const std::vector<uint8_t> rgData = EncodePresetRecords(rgRatios.data(), rgRatios.size(), sizeof(LOCK_RATIO));
    if (!WritePresetFile(wxString::FromUTF8(argv[1]).wc_str(), rgData))
    {
        std::fprintf(stderr, "mklockratios: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
