// Writes the default print size presets, "papersize_mac.set", to the path given: the file the batch print dialog
// reads beside the program while the user has no presets of his own.
// Usage: mkpapersizes OUTPUT_FILE
#include <cstdio>
#include <string>

#include <wx/string.h>

#include "Src/Dialogs/Print/PaperSize.h"
#include "Src/Settings/StructFile.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: mkpapersizes OUTPUT_FILE\n");
        return 2;
    }
    const std::vector<PAPER_SIZE> rgPapers = DefaultPaperSizes();
    const std::vector<uint8_t> rgData = EncodePresetRecords(rgPapers.data(), rgPapers.size(), sizeof(PAPER_SIZE));
    if (!WritePresetFile(wxString::FromUTF8(argv[1]).wc_str(), rgData))
    {
        std::fprintf(stderr, "mkpapersizes: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
